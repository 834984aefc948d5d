// What the frame needs of the topic lists and the search of the windows
// folder: the Directory, the updates list, the Move dialog and the
// modeless search window. Chosen topics come back as handles, which the
// frame looks up among its loaded topics when it opens them.
#pragma once

#include <memory>
#include <vector>

#include "foundation/thandle.h"
#include "platform/views/core/vstring.h"

class CSearchData;
class CTopView;
class ConfManager;
class Conference;

// The open search window, kept by the frame.
class TSearchWindow {
 public:
  virtual ~TSearchWindow();
  // Brings the window to the front (restoring it when minimised); false
  // when it was closed meanwhile.
  virtual bool activate() = 0;
  // Takes or gives back the window's input while an object's modal dialog
  // runs.
  virtual void enable(bool on) = 0;
};

class TFrameLists {
 public:
  using Chosen = std::unique_ptr<std::vector<CHandle>>;
  virtual ~TFrameLists();
  // The Directory over the frame's tree with the list's order, the
  // joined-only choice and the topic filter, which come back as the user
  // left them; the chosen topics or null.
  virtual Chosen directory(CTopView& frame, bool& alphabetical, bool& joinedOnly, VString& filter) = 0;
  // The updates list; the topics to open or null.
  virtual Chosen updates(CTopView& frame) = 0;
  // The Move dialog for the topic, moving it through the manager.
  virtual void move(CTopView& frame, const Conference& topic, ConfManager& manager) = 0;
  // A new search window over the frame's search parameters, shown.
  virtual std::unique_ptr<TSearchWindow> search(CTopView& frame, CSearchData& parameters) = 0;
};
