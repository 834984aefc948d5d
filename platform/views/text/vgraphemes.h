// Characters as the text layout sees them: grapheme clusters over UTF-8
// bytes (a letter with its accents, an emoji with its modifiers and
// joined parts, a Hangul syllable of jamo, CR LF). The caret, deletion and
// line breaking step by these so none of them splits what shows as one
// character. A byte that starts no valid sequence counts as a character.
#pragma once

#include <cstddef>
#include <string_view>

// The offset after the character that starts at `at`; the text's length at
// or past its end. `at` is taken to be the start of a character.
std::size_t vNextGrapheme(std::string_view text, std::size_t at);
// The offset where the character before `at` starts; 0 at the start.
std::size_t vPrevGrapheme(std::string_view text, std::size_t at);
