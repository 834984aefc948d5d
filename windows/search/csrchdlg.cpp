// The search window: its query text, the run with its reports, browsing
// the hits, opening them and its own states (shown or minimised, idle or
// searching).
#include "windows/search/csrchdlg.h"

#include "foundation/terrormgr.h"
#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "foundation/ttime.h"
#include "frame/tstatusbar.h"
#include "frame/window/ctopview.h"
#include "platform/views/kernel/vcombobox.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/win/winstring.h"
#include "store/manager/confmanager.h"
#include "store/search/cquery.h"
#include "store/server/server.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/conversation/cconfviewer.h"
#include "windows/progress/cprogdlg.h"
#include "windows/search/detail/csmindlg.h"
#include "windows/search/detail/csoptdlg.h"
#include "windows/topiclists/conftreebox.h"

namespace {

// Builds the search window and drives a search from typed text to browsable hits. start() checks
// the text and passes a formatted query to run(), which switches the window to its searching
// state, runs the query over the topic tree and then presents the list and the viewer. Meanwhile
// the query reports through progress() and statusText(). Afterwards the list line in current_ and
// the query's own position are kept in step: showLine() leads from line to viewer,
// selectQueryLine() from hit to line, and updateNavigation() sets the buttons from both. The
// searching flag in the shared parameters blocks a second start and turns close() into a stop.
VString resText(std::uint16_t id) { return VString(resString(id)); }

// Places as % of the client area.
struct Place {
  double x, y, width, height;
};
VFrame frameOf(const Place& p) { return {vPercent(p.x), vPercent(p.y), vPercent(p.width), vPercent(p.height)}; }

constexpr Place kTextPanel{2.46, 9.83, 95.49, 9.25}, kTopicsPanel{2.46, 20.81, 95.49, 25.43},
    kViewerPanel{2.05, 47.98, 95.90, 49.13}, kButtonBar{0.40, 0.40, 99.60, 7.46};

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for every dialog that uses it.
const VFont& boldFont() {
  static const VFont font("Helv", 11, true);
  return font;
}

}  // namespace

V_REGISTER(CSrchDlg, "CSrchDlg", nullptr, &VDialog::classRecord());

