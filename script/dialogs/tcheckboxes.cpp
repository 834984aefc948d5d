// The check-box dialog of the scripts. Its place and sizes are pixels: 9 of
// them for each character of the longest label.
#include "script/dialogs/tcheckboxes.h"

#include <algorithm>

#include "foundation/tstring.h"
#include "script/dialogs/detail/listchoices.h"
#include "script/funcs/scriptchars.h"

// Shows the lines of a list as check boxes and returns the values of the checked ones as one
// string. The modal constructor calls the build-only one, which measures the longest label and
// passes it to the private one, because the window size and the box positions both depend on it.
// Boxes and lines are kept in the same order, and answer() pairs them by index.
V_REGISTER(TCheckBoxes, "TCheckBoxes", nullptr, &VDialog::classRecord());

namespace {

constexpr int kColumnLines = 8;  // from this many lines, two columns
enum : int { kPitch = 30, kBoxHeight = 25, kBoxLeft = 25, kBoxTop = 20 };

// Rounds up, so the first column takes the odd line: 7 lines make 7 rows, 8 make 4 and 9 make 5.
int rowsFor(int lines) { return lines < kColumnLines ? lines : (lines + 1) / 2; }

}  // namespace

// Margins of 25 pixels stand around columns of 9 * longest: two margins make the 50 for one
// column, three make the 75 for two.
int TCheckBoxes::windowWidth(int lines, int longest) {
  return lines < kColumnLines ? 9 * longest + 50 : 18 * longest + 75;
}

int TCheckBoxes::windowHeight(int lines) { return kPitch * rowsFor(lines) + 105; }

int TCheckBoxes::longestLabel(const std::vector<std::string>& lines) {
  // The floor of 18 characters keeps the window at least 9 * 18 + 50 = 212 pixels wide, even for
  // an empty list.
  std::size_t longest = 18;
  for (const std::string& line : lines) longest = std::max(longest, scriptchars::count(listchoices::shown(line)));
  return static_cast<int>(longest);
}

TCheckBoxes::TCheckBoxes(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
                         const std::string& separator, const std::string& initial)
    : TCheckBoxes(owner, lines, title, separator, initial, kBuildOnly) {
  runModal();
}

TCheckBoxes::TCheckBoxes(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
                         const std::string& separator, const std::string& initial, BuildOnly)
    : TCheckBoxes(owner, lines, title, separator, initial, longestLabel(lines)) {}

TCheckBoxes::TCheckBoxes(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
                         const std::string& separator, const std::string& initial, int longest)
    : VDialog(owner, VString(title), 50 + borderWidth(kStandard),
              40 + borderWidth(kStandard) + captionHeight(kStandard),
              windowWidth(static_cast<int>(lines.size()), longest) - 2 * borderWidth(kStandard),
              windowHeight(static_cast<int>(lines.size())) - 2 * borderWidth(kStandard) - captionHeight(kStandard)),
      lines_(lines),
      separator_(separator),
      initial_(initial) {
  const int n = static_cast<int>(lines.size()), rows = rowsFor(n);
  for (int i = 0; i < n; ++i) {
    const std::string& line = lines_[static_cast<std::size_t>(i)];
    bool checked = initial_.find(listchoices::value(line)) != std::string::npos;
    // With 9 lines there are 5 rows, so the sixth box (i = 5) opens the second column at the top,
    // y = 20.
    int x = i < rows ? static_cast<int>(kBoxLeft) : 9 * longest + 50, y = kBoxTop + kPitch * (i % rows);
    boxes_.push_back(addCheckBox("box" + std::to_string(i + 1), VString(listchoices::shown(line)), checked, x, y,
                                 9 * longest, kBoxHeight));
  }
  int y = kPitch * rows + 30;
  addOkButton(VString(resString(5012)), vPercent(7.5), y, vPercent(40), 30);
  addCancelButton(VString(resString(5011)), vPercent(52.5), y, vPercent(40), 30);
  if (!boxes_.empty()) boxes_.front()->setFocus();
}

TCheckBoxes::~TCheckBoxes() = default;

std::string TCheckBoxes::answer() const {
  if (result() != kOk) return initial_;
  std::string text;
  bool first = true;
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    if (!boxes_[i]->isChecked()) continue;
    // A flag and not text.empty(), because a checked line that ends at its backslash has an empty
    // value and still counts as the first.
    if (!first) text += separator_;
    text += listchoices::value(lines_[i]);
    first = false;
  }
  return text;
}
