// The topic selection of a search.
#include "windows/search/detail/cstopdlg.h"

#include "foundation/tapp.h"
#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "platform/views/kernel/vkeys.h"
#include "store/search/cquery.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/search/csrchdlg.h"
#include "windows/topiclists/conftreebox.h"
#include "windows/topiclists/listattributes.h"
#include "platform/views/kernel/vradiobutton.h"

namespace {

// Lets the user choose which topics a search covers, with two lists over the same topic tree. No
// topic is moved between containers: each list shows the topics with its own status mark, so
// move() changes marks and rebuild() makes both lists read them again. Order, display flags and
// filter sit beside the marks and alter how the lists present the topics. Because the marks are
// written straight into the shared tree, a move takes effect at once and not only on OK, which
// just stores the topic count.
VString resText(std::uint16_t id) { return VString(resString(id)); }

const ListAttributes kAttributes{
    {3.08, 57.80, 94.20, 28.00},        {{36.29, 58.51, 25.87, 4.79}, 269},  {{6.56, 64.89, 15.83, 5.32}, 262},
    {5.79, 70.74, 25.10, 5.32},         {{34.75, 63.83, 23.94, 20.21}, 263}, {{6.45, 29.73, 88.71, 29.73}, 264},
    {{6.45, 62.16, 88.71, 29.73}, 265}, {{62.93, 63.83, 27.03, 20.21}, 266}, {{5.71, 29.73, 90.00, 29.73}, 267},
    {{5.71, 62.16, 90.00, 29.73}, 268},
};

// Sets one mark and clears the other in the same step, so that a topic never stands in both lists.
void setMarks(Conference& topic, bool selected) {
  topic.status = static_cast<std::uint16_t>(selected ? (topic.status | kConfInSearch) & ~kConfNotSelected
                                                     : (topic.status | kConfNotSelected) & ~kConfInSearch);
}

}  // namespace

V_REGISTER(CSTopDlg, "CSTopDlg", nullptr, &VDialog::classRecord());

// Builds the dialog through the other constructor and then runs it, returning only when it has
// ended. With kBuildOnly the dialog is built but not run.
CSTopDlg::CSTopDlg(VWindow* parent, CSearchData& parameters, VString& filter)
    : CSTopDlg(parent, parameters, filter, kBuildOnly) {
  runModal();
}

CSTopDlg::CSTopDlg(VWindow* parent, CSearchData& parameters, VString& filter, BuildOnly)
    : VDialog(parent, resText(164), Units{6, 35, 259, 188}),
      parameters_(parameters),
      filter_(filter),
      tree_(parameters.tree()) {
  kAttributes.addPanel(*this);
  addLabel("leftCaption", resText(270), vPercent(3.47), vPercent(1.06), vPercent(14.29), vPercent(4.26));
  VFrame leftPlace{vPercent(3.09), vPercent(6.38), vPercent(40.54), vPercent(47.87)};
  left_ = std::make_unique<ConfTreeBox>(leftPlace, this, TMultiListBox::kHorizontalScroll, 7);
  addControl("left", *left_, leftPlace.x, leftPlace.y, leftPlace.width, leftPlace.height);
  addLabel("rightCaption", resText(271), vPercent(57.14), vPercent(1.06), vPercent(21.62), vPercent(4.26));
  VFrame rightPlace{vPercent(56.76), vPercent(6.38), vPercent(40.54), vPercent(47.87)};
  right_ = std::make_unique<ConfTreeBox>(rightPlace, this, TMultiListBox::kHorizontalScroll, 7);
  addControl("right", *right_, rightPlace.x, rightPlace.y, rightPlace.width, rightPlace.height);
  struct Mover {
    const char* name;
    VString text;
    double top;
    bool toSelected, all;
  };
  for (const Mover& m :
       {Mover{"add", VString("&>>"), 7.45, true, false}, Mover{"remove", VString("&<<"), 19.68, false, false},
        Mover{"addAll", resText(260), 31.91, true, true}, Mover{"removeAll", resText(261), 44.15, false, true}}) {
    // Copied out of the table entry because the button's action runs long after the loop and its
    // entries are gone.
    bool toSelected = m.toSelected, all = m.all;
    addButton(m.name, m.text, vPercent(45.17), vPercent(m.top), vPercent(10.04), vPercent(8.51),
              VCallback(std::function<void()>([this, toSelected, all] { move(toSelected, all); })));
  }
  ListAttributes::Made made = kAttributes.addControls(*this, filter);
  filterLine_ = made.filter;
  made.alphabetical->setAction(VCallback(std::function<void()>([this] { chooseType(true); })));
  made.hierarchical->setAction(VCallback(std::function<void()>([this] { chooseType(false); })));
  made.joined->setAction(VCallback(std::function<void()>([this] { chooseInclude(true); })));
  made.all->setAction(VCallback(std::function<void()>([this] { chooseInclude(false); })));
  addOkButton(resText(5012), vPercent(50.97), vPercent(89.36), vPercent(13.90), vPercent(8.51));
  addCancelButton(resText(5011), vPercent(67.18), vPercent(89.36), vPercent(13.90), vPercent(8.51));
  addButton("help", resText(5013), vPercent(83.40), vPercent(89.36), vPercent(13.90), vPercent(8.51),
            VCallback(std::function<void()>([] {
              if (!gApp) return;
              gApp->setHelpContext(kHelpContext);
              gApp->showContextHelp();
            })));
  addKey(VK_F1, VCallback(std::function<void()>([this] { press("help"); })));

  // The two masks match the marks that setMarks() swaps, which is what makes a topic change sides.
  left_->setTypeMask(kConfNotSelected);
  left_->setFilter(&filter_);
  right_->setTypeMask(kConfInSearch);
  bool alphabetical = parameters.alphabetical();
  setChecked(alphabetical ? "alphabetical" : "hierarchical", true);
  left_->setAlphabetical(alphabetical);
  right_->setAlphabetical(alphabetical);
  bool joined = parameters.joinedOnly() != 0;
  setChecked(joined ? "joined" : "all", true);
  // Both lists need the same flags, and the pair of values must agree with the one in
  // chooseInclude().
  left_->setDisplayFlags(joined ? 35 : 7, false);
  right_->setDisplayFlags(joined ? 35 : 7, false);
  // The tree comes last, when masks, filter, order and flags are already in place for filling the
  // lists.
  left_->setTree(tree_);
  right_->setTree(tree_);
  focusControl("left");
}

