// The update poll: every server's change log read from the user's
// last-seen number on, each record planned (`planLogRecord`) and applied to
// the user's tree, the loaded topics and the open topic windows, and the
// topics re-synchronised after a change of the topic structure. It works
// on the frame it belongs to and keeps its own state: whether it runs and
// whether the caption says so.
#pragma once

#include <memory>

#include "frame/poll/tlogplan.h"

class CTopView;
class CUserData;
class ConfLog;
class Conference;
class Server;

class TPoll {
 public:
  explicit TPoll(CTopView& frame) : frame_(frame) {}

  // Polls every server; non-zero when new comments came to a joined
  // topic. A poll asked for while one runs is owed instead.
  int poll();
  // Applies one record of the server: TLogPlan's flags of what the poll
  // does afterwards.
  int apply(const ConfLog& record, Server& server);
  bool isPolling() const { return polling_; }
  bool caption() const { return caption_; }
  void toggleCaption() { caption_ = !caption_; }
  // The announcement's sound by the user's choice: nothing, a beep, or a
  // three-note chime, which beeps instead when there is no sound device.
  static void chime(const CUserData* record);

 private:
  // What the record's topic is known to be, and the topic itself.
  TLogFacts factsOf(const ConfLog& record, Server& server, Conference*& loaded,
                    std::unique_ptr<Conference>& fresh) const;
  void dropTopic(Conference*& loaded);
  bool addTopic(std::unique_ptr<Conference> fresh, Server& server);
  // Rebuilds the server's part of the user's tree after a structure change,
  // keeping what the old topics knew of the user's state.
  void resynchronise(Server& server);

  CTopView& frame_;
  bool polling_ = false;
  bool caption_ = false;
};