CSrchDlg::CSrchDlg(CTopView& frame, CSearchData& parameters, bool alphabetical, bool joinedOnly, const VString& filter)
    : VDialog(&frame, resText(168), Units{0, 0, 244, 173}),
      frame_(frame),
      parameters_(parameters),
      filter_(filter),
      shortTitle_(resText(168)) {
  // The default way to open a topic; setOpener() can replace it, and openLine() goes through
  // whichever is set.
  opener_ = [this](Conference* topic, std::int32_t comment) { return frame_.openTopic(topic, comment, true); };
  // Held here only until the viewer takes it over below. From then on query() reaches it through
  // viewer_.
  auto query = std::make_unique<CQuery>();
  // Both callbacks capture this. The query lives in viewer_, a member, so it does not outlast the
  // dialog.
  query->setCriteria([this](std::int32_t s, std::int32_t m, std::int32_t t) { progress(s, m, t); },
                     [this](const VString& text) { statusText(text); });
  centre();
  // The panels first, so that the controls lie above them.
  for (auto [name, place] : {std::pair{"buttonBar", kButtonBar}, std::pair{"textPanel", kTextPanel},
                             std::pair{"topicsPanel", kTopicsPanel}, std::pair{"viewerPanel", kViewerPanel}}) {
    VFrame f = frameOf(place);
    addLabel(name, VString(), f.x, f.y, f.width, f.height);
  }
  struct Button {
    const char* name;
    VString text;
    double x, width;
    void (CSrchDlg::*action)();
  };
  // A nonzero line steps through the result lines, otherwise hit steps through the comments. So
  // "<<" with -1, 0 calls moveLine(-1) and goes back one topic, not to the top of the list, while
  // ">" with 0, 1 calls moveHit(1).
  auto step = [this](int line, int hit) { return [this, line, hit] { line ? moveLine(line) : moveHit(hit); }; };
  for (const Button& b : {Button{"start", resText(244), 1.23, 12.30, &CSrchDlg::start},
                          Button{"options", resText(245), 13.52, 12.30, &CSrchDlg::options},
                          Button{"close", resText(5014), 25.82, 12.30, &CSrchDlg::close},
                          Button{"minimize", resText(246), 74.07, 12.30, &CSrchDlg::minimize},
                          Button{"help", resText(5013), 86.37, 12.30, &CSrchDlg::help}}) {
    addButton(b.name, b.text, vPercent(b.x), vPercent(0.58), vPercent(b.width), vPercent(6.36),
              VCallback(this, b.action));
  }
  struct Step {
    const char* name;
    const char* text;
    double x, width;
    int line, hit;
  };
  for (const Step& s : {Step{"first", "<<", 40.57, 7.79, -1, 0}, Step{"previous", "<", 48.36, 7.79, 0, -1},
                        Step{"next", ">", 56.45, 7.79, 0, 1}, Step{"last", ">>", 64.23, 7.38, 1, 0}}) {
    addButton(s.name, VString(s.text), vPercent(s.x), vPercent(0.58), vPercent(s.width), vPercent(6.36),
              VCallback(std::function<void()>(step(s.line, s.hit))));
  }
  addLabel("textLabel", resText(247), vPercent(4.10), vPercent(11.56), vPercent(7.38), vPercent(5.78));
  VFrame textPlace = frameOf({12.70, 10.78, 84.43, 34.20});
  text_ = std::make_unique<VComboBox>(textPlace, this);
  addControl("text", *text_, textPlace.x, textPlace.y, textPlace.width, textPlace.height);
  text_->fitHeight();
  // The limit is 256 - 38 = 218 characters, so that queryText() can add its marks, case letter and
  // dates without cutting the end off the query.
  text_->setTextLimit(kTextLimit, [this] { refused(); });
  addLabel("topicsLabel", resText(248), vPercent(4.10), vPercent(22.54), vPercent(11.48), vPercent(5.78));
  VFrame listPlace = frameOf({20.49, 21.77, 76.34, 23.70});
  results_ = std::make_unique<ConfTreeBox>(listPlace, this, TMultiListBox::kBorder, ConfTreeBox::kName);
  addControl("topics", *results_, listPlace.x, listPlace.y, listPlace.width, listPlace.height);
  results_->setTypeMask(kConfMatched);
  results_->setSelectionAction(VCallback(this, &CSrchDlg::lineChosen));
  results_->setDoubleClickAction(VCallback(this, &CSrchDlg::lineDoubleClicked));
  addButton("open", resText(5015), vPercent(5.33), vPercent(31.09), vPercent(12.70), vPercent(6.94),
            VCallback(this, &CSrchDlg::openSelected));
  // The label's letter (Alt+V) takes the focus to the viewer after it.
  addLabel("viewerLabel", resText(249), vPercent(4.10), vPercent(48.55), vPercent(9.84), vPercent(5.20));
  VFrame viewerPlace = frameOf({2.87, 54.04, 94.26, 42.12});
  viewer_ = std::make_unique<CConfViewer>(std::move(query), &frame, this, viewerPlace);
  addControl("viewer", *viewer_, viewerPlace.x, viewerPlace.y, viewerPlace.width, viewerPlace.height);
  viewer_->setClientCallbacks([this](std::int32_t) { viewerMoved(); }, nullptr);
  // The status box and the Stop button lie inside the viewer's area (63.58 to 85.54 % down, the
  // viewer from 54.04 to 96.16 %). That works because run() hides the viewer while they are in use
  // and shows it again only after hits.
  VFrame statusPlace = frameOf({4.92, 63.58, 90.16, 6.94});
  status_ = std::make_unique<TStatusBox>(statusPlace.x, statusPlace.y, statusPlace.width, statusPlace.height, this,
                                         true, true);
  addControl("status", *status_, statusPlace.x, statusPlace.y, statusPlace.width, statusPlace.height);
  addButton("stop", resText(250), vPercent(41.39), vPercent(75.14), vPercent(16.80), vPercent(10.40),
            VCallback(this, &CSrchDlg::stop));
  // The Enter key's own button, of no size, is the default.
  addButton("enter", VString(), 0, 0, 0, 0, VCallback(this, &CSrchDlg::enterPressed), true);
  for (const char* name : {"textLabel", "topicsLabel", "viewerLabel", "open"}) setControlFont(name, boldFont());
  addKey(VK_F1, VCallback(this, &CSrchDlg::help));
  for (const char* name : {"viewer", "viewerLabel", "status", "stop"}) showControl(name, false);
  for (const char* name : {"first", "previous", "next", "last", "open"}) enableControl(name, false);

  // Every new dialog starts from these settings; the history stays.
  parameters_.setAllTopics(true);
  parameters_.setCaseSensitive(false);
  parameters_.setAlphabetical(alphabetical);
  parameters_.setJoinedOnly(joinedOnly);
  // The default range covers whole days: it ends at 23:59:59 of end's day and starts at 00:00:00
  // of the same day one year earlier. begin is derived from end, so both rest on a single reading.
  TTime end;
  end.setTime(23, 59, 59);
  TTime begin(end.seconds());
  begin.setTime(0, 0, 0);
  begin.setYear(begin.year() - 1);
  parameters_.setEndDate(end.seconds());
  parameters_.setStartDate(begin.seconds());
  parameters_.setTree(tree());
  // Comes after the setters above, since markScope() reads allTopics() and joinedOnly() from the
  // parameters.
  if (Tree* t = tree()) markScope(*t, parameters_);
  VOrdCollect& history = parameters_.history();
  // Inserting each entry at the top reverses the collection: A, B, C are listed as C, B, A. The
  // last entry, C, also becomes the text in the edit line.
  for (VObject* entry : history) text_->insertString(*static_cast<VString*>(entry), 0);
  if (!history.isEmpty()) text_->setEditText(*static_cast<VString*>(history.at(history.count() - 1)));
  parameters_.setDialog(this);
  show();
  focusControl("text");
}

