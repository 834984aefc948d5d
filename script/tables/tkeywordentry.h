// The rows of the keyword tables: each names a keyword, the handler that
// carries it out, its argument counts, which arguments are numbers and what
// kind of value it yields; and the argument list a handler receives.
#pragma once

#include <cstdint>
#include <vector>

#include "script/expr/tscriptvalue.h"

class TBasic;
struct TArgList;

// A handler of the interpreter class (or of a class derived from it).
using TKeywordHandler = void (TBasic::*)(TArgList& arguments);

enum TKeywordKind : std::uint8_t {
  kwNumeric = 0x80,    // yields a number
  kwString = 0x40,     // yields a string
  kwStatement = 0x20,  // yields no value
  kwRawLine = 0x10,    // the rest of the line is handed over unparsed
};

struct TKeywordEntry {
  char name[25];            // upper case, at most 24 characters
  TKeywordHandler handler;  // null while the keyword has no handler yet
  std::int16_t minimumArguments;
  std::int16_t maximumArguments;
  std::uint32_t numericMask;  // bit k - 1: argument k is a number
  std::uint8_t kind;

  bool yieldsValue() const { return (kind & (kwNumeric | kwString)) != 0; }
  bool isRaw() const { return (kind & kwRawLine) != 0; }
};

// One evaluated argument, a number or a string as the row's mask says.
struct TArgument {
  bool isNumber = false;
  double number = 0;
  TScriptString string;
};

struct TArgList {
  // Just after the keyword (and an opening parenthesis with its blanks).
  const char* position = nullptr;
  // Arguments 1 to n.
  std::vector<TArgument> values;

  int count() const { return static_cast<int>(values.size()); }
  double number(int k) const { return values[static_cast<std::size_t>(k - 1)].number; }
  const TScriptString& string(int k) const { return values[static_cast<std::size_t>(k - 1)].string; }
};

// A derived class's member as a table handler.
template <typename C>
constexpr TKeywordHandler keywordHandler(void (C::*member)(TArgList&)) {
  return static_cast<TKeywordHandler>(member);
}
