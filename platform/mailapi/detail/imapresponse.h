// Reading the IMAP server's responses: one response is a line, or several
// when it holds literals ({n} CR LF and then n bytes, whatever they are).
// The reader never looks inside a literal, so a message line like
// "A004 OK" cannot end a command.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ImapValue {
  enum class Kind { kAtom, kString, kList, kNil };
  Kind kind = Kind::kAtom;
  std::string text;              // an atom, a quoted string or a literal
  std::vector<ImapValue> items;  // a parenthesised list

  bool isAtom(std::string_view word) const;  // compared without case
};

struct ImapResponse {
  std::string tag;                // "*", "+" or the command's tag
  std::vector<ImapValue> values;  // what follows the tag (nothing for "+")
  std::string text;               // a status response's text after its code; a continuation's text
  std::string code;               // a status response's [code], without the brackets

  // OK, NO, BAD, BYE or PREAUTH, upper case; empty for data responses.
  std::string status() const;
};

enum class ImapParse { kIncomplete, kComplete, kMalformed };

// Parses one response from the front of `in`. On kComplete, `used` is the
// number of bytes it took. Literals above `maxLiteral` bytes are kMalformed.
ImapParse parseImapResponse(std::string_view in, std::size_t& used, ImapResponse& out,
                            std::size_t maxLiteral = 256 * 1024 * 1024);
