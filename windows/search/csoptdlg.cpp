// The search options.
#include "windows/search/detail/csoptdlg.h"

#include <ctime>

#include "foundation/tapp.h"
#include "foundation/terrormgr.h"
#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "platform/views/kernel/vkeys.h"
#include "store/search/cquery.h"
#include "store/topics/cappend.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/search/csrchdlg.h"
#include "windows/search/detail/cstopdlg.h"
#include "windows/search/detail/tdatebox.h"

namespace {

// Edits the caller's search parameters: the constructor loads the controls from them, and ok
// checks the input and writes it back. Dates and case sensitivity are stored only once all checks
// have passed. The scope (all, joined or selected topics) can change earlier, in selectTopics or
// in an ok that is then refused. For that reason the constructor remembers the two scope flags and
// cancel puts them back. When a change leads to a scope of all or joined topics, the tree, if
// there is one, is marked anew.
VString resText(std::uint16_t id) { return VString(resString(id)); }

struct Place {
  double x, y, width, height;
};
VFrame frameOf(const Place& p) { return {vPercent(p.x), vPercent(p.y), vPercent(p.width), vPercent(p.height)}; }

constexpr Place kGroup{3.68, 46.21, 58.82, 51.52};
// Converts percentages of the group box into percentages of the dialog. For the first radio
// button, x = 16.25 becomes 3.68 + 16.25 * 58.82 / 100 = 13.24, so moving kGroup moves its
// contents along.
VFrame inGroup(const Place& p) {
  return frameOf({kGroup.x + p.x * kGroup.width / 100, kGroup.y + p.y * kGroup.height / 100,
                  p.width * kGroup.width / 100, p.height * kGroup.height / 100});
}

}  // namespace

V_REGISTER(CSOptDlg, "CSOptDlg", nullptr, &VDialog::classRecord());

CSOptDlg::CSOptDlg(VWindow* parent, CSearchData& parameters, VString& filter)
    : CSOptDlg(parent, parameters, filter, kBuildOnly) {
  runModal();
}

CSOptDlg::CSOptDlg(VWindow* parent, CSearchData& parameters, VString& filter, BuildOnly)
    : VDialog(parent, resText(163), Units{19, 17, 136, 132}),
      parameters_(parameters),
      filter_(filter),
      allTopicsBefore_(parameters.allTopics() != 0),
      joinedOnlyBefore_(parameters.joinedOnly() != 0) {
  VFrame panel = frameOf({3.68, 7.58, 47.06, 34.09});
  // An empty label that only holds a place: paint draws a bevel round it, behind the two date
  // boxes.
  addLabel("datePanel", VString(), panel.x, panel.y, panel.width, panel.height);
  VFrame group = frameOf(kGroup);
  addGroupBox("topics", resText(338), group.x, group.y, group.width, group.height);
  VFrame label = frameOf({4.41, 8.33, 39.71, 6.06});
  addLabel("startLabel", resText(252), label.x, label.y, label.width, label.height);
  VFrame startPlace = frameOf({4.41, 15.15, 45.59, 9.09});
  start_ = std::make_unique<TDateBox>(startPlace, this, resText(258), kHelpContext);
  addControl("start", *start_, startPlace.x, startPlace.y, startPlace.width, startPlace.height);
  label = frameOf({4.41, 24.24, 36.76, 6.06});
  addLabel("endLabel", resText(253), label.x, label.y, label.width, label.height);
  VFrame endPlace = frameOf({4.41, 31.06, 45.59, 9.09});
  end_ = std::make_unique<TDateBox>(endPlace, this, resText(259), kHelpContext);
  addControl("end", *end_, endPlace.x, endPlace.y, endPlace.width, endPlace.height);
  VFrame check = frameOf({55.15, 15.15, 44.12, 9.09});
  addCheckBox("case", resText(251), parameters.caseSensitive() != 0, check.x, check.y, check.width, check.height);
  // The last field tells whether this scope makes the topic selection button usable.
  struct Radio {
    const char* name;
    std::uint16_t text;
    double top;
    bool selected;
  };
  for (const Radio& r :
       {Radio{"all", 254, 17.91, false}, Radio{"joined", 255, 35.82, false}, Radio{"selected", 256, 53.73, true}}) {
    VFrame f = inGroup({16.25, r.top, 81.25, 17.91});
    VRadioButton* radio = addRadioButton(r.name, resText(r.text), 1, false, f.x, f.y, f.width, f.height);
    bool selected = r.selected;
    // The callback copies the flag and the name, because the list that r refers to ends with the
    // loop while the button lives on.
    radio->setAction(VCallback(std::function<void()>([this, selected, name = std::string(r.name)] {
      chooseScope(selected);
      focusControl(name);
    })));
  }
  VFrame select = inGroup({13.75, 76.12, 73.75, 20.90});
  addButton("select", resText(257), select.x, select.y, select.width, select.height,
            VCallback(this, &CSOptDlg::selectTopics));
  addOkButton(resText(5012), vPercent(69.85), vPercent(35.61), vPercent(25.74), vPercent(12.88));
  addCancelButton(resText(5011), vPercent(69.85), vPercent(52.27), vPercent(25.74), vPercent(12.88));
  addButton("help", resText(5013), vPercent(69.85), vPercent(68.94), vPercent(25.74), vPercent(12.88),
            VCallback(this, &CSOptDlg::help));
  addKey(VK_F1, VCallback(this, &CSOptDlg::help));

  start_->setDate(parameters.startDate());
  end_->setDate(parameters.endDate());
  // joinedOnly counts only while allTopics is set; otherwise the scope is the selected topics,
  // whatever joinedOnly says.
  const char* scope = !parameters.allTopics() ? "selected" : parameters.joinedOnly() ? "joined" : "all";
  setChecked(scope, true);
  enableControl("select", !parameters.allTopics());
  focusControl("start");
}

