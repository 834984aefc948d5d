// CRoutDlg: the routing table: mail from an address goes to a topic. The
// dialog works on a copy; OK hands a changed copy to the conference
// manager.
#pragma once

#include <memory>

#include "platform/views/kernel/vdialog.h"

class CTopView;
class ConfManager;
class TMultiListBox;
class Tree;
class VDictionary;

class CRoutDlg : public VDialog {
  V_CLASS(CRoutDlg);

  CRoutDlg(CTopView& frame, ConfManager* manager, Tree* tree);
  CRoutDlg(CTopView& frame, ConfManager* manager, Tree* tree, BuildOnly);
  ~CRoutDlg() override;

  void paint(VPort&) override {}
  void ok() override;

  const VDictionary& table() const { return *table_; }

 private:
  void add();
  void remove();
  void topic();
  // The topic picker for the address, then the question; true when the
  // address was routed.
  bool chooseTopic(const VString& address);
  void fill();
  void updateButtons();
  VString selectedAddress() const;

  CTopView& frame_;
  ConfManager* manager_;
  Tree* tree_;
  std::unique_ptr<VDictionary> table_;
  bool changed_ = false;
  std::unique_ptr<TMultiListBox> list_;
};
