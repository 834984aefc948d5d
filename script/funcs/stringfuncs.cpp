// The string functions. Positions and counts are whole characters, from 1;
// numbers given for them are truncated into 16 bits.
#include <algorithm>
#include <charconv>

#include "platform/win/winstring.h"
#include "script/funcs/scriptchars.h"
#include "script/funcs/tbasicfuncs.h"

namespace sc = scriptchars;

namespace {

// The blanks that the default STRIP$ removes: the control characters, the
// space and every character beyond ASCII (whose UTF-8 bytes are all 128 or
// above, so whole characters go).
bool strippedByDefault(char c) {
  auto u = static_cast<unsigned char>(c);
  return u <= 32 || u >= 128;
}

// The longest decimal number at the start of the text after white space
// (sign, digits, a point, an exponent), 0 when there is none: what the
// standard conversion reads, without its hexadecimal and infinite forms.
double leadingNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t begin = i, digits = 0;
  auto digit = [&](std::size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };
  while (digit(i)) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (digit(i)) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t e = i + 1;
    if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
    if (digit(e)) {
      i = e;
      while (digit(i)) ++i;
    }
  }
  double value = 0;
  std::from_chars(s.data() + begin, s.data() + i, value, std::chars_format::general);
  return negative ? -value : value;
}

}  // namespace

void TBasicFuncs::doLen(TArgList& arguments) {
  numericResult_ = static_cast<double>(sc::count(arguments.string(1).text));
}

void TBasicFuncs::doAsc(TArgList& arguments) {
  const std::string& s = arguments.string(1).text;
  numericResult_ = s.empty() ? -1 : static_cast<signed char>(static_cast<unsigned char>(sc::code(s) & 0xFF));
}

void TBasicFuncs::doChr(TArgList& arguments) {
  stringResult_.text = sc::ofCode(static_cast<unsigned char>(toInt16(arguments.number(1)) & 0xFF));
}

void TBasicFuncs::doLCase(TArgList& arguments) {
  stringResult_.text = arguments.string(1).text;
  AnsiLower(stringResult_.text);
}

void TBasicFuncs::doUCase(TArgList& arguments) {
  stringResult_.text = arguments.string(1).text;
  AnsiUpper(stringResult_.text);
}

void TBasicFuncs::doLeft(TArgList& arguments) {
  int n = toInt16(arguments.number(2));
  if (n < 1) return;
  stringResult_.text = sc::slice(arguments.string(1).text, 0, static_cast<std::size_t>(n));
}

void TBasicFuncs::doRight(TArgList& arguments) {
  int n = toInt16(arguments.number(2));
  if (n < 0) return;
  const std::string& s = arguments.string(1).text;
  std::size_t length = sc::count(s);
  std::size_t from = length > static_cast<std::size_t>(n) ? length - static_cast<std::size_t>(n) : 0;
  stringResult_.text = s.substr(sc::offset(s, from));
}

void TBasicFuncs::doMid(TArgList& arguments) {
  const std::string& s = arguments.string(1).text;
  int start = toInt16(arguments.number(2));
  // Without a count, to the end of the text.
  long n = arguments.count() >= 3 ? toInt16(arguments.number(3)) : 65536;
  if (start < 0 || n <= 0 || static_cast<std::size_t>(start) > sc::count(s)) return;
  // Position 0 stands before the text: the text from its start.
  std::size_t from = start == 0 ? 0 : static_cast<std::size_t>(start - 1);
  stringResult_.text = sc::slice(s, from, static_cast<std::size_t>(n));
}

void TBasicFuncs::doInstr(TArgList& arguments) {
  int start = std::max<int>(toInt16(arguments.number(1)), 1);
  std::string s = arguments.string(2).text, pattern = arguments.string(3).text;
  int options = arguments.count() >= 4 ? toInt16(arguments.number(4)) : 0;
  if (static_cast<std::size_t>(start) > sc::count(s)) return;
  if (pattern.empty()) {
    numericResult_ = start;
    return;
  }
  if (options & 1) {
    // Upper-casing keeps every character's length, so offsets hold.
    AnsiUpper(s);
    AnsiUpper(pattern);
  }
  std::size_t from = sc::offset(s, static_cast<std::size_t>(start - 1));
  std::size_t found = (options & 2) ? s.rfind(pattern) : s.find(pattern, from);
  if (found == std::string::npos || found < from) return;
  numericResult_ = static_cast<double>(sc::count(std::string_view(s).substr(0, found)) + 1);
}

