// Text that comes into a comment from outside the program (another
// program's clipboard or drop, a poke): made into text as comments hold
// it, so no stray control character or foreign line end is stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Every line end (CR LF, a lone CR or LF, NEL, U+2028 LINE SEPARATOR,
// U+2029 PARAGRAPH SEPARATOR) becomes CR LF; every other control character
// but the tab is dropped. None when the bytes are no UTF-8.
std::optional<std::string> vOutsideText(std::string_view bytes);
// Whether a text holds nothing but blanks, tabs and line ends.
bool vIsBlankText(std::string_view text);
