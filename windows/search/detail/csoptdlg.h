// CSOptDlg: the search options: case, the date range of the comments to
// search and the scope (all available topics, all joined topics, or the
// topics selected in the topic selection). OK checks the dates; the scope
// is stored first.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/kernel/vdialog.h"

class CSearchData;
class TDateBox;

class CSOptDlg : public VDialog {
  V_CLASS(CSOptDlg);

  static constexpr std::int32_t kHelpContext = 35;

  // Runs modally; on OK the parameters hold the new settings.
  CSOptDlg(VWindow* parent, CSearchData& parameters, VString& filter);
  CSOptDlg(VWindow* parent, CSearchData& parameters, VString& filter, BuildOnly);
  ~CSOptDlg() override;

  void ok() override;
  // Restores the scope as it was, unless that leaves nothing to search.
  void cancel() override;
  // The close box ends at once.
  void close() override { end(kCancel); }
  void selectTopics();
  void help();
  void paint(VPort& port) override;

  TDateBox& startBox() { return *start_; }
  TDateBox& endBox() { return *end_; }

 private:
  void chooseScope(bool selected);

  CSearchData& parameters_;
  VString& filter_;
  std::unique_ptr<TDateBox> start_, end_;
  bool allTopicsBefore_, joinedOnlyBefore_;
};
