// The seven input-dialog functions: each empties the string result, reads
// its list file, runs its dialog over the owner window and leaves the
// answer the dialog forms.
#include <array>
#include <filesystem>
#include <fstream>

#include "foundation/tstring.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winstring.h"
#include "script/dialogs/detail/inputa.h"
#include "script/dialogs/detail/inputboxes.h"
#include "script/dialogs/detail/listchoices.h"
#include "script/dialogs/tcheckboxes.h"
#include "script/dialogs/detail/tinputlistbox.h"
#include "script/dialogs/detail/tlistselect.h"
#include "script/dialogs/detail/tmultiselect.h"
#include "script/funcs/tbasicfuncs.h"
#include "script/host/tscripthost.h"

namespace {

constexpr std::size_t kLineLength = 511;

// Argument k when the script gave it, else null.
const std::string* given(const TArgList& arguments, int k) {
  return arguments.count() >= k ? &arguments.string(k).text : nullptr;
}

// A button's label when the script gave one that is not empty: an empty
// one only holds the place of the arguments after it.
const std::string* label(const TArgList& arguments, int k) {
  const std::string* text = given(arguments, k);
  return text && !text->empty() ? text : nullptr;
}

std::string textOr(const TArgList& arguments, int k, std::string_view fallback = {}) {
  return arguments.count() >= k ? arguments.string(k).text : std::string(fallback);
}

}  // namespace

std::vector<std::string> TBasicFuncs::readListFile(const std::string& path) const {
  std::vector<std::string> lines;
  std::ifstream in(scriptPath(path), std::ios::binary);
  std::string line;
  while (in && std::getline(in, line)) {
    // A line beyond its 511 characters loses the rest, which is no choice
    // of its own.
    line = std::string(cutUtf8(line, kLineLength));
    // Blanks and control characters (the CR of a CR LF too) end no choice;
    // letters beyond ASCII are part of it.
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

namespace {

// The "Missing File" box of the list dialogs; true when the file is there.
bool listFileFound(TScriptHost* host, const std::string& shown, const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) return true;
  if (host) host->messageBox(wsprintf(1024, resString(8602), shown), resString(8601), MB_OK | MB_ICONINFORMATION);
  return false;
}

}  // namespace

void TBasicFuncs::doCheckBoxes(TArgList& arguments) {
  std::string initial = textOr(arguments, 4);
  stringResult_.text = initial;
  TCheckBoxes dialog(host() ? host()->ownerWindow() : nullptr, readListFile(arguments.string(1).text),
                     textOr(arguments, 2), listchoices::separator(textOr(arguments, 3), ","), initial);
  stringResult_.text = dialog.answer();
}

void TBasicFuncs::doInputBox(TArgList& arguments) {
  InputA dialog(host() ? host()->ownerWindow() : nullptr, arguments.string(1).text, given(arguments, 2),
                given(arguments, 3), label(arguments, 4));
  stringResult_ = dialog.answer();
}

void TBasicFuncs::doInputBoxes(TArgList& arguments) {
  // Field 1 always; each further one when its label is given.
  std::vector<InputBoxes::Field> fields;
  for (int k = 5; k <= arguments.count() && fields.size() < 4; k += 3) {
    InputBoxes::Field field;
    field.label = arguments.string(k).text;
    if (arguments.count() >= k + 1) field.width = arguments.number(k + 1);
    if (arguments.count() >= k + 2) field.value = arguments.string(k + 2).text;
    fields.push_back(std::move(field));
  }
  InputBoxes dialog(host() ? host()->ownerWindow() : nullptr, toInt16(arguments.number(1)), arguments.string(2).text,
                    arguments.string(3).text, listchoices::separator(arguments.string(4).text, ""), fields);
  stringResult_.text = dialog.answer();
}

void TBasicFuncs::doListBox(TArgList& arguments) {
  const std::string& file = arguments.string(1).text;
  std::string path = scriptPath(file);
  if (!listFileFound(host(), file, path)) return;
  int flags = arguments.count() >= 5 ? toInt16(arguments.number(5)) : 0;
  int initial = arguments.count() >= 6 ? toInt16(arguments.number(6)) : 0;
  TListSelect dialog(host() ? host()->ownerWindow() : nullptr, readListFile(file), textOr(arguments, 2),
                     label(arguments, 3), label(arguments, 4), flags, initial);
  stringResult_.text = dialog.answer();
}

void TBasicFuncs::doMultiListBox(TArgList& arguments) {
  const std::string& file = arguments.string(1).text;
  std::string path = scriptPath(file);
  if (!listFileFound(host(), file, path)) return;
  int flags = arguments.count() >= 4 ? toInt16(arguments.number(4)) : 0;
  std::array<std::string, 6> buttons;
  for (int i = 0; i < 6; ++i) buttons[static_cast<std::size_t>(i)] = textOr(arguments, 6 + i);
  TMultiSelect dialog(host() ? host()->ownerWindow() : nullptr, readListFile(file), textOr(arguments, 2),
                      listchoices::separator(textOr(arguments, 3), ";"), flags, textOr(arguments, 5), buttons);
  stringResult_.text = dialog.answer();
}

void TBasicFuncs::doInputListBox(TArgList& arguments) { inputListBox(arguments, false); }

void TBasicFuncs::doInputMultiListBox(TArgList& arguments) { inputListBox(arguments, true); }

void TBasicFuncs::inputListBox(TArgList& arguments, bool multiple) {
  TInputListBox::Texts texts;
  texts.title = arguments.string(2).text;
  texts.listLabel = arguments.string(4).text;
  texts.fieldLabel = arguments.string(5).text;
  texts.initial = textOr(arguments, 6);
  texts.label2 = given(arguments, 7);
  texts.initial2 = textOr(arguments, 8);
  texts.separator = listchoices::separator(textOr(arguments, 9), "\\");
  texts.button1 = textOr(arguments, 10);
  texts.button2 = textOr(arguments, 11);
  TInputListBox dialog(host() ? host()->ownerWindow() : nullptr, readListFile(arguments.string(3).text),
                       arguments.number(1), multiple, texts);
  stringResult_.text = dialog.answer();
}
