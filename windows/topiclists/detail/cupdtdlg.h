// CUpdtDlg: the updates list: the topics in which the user has new
// comments, with their counts, to open some or all of them or to drop
// them from the list, which marks everything in them read.
#pragma once

#include <memory>
#include <vector>

#include "foundation/thandle.h"
#include "platform/views/kernel/vdialog.h"

class CTopView;
class ConfTreeBox;

class CUpdtDlg : public VDialog {
  V_CLASS(CUpdtDlg);

  using Chosen = std::unique_ptr<std::vector<CHandle>>;

  // Runs modally over the frame's tree; afterwards `chosen` holds the
  // handles of the topics to open, or stays null.
  CUpdtDlg(CTopView& frame, Chosen& chosen);
  CUpdtDlg(CTopView& frame, Chosen& chosen, BuildOnly);
  ~CUpdtDlg() override;

  ConfTreeBox& list() { return *list_; }
  void paint(VPort& port) override;
  // Open (also Enter and a double click) and Open All end the dialog.
  void openSelected();
  void openAll();
  // Marks the selected topics read, each once its record is stored; the
  // dialog stays open.
  void drop();
  // The Close button ends with OK, the close box with Cancel; nothing is
  // opened either way.
  void closeButton();

 private:
  void updateButtons();

  CTopView& frame_;
  Chosen& chosen_;
  std::unique_ptr<ConfTreeBox> list_;
};
