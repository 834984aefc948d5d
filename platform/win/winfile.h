// Appending to the user's own text files: each call is one write to a file
// opened for appending, so two programs appending at once never interleave
// their texts.
#pragma once

#include <string>
#include <string_view>

// Appends the text to the file, made (readable by the user alone) when it
// is missing; an end-of-file mark (byte 26) that ends the file is replaced
// by the text. False when the file could not be opened or written.
bool appendReplacingEofMark(const std::string& path, std::string_view text);
