// The class library's standard dialogs: a one-line input box, the
// two-list selection dialog and the Open File dialog. Each is modal and
// runs inside the call.
#pragma once

#include <string>
#include <vector>

class VWindow;

// Asks for one line of text; true and the answer when the user pressed OK.
// Controls: "prompt" (label), "answer" (line edit), "ok", "cancel".
bool vInputBox(const std::string& title, const std::string& prompt, std::string& answer);

// Lets the user move names from the source list into the result list and
// back; true and the new result list on OK. Controls: "source" and
// "result" (lists), "add", "remove", "ok", "cancel".
bool vSelectLists(const std::string& title, const std::string& sourceLabel, const std::vector<std::string>& source,
                  const std::string& resultLabel, std::vector<std::string>& result);

// The Open File dialog over the owner (null: the active window), with the
// title, the initial file name (its directory, when it has one, is where
// the dialog starts) and one file type of a description and a pattern;
// true and the chosen path on OK. The current directory stays as it is.
// The dialog's object name is "fileselect".
bool vFileSelect(VWindow* owner, const std::string& title, const std::string& initial, const std::string& description,
                 const std::string& pattern, std::string& chosen);
