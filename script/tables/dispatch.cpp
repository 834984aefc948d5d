// The statement table, keyword lookup and the dispatch of one statement or
// function call: its arguments are collected and evaluated as the row says
// and handed to the row's handler.
#include <algorithm>
#include <cstring>

#include "script/interp/scripttext.h"
#include "script/interp/tbasic.h"

using namespace scripttext;

const TKeywordEntry TBasic::statements[10] = {
    {"CALL", &TBasic::doCall, 0, 0, 0, kwStatement | kwRawLine},
    {"ELSE", &TBasic::doElse, 0, 0, 0, kwStatement},
    {"ELSEIF", &TBasic::doElseIf, 1, 1, 1, kwStatement | kwRawLine},
    {"END", &TBasic::doEnd, 1, 1, 0, kwStatement | kwRawLine},
    {"GOTO", &TBasic::doGoto, 1, 1, 0, kwStatement | kwRawLine},
    {"IF", &TBasic::doIf, 1, 1, 1, kwStatement | kwRawLine},
    {"INTERPRETCALL", &TBasic::doInterpretCall, 1, 1, 0, kwStatement},
    {"SUB", &TBasic::doSub, 1, 1, 0, kwStatement | kwRawLine},
    {"WEND", &TBasic::doWend, 0, 0, 0, kwStatement},
    {"WHILE", &TBasic::doWhile, 1, 1, 1, kwStatement},
};

// Only the pointer is kept, so the rows must outlive the interpreter.
void TBasic::addTable(const TKeywordEntry* rows, int count) { tables_.emplace_back(count, rows); }

std::string TBasic::readWord(const char*& position) {
  std::string word;
  const char* p = position;
  // An equals sign does not end a word: x=1 is read whole as X=1, matches no keyword and is left
  // for the assignment test in findKeyword.
  for (; *p && *p != '(' && !isBlank(*p); ++p)
    word += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
  skipSpaces(p);
  position = p;
  return word;
}

const TKeywordEntry* TBasic::lookup(const std::string& word) const {
  if (word.size() > 24) return nullptr;
  // A derived class's row hides an earlier table's row of the same name.
  for (auto table = tables_.rbegin(); table != tables_.rend(); ++table) {
    int low = 0, high = table->first - 1;
    while (low <= high) {
      int middle = (low + high) / 2;
      const TKeywordEntry& row = table->second[middle];
      int order = std::strcmp(word.c_str(), row.name);
      if (order == 0) return &row;
      if (order < 0) {
        high = middle - 1;
      } else {
        low = middle + 1;
      }
    }
  }
  return nullptr;
}

const TKeywordEntry* TBasic::findKeyword(const char*& position) const {
  const char* p = position;
  if (const TKeywordEntry* row = lookup(readWord(p))) {
    position = p;
    return row;
  }
  // No keyword: an equals sign within the statement makes an assignment,
  // a colon a label.
  std::size_t length = statementLength(position);
  // The equals sign is tested first, so a line with both signs is an assignment. The result is
  // null when no registered table holds LET or REM.
  if (std::memchr(position, '=', length)) return lookup("LET");
  if (std::memchr(position, ':', length)) return lookup("REM");
  return nullptr;
}

std::size_t TBasic::statementLength(const char* position) {
  const char* p = position;
  bool quoted = false;
  // In x = "it's" ' note the quoted apostrophe counts as text and the second one ends the
  // statement, giving 11 characters.
  for (; !isLineEnd(*p); ++p) {
    if (quoted && *p == '\\' && p[1] == '"') {
      ++p;
    } else if (*p == '"') {
      quoted = !quoted;
    } else if (*p == '\'' && !quoted) {
      break;
    }
  }
  return static_cast<std::size_t>(p - position);
}

namespace {

// Scans one argument's text from p: to the first ',', apostrophe, line end
// or ')' outside quotes and deeper parentheses; the character it stopped at.
char scanArgument(const char*& p, int& depth, int startDepth) {
  for (;; ++p) {
    char c = *p;
    if (isLineEnd(c) || c == '\'') return c;
    // In F(a, G(b, c)) the scan starts at depth 1: G's parenthesis raises it to 2, so the inner
    // comma is passed, and the last parenthesis stops it. That one is not counted here; the caller
    // lowers depth for it.
    if ((c == ',' || c == ')') && depth <= startDepth) return c;
    if (c == ')') {
      --depth;
    } else if (c == '(') {
      ++depth;
    } else if (c == '"') {
      for (++p; *p != '"' && !isLineEnd(*p); ++p) {
        if (*p == '\\' && p[1] == '"') ++p;
      }
      if (*p != '"') return *p;
    }
  }
}

}  // namespace