CSrchDlg::~CSrchDlg() {
  // close() has normally cleared the entry already, and another dialog may have registered since.
  // The comparison keeps this destructor from removing that one's entry.
  if (parameters_.dialog() == this) parameters_.setDialog(nullptr);
}

Tree* CSrchDlg::tree() const { return frame_.topicTree(); }

CQuery& CSrchDlg::query() { return *viewer_->query(); }

// With the text "tax", case ignored and the dates 100 and 200 the result is T=~tax~ K=I SD=100
// ED=200. The text stands between the marks as typed; the case letter is R when case matters.
VString CSrchDlg::queryText(const VString& text, const CSearchData& parameters) {
  return VString(wsprintf(kQueryLimit + 1, "%s%c%s%c%s%c %s%ld %s%ld", "T=", '~', text.str(), '~', " K=",
                          parameters.caseSensitive() ? 'R' : 'I', "SD=", static_cast<long>(parameters.startDate()),
                          "ED=", static_cast<long>(parameters.endDate())));
}

// Rewrites the scope marks of the whole tree, so topics picked by hand lose their selection. With
// all topics in scope each gets kConfInSearch; otherwise each starts as kConfNotSelected, to be
// picked in the topic selection.
void CSrchDlg::markScope(Tree& tree, const CSearchData& parameters) {
  tree.forEach([&parameters](VObject*& item) {
    auto* topic = static_cast<Conference*>(item);
    // The matches of an earlier search are dropped whatever the scope.
    std::uint16_t state = topic->status & ~kConfMatched;
    if (parameters.allTopics()) {
      state = (state & ~kConfNotSelected) | kConfInSearch;
      // kConfNotSelected is already cleared here, so a topic that is not joined ends with neither
      // mark.
      if (parameters.joinedOnly() && !(state & kConfJoined)) state &= ~kConfInSearch;
    } else {
      state = (state | kConfNotSelected) & ~kConfInSearch;
    }
    topic->status = static_cast<std::uint16_t>(state);
    return 1;
  });
  // Must follow the pass over the tree: the root's item is to carry neither scope mark, whatever
  // the pass gave it.
  if (TreeNode* root = tree.rootNode(); root && root->item) {
    auto* topic = static_cast<Conference*>(root->item);
    topic->status = static_cast<std::uint16_t>(topic->status & ~(kConfInSearch | kConfNotSelected));
  }
}

