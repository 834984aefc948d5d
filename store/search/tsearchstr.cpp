// Search expressions: checking the typed text and evaluating compiled ones.
#include "store/search/tsearchstr.h"

#include <cctype>

#include "store/search/tsrchablestr.h"

namespace {

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The codes are also binding strengths: reduce() applies waiting operators whose code is at least
// that of the new one. In "A | B & C" the 10 of | is below the 12 of &, so | waits and B & C is
// taken first. kOpen is low, so operators before a parenthesis wait while those inside are read.
// Within TSearchStr the names kOpen, kClose and kNot mean its own Token values, not these.
enum Op : int {
  kClose = 1,
  kOpen = 2,
  kUnion = 10,
  kMinus = 11,
  kIntersect = 12,
  kNot = 13,
  kGreaterEqual = 14,
  kLessEqual = 15,
  kUnequal = 16,
  kGreater = 17,
  kLess = 18,
  kEqual = 19,
  kSubtract = 20,
  kAdd = 21,
  kModulo = 22,
  kMultiply = 23,
  kDivide = 24,
  kNegate = 25,
};

// The operator at `at` and its length; 0 when there is none.
int operatorAt(const std::string& text, std::size_t at, std::size_t& length) {
  // The first match wins, so the two-character symbols must stand before the single ones;
  // otherwise ">=" would be read as ">" and "=".
  static const struct {
    const char* symbol;
    int code;
  } table[] = {{">=", kGreaterEqual}, {"<=", kLessEqual}, {"<>", kUnequal},  {")", kClose}, {"(", kOpen},
               {"|", kUnion},         {"^", kMinus},      {"&", kIntersect}, {"!", kNot},   {">", kGreater},
               {"<", kLess},          {"=", kEqual},      {"-", kSubtract},  {"+", kAdd},   {"%", kModulo},
               {"*", kMultiply},      {"/", kDivide}};
  for (const auto& op : table) {
    std::size_t n = std::char_traits<char>::length(op.symbol);
    if (text.compare(at, n, op.symbol) == 0) {
      length = n;
      return op.code;
    }
  }
  return 0;
}

}  // namespace

// --- TSearchStr ----------------------------------------------------------------

TSearchStr::~TSearchStr() = default;

// Leaves `position` on the token, not past it, so the caller adds `length` before the next call.
// In "cat(dog" the starts 0, 3 and 4 give a word, a parenthesis and a word.
int TSearchStr::nextToken(long& position, long& length) const {
  const std::string& text = str();
  const long size = static_cast<long>(text.size());
  if (position < 0) position = 0;
  while (position < size && isBlank(text[static_cast<std::size_t>(position)])) ++position;
  if (position >= size) {
    length = 0;
    return kEnd;
  }
  char c = text[static_cast<std::size_t>(position)];
  if (c == '(' || c == ')') {
    length = 1;
    return c == '(' ? kOpen : kClose;
  }
  long end = position;
  while (end < size && !isBlank(text[static_cast<std::size_t>(end)]) && text[static_cast<std::size_t>(end)] != '(' &&
         text[static_cast<std::size_t>(end)] != ')') {
    ++end;
  }
  length = end - position;
  std::string token = text.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(length));
  // Only the token is upper-cased, so the operator words in the string table must be upper case
  // themselves to be recognised.
  vUpperInPlace(token);
  if (token == resString(5008)) return kAnd;
  if (token == resString(5009)) return kOr;
  if (token == resString(5010)) return kNot;
  return kWord;
}

int TSearchStr::check(long& position, long& length, const TStopWordSet* stopWords) const {
  // A double quote would open a quoted argument in the compiled query and
  // swallow the terms after it.
  for (char banned : {'`', '~', '"'}) {
    // The characters are tried in list order, not text order: in a"b~ the tilde at 3 is reported,
    // not the quote at 1.
    auto at = view().find(banned);
    if (at != std::string_view::npos) {
      position = static_cast<long>(at);
      length = 1;
      return 7503;
    }
  }
  // Words may stand side by side, but a group must be joined by an operator: "cat dog" passes,
  // "(cat) dog" gives 7509 and "cat (dog)" 7508. AND, OR and NOT all need an operand on both
  // sides, so a text can't begin with NOT.
  enum State { kExpecting, kAfterWord, kAfterGroup } state = kExpecting;
  int depth = 0;
  position = 0;
  length = 0;
  for (;;) {
    position += length;
    int token = nextToken(position, length);
    switch (token) {
      case kEnd:
        if (depth > 0) return 7505;
        if (state == kExpecting) return 7507;
        return 0;
      case kWord: {
        if (state == kAfterGroup) return 7509;
        char first = str()[static_cast<std::size_t>(position)];
        if (first == '*' || first == '?') return 7510;
        std::string word = str().substr(static_cast<std::size_t>(position), static_cast<std::size_t>(length));
        vUpperInPlace(word);
        if (stopWords && stopWords->contains(word)) return 7504;
        state = kAfterWord;
        break;
      }
      case kOpen:
        if (state != kExpecting) return 7508;
        // The state stays kExpecting inside the new group, so "()" fails with 7507.
        ++depth;
        break;
      case kClose:
        if (depth <= 0) return 7506;
        if (state == kExpecting) return 7507;
        --depth;
        state = kAfterGroup;
        break;
      default:  // AND, OR, NOT
        if (state == kExpecting) return 7507;
        state = kExpecting;
        break;
    }
  }
}

