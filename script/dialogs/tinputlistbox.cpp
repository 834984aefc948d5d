// The field-and-list dialog of the scripts.
#include "script/dialogs/detail/tinputlistbox.h"

#include <algorithm>

#include "foundation/tstring.h"
#include "script/dialogs/detail/listchoices.h"
#include "script/dialogs/detail/scriptdialogs.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/controls/tmultilistbox.h"

// Combines typed text with a choice from a list and forms one string from both. Selecting in the
// list runs choose(), which either overwrites the main field or, in keep mode, sets the value
// aside for answer() to append. A double click does the same and then ends the dialog as OK. The
// extra buttons end it with the OK result too, so answer() checks ended_ before it reads the
// fields.
V_REGISTER(TInputListBox, "TInputListBox", nullptr, &VDialog::classRecord());

namespace {

constexpr double kLabelHeight = 5.5;  // percent of the height, one line
constexpr double kSecondLimit = 80;   // percent: where the second field may start at most

}  // namespace

TInputListBox::TInputListBox(VWindow* owner, const std::vector<std::string>& lines, double width, bool multiple,
                             const Texts& texts)
    : TInputListBox(owner, lines, width, multiple, texts, kBuildOnly) {
  runModal();
}

TInputListBox::TInputListBox(VWindow* owner, const std::vector<std::string>& lines, double width, bool multiple,
                             const Texts& texts, BuildOnly)
    : VDialog(owner, VString(texts.title), Units{20, 10, 210, 195}), lines_(lines), texts_(texts) {
  // A width of 1.5 means keep mode with a field of 0.5; exactly 1 is still the normal mode at full
  // width.
  if (width > 1) {
    keepMode_ = true;
    width -= 1;
  }
  hasSecond_ = texts.label2 != nullptr;
  // Only the copy's pointer is cleared, as the caller's string may be gone later; the constructor
  // goes on reading the label through texts.
  if (hasSecond_) texts_.label2 = nullptr;  // the caller's text is not kept
  double mainWidth = (hasSecond_ ? 0.87 : 0.9) * width * 100;
  // The second field starts 0.08 after the main one and keeps at least
  // 0.15 of the width: a main field too wide for both gives way.
  double secondX = std::min(5 + mainWidth + 8, kSecondLimit);
  // With width 0.5 the main field gets 43.5 percent and the second starts at 56.5. With width 1
  // the start would be 100 and is held at 80, so the main field shrinks from 87 to 67 and the
  // second gets 15.
  if (hasSecond_) mainWidth = std::min(mainWidth, secondX - 8 - 5);
  addFittedLabel("fieldlabel", texts.fieldLabel, 5, 8.9, mainWidth);
  VFrame place{vPercent(5), vPercent(15), vPercent(mainWidth), vPercent(6.3)};
  main_ = std::make_unique<VEditLine>(place, this, VEditLine::kBorder | VEditLine::kAutoScroll);
  main_->setText(VString(texts.initial));
  addControl("field", *main_, place.x, place.y, place.width, place.height);
  if (hasSecond_) {
    addFittedLabel("label2", *texts.label2, secondX, 8.9, 95 - secondX);
    VFrame beside{vPercent(secondX), vPercent(15), vPercent(95 - secondX), vPercent(6.3)};
    second_ = std::make_unique<VEditLine>(beside, this, VEditLine::kBorder | VEditLine::kAutoScroll);
    second_->setText(VString(texts.initial2));
    addControl("second", *second_, beside.x, beside.y, beside.width, beside.height);
  }
  addFittedLabel("listlabel", texts.listLabel, 5, 27.3, 90);
  VFrame box{vPercent(5), vPercent(33.8), vPercent(90), vPercent(46)};
  list_ = std::make_unique<TMultiListBox>(box, this,
                                          TMultiListBox::kBorder | (multiple ? 0u : TMultiListBox::kSingleSelection));
  addControl("list", *list_, box.x, box.y, box.width, box.height);
  listchoices::fill(*list_, lines_);
  list_->setSelectionAction(VCallback(this, &TInputListBox::choose));
  list_->setDoubleClickAction(VCallback(this, &TInputListBox::chooseAndEnd));
  bool extras = !texts.button1.empty() || !texts.button2.empty();
  if (!texts.button1.empty()) {
    addButton("button1", VString(texts.button1), vPercent(5), vPercent(81.3), vPercent(48), vPercent(7.5),
              VCallback(this, &TInputListBox::pressFirst));
  }
  if (!texts.button2.empty()) {
    addButton("button2", VString(texts.button2), vPercent(5), vPercent(91), vPercent(48), vPercent(7.5),
              VCallback(this, &TInputListBox::pressSecond));
  }
  // OK and Cancel end at 95 percent either way; extra buttons reach to 53, so the two then start
  // at 65 instead of 52.
  double x = extras ? 65 : 52;
  addOkButton(VString(resString(5012)), vPercent(x), vPercent(81.3), vPercent(95 - x), vPercent(7.5));
  addCancelButton(VString(resString(5011)), vPercent(x), vPercent(91), vPercent(95 - x), vPercent(7.5));
  main_->selectAll();
  main_->setFocus();
}

TInputListBox::~TInputListBox() = default;

void TInputListBox::addFittedLabel(const std::string& name, const std::string& text, double x, double y, double width) {
  bool twoLines = scriptdialogs::linesIn(text, clientWidth() * static_cast<int>(width) / 100) > 1;
  // A second line grows upwards: a label at 8.9 moves to 3.4 and is 11 high, so it still ends at
  // 14.4, just above the field at 15.
  double top = twoLines ? y - kLabelHeight : y;
  // Its '&' letter takes the focus to the control that follows it.
  addLabel(name, VString(text), vPercent(x), vPercent(top), vPercent(width),
           vPercent(twoLines ? 2 * kLabelHeight : kLabelHeight), kWordBreak);
}

void TInputListBox::choose() {
  std::string value;
  // Several selected lines are joined by a blank. The item data, not the row, is the index into
  // lines_.
  for (int index : list_->selectedIndexes()) {
    if (!value.empty()) value += ' ';
    value += listchoices::chosenValue(lines_[static_cast<std::size_t>(list_->itemData(index))]);
  }
  if (keepMode_) {
    kept_ = value;
  } else {
    main_->setText(VString(value));
  }
}

void TInputListBox::chooseAndEnd() {
  // Must come before ok(), so that the value is in place when the dialog ends.
  choose();
  ok();
}

void TInputListBox::pressFirst() {
  ended_ = 1;
  end(kOk);
}

void TInputListBox::pressSecond() {
  ended_ = 2;
  end(kOk);
}

std::string TInputListBox::answer() const {
  if (result() != kOk) return {};
  if (ended_) return ended_ == 1 ? texts_.button1 : texts_.button2;
  std::string text = main_->text().str();
  if (hasSecond_) {
    text += texts_.separator + second_->text().str();
    // Text equal to the separator means that both fields are empty, and the answer is then empty
    // too. In keep mode the separator stays, so a kept value still comes third: with the separator
    // ; and v kept, two empty fields give ;;v.
    if (!keepMode_ && text == texts_.separator) text.clear();
  }
  if (keepMode_ && !kept_.empty()) text += texts_.separator + kept_;
  return text;
}

void TInputListBox::paint(VPort& port) {
  sunkenEdgeAround(port, *this, "field");
  if (second_) sunkenEdgeAround(port, *this, "second");
  sunkenEdgeAround(port, *this, "list");
}