CSTopDlg::~CSTopDlg() = default;

void CSTopDlg::rebuild() {
  left_->refresh();
  right_->refresh();
}

void CSTopDlg::move(bool toSelected, bool all) {
  if (all) {
    if (tree_) {
      tree_->forEach([toSelected](VObject*& item) {
        setMarks(*static_cast<Conference*>(item), toSelected);
        return 1;
      });
      // The root's item was marked along with the rest; the mark just set is taken off again, so
      // that it carries neither.
      if (TreeNode* root = tree_->rootNode(); root && root->item) {
        auto* topic = static_cast<Conference*>(root->item);
        topic->status = static_cast<std::uint16_t>(topic->status & ~(toSelected ? kConfInSearch : kConfNotSelected));
      }
    }
  } else {
    ConfTreeBox& from = toSelected ? *left_ : *right_;
    // Only the marks change inside the loop. The lists are rebuilt after it, so the count n keeps
    // matching the selection until a null topic ends it.
    for (int n = 0; Conference* topic = from.selectedTopicAt(n); ++n) setMarks(*topic, toSelected);
  }
  rebuild();
  // A single move leaves the focus in the list the topics came from, while moving all puts it in
  // the list that received them: "add" (true, false) gives left, "addAll" (true, true) gives
  // right.
  focusControl(toSelected == all ? "right" : "left");
}

void CSTopDlg::chooseType(bool alphabetical) {
  parameters_.setAlphabetical(alphabetical);
  left_->setAlphabetical(alphabetical);
  right_->setAlphabetical(alphabetical);
  focusControl("left");
}

void CSTopDlg::chooseInclude(bool joinedOnly) {
  VNotifier::instance().beginWait();
  // markScope() resets the marks of the whole tree, so it runs only on a real change; choosing the
  // same setting again keeps the topics picked by hand.
  if ((parameters_.joinedOnly() != 0) != joinedOnly) {
    parameters_.setJoinedOnly(joinedOnly);
    if (tree_) CSrchDlg::markScope(*tree_, parameters_);
  }
  std::uint16_t flags = joinedOnly ? 35 : 7;
  left_->setDisplayFlags(flags, true);
  right_->setDisplayFlags(flags, true);
  rebuild();
  VNotifier::instance().endWait();
}

void CSTopDlg::ok() {
  // An edited filter line makes OK apply the filter and keep the dialog open. Only a press with
  // the line unmodified goes on to end it.
  if (filterLine_->isModified()) {
    VString typed = filterLine_->text();
    filter_ = typed;
    left_->setFilter(&filter_);
    filterLine_->setText(typed);
    return;
  }
  // The length of the right list serves as the number of topics to search.
  parameters_.setTopicCount(right_->count());
  end(kOk);
}

void CSTopDlg::paint(VPort& port) {
  for (const char* name : {"left", "right", "panel", "leftCaption", "rightCaption"}) bevelAround(port, *this, name);
}
