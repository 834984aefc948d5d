// The class library's standard dialogs: a one-line input box and the
// two-list selection dialog. Both are modal and run inside the call.
#pragma once

#include <string>
#include <vector>

// Asks for one line of text; true and the answer when the user pressed OK.
// Controls: "prompt" (label), "answer" (line edit), "ok", "cancel".
bool vInputBox(const std::string& title, const std::string& prompt, std::string& answer);

// Lets the user move names from the source list into the result list and
// back; true and the new result list on OK. Controls: "source" and
// "result" (lists), "add", "remove", "ok", "cancel".
bool vSelectLists(const std::string& title, const std::string& sourceLabel, const std::vector<std::string>& source,
                  const std::string& resultLabel, std::vector<std::string>& result);
