// Numeric and string expressions, variables and LET.
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/win/winmsgbox.h"
#include "platform/win/winstring.h"
#include "script/host/tscripthost.h"
#include "script/interp/scripttext.h"
#include "script/interp/tbasic.h"

using namespace scripttext;

namespace {

// Evaluates numeric and string expressions straight from the script text and carries out
// assignments. evaluateNumber() keeps a stack of operands and one of operators, and
// applyOperators() reduces them by strength, so the order of these codes is the precedence,
// weakest first. A name goes to findVariable() first and then to callOperand(), which runs it as a
// statement and collects its value from numericResult_ and stringResult_. An error sets stop_,
// which ends the evaluating loops. doLet() evaluates the right side, stores it through
// defineVariable() and leaves it in the same result registers.
enum Code : int {
  kClose = 1,
  kOpen = 2,
  kOr = 11,
  kAnd = 12,
  kNot = 13,
  kGreaterEqual = 14,
  kLessEqual = 15,
  kNotEqual = 16,
  kGreater = 17,
  kLess = 18,
  kEqual = 19,
  kMinus = 20,
  kPlus = 21,
  kMod = 22,
  kTimes = 23,
  kDivide = 24,
  kNegate = 25,
};

// Binding strength: the codes themselves, except that "+" and "-" bind
// alike, and so do "*", "/" and mod, so that each pair groups left to
// right as arithmetic does.
int strength(int code) {
  switch (code) {
    case kMinus:
      // In 10 - 4 + 3 the stacked minus counts as 21 when the plus arrives, so 10 - 4 is done
      // first and the result is 9. With its own 20 it would wait, giving 10 - 7.
      return kPlus;
    case kMod:
    case kTimes:
      return kDivide;
    default:
      // NOT, at 13, is weaker than the comparisons, so NOT a = b negates the whole comparison; the
      // sign kNegate binds tightest.
      return code;
  }
}

// The operator at p and its width; 0 when there is none. Word operators
// count only with a blank after them.
int operatorCode(const char* p, int& width) {
  struct Word {
    const char* text;
    int code;
  };
  static const Word words[] = {{"OR", kOr}, {"AND", kAnd}, {"NOT", kNot}, {"MOD", kMod}};
  for (const Word& w : words) {
    auto n = static_cast<int>(std::strlen(w.text));
    // The blank keeps a name such as ORDER from being read as OR followed by DER.
    if (startsWithNoCase(p, w.text) && isBlank(p[n])) {
      width = n;
      return w.code;
    }
  }
  // The two-character operators must be tried before the single ones, or ">=" would be read as ">"
  // and then "=".
  width = 2;
  if (p[0] == '>' && p[1] == '=') return kGreaterEqual;
  if (p[0] == '<' && p[1] == '=') return kLessEqual;
  if (p[0] == '<' && p[1] == '>') return kNotEqual;
  width = 1;
  switch (p[0]) {
    case ')':
      return kClose;
    case '(':
      return kOpen;
    case '>':
      return kGreater;
    case '<':
      return kLess;
    case '=':
      return kEqual;
    case '-':
      return kMinus;
    case '+':
      return kPlus;
    case '*':
      return kTimes;
    case '/':
      return kDivide;
    default:
      return 0;
  }
}

// The longest decimal number at p (digits, a point, an exponent); false
// when there are no digits.
bool readNumber(const char*& p, const char* end, double& value) {
  const char* q = p;
  bool digits = false;
  while (q < end && isDigit(*q)) q++, digits = true;
  if (q < end && *q == '.') {
    ++q;
    while (q < end && isDigit(*q)) q++, digits = true;
  }
  if (!digits) return false;
  if (q < end && (*q == 'e' || *q == 'E')) {
    // An exponent is taken only when a digit follows it: in "2e+" the number ends after the 2 and
    // q stays on the "e".
    const char* e = q + 1;
    if (e < end && (*e == '+' || *e == '-')) ++e;
    if (e < end && isDigit(*e)) {
      while (e < end && isDigit(*e)) ++e;
      q = e;
    }
  }
  // from_chars does not take a leading point.
  std::string text(p, q);
  if (text.front() == '.') text.insert(text.begin(), '0');
  // from_chars leaves value unset when the number is out of range, so the text decides: "1e-999"
  // becomes 0 and "1e999" becomes HUGE_VAL.
  auto [ignored, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Out of range: too small a number is 0, too large infinite.
  if (error == std::errc::result_out_of_range)
    value = text.find_first_of("eE") != std::string::npos && text.find('-') != std::string::npos ? 0 : HUGE_VAL;
  p = q;
  return true;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// A value on the numeric evaluator's stack: a number, or a string that
// keeps its text so that two strings compare as strings.
struct TExprOperand {
  double number = 0;
  bool isString = false;
  // A number uses this member too: its text stays empty, but its masked flag marks the number as
  // secret.
  TScriptString string;

  double value() const { return isString ? stringCode(string.text) : number; }
  std::string shown() const {
    if (isString) return quoted(string.shown());
    return string.masked ? std::string(formatG(number).size(), '*') : formatG(number);
  }
  static TExprOperand of(double n, bool masked = false) {
    TExprOperand o;
    o.number = n;
    o.string.masked = masked;
    return o;
  }
};

namespace {

using Operand = TExprOperand;

// y is the left operand and x the right. Two strings compare byte by byte, so case matters; a
// mixed pair compares as numbers through stringCode(), which makes "A" equal to 65.
bool compare(int code, const Operand& y, const Operand& x) {
  int order;
  if (y.isString && x.isString) {
    int c = y.string.text.compare(x.string.text);
    order = c < 0 ? -1 : c > 0 ? 1 : 0;
  } else {
    double a = y.value(), b = x.value();
    order = a < b ? -1 : a > b ? 1 : 0;
  }
  switch (code) {
    case kGreaterEqual:
      return order >= 0;
    case kLessEqual:
      return order <= 0;
    case kNotEqual:
      return order != 0;
    case kGreater:
      return order > 0;
    case kLess:
      return order < 0;
    default:
      return order == 0;
  }
}

// Applies the stacked operators that bind at least as strongly as the
// arriving one; a ")" stops at its own "(". False on a division by zero.
bool applyOperators(std::vector<Operand>& operands, std::vector<int>& operators, int arriving) {
  while (!operators.empty()) {
    int t = operators.back();
    bool prefix = t == kOpen || t == kNot || t == kNegate;
    // "(" and the prefix operators need one operand, the others two. An operator that lacks its
    // operands stays on the stack, so "5 +" still evaluates to 5.
    if (operands.size() < 2 && !(prefix && operands.size() == 1)) break;
    // In 2 + 3 * 4 the arriving "*" (24) leaves the weaker "+" (21) waiting. Equal strengths do
    // not stop here, which is what groups them left to right.
    if (strength(t) < strength(arriving)) break;
    operators.pop_back();
    Operand x = std::move(operands.back());
    operands.pop_back();
    Operand result;
    if (t == kOpen) {
      // The operand passes through whole, so a string in parentheses still compares as text.
      result = std::move(x);
    } else if (t == kNot) {
      result = Operand::of(x.value() == 0 ? 1 : 0);
    } else if (t == kNegate) {
      result = Operand::of(-x.value(), x.string.masked);
    } else {
      // The right operand lies on top and was popped first, so this one is the left: 9 - 4 has x =
      // 4 and y = 9.
      Operand y = std::move(operands.back());
      operands.pop_back();
      // Arithmetic marks its result when either side is marked; the 0 or 1 of OR, AND and the
      // comparisons is made without the mark.
      bool masked = x.string.masked || y.string.masked;
      double a = y.value(), b = x.value();
      switch (t) {
        case kOr:
          result = Operand::of(a != 0 || b != 0 ? 1 : 0);
          break;
        case kAnd:
          result = Operand::of(a != 0 && b != 0 ? 1 : 0);
          break;
        case kMinus:
          result = Operand::of(a - b, masked);
          break;
        case kPlus:
          result = Operand::of(a + b, masked);
          break;
        case kTimes:
          result = Operand::of(a * b, masked);
          break;
        case kDivide:
          if (b == 0) return false;
          result = Operand::of(a / b, masked);
          break;
        case kMod: {
          // Both sides are cut to 16-bit integers before the remainder: 7.9 mod 3.5 is 7 % 3 = 1.
          // The divisor is tested after the cut, since 0.5 becomes 0. The remainder takes the sign
          // of the left side.
          std::int16_t divisor = toInt16(b);
          if (divisor == 0) return false;
          result = Operand::of(toInt16(a) % divisor, masked);
          break;
        }
        default:
          result = Operand::of(compare(t, y, x) ? 1 : 0);
          break;
      }
    }
    operands.push_back(std::move(result));
    if (t == kOpen && arriving == kClose) break;
  }
  return true;
}

}  // namespace

// Weighs each byte's low seven bits by its position, with weights 1, 96, 191 and so on, so order
// matters: "AB" is 65 + 66 * 96 = 6401, "BA" is 6306. The weight is unsigned so that it wraps in a
// defined way on very long texts.
double stringCode(std::string_view text) {
  double code = 0;
  std::uint32_t weight = 1;
  for (char c : text) {
    code += static_cast<double>(static_cast<std::int32_t>(weight)) * (static_cast<unsigned char>(c) & 0x7F);
    weight += 95;
  }
  return code;
}

std::int16_t toInt16(double value) {
  // NaN has to go first, because fmin and fmax would turn it into the limit.
  if (std::isnan(value)) return 0;
  // The limits keep the conversion to long long defined, even for infinity. The last cast then
  // keeps the low 16 bits: 65537 gives 1 and 40000 gives -25536.
  double whole = std::trunc(std::fmax(std::fmin(value, 9.0e15), -9.0e15));
  return static_cast<std::int16_t>(static_cast<long long>(whole));
}

std::string formatG(double value) {
  char buffer[64];
  // Six significant digits: 1234567 becomes "1.23457e+06". Unlike printf, to_chars does not depend
  // on the locale.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string TScriptString::shown() const {
  if (!masked) return text;
  std::string stars;
  for (char c : text) {
    // One asterisk for each character, not for each byte of it.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) stars += '*';
  }
  return stars;
}

bool TBasic::callOperand(const char*& position, const char* message, TExprOperand& operand) {
  // The start is kept for the error text and to see below whether the statement moved position at
  // all.
  const char* call = position;
  // Each call inside an expression goes one level deeper into the
  // program's stack: a line of calls nested without end must stop the
  // script, not the program.
  if (callDepth_ >= kMaxCallDepth) {
    logError("Expression too complex\r\n");
    tooComplex_ = true;
    stop_ = 1;
    return false;
  }
  ++callDepth_;
  int failed = executeStatement(position);
  --callDepth_;
  if (failed) {
    // The calls that the too complex one stood in say nothing more: one
    // box, not one for each of them.
    if (!tooComplex_) reportError(message, rest(call));
    stop_ = 1;
    return false;
  }
  if (position == call) {
    // Only an assignment was run, which left the position where it was and
    // made the variable: take the variable rather than run it again.
    int kind = 0;
    // findVariable() moves position past the name, so the calling loop gets ahead.
    TScriptValue* value = findVariable(position, kind);
    if (!value) {
      reportError(message, rest(call));
      stop_ = 1;
      return false;
    }
    operand.isString = kind == 1;
    operand.string = value->string;
    if (kind != 1) operand.number = value->number;
    return true;
  }
  // A zero made from a masked text is as secret as any other number.
  if (numericResult_ != 0 || numericMasked_) {
    operand.number = numericResult_;
    operand.string.masked = numericMasked_;
  } else if (!stringResult_.text.empty()) {
    // A non-zero number wins over a text. When both registers are empty the operand stays the
    // number 0.
    operand.isString = true;
    operand.string = stringResult_;
  }
  return true;
}

double TBasic::evaluateNumber(const char* position, std::size_t length, bool* masked) {
  const char* p = position;
  const char* end = position + length;
  std::vector<TExprOperand> operands;
  std::vector<int> operators;
  // The state tells a sign from a subtraction and catches a number that directly follows another
  // operand.
  enum { kStartState, kOperandState, kOperatorState } state = kStartState;
  auto pushed = [&](TExprOperand operand) {
    // Every piece of a masked text is as secret as the text.
    if (maskedSource_ > 0) operand.string.masked = true;
    if (traceLevel_ >= 5) traceLine("           >>>  Operand:  ", operand.shown());
    operands.push_back(std::move(operand));
    state = kOperandState;
  };
  auto divisionByZero = [&] {
    logError("Division by zero\r\n");
    stop_ = 1;
  };
  while (p < end && !end_ && !stop_) {
    if (traceLevel_ >= 4) traceLine("   >>>  Analyzing:  ", std::string_view(p, static_cast<std::size_t>(end - p)));
    int width = 0;
    int code = 0;
    if (isDigit(*p) || *p == '.') {
      if (state == kOperandState) {
        logError("Found two adjacent operands?\r\n");
        stop_ = 1;
        break;
      }
      double number = 0;
      if (!readNumber(p, end, number)) {
        reportError("Unknown token in expression:  ", rest(p));
        stop_ = 1;
        break;
      }
      pushed(TExprOperand::of(number));
    } else if ((code = operatorCode(p, width)) != 0) {
      p += width;
      if (state == kOperandState) {
        // A closed group is itself an operand, so after ")" the state stays and the minus in (2) -
        // 1 subtracts.
        if (code != kClose) state = kOperatorState;
      } else if (code == kMinus) {
        code = kNegate;
      }
      // "(" must not apply anything: in 2 + 3 * (4 + 1) the waiting "*" would otherwise take 2 and
      // 3. ")" applies everything back to its "(" and is never stacked.
      if (code != kOpen && !applyOperators(operands, operators, code)) {
        divisionByZero();
        break;
      }
      if (code != kClose) operators.push_back(code);
    } else if (*p == '"') {
      // A backslash has no meaning here, unlike in evaluateString(); a literal without a closing
      // quote runs to the end.
      const char* q = ++p;
      while (p < end && *p != '"') ++p;
      TExprOperand literal;
      literal.isString = true;
      literal.string.text.assign(q, p);
      if (p < end) ++p;
      pushed(std::move(literal));
    } else {
      int kind = 0;
      TExprOperand operand;
      if (TScriptValue* value = findVariable(p, kind)) {
        operand.isString = kind == 1;
        operand.string = value->string;
        if (kind != 1) operand.number = value->number;
      } else if (!callOperand(p, "Unknown token in expression:  ", operand)) {
        break;
      }
      pushed(std::move(operand));
    }
    skipBlanks(p);
  }
  double result = 0;
  if (masked) *masked = maskedSource_ > 0;
  if (!stop_ && !operands.empty()) {
    // Code 0 is weaker than every operator, so this empties what is left, including a "(" that was
    // never closed.
    if (!applyOperators(operands, operators, 0)) {
      divisionByZero();
      return 0;
    }
    const TExprOperand& top = operands.back();
    result = top.value();
    if (masked) *masked = top.string.masked;
    if (traceLevel_ >= 3) {
      std::string_view text(position, length);
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      std::string shown = top.string.masked ? std::string(formatG(result).size(), '*') : formatG(result);
      traceLine("   >>>  " + hideMasked(text) + "  ==>  " + shown, "");
    }
  }
  return stop_ ? 0 : result;
}

void TBasic::evaluateString(const char* position, std::size_t length, TScriptString& target) {
  // The target is emptied before anything is read, so position must not point into its text.
  target.clear();
  const char* p = position;
  const char* end = position + length;
  while (p < end && !end_ && !stop_) {
    if (traceLevel_ >= 4)
      traceLine("   >>>  Analyzing:  ",
                std::string_view(p, std::min<std::size_t>(static_cast<std::size_t>(end - p), 250)));
    if (*p == '"') {
      const char* written = ++p;
      std::string literal;
      for (; p < end && *p != '"'; ++p) {
        if (*p == '\\' && p + 1 < end && p[1] == '"') ++p;
        literal += *p;
      }
      if (traceLevel_ >= 5) traceLine("           >>>  Operand:  ", quoted(std::string(written, p)));
      if (p < end) ++p;
      target.text += literal;
    } else if (*p == '+') {
      // "+" is merely skipped: parts join because they follow one another, with or without it.
      ++p;
    } else {
      const char* at = p;
      int kind = 0;
      if (TScriptValue* value = findVariable(p, kind)) {
        if (kind == 1) {
          if (traceLevel_ >= 5) traceLine("           >>>  Operand:  ", quoted(value->string.shown()));
          target.append(value->string);
        } else {
          reportError("Numeric variable invalid in string expression:  ", rest(at));
        }
      } else {
        TExprOperand operand;
        if (!callOperand(p, "Invalid function:  ", operand)) break;
        // A function that yields a number adds nothing to the text.
        if (operand.isString) target.append(operand.string);
      }
    }
    skipBlanks(p);
  }
  if (maskedSource_ > 0) target.masked = true;
  if (traceLevel_ >= 3 && !stop_) {
    std::string_view text(position, std::min<std::size_t>(length, 124));
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    traceLine("   >>>  " + hideMasked(text) + "  ==>  " + quoted(std::string(cutUtf8(target.shown(), 125))), "");
  }
}

// Names consist of letters, "_" and "$", without digits. For "total$ , x" the name is "total$" of
// kind 1, nameEnd is the blank after it and position ends at the x. On failure position does not
// move.
bool TBasic::readName(const char*& position, std::string& name, int& kind, const char** nameEnd) {
  const char* p = position;
  while (isBlank(*p) || *p == '(' || *p == ',') ++p;
  const char* start = p;
  while (isLetter(*p) || *p == '_' || *p == '$') ++p;
  if (p == start) return false;
  name.assign(start, p);
  kind = name.back() == '$' ? 1 : 2;
  if (nameEnd) *nameEnd = p;
  while (isBlank(*p) || *p == ',') ++p;
  position = p;
  return true;
}

TScriptValue* TBasic::lookupVariable(const ScriptFrame& frame, std::string_view name) {
  if (TScriptValue* value = frame.find(name)) return value;
  // The second test avoids searching the global frame twice when it is the current one.
  return frame.global && frame.global != &frame ? frame.global->find(name) : nullptr;
}

TScriptValue* TBasic::findVariable(const char*& position, int& kind) const {
  const char* p = position;
  std::string name;
  if (!readName(p, name, kind)) return nullptr;
  TScriptValue* value = lookupVariable(*frame_, name);
  // Position moves only on success, so the caller can try the same text as a function call.
  if (value) position = p;
  return value;
}

const TScriptValue* TBasic::variable(std::string_view name) const { return lookupVariable(*frame_, name); }

void TBasic::defineVariable(const std::string& name, const TScriptValue& value, int kind) {
  // An existing variable is overwritten where it was found, so a function that assigns to a global
  // name changes the global. Only an unknown name is created in the current frame.
  if (TScriptValue* existing = lookupVariable(*frame_, name)) {
    if (kind == 1) {
      existing->string = value.string;
    } else {
      existing->number = value.number;
      existing->string.masked = value.string.masked;
    }
    return;
  }
  frame_->define(name, value);
}

void TBasic::doLet(TArgList& arguments) {
  stringResult_.clear();
  numericResult_ = 0;
  const char* statement = text_ ? text_ + statementStart_ : arguments.position;
  const char* p = arguments.position;
  std::string name;
  int kind = 0;
  if (!readName(p, name, kind)) {
    reportError("Unrecognized function:  ", rest(statement));
    stop_ = 1;
    return;
  }
  skipSpaces(p);
  bool equals = *p == '=';
  if (equals) {
    ++p;
    skipSpaces(p);
  }
  if (!equals || isLineEnd(*p)) {
    reportError("Invalid format for assignment:  ", rest(statement));
    stop_ = 1;
    return;
  }
  TScriptValue value;
  if (kind == 1) {
    evaluateString(p, statementLength(p), value.string);
    // Leaving before defineVariable() keeps the old value of the variable when the expression
    // fails.
    if (stop_) return;
    defineVariable(name, value, kind);
    // The register is set only now because function calls in the expression use it meanwhile.
    stringResult_ = value.string;
  } else if (name.find("Str") != std::string::npos) {
    // A name containing "Str" but not ending in "$" gets no value, with or without a host to show
    // the message; the script is not stopped here.
    if (host_) host_->messageBox(wsprintf(256, "Suspicious variable name:  %s", name), "", MB_OK);
  } else {
    // A number made from a masked text keeps the mark in its variable.
    value.number = evaluateNumber(p, statementLength(p), &value.string.masked);
    if (stop_) return;
    defineVariable(name, value, kind);
    numericResult_ = value.number;
  }
}
