// CSrchDlg: the program's one search window, modeless: the user types a
// search text, starts a search over the topics in scope, watches its
// progress and browses the result: the topics that matched and their
// matching comments one after another, from which topic windows open on
// the matching comments. It can shrink into a small box while it runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/thandle.h"
#include "platform/views/kernel/vdialog.h"

class CConfViewer;
class CQuery;
class CSMinDlg;
class CSearchData;
class CTopView;
class ConfTreeBox;
class Conference;
class TStatusBox;
class Tree;
class VComboBox;

class CSrchDlg : public VDialog {
  V_CLASS(CSrchDlg);

  static constexpr std::int32_t kHelpContext = 34;
  // The message of a pasted search text too long for a query.
  static constexpr int kTextTooLong = 8120;
  // What formatting keeps of a query text, and the most its fixed parts
  // take: the marks round the text, the case letter and two dates of up
  // to eleven characters.
  static constexpr std::size_t kQueryLimit = 256;
  static constexpr std::size_t kFixedParts = 38;
  static constexpr std::size_t kTextLimit = kQueryLimit - kFixedParts;

  // Opens a topic window on a comment; the frame's by default.
  using Opener = std::function<int(Conference* topic, std::int32_t comment)>;

  // Built over the frame's parameters with fresh settings, centred and
  // shown, the focus in the search text.
  CSrchDlg(CTopView& frame, CSearchData& parameters, bool alphabetical, bool joinedOnly, const VString& filter);
  ~CSrchDlg() override;

  // The query text of a search text with the parameters' case and dates.
  static VString queryText(const VString& text, const CSearchData& parameters);
  // Sets the search marks of every topic for the parameters' scope.
  static void markScope(Tree& tree, const CSearchData& parameters);

  // Start: checks the text, keeps it in the history and searches.
  void start();
  // Asks the running search to skip every topic not yet searched.
  void stop();
  // Close: during a search it only stops; else the dialog leaves the
  // parameters and hides, and the keeper is told to delete it.
  void close() override;
  void cancel() override { close(); }
  void minimize();
  void restore();
  void options();
  void help();
  // Opens the topics of the selected result lines on their first hits.
  void openSelected();
  // Brings the dialog (or its minimised box) back to the front.
  void bringToFront();
  void setOpener(Opener opener) { opener_ = std::move(opener); }
  // Told once the dialog closed, so that its keeper can delete it later.
  void setClosedAction(std::function<void()> action) { closed_ = std::move(action); }

  ConfTreeBox& results() { return *results_; }
  VComboBox& searchText() { return *text_; }
  TStatusBox& statusBox() { return *status_; }
  // The query of the last search, which the viewer owns and shows.
  CQuery& query();
  CConfViewer& viewer() { return *viewer_; }
  CSMinDlg* minimisedBox() const { return minimised_.get(); }
  const VString& shortTitle() const { return shortTitle_; }
  const VString& lastQuery() const { return queryText_; }
  bool isMinimised() const { return minimisedNow_; }
  int currentLine() const { return current_; }

  void paint(VPort& port) override;
  void activated() override;

 private:
  void run(const VString& query);
  void progress(std::int32_t searched, std::int32_t matched, std::int32_t total);
  void statusText(const VString& text);
  void enterPressed();
  void lineChosen();
  void lineDoubleClicked();
  void moveLine(int step);
  void moveHit(int step);
  void selectQueryLine();
  void viewerMoved();
  void showLine(int line);
  void updateNavigation();
  void setRunning(bool on);
  int openLine(int line);
  Tree* tree() const;
  void refused();

  CTopView& frame_;
  CSearchData& parameters_;
  std::unique_ptr<ConfTreeBox> results_;
  std::unique_ptr<CConfViewer> viewer_;
  std::unique_ptr<VComboBox> text_;
  std::unique_ptr<TStatusBox> status_;
  std::unique_ptr<CSMinDlg> minimised_;
  VString filter_;
  VString shortTitle_;
  VString queryText_;
  int percent_ = -1;
  bool listPending_ = false;
  bool minimisedNow_ = false;
  int current_ = 0;
  std::int32_t found_ = 0;
  Opener opener_;
  std::function<void()> closed_;
};
