// CSTopDlg: "Select topics to search": every topic not selected on the
// left, the selected ones on the right, moved between the two lists. The
// selection lives in the topics' search marks; OK counts it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/kernel/vdialog.h"

class CSearchData;
class ConfTreeBox;
class Tree;

class CSTopDlg : public VDialog {
  V_CLASS(CSTopDlg);

  static constexpr std::int32_t kHelpContext = 42;

  CSTopDlg(VWindow* parent, CSearchData& parameters, VString& filter);
  CSTopDlg(VWindow* parent, CSearchData& parameters, VString& filter, BuildOnly);
  ~CSTopDlg() override;

  // Applies a changed filter and stays; else counts the selection.
  void ok() override;
  void paint(VPort& port) override;
  ConfTreeBox& left() { return *left_; }
  ConfTreeBox& right() { return *right_; }

 private:
  void move(bool toSelected, bool all);
  void chooseType(bool alphabetical);
  void chooseInclude(bool joinedOnly);
  void rebuild();

  CSearchData& parameters_;
  VString& filter_;
  Tree* tree_;
  std::unique_ptr<ConfTreeBox> left_, right_;
  VEditLine* filterLine_ = nullptr;
};
