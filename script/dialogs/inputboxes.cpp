// The dialog of up to four labelled fields.
#include "script/dialogs/detail/inputboxes.h"

#include "foundation/tstring.h"
#include "platform/views/kernel/vsunken.h"

// Lays out labelled edit fields in rows, runs them as a modal dialog and joins what was typed into
// one string. The modal constructor leaves the whole build to the build-only one and then runs, so
// answer() has a result to work on as soon as construction returns. A field's control name ties
// its edit box to the sunken edge drawn in paint().
V_REGISTER(InputBoxes, "InputBoxes", nullptr, &VDialog::classRecord());

namespace {

// Field rows: the label above its field.
constexpr int kTop = 6, kLabelHeight = 16, kFieldHeight = 24;
constexpr int kSecondRow = 50;  // dialog units the second row adds

// Building and painting both take the name from here; if they differed, paint() would ask for an
// edge around a control that does not exist.
std::string fieldName(std::size_t i) { return "field" + std::to_string(i + 1); }

}  // namespace

InputBoxes::InputBoxes(VWindow* owner, int layout, const std::string& title, const std::string& button,
                       const std::string& separator, const std::vector<Field>& fields)
    : InputBoxes(owner, layout, title, button, separator, fields, kBuildOnly) {
  runModal();
}

InputBoxes::InputBoxes(VWindow* owner, int layout, const std::string& title, const std::string& button,
                       const std::string& separator, const std::vector<Field>& fields, BuildOnly)
    : VDialog(owner, VString(title),
              Units{17, 40, 200,
                    65 + (fields.size() > static_cast<std::size_t>(std::max(layout & 7, 1)) ? kSecondRow : 0)}),
      button_(button),
      separator_(separator) {
  // Only the low three bits count and 0 is raised to 1, which keeps the divisions below off zero:
  // a layout of 10 gives 2 per row, 8 gives 1. The height passed to VDialog repeats this
  // expression, so the two must change together.
  const std::size_t perRow = static_cast<std::size_t>(std::max(layout & 7, 1));
  const int w = clientWidth(), h = clientHeight();
  const int buttonY = h - 38, buttonHeight = 30;
  const std::size_t rows = (fields.size() + perRow - 1) / perRow;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::size_t row = i / perRow, column = i % perRow;
    // Field 1 alone in its row takes 0.9 of the width; the others take
    // what their width argument gives, or share the row.
    double fraction = fields[i].width > 0 ? fields[i].width : 0.9 / static_cast<double>(perRow);
    if (perRow < 2 && i == 0) fraction = 0.9;
    int x = w * 5 / 100;
    // Adds up the fields to the left in the same row, i - column being the row's first. With w =
    // 400, two per row and no widths given, the second field starts at 20 + 180 + 8 = 208 and is
    // 180 wide.
    for (std::size_t before = i - column; before < i; ++before) {
      double other = fields[before].width > 0 ? fields[before].width : 0.9 / static_cast<double>(perRow);
      x += static_cast<int>(other * w) + w * 2 / 100;
    }
    // The rows share the height above the buttons.
    int y = kTop + static_cast<int>(row) * (buttonY - kTop) / static_cast<int>(std::max<std::size_t>(rows, 1));
    int width = static_cast<int>(fraction * w);
    addLabel("label" + std::to_string(i + 1), VString(fields[i].label), x, y, width, kLabelHeight);
    edits_.push_back(std::make_unique<VEditLine>(VFrame{x, y + kLabelHeight + 2, width, kFieldHeight}, this,
                                                 VEditLine::kBorder | VEditLine::kAutoScroll));
    edits_.back()->setText(VString(fields[i].value));
    addControl(fieldName(i), *edits_.back(), x, y + kLabelHeight + 2, width, kFieldHeight);
  }
  if (!button_.empty()) {
    addButton("button", VString(button_), vPercent(5), buttonY, vPercent(30), buttonHeight,
              VCallback(this, &InputBoxes::pressExtra));
  }
  addOkButton(VString(resString(5012)), vPercent(47.5), buttonY, vPercent(22), buttonHeight);
  addCancelButton(VString(resString(5011)), vPercent(73), buttonY, vPercent(22), buttonHeight);
  // Without fields there is no front() to take the focus.
  if (!edits_.empty()) {
    edits_.front()->selectAll();
    edits_.front()->setFocus();
  }
}

InputBoxes::~InputBoxes() = default;

void InputBoxes::pressExtra() {
  extra_ = true;
  end(kOk);
}

std::string InputBoxes::answer() const {
  if (result() != kOk) return {};
  if (extra_) return button_;
  std::string text;
  for (std::size_t i = 0; i < edits_.size(); ++i) {
    // An empty field still keeps its place: the texts a, empty and c with the separator ; give
    // a;;c.
    if (i > 0) text += separator_;
    text += edits_[i]->text().str();
  }
  return text;
}

void InputBoxes::paint(VPort& port) {
  for (std::size_t i = 0; i < edits_.size(); ++i) sunkenEdgeAround(port, *this, fieldName(i));
}