V_REGISTER(TSearchStr, "TSearchStr", vCreate<TSearchStr>, &TString::classRecord());

// --- TExprString ------------------------------------------------------------------

TExprString::~TExprString() = default;

char TExprString::setSeparator(char separator) {
  if (separator != '\0' && separator != '"' && separator != '(' && separator != ')') separator_ = separator;
  return separator_;
}

// A null return makes evaluate() fail; it comes from an empty name, a leading apostrophe, a
// missing evaluator or the evaluator itself. A bare name runs to the next blank or opening
// parenthesis, through operator characters too: "A | B" holds two operands, "A|B" is one name.
std::unique_ptr<TSortedIntegerArray> TExprString::readOperand(std::size_t& cursor) {
  const std::string& text = str();
  if (cursor < text.size() && text[cursor] == '\'') return nullptr;
  std::size_t start = cursor;
  while (cursor < text.size() && text[cursor] != '(' && !isBlank(text[cursor])) ++cursor;
  std::string name = text.substr(start, cursor - start);
  if (name.empty()) return nullptr;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (cursor < text.size() && isBlank(text[cursor])) ++cursor;
  std::vector<std::string> call{name};
  if (cursor < text.size() && text[cursor] == '(') {
    ++cursor;
    while (cursor < text.size() && isBlank(text[cursor])) ++cursor;
    for (;;) {
      // A separator splits only outside quotes and inner parentheses. With a comma,
      // F(a,g(b,c),"d,e") passes a, g(b,c) and "d,e", the quotes kept.
      std::size_t from = cursor;
      int level = 0;
      bool quoted = false;
      while (cursor < text.size()) {
        char c = text[cursor];
        if (quoted) {
          if (c == '"') quoted = false;
        } else if (c == '"') {
          quoted = true;
        } else if (c == '(') {
          ++level;
        } else if (c == ')') {
          if (level == 0) break;
          --level;
        } else if (c == separator_ && level == 0) {
          break;
        }
        ++cursor;
      }
      if (cursor == from) break;
      call.push_back(text.substr(from, cursor - from));
      if (cursor < text.size() && text[cursor] == separator_) {
        ++cursor;
        while (cursor < text.size() && isBlank(text[cursor])) ++cursor;
        continue;
      }
      break;
    }
    if (cursor < text.size() && text[cursor] == ')') {
      ++cursor;
      while (cursor < text.size() && isBlank(text[cursor])) ++cursor;
    }
  }
  return evaluator_ ? evaluator_(call) : nullptr;
}

std::unique_ptr<TSortedIntegerArray> TExprString::evaluate(bool applyNot) {
  error_ = false;
  applyNot_ = applyNot;
  std::vector<std::unique_ptr<TSortedIntegerArray>> operands;
  std::vector<int> operators;
  auto reduce = [&](int level) {
    while (!operators.empty()) {
      int top = operators.back();
      // kOpen, kNot and kNegate need one operand, the others two. An operator short of operands
      // stays waiting: "A |" evaluates to A.
      if (operands.size() < 2 && !(operands.size() == 1 && (top == kOpen || top == kNot || top == kNegate))) return;
      if (top < level) return;
      operators.pop_back();
      std::unique_ptr<TSortedIntegerArray> right = std::move(operands.back());
      operands.pop_back();
      if (top == kOpen || top == kNot || top == kNegate) {
        // A group passes its operand through; the arithmetic operators mean
        // nothing on sets and leave it as it is.
        operands.push_back(std::move(right));
        continue;
      }
      // The right operand was pushed last, so it comes off first, and the left one is changed in
      // place. {1, 3, 5} ^ {3} gives {1, 5}, or {1, 3, 5} when applyNot is false.
      TSortedIntegerArray& left = *operands.back();
      if (top == kUnion) left.unite(*right);
      else if (top == kIntersect) left.intersect(*right);
      else if (top == kMinus && applyNot_) left.subtract(*right);
    }
  };
  const std::string& text = str();
  enum { kStart, kAfterOperand, kAfterOperator } state = kStart;
  std::size_t cursor = 0;
  while (cursor < text.size()) {
    std::size_t length = 0;
    int op = operatorAt(text, cursor, length);
    if (op) {
      cursor += length;
      if (state == kAfterOperand) {
        if (op != kClose) state = kAfterOperator;
      } else if (op == kSubtract) {
        op = kNegate;
      }
      // Reducing before the push makes equal operators group from the left: A ^ B ^ C is (A ^ B) ^
      // C. An opening parenthesis reduces nothing, since the right operand of the operator before
      // it is still to come.
      if (op != kOpen) reduce(op);
      if (op != kClose) operators.push_back(op);
    } else {
      std::unique_ptr<TSortedIntegerArray> value = readOperand(cursor);
      if (!value) {
        error_ = true;
        break;
      }
      operands.push_back(std::move(value));
      state = kAfterOperand;
    }
    while (cursor < text.size() && isBlank(text[cursor])) ++cursor;
  }
  // Both cases return null, but error() is true only after a failed operand; an empty text leaves
  // it false.
  if (error_ || operands.empty()) return nullptr;
  reduce(0);
  return std::move(operands.back());
}

V_REGISTER(TExprString, "TExprString", vCreate<TExprString>, &TString::classRecord());
