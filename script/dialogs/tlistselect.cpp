// The one-choice list dialog of the scripts.
#include "script/dialogs/detail/tlistselect.h"

#include "foundation/tstring.h"
#include "script/dialogs/detail/listchoices.h"
#include "script/dialogs/detail/listdialogs.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/controls/tmultilistbox.h"

// Shows a modal list from which one line can be picked, with up to two extra buttons, and turns
// the way it ended into a string. The constructors chain: the first builds through the other two
// and then runs the dialog, so it returns once the dialog is over, while the one taking BuildOnly
// does not run it. The button handlers and the double click end the dialog, leaving result() and
// ended_ for answer() to read afterwards.
V_REGISTER(TListSelect, "TListSelect", nullptr, &VDialog::classRecord());

TListSelect::TListSelect(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
                         const std::string* button1, const std::string* button2, int flags, int initial)
    : TListSelect(owner, lines, title, button1, button2, flags, initial, kBuildOnly) {
  runModal();
}

TListSelect::TListSelect(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
                         const std::string* button1, const std::string* button2, int flags, int initial, BuildOnly)
    : TListSelect(owner, lines, title, button1, button2, flags, initial,
                  listdialogs::place(flags & listdialogs::kLarge)) {}

TListSelect::TListSelect(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
                         const std::string* button1, const std::string* button2, int flags, int initial,
                         listdialogs::Place at)
    : VDialog(owner, VString(title), at.x, at.y, at.width, at.height), lines_(lines) {
  using namespace listdialogs;
  // With buttons the list ends at 73 percent, above rows at 75.5 and 87.5; without them it ends at
  // 84, above a single row at 87.
  VFrame place = button1 ? VFrame{vPercent(3), vPercent(3), vPercent(94), vPercent(70)}
                         : VFrame{vPercent(3), vPercent(3), vPercent(94), vPercent(81)};
  list_ = std::make_unique<TMultiListBox>(place, this, listStyle(flags) | TMultiListBox::kSingleSelection);
  addControl("list", *list_, place.x, place.y, place.width, place.height);
  dress(*this, *list_, flags);
  listchoices::fill(*list_, lines_);
  list_->setDoubleClickAction(VCallback(this, &TListSelect::doubleClicked));
  // button2 counts only beside button1; passed alone it is ignored.
  if (button1) {
    labels_[0] = *button1;
    addButton("button1", VString(labels_[0]), vPercent(3), vPercent(75.5), vPercent(47), vPercent(10),
              VCallback(this, &TListSelect::pressFirst));
    if (button2) {
      labels_[1] = *button2;
      addButton("button2", VString(labels_[1]), vPercent(3), vPercent(87.5), vPercent(47), vPercent(10),
                VCallback(this, &TListSelect::pressSecond));
    }
    addOkButton(VString(resString(5012)), vPercent(62), vPercent(75.5), vPercent(35), vPercent(10));
    addCancelButton(VString(resString(5011)), vPercent(62), vPercent(87.5), vPercent(35), vPercent(10));
  } else {
    addOkButton(VString(resString(5012)), vPercent(10), vPercent(87), vPercent(35), vPercent(10));
    addCancelButton(VString(resString(5011)), vPercent(55), vPercent(87), vPercent(35), vPercent(10));
  }
  // initial counts from 1, so 3 selects index 2; 0 or a number past the end selects nothing here.
  // This has to follow the filling, since count() is the upper limit.
  if (initial >= 1 && initial <= list_->count()) list_->select(initial - 1);
  list_->setFocus();
}

TListSelect::~TListSelect() = default;

void TListSelect::pressFirst() {
  ended_ = 1;
  end(kOk);
}

void TListSelect::pressSecond() {
  ended_ = 2;
  end(kOk);
}

void TListSelect::doubleClicked() { ok(); }

std::string TListSelect::answer() const {
  if (result() != kOk) return {};
  // A pressed button answers with its label, even when a line is selected too.
  if (ended_) return labels_[ended_ - 1];
  int selected = list_->selectedIndex();
  if (selected < 0) return {};
  // The item's data, not its place in the list, is the index into lines_, so the two need not
  // agree.
  return lines_[static_cast<std::size_t>(list_->itemData(selected))];
}

void TListSelect::paint(VPort& port) { sunkenEdgeAround(port, *this, "list"); }
