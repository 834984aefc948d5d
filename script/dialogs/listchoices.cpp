// Labels and values of list-file lines.
#include "script/dialogs/detail/listchoices.h"

#include "script/funcs/scriptchars.h"
#include "windows/controls/tmultilistbox.h"

namespace listchoices {

// Turns list-file lines into what a list shows and what a choice returns; fill() stores each
// line's index with its label, so a dialog can get back to the full line. The length cut here
// comes before the search for the backslash: a line of 80 characters stays whole, one of 81 is cut
// to 79.
std::string shown(std::string_view line) {
  if (scriptchars::count(line) > 80) line = scriptchars::slice(line, 0, 79);
  return std::string(line.substr(0, line.find('\\')));
}

std::string_view value(std::string_view line) {
  auto slash = line.find('\\');
  return slash == std::string_view::npos ? line : line.substr(slash + 1);
}

std::string_view chosenValue(std::string_view line) {
  std::string_view v = value(line);
  // Equal sizes mean there was no backslash; such a plain line keeps its leading blanks.
  if (v.size() == line.size()) return v;
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  return v;
}

void fill(TMultiListBox& list, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    list.insertItem(static_cast<std::int32_t>(i), VString(shown(lines[i])), -1);
}

std::string separator(std::string_view argument, std::string_view fallback) {
  return std::string(argument.empty() ? fallback : scriptchars::first(argument));
}

}  // namespace listchoices
