// The many-choice list dialog of the scripts.
#include "script/dialogs/detail/tmultiselect.h"

#include "foundation/tstring.h"
#include "script/dialogs/detail/listchoices.h"
#include "script/dialogs/detail/listdialogs.h"
#include "script/funcs/scriptchars.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/controls/tmultilistbox.h"

// Shows a modal list from which several lines can be picked, with up to six extra buttons, and
// joins the outcome into one string. The public constructor builds through two others and then
// runs the dialog; the one taking BuildOnly stops after building. A button records its label
// through press() and ends the dialog as OK does, and answer() then puts that label before the
// selected lines.
V_REGISTER(TMultiSelect, "TMultiSelect", nullptr, &VDialog::classRecord());

TMultiSelect::TMultiSelect(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
                           const std::string& separator, int flags, const std::string& selection,
                           const std::array<std::string, 6>& buttons)
    : TMultiSelect(owner, lines, title, separator, flags, selection, buttons, kBuildOnly) {
  runModal();
}

// The labels are tested before the base class is built, because VDialog needs its size at once;
// anyLabel() therefore must not touch members. One label counts for the size just as kLarge does.
TMultiSelect::TMultiSelect(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
                           const std::string& separator, int flags, const std::string& selection,
                           const std::array<std::string, 6>& buttons, BuildOnly)
    : TMultiSelect(owner, lines, title, separator, flags, selection, buttons, anyLabel(buttons),
                   listdialogs::place(anyLabel(buttons) || (flags & listdialogs::kLarge))) {}

bool TMultiSelect::anyLabel(const std::array<std::string, 6>& buttons) {
  for (const std::string& label : buttons) {
    if (!label.empty()) return true;
  }
  return false;
}

TMultiSelect::TMultiSelect(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
                           const std::string& separator, int flags, const std::string& selection,
                           const std::array<std::string, 6>& buttons, bool extras, listdialogs::Place at)
    : VDialog(owner, VString(title), at.x, at.y, at.width, at.height),
      lines_(lines),
      buttons_(buttons),
      separator_(separator) {
  using namespace listdialogs;
  VFrame place = extras ? VFrame{vPercent(3), vPercent(3), vPercent(94), vPercent(70)}
                        : VFrame{vPercent(3), vPercent(3), vPercent(94), vPercent(81)};
  list_ = std::make_unique<TMultiListBox>(place, this, listStyle(flags));
  addControl("list", *list_, place.x, place.y, place.width, place.height);
  dress(*this, *list_, flags);
  listchoices::fill(*list_, lines_);
  if (extras) {
    static const double kColumns[] = {3, 23, 43};
    for (int i = 0; i < 6; ++i) {
      // An empty label leaves its cell free and the others keep their places and names: index 4 is
      // "button5", in the column at 23 and the lower row.
      if (buttons_[static_cast<std::size_t>(i)].empty()) continue;
      addButton("button" + std::to_string(i + 1), VString(buttons_[static_cast<std::size_t>(i)]),
                vPercent(kColumns[i % 3]), vPercent(i < 3 ? 76.5 : 88), vPercent(17), vPercent(9.5),
                VCallback(std::function<void()>([this, i] { press(i); })));
    }
    addOkButton(VString(resString(5012)), vPercent(70), vPercent(76.5), vPercent(27), vPercent(9.5));
    addCancelButton(VString(resString(5011)), vPercent(70), vPercent(88), vPercent(27), vPercent(9.5));
  } else {
    addOkButton(VString(resString(5012)), vPercent(7), vPercent(86.5), vPercent(40), vPercent(11));
    addCancelButton(VString(resString(5011)), vPercent(53), vPercent(86.5), vPercent(40), vPercent(11));
  }
  // Each character of selection is a line number by its code, from 1: code 3 selects index 2.
  // Codes of 0 or past the end of the list are skipped.
  for (std::size_t at = 0; at < selection.size();) {
    std::string_view one = scriptchars::first(std::string_view(selection).substr(at));
    auto line = static_cast<int>(scriptchars::code(one));
    if (line >= 1 && line <= list_->count()) list_->select(line - 1);
    at += one.size();
  }
  list_->setFocus();
}

TMultiSelect::~TMultiSelect() = default;

void TMultiSelect::press(int button) {
  // ended_ points into the dialog's own buttons_, so that array must not change before answer()
  // reads it.
  ended_ = &buttons_[static_cast<std::size_t>(button)];
  end(kOk);
}

std::string TMultiSelect::answer() const {
  if (result() != kOk) return {};
  // Every piece is followed by the separator, the last one too: label "Add" with lines "A" and "C"
  // and separator ";" gives "Add;A;C;". OK with nothing selected gives an empty text, just as
  // Cancel does.
  std::string text = ended_ ? *ended_ + separator_ : std::string();
  for (int index : list_->selectedIndexes())
    text += lines_[static_cast<std::size_t>(list_->itemData(index))] + separator_;
  return text;
}

void TMultiSelect::paint(VPort& port) { sunkenEdgeAround(port, *this, "list"); }
