// CConfDlg: the general topic picker. The caller gives the title and gets
// the handles of the chosen topics; it always opens sorted by name with
// every available topic, whatever the Directory last used. CMoveDlg
// refines what OK does with them.
#pragma once

#include <memory>
#include <vector>

#include "foundation/thandle.h"
#include "platform/views/kernel/vdialog.h"

class ConfTreeBox;
class TopicListPart;
class Tree;

class CConfDlg : public VDialog {
  V_CLASS(CConfDlg);

  // Runs modally; on OK the chosen topics' handles are added to `chosen`
  // in line order.
  CConfDlg(VWindow* parent, const VString& title, Tree* tree, VString& filter, std::vector<CHandle>& chosen);
  CConfDlg(VWindow* parent, const VString& title, Tree* tree, VString& filter, std::vector<CHandle>& chosen, BuildOnly);
  ~CConfDlg() override;

  ConfTreeBox& list();
  void paint(VPort& port) override;
  // OK, Enter and a double click: applies a changed filter and stays;
  // else collects the selected topics and accepts.
  void ok() override;
  // Once the chosen topics are collected; here, the end with OK.
  virtual void accept();

 protected:
  std::vector<CHandle>& chosen_;
  // Gives the list its tree, after a derived dialog marked the topics.
  void setTree(Tree* tree);

 private:
  std::unique_ptr<TopicListPart> part_;
};