void CSrchDlg::refused() {
  // A message of its own, shown as it stands.
  std::string message = wsprintf(256, resString(kTextTooLong), std::to_string(kTextLimit));
  if (gErrorMgr) gErrorMgr->error(7501, VString(message));
}

// Enter acts on the control with the focus; anywhere but in the text and the result list it does
// nothing.
void CSrchDlg::enterPressed() {
  std::string focus = focusedControl();
  if (focus == "text") start();
  else if (focus == "topics") openSelected();
}

void CSrchDlg::start() {
  if (parameters_.searching()) return;
  VString typed = text_->editText();
  int chosen = text_->selectedIndex();
  // The list entry that is selected, or empty if none is. It is compared below, so that a text
  // taken unchanged from the list is not added again.
  VString listed = chosen >= 0 ? text_->text(chosen) : VString();
  if (typed.isEmpty()) {
    if (gErrorMgr) gErrorMgr->error(2531, VString());
    focusControl("text");
    return;
  }
  ConfManager* manager = frame_.server() ? frame_.server()->manager() : nullptr;
  long position = 0, length = 0;
  // Zero lets the text pass, as does having no manager. For any other code, position and length
  // mark the faulty part, which is quoted in the message and then selected in the edit line for
  // correction.
  int code = manager ? manager->checkSearchText(typed, position, length) : 0;
  if (code != 0) {
    TString faulty(typed);
    std::unique_ptr<TString> part = faulty.mid(position, length);
    if (gErrorMgr) gErrorMgr->error(code, part ? VString(*part) : VString());
    focusControl("text");
    text_->setEditSelection(static_cast<std::size_t>(position), static_cast<std::size_t>(length));
    return;
  }
  // A new text goes to the top of the list but is added to the history collection, which the
  // constructor reads in reverse.
  if (typed.str() != listed.str() && !parameters_.inHistory(typed)) {
    text_->insertString(typed, 0);
    parameters_.history().add(new VString(typed));
  }
  run(queryText(typed, parameters_));
}

// Switching off enables all the navigation buttons regardless of position, so run() calls
// updateNavigation() afterwards to narrow them down.
void CSrchDlg::setRunning(bool on) {
  for (const char* name : {"open", "options", "first", "previous", "next", "last", "start"}) enableControl(name, !on);
  showControl("stop", on);
  enableControl("stop", on);
  if (minimised_) minimised_->setSearching(on);
}

// Carries one search from start to finish. The searching flag is set first and cleared only after
// the controls are back, so that start(), viewerMoved() and updateNavigation() do nothing in
// between.
void CSrchDlg::run(const VString& query) {
  Tree* t = tree();
  parameters_.setTree(t);
  parameters_.setSearching(true);
  found_ = 0;
  // The list gets its tree with the first progress report. If no report comes, as when there is no
  // tree, the check after the run does it instead.
  listPending_ = true;
  queryText_ = query;
  setRunning(true);
  showControl("viewer", false);
  showControl("viewerLabel", false);
  showControl("status", true);
  // The text and list may have held the focus; Stop can take it only now that setRunning() has
  // shown and enabled it.
  focusControl("stop");
  status_->setText(VString());
  this->query().setText(query);
  if (t) this->query().run(*t);
  viewer_->reload(true);
  if (listPending_) {
    results_->setTree(t);
    listPending_ = false;
  }
  std::int32_t total = parameters_.topicCount();
  setTitle(VString(wsprintf(256, resString(478), static_cast<int>(found_), static_cast<long>(total))));
  shortTitle_ = VString(wsprintf(256, resString(479), static_cast<int>(found_), static_cast<long>(total)));
  // With no percentage kept, a box opened by a later minimize() shows the result text instead.
  percent_ = -1;
  status_->setText(found_ == 0 ? resText(303) : VString());
  if (minimisedNow_ && minimised_) {
    minimised_->setTitle(shortTitle_);
    minimised_->setSearching(false);
    minimised_->setPercent(-1);
  }
  // progress() leaves the list alone while minimised and only updates it past six topics, so in
  // both cases it is rebuilt here.
  if (minimisedNow_ || found_ > 6) results_->refresh();
  setRunning(false);
  if (found_ > 0) {
    showControl("viewer", true);
    showControl("viewerLabel", true);
    showControl("status", false);
    focusControl("viewer");
  } else {
    focusControl("text");
  }
  // Has to be cleared before showLine() and updateNavigation(), which would otherwise leave the
  // buttons as setRunning() set them.
  parameters_.setSearching(false);
  current_ = 0;
  if (results_->count() > 0) {
    results_->setSel(0, true);
    showLine(0);
  }
  updateNavigation();
}

