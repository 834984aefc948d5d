// CListDlg: the Directory, in which the user picks topics to open and
// sets the list's order, whether only joined topics are listed, and the
// topic filter; the frame keeps all three for the next time.
#pragma once

#include <memory>
#include <vector>

#include "foundation/thandle.h"
#include "platform/views/kernel/vdialog.h"

class TopicListPart;
class Tree;
class ConfTreeBox;

class CListDlg : public VDialog {
  V_CLASS(CListDlg);

  using Chosen = std::unique_ptr<std::vector<CHandle>>;

  // Runs modally. Afterwards `chosen` holds the handles of the chosen
  // topics in line order, or stays null; both flags and the filter hold
  // the user's last settings, also after Cancel.
  CListDlg(VWindow* parent, Tree* tree, Chosen& chosen, bool& alphabetical, bool& joinedOnly, VString& filter);
  CListDlg(VWindow* parent, Tree* tree, Chosen& chosen, bool& alphabetical, bool& joinedOnly, VString& filter,
           BuildOnly);
  ~CListDlg() override;

  ConfTreeBox& list();
  void paint(VPort& port) override;
  // Enter: applies a changed filter and stays, else opens.
  void ok() override;
  // The Open button and a double click: the selected topics, and the end.
  void openChosen();

 private:
  Chosen& chosen_;
  std::unique_ptr<TopicListPart> part_;
};