int TBasic::executeStatement(const char*& position) {
  const char* entry = position;
  if (*entry == '\'') return stop_;
  const char* p = entry;
  const TKeywordEntry* row = findKeyword(p);
  if (!row) {
    stop_ = 1;
    return stop_;
  }
  // Cleared again after the arguments, since function calls inside them write the same registers.
  stringResult_.clear();
  numericResult_ = 0;

  int depth = 0;
  int k = 1;
  if (*p == '(') {
    depth = 1;
    ++p;
    skipSpaces(p);
    if (*p == ')') {
      if (row->maximumArguments == 0) {
        ++p;
      } else {
        // From 0, the minimum test below rejects F() for a function that needs one argument; from
        // 1 it would let it through.
        k = 0;  // an empty pair of parentheses gives no argument
      }
    }
  }
  TArgList arguments;
  arguments.position = p;
  const int startDepth = depth;
  // Moves along with the arguments: a mask of 5 makes the first and third numbers, the others
  // strings.
  std::uint32_t bit = 1;
  bool ended = false;
  while (!stop_ && !ended && k <= row->maximumArguments && !row->isRaw()) {
    const char* start = p;
    char stoppedAt = scanArgument(p, depth, startDepth);
    auto length = static_cast<std::size_t>(p - start);
    if (stoppedAt == ')') --depth;
    // With two arguments required, a text that ends after the first fails here, before that
    // argument is evaluated.
    if (stoppedAt != ',' && k < row->minimumArguments) {
      reportError("Too few arguments in function ", row->name);
      stop_ = 1;
      break;
    }
    if (length == 0) break;
    TArgument argument;
    if (row->numericMask & bit) {
      argument.isNumber = true;
      argument.number = evaluateNumber(start, length, &argument.string.masked);
    } else {
      evaluateString(start, length, argument.string);
    }
    arguments.values.push_back(std::move(argument));
    ++k;
    bit <<= 1;
    if (stoppedAt == ',' || stoppedAt == ')') {
      ended = stoppedAt == ')' && depth == 0;
      ++p;
      skipBlanks(p);
    } else {
      ended = true;
    }
  }
  // On a stop the caller's position stays where it was.
  if (stop_) return stop_;
  // A function left without the arguments it needs (an empty one among
  // them, say) would read arguments that are not there.
  if (row->yieldsValue() && arguments.count() < row->minimumArguments) {
    reportError("Too few arguments in function ", row->name);
    stop_ = 1;
    return stop_;
  }

  stringResult_.clear();
  numericResult_ = 0;
  numericMasked_ = false;
  if (!row->handler) {
    reportError("Keyword not available:  ", row->name);
    stop_ = 1;
    return stop_;
  }
  (this->*(row->handler))(arguments);
  if (row->kind & kwNumeric) stringResult_.clear();
  // What a function makes of a masked text is as secret as the text.
  for (const TArgument& argument : arguments.values) {
    if (argument.string.masked) {
      stringResult_.masked = stringResult_.masked || (row->kind & kwString);
      numericMasked_ = (row->kind & kwNumeric) != 0;
    }
  }
  // Traced before position moves, while entry and p still span the whole call.
  if (traceLevel_ == 2 && row->yieldsValue()) traceResult(*row, entry, p);
  position = p;
  return stop_;
}

void TBasic::traceResult(const TKeywordEntry& row, const char* from, const char* to) {
  std::string_view call(from, std::min<std::size_t>(static_cast<std::size_t>(to - from), 449));
  while (!call.empty() && isBlank(call.back())) call.remove_suffix(1);
  std::string line = "   >>>  " + hideMasked(call) + "  ==>  ";
  if (row.kind & kwString) {
    std::string value = stringResult_.shown();
    // The call is at most 449 characters, so the subtraction cannot wrap. After a call of 20, a
    // value of 479 characters is shown and one of 480 is left empty.
    if (value.size() >= 500 - call.size()) value.clear();
    line += "\"" + value + "\"";
  } else {
    std::string value = formatG(numericResult_);
    line += numericMasked_ ? std::string(value.size(), '*') : value;
  }
  traceLine(line, "");
}
