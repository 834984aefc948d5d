// The user's own files: appending to text files, each call one write to a
// file opened for appending, so two programs appending at once never
// interleave their texts; and temporary files that only the user can open.
#pragma once

#include <string>
#include <string_view>

// Appends the text to the file, made (readable by the user alone) when it
// is missing; an end-of-file mark (byte 26) that ends the file is replaced
// by the text. False when the file could not be opened or written.
bool appendReplacingEofMark(const std::string& path, std::string_view text);

// Makes a new, empty temporary file with a name that starts with the prefix
// and is not known in advance, readable and writable by the user alone, in
// the user's own directory for them ($XDG_RUNTIME_DIR/konferra, else a
// directory of the user's in the system's temporary directory, refused
// when another user could reach into it); its path, empty on failure.
std::string GetTempFileName(std::string_view prefix);

// That directory of the user's, made when missing; empty when there is
// none that only the user can reach.
std::string userRuntimeDirectory();
