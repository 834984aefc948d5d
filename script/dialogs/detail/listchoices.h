// The choices of a list file as the input dialogs show and return them: a
// line is "label\value" or a plain text; the dialogs show the label and
// return the value or the whole line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TMultiListBox;

namespace listchoices {

// The label (the text before the first backslash) of the line, cut to its
// first 79 characters when the line is longer than 80.
std::string shown(std::string_view line);
// The text after the first backslash, or the whole line without one.
std::string_view value(std::string_view line);
// The value with its leading blanks skipped, as a line chosen in the
// input-list dialogs gives it.
std::string_view chosenValue(std::string_view line);
// Fills the list with the labels; each line's value is its index.
void fill(TMultiListBox& list, const std::vector<std::string>& lines);
// The first character of a separator argument, or the default.
std::string separator(std::string_view argument, std::string_view fallback);

}  // namespace listchoices