void CSrchDlg::progress(std::int32_t searched, std::int32_t matched, std::int32_t total) {
  if (listPending_) {
    results_->setTree(tree());
    parameters_.setTopicCount(total);
    listPending_ = false;
  }
  // Whole percent, rounded down: 50 of 200 topics give 25, 1 of 3 gives 33. A total of zero gives
  // 0 rather than a division by zero.
  percent_ = total > 0 ? static_cast<int>(searched * 100 / total) : 0;
  if (minimisedNow_ && minimised_) {
    minimised_->setPercent(percent_);
  } else {
    status_->setPercent(percent_);
    // Past six topics the list is only completed at the end of the run.
    if (matched != found_) {
      // found_ still holds the previous count: going from 6 to 7 matches refreshes the list, going
      // from 7 to 8 only updates it.
      if (found_ <= 6) results_->refresh();
      else results_->update();
    }
  }
  found_ = matched;
}

// The text is kept in shortTitle_ as well, so that a box created later by minimize() starts with
// the current state.
void CSrchDlg::statusText(const VString& text) {
  setTitle(text);
  shortTitle_ = text;
  if (minimised_) minimised_->setTitle(text);
  VNotifier::instance().yield();
}

// Only marks the query. run() still goes through its closing steps, which restore the buttons and
// clear the searching flag.
void CSrchDlg::stop() { query().markStale(); }

void CSrchDlg::showLine(int line) {
  current_ = line;
  // Through the frame: its tree may have been rebuilt since the search.
  Conference* topic = frame_.findLoadedConf(results_->handleAt(line));
  if (topic) viewer_->showTopic(*topic);
  updateNavigation();
}

// While a search runs, the viewer's moves are ignored, because current_ is set only at the end of
// run().
void CSrchDlg::viewerMoved() {
  if (parameters_.searching()) return;
  selectQueryLine();
  updateNavigation();
}

// The caret can stand on a line that was just deselected; such a line is not shown.
void CSrchDlg::lineChosen() {
  int caret = results_->caretIndex();
  if (caret >= 0 && results_->isSelected(caret)) showLine(caret);
}

void CSrchDlg::moveLine(int step) {
  int last = std::max(0, std::min(static_cast<int>(found_), results_->count()) - 1);
  results_->setSel(current_, false);
  current_ = std::clamp(current_ + step, 0, last);
  showLine(current_);
  results_->setSel(current_, true);
  updateNavigation();
}

// Only the sign of step counts. The next hit may belong to another topic, so the list selection is
// brought along afterwards.
void CSrchDlg::moveHit(int step) {
  if (step > 0) viewer_->showNext();
  else viewer_->showPrevious();
  selectQueryLine();
  updateNavigation();
}

void CSrchDlg::selectQueryLine() {
  Conference* topic = nullptr;
  std::int32_t number = 0;
  query().next(topic, number);
  if (!topic) return;
  if (results_->handleAt(current_).isEqual(&topic->handle())) return;
  results_->setSel(current_, false);
  current_ = 0;
  for (int i = 0; i < results_->count(); ++i) {
    if (results_->handleAt(i).isEqual(&topic->handle())) {
      current_ = i;
      break;
    }
  }
  results_->setSel(current_, true);
}