void TBasicFuncs::doCompare(TArgList& arguments) {
  const std::string &a = arguments.string(1).text, &b = arguments.string(2).text;
  if (arguments.count() >= 3 && toInt16(arguments.number(3)) != 0) {
    int order = a.compare(b);
    numericResult_ = order < 0 ? -1 : order > 0 ? 1 : 0;
  } else {
    numericResult_ = lstrcmpi(a, b);
  }
}

void TBasicFuncs::doStrip(TArgList& arguments) {
  std::string_view s = arguments.string(1).text;
  std::string mode = arguments.count() >= 2 ? std::string(sc::first(arguments.string(2).text)) : "B";
  AnsiUpper(mode);
  std::string_view c = arguments.count() >= 3 ? sc::first(arguments.string(3).text) : std::string_view();
  if (mode != "B" && mode != "L" && mode != "T") {
    stringResult_.text = s;
    return;
  }
  if (mode != "T") {
    if (c.empty()) {
      while (!s.empty() && strippedByDefault(s.front())) s.remove_prefix(1);
    } else {
      while (s.substr(0, c.size()) == c) s.remove_prefix(c.size());
    }
  }
  if (mode != "L") {
    if (c.empty()) {
      while (!s.empty() && strippedByDefault(s.back())) s.remove_suffix(1);
    } else {
      while (s.size() >= c.size() && s.substr(s.size() - c.size()) == c) s.remove_suffix(c.size());
    }
  }
  stringResult_.text = s;
}

void TBasicFuncs::doTranslate(TArgList& arguments) {
  const std::string &s = arguments.string(1).text, &from = arguments.string(2).text, &to = arguments.string(3).text;
  if (from.empty()) return;
  std::size_t n = sc::count(from);
  std::string text;
  if (n == sc::count(to)) {
    // One pass for each character of `from`, in turn: a character that an
    // earlier pass put in can be replaced again.
    text = s;
    for (std::size_t i = 0; i < n; ++i) {
      std::string_view was = sc::slice(from, i, 1), now = sc::slice(to, i, 1);
      std::string next;
      for (std::size_t at = 0; at < text.size();) {
        std::string_view one = sc::first(std::string_view(text).substr(at));
        next += one == was ? now : one;
        at += one.size();
      }
      text = std::move(next);
    }
  } else {
    for (std::size_t at = 0; at < s.size();) {
      std::string_view one = sc::first(std::string_view(s).substr(at));
      if (from.find(one) == std::string::npos) text += one;
      at += one.size();
    }
  }
  stringResult_.text = std::move(text);
}

void TBasicFuncs::doStr(TArgList& arguments) { stringResult_.text = formatG(arguments.number(1)); }

void TBasicFuncs::doVal(TArgList& arguments) {
  if (arguments.count() < 2) {
    numericResult_ = leadingNumber(arguments.string(1).text);
    return;
  }
  // The text is a numeric expression of the language; its evaluation may
  // call functions, which use the result registers meanwhile.
  std::string expression = arguments.string(1).text;
  bool masked = arguments.string(1).masked;
  if (masked) ++maskedSource_;
  double value = evaluateNumber(expression.c_str(), expression.size());
  if (masked) --maskedSource_;
  numericResult_ = value;
}

void TBasicFuncs::doWordSpaces(TArgList& arguments) {
  const std::string& s = arguments.string(1).text;
  long gaps = 0, blanks = 0;
  long run = 0;
  bool wordBefore = false;
  for (char c : s) {
    if (c == ' ' || c == '\t') {
      ++run;
    } else if (c == '\r' || c == '\n') {
      run = 0;
      wordBefore = false;
    } else {
      // A gap counts when a word stands on each side on the same line.
      if (wordBefore && run > 0) {
        ++gaps;
        blanks += run;
      }
      run = 0;
      wordBefore = true;
    }
  }
  numericResult_ = gaps ? static_cast<double>(blanks) / static_cast<double>(gaps) : 0;
}
