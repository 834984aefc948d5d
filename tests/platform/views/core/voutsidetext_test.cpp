// Verifies what becomes of text from outside the program before a comment
// holds it: line ends of every kind become CR LF, control characters other
// than the tab go, bytes that are no UTF-8 refuse the whole text; and which
// texts count as blank.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/views/core/voutsidetext.h"

namespace {

using namespace std::string_literals;

TEST(OutsideText, LineEndsBecomeCrLfAndControlsGo) {
  struct Case {
    const char* name;
    std::string in;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"plain text", "hello world", "hello world"},
      {"CR LF stays", "a\r\nb", "a\r\nb"},
      {"a lone LF", "a\nb\n", "a\r\nb\r\n"},
      {"a lone CR", "a\rb", "a\r\nb"},
      {"CR CR LF is two line ends", "a\r\r\nb", "a\r\n\r\nb"},
      {"LF CR is two line ends", "a\n\rb", "a\r\n\r\nb"},
      {"LINE SEPARATOR",
       "a\xE2\x80\xA8"
       "b",
       "a\r\nb"},
      {"PARAGRAPH SEPARATOR",
       "a\xE2\x80\xA9"
       "b",
       "a\r\nb"},
      {"NEL",
       "a\xC2\x85"
       "b",
       "a\r\nb"},
      {"the tab stays", "a\tb", "a\tb"},
      {"NUL goes", "a\0b"s, "ab"},
      {"other C0 controls go",
       "\x01"
       "a\x07\x08\x0B\x0C\x1B"
       "b\x1F",
       "ab"},
      {"DEL and C1 controls go",
       "a\x7F"
       "b\xC2\x80\xC2\x9F"
       "c",
       "abc"},
      {"no-break space and accents stay",
       "\xC2\xA0"
       "e\xCC\x81",
       "\xC2\xA0"
       "e\xCC\x81"},
      {"emoji with a joiner stay", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"},
      {"empty", "", ""},
      {"a stray continuation byte",
       "a\x80"
       "b",
       std::nullopt},
      {"a cut sequence", "a\xC3", std::nullopt},
      {"an overlong form", "\xC0\xAF", std::nullopt},
      {"a surrogate", "\xED\xA0\x80", std::nullopt},
      {"Latin-1 bytes", "caf\xE9", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(vOutsideText(c.in), c.out) << c.name;
}

TEST(OutsideText, BlankTexts) {
  for (const char* blank : {"", " ", "\r\n", " \t\r\n\r\n  "}) EXPECT_TRUE(vIsBlankText(blank)) << blank;
  for (const char* words : {"a", " \r\n.", "\xC2\xA0"}) EXPECT_FALSE(vIsBlankText(words)) << words;
}

}  // namespace