// "first" and "last" depend on the list line, "previous" and "next" on the hit. With 3 hits and
// position 2, "next" is off, as 2 < 2 fails, and "previous" is on.
void CSrchDlg::updateNavigation() {
  if (parameters_.searching()) return;
  enableControl("first", current_ > 0);
  enableControl("last", current_ < found_ - 1 && current_ < results_->count() - 1);
  enableControl("previous", query().position() > 0);
  enableControl("next", query().position() < query().count() - 1);
}

int CSrchDlg::openLine(int line) {
  // The line's topic is found through the frame: the tree may have
  // changed since the search, and a topic that left it is not opened.
  Conference* topic = frame_.findLoadedConf(results_->handleAt(line));
  if (!topic) return 0;
  // Comes before the query is asked for its hit, so that the comment number belongs to this topic.
  // Without a hit the opener receives -1.
  viewer_->showTopic(*topic);
  Conference* hit = nullptr;
  std::int32_t number = -1;
  query().next(hit, number);
  return opener_(topic, hit ? number : -1);
}

void CSrchDlg::lineDoubleClicked() {
  int line = results_->caretIndex();
  if (line < 0) return;
  minimize();
  showLine(line);
  openLine(line);
  frame_.setFocus();
}

void CSrchDlg::openSelected() {
  std::vector<int> lines = results_->selectedIndexes();
  if (lines.empty()) return;
  minimize();
  // Declared before the box, which holds its address, so that it outlives the box. The loop reads
  // it before each topic; those already opened stay open.
  std::int16_t stopped = 0;
  std::unique_ptr<CProgDlg> box;
  if (lines.size() > 1) box = std::make_unique<CProgDlg>(&frame_, VString(), &stopped, false);
  for (int line : lines) {
    if (stopped) break;
    if (box) {
      CHandle handle = results_->handleAt(line);
      Conference* topic = frame_.findLoadedConf(handle);
      // A topic that has left the tree gives an empty name here, and openLine() then skips it.
      box->setText(VString(wsprintf(512, resString(340), topic ? topic->name().str() : std::string())));
    }
    openLine(line);
  }
  box.reset();
  frame_.setFocus();
}

void CSrchDlg::options() {
  // The options mark the topics of the frame's tree as it is now.
  parameters_.setTree(tree());
  // The constructor itself runs the dialog, so the settings are already in the parameters when
  // this line is done.
  CSOptDlg dialog(this, parameters_, filter_);
}

void CSrchDlg::minimize() {
  hide();
  minimisedNow_ = true;
  // The box is made once and reused. State, title and percentage are passed on each time, because
  // progress() does not report to it while the full window is shown.
  if (!minimised_) minimised_ = std::make_unique<CSMinDlg>(*this, parameters_.searching() != 0, &frame_);
  minimised_->setSearching(parameters_.searching() != 0);
  minimised_->setTitle(shortTitle_);
  minimised_->setPercent(percent_);
  minimised_->show();
}

void CSrchDlg::restore() {
  // progress() did not touch the list while the window was minimised, so the matches found since
  // then are brought in now.
  if (parameters_.searching()) results_->refresh();
  if (minimised_) minimised_->hide();
  minimisedNow_ = false;
  show();
  focusControl("stop");
}

void CSrchDlg::bringToFront() {
  if (minimisedNow_) restore();
  show();
  setFocus();
}

// During a search this only asks it to stop and the window stays open; a further call once the
// search has ended closes it.
void CSrchDlg::close() {
  if (parameters_.searching()) {
    stop();
    return;
  }
  parameters_.setDialog(nullptr);
  // The box may be the one asking; it goes with the dialog.
  if (minimised_) minimised_->hide();
  minimisedNow_ = false;
  hide();
  // Told last, when the dialog is already hidden and no longer registered with the parameters.
  if (closed_) closed_();
}

void CSrchDlg::help() {
  frame_.setHelpContext(kHelpContext);
  frame_.showContextHelp();
}

void CSrchDlg::activated() { frame_.setHelpContext(kHelpContext); }

void CSrchDlg::paint(VPort& port) {
  for (const char* name : {"textPanel", "topicsPanel", "viewerPanel"}) bevelAround(port, *this, name);
  bevelAround(port, *this, "buttonBar", true);
}