CSOptDlg::~CSOptDlg() = default;

// Only the button follows the radio buttons at once; the parameters wait for selectTopics or ok.
void CSOptDlg::chooseScope(bool selected) { enableControl("select", selected); }

void CSOptDlg::selectTopics() {
  // Coming from all or joined topics, the selection starts empty. The flag changes before
  // markScope is handed the parameters, and the count is zeroed after it. A scope that is already
  // a selection is kept for further editing.
  if (parameters_.allTopics()) {
    parameters_.setAllTopics(false);
    if (Tree* tree = parameters_.tree()) CSrchDlg::markScope(*tree, parameters_);
    parameters_.setTopicCount(0);
  }
  CSTopDlg dialog(this, parameters_, filter_);
}

void CSOptDlg::ok() {
  bool joined = isChecked("joined");
  if (!isChecked("selected")) {
    // An unchanged scope skips the marking. Going from all to joined topics differs in joinedOnly
    // alone, and that is enough to mark the tree again.
    if (!parameters_.allTopics() || (parameters_.joinedOnly() != 0) != joined) {
      parameters_.setAllTopics(true);
      parameters_.setJoinedOnly(joined);
      if (Tree* tree = parameters_.tree()) CSrchDlg::markScope(*tree, parameters_);
    }
  } else if (parameters_.allTopics()) {
    // Reached when "selected" is ticked but selectTopics has not switched the scope; the zero
    // count then leads to refusal 2532 below.
    parameters_.setAllTopics(false);
    parameters_.setTopicCount(0);
  }
  // Kept in 64 bits so that -1, the sign of an unusable date, stays distinct from every 32-bit
  // time.
  std::int64_t start = start_->date();
  std::int64_t last = end_->date();
  // Reports the error and moves the focus if a control is named. Returning its void result leaves
  // ok() before end(), so the dialog stays open.
  auto refuse = [this](int code, const char* focus) {
    if (gErrorMgr) gErrorMgr->error(code, VString());
    if (focus) focusControl(focus);
  };
  // The tests for -1 come before the comparison, or an unusable end date would be reported as 2541
  // instead of 2540. Equal dates pass, and only the start is held against the present time.
  if (last == -1) return refuse(2540, "end");
  if (start == -1) return refuse(2540, "start");
  if (last < start) return refuse(2541, "start");
  if (start > static_cast<std::int64_t>(std::time(nullptr))) return refuse(2542, "start");
  if (!parameters_.allTopics() && parameters_.topicCount() == 0) return refuse(2532, nullptr);
  parameters_.setStartDate(static_cast<std::uint32_t>(start));
  parameters_.setEndDate(static_cast<std::uint32_t>(last));
  parameters_.setCaseSensitive(isChecked("case"));
  end(kOk);
}

void CSOptDlg::cancel() {
  bool same =
      (parameters_.allTopics() != 0) == allTopicsBefore_ && (parameters_.joinedOnly() != 0) == joinedOnlyBefore_;
  // Restores the flags, not the topic count. A return to all or joined topics marks the tree
  // again; a return to a selection with no topics reports 2532 and keeps the dialog open.
  if (!same) {
    parameters_.setAllTopics(allTopicsBefore_);
    parameters_.setJoinedOnly(joinedOnlyBefore_);
    if (allTopicsBefore_) {
      if (Tree* tree = parameters_.tree()) CSrchDlg::markScope(*tree, parameters_);
    } else if (parameters_.topicCount() == 0) {
      if (gErrorMgr) gErrorMgr->error(2532, VString());
      return;
    }
  }
  end(kCancel);
}

void CSOptDlg::help() {
  // Without an application object there is no help to show. The context is set first so that the
  // help opens for this dialog.
  if (!gApp) return;
  gApp->setHelpContext(kHelpContext);
  gApp->showContextHelp();
}

void CSOptDlg::paint(VPort& port) {
  for (const char* name : {"datePanel", "case", "topics"}) bevelAround(port, *this, name);
}
