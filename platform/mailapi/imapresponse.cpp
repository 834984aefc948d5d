// The IMAP response parser: lenient about free text, strict about literals.
#include "platform/mailapi/detail/imapresponse.h"

#include <strings.h>

namespace {

// Bounds the recursion of values(), whose depth the server chooses. The line itself is depth 0, so
// 64 lists inside one another still parse and a 65th makes the response malformed.
constexpr int kMaxDepth = 64;

// Serves one attempt on one buffer. It keeps nothing between attempts: after kIncomplete the
// caller reads more and a new parser starts again from the first byte.
class Parser {
 public:
  Parser(std::string_view in, std::size_t maxLiteral) : in_(in), maxLiteral_(maxLiteral) {}

  // Sets `used` only on kComplete. After the other results `out` may be half filled and nothing
  // may be taken from the buffer.
  ImapParse parse(std::size_t& used, ImapResponse& out) {
    std::size_t tagEnd = in_.find_first_of(" \r\n");
    if (tagEnd == std::string_view::npos) return ImapParse::kIncomplete;
    out.tag = std::string(in_.substr(0, tagEnd));
    at_ = tagEnd;
    // What follows a "+" is free text and is not split into values. "+ idling" with its CR LF
    // gives the text "idling" and a `used` of 10.
    if (out.tag == "+") {
      std::size_t end = in_.find('\n', at_);
      if (end == std::string_view::npos) return ImapParse::kIncomplete;
      std::string_view text = in_.substr(at_, end - at_);
      if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      out.text = std::string(text);
      used = end + 1;
      return ImapParse::kComplete;
    }
    std::vector<std::size_t> starts;  // where each top-level value began, for the status text
    ImapParse result = values(out.values, 0, &starts);
    if (result != ImapParse::kComplete) return result;
    used = at_;
    std::string status = out.status();
    if (!status.empty()) {
      // For "* OK [UIDVALIDITY 5] done" the values are OK, the bracketed atom and done: code
      // becomes "UIDVALIDITY 5", first becomes 2 and the text begins at "done".
      std::size_t first = 1;
      if (out.values.size() > 1 && out.values[1].kind == ImapValue::Kind::kAtom &&
          out.values[1].text.starts_with('[')) {
        const std::string& code = out.values[1].text;
        // A bracket never closed has run on to the line end, so the last character is dropped only
        // when it is the partner.
        out.code = code.substr(1, code.size() >= 2 && code.back() == ']' ? code.size() - 2 : std::string::npos);
        first = 2;
      }
      // The text is cut from the raw line, so its blanks and quotes stay as sent. A value after a
      // literal starts beyond lineEnd_, and the test keeps the subtraction from wrapping.
      if (first < starts.size() && starts[first] <= lineEnd_) {
        std::string_view text = in_.substr(starts[first], lineEnd_ - starts[first]);
        out.text = std::string(text);
      }
    }
    return ImapParse::kComplete;
  }

 private:
  // Reads values up to the end of the line (depth 0) or the closing
  // parenthesis. A line that ends inside a list closes it.
  ImapParse values(std::vector<ImapValue>& out, int depth, std::vector<std::size_t>* starts) {
    if (depth > kMaxDepth) return ImapParse::kMalformed;
    for (;;) {
      while (at_ < in_.size() && in_[at_] == ' ') ++at_;
      if (at_ >= in_.size()) return ImapParse::kIncomplete;
      char c = in_[at_];
      if (c == '\r' || c == '\n') {
        if (c == '\r') {
          // A CR at the very end of the buffer may still get its LF, so nothing is decided yet.
          if (at_ + 1 >= in_.size()) return ImapParse::kIncomplete;
          if (in_[at_ + 1] != '\n') {
            ++at_;  // a bare CR is part of nothing
            continue;
          }
        }
        if (depth > 0) return ImapParse::kComplete;  // leave the line end to the outermost level
        if (!lineEndSet_) lineEnd_ = at_, lineEndSet_ = true;
        at_ += c == '\r' ? 2 : 1;
        return ImapParse::kComplete;
      }
      // At depth 0 a closing parenthesis closes nothing and goes to atom(), which keeps it as part
      // of the free text.
      if (c == ')' && depth > 0) {
        ++at_;
        return ImapParse::kComplete;
      }
      if (starts) starts->push_back(at_);
      ImapValue value;
      ImapParse result;
      if (c == '(') {
        ++at_;
        value.kind = ImapValue::Kind::kList;
        result = values(value.items, depth + 1, nullptr);
      } else if (c == '"') {
        result = quoted(value);
      } else if (c == '{' && isLiteral()) {
        result = literal(value);
      } else {
        result = atom(value, depth);
      }
      if (result != ImapParse::kComplete) return result;
      out.push_back(std::move(value));
    }
  }

  // A backslash makes the next character plain text, so \" adds a quote and does not end the
  // string.
  ImapParse quoted(ImapValue& value) {
    value.kind = ImapValue::Kind::kString;
    ++at_;
    while (at_ < in_.size()) {
      char c = in_[at_];
      if (c == '"') {
        ++at_;
        return ImapParse::kComplete;
      }
      if (c == '\r' || c == '\n') return ImapParse::kComplete;  // unterminated: the line end still ends it
      if (c == '\\') {
        if (at_ + 1 >= in_.size()) return ImapParse::kIncomplete;
        c = in_[++at_];
        // An escaped line end is not text: at_ stays on it, and the next turn of the loop ends the
        // string there.
        if (c == '\r' || c == '\n') continue;
      }
      value.text += c;
      ++at_;
    }
    return ImapParse::kIncomplete;
  }

  // {digits} or {digits+} followed by the line end; else the brace is text.
  bool isLiteral() const {
    std::size_t p = at_ + 1;
    std::size_t digits = 0;
    while (p < in_.size() && in_[p] >= '0' && in_[p] <= '9') ++p, ++digits;
    if (p < in_.size() && in_[p] == '+') ++p;
    // The buffer stops inside the digits. Answering yes sends it to literal(), which reports
    // kIncomplete.
    if (p >= in_.size()) return digits > 0;  // decided when more has come
    return digits > 0 && in_[p] == '}' && (p + 1 >= in_.size() || in_[p + 1] == '\r' || in_[p + 1] == '\n');
  }

  ImapParse literal(ImapValue& value) {
    value.kind = ImapValue::Kind::kString;
    std::size_t p = at_ + 1;
    std::size_t size = 0;
    int digits = 0;
    while (p < in_.size() && in_[p] >= '0' && in_[p] <= '9') {
      // Twelve digits stay below 10^12, so a 64-bit size cannot overflow before it is compared
      // with the limit.
      if (++digits > 12) return ImapParse::kMalformed;
      size = size * 10 + static_cast<std::size_t>(in_[p] - '0');
      ++p;
    }
    // Refused on the announced size, before the caller has gathered the bytes.
    if (size > maxLiteral_) return ImapParse::kMalformed;
    if (p < in_.size() && in_[p] == '+') ++p;
    if (p + 1 >= in_.size()) return ImapParse::kIncomplete;
    ++p;  // '}'
    if (in_[p] == '\r') {
      if (p + 1 >= in_.size()) return ImapParse::kIncomplete;
      ++p;
    }
    if (in_[p] != '\n') return ImapParse::kMalformed;
    ++p;
    // Status text ends where the first literal begins, as it would at a line end.
    if (!lineEndSet_) lineEnd_ = at_, lineEndSet_ = true;
    // For "{5}", CR LF and "hello" with the brace at 0, p is 5 and at_ becomes 10. The bytes are
    // taken by count, so line ends and parentheses among them mean nothing.
    if (in_.size() - p < size) return ImapParse::kIncomplete;
    value.text = std::string(in_.substr(p, size));
    at_ = p + size;
    return ImapParse::kComplete;
  }

  // An atom runs to a blank, a parenthesis, a quote or the line end; a
  // bracket inside it (BODY[HEADER.FIELDS (FROM)], [UIDVALIDITY 5]) holds
  // everything up to its partner, blanks and parentheses included.
  ImapParse atom(ImapValue& value, int depth) {
    int brackets = 0;
    std::size_t begin = at_;
    while (at_ < in_.size()) {
      char c = in_[at_];
      if (c == '\r' || c == '\n') break;
      if (brackets == 0 && (c == ' ' || c == '(' || c == '"' || (c == ')' && depth > 0))) break;
      if (c == '[') ++brackets;
      else if (c == ']' && brackets > 0) --brackets;
      ++at_;
    }
    // More of the atom may still come, so one that touches the end of the buffer is not taken.
    if (at_ >= in_.size()) return ImapParse::kIncomplete;
    if (at_ == begin) {
      ++at_;  // a lone character that starts nothing: keep it as text
    }
    value.text = std::string(in_.substr(begin, at_ - begin));
    value.kind = ImapValue::Kind::kAtom;
    // Only a bare NIL becomes kNil; a quoted "NIL" comes from quoted() and stays a string.
    if (value.isAtom("NIL")) value.kind = ImapValue::Kind::kNil;
    return ImapParse::kComplete;
  }

  std::string_view in_;
  std::size_t maxLiteral_;
  std::size_t at_ = 0;
  // The first line end at depth 0 or the first literal's brace, whichever came first; later ones
  // do not move it.
  std::size_t lineEnd_ = 0;
  bool lineEndSet_ = false;
};

}  // namespace

// The lengths are compared first, so "OK" does not match the start of "OKAY" and strncasecmp stays
// inside both texts.
bool ImapValue::isAtom(std::string_view word) const {
  return kind == Kind::kAtom && text.size() == word.size() && strncasecmp(text.data(), word.data(), word.size()) == 0;
}

// Gives the word in upper case however the server wrote it, so callers compare with ==. Data such
// as "* 5 EXISTS" gives an empty string.
std::string ImapResponse::status() const {
  if (tag == "+" || values.empty() || values[0].kind != ImapValue::Kind::kAtom) return {};
  for (const char* word : {"OK", "NO", "BAD", "BYE", "PREAUTH"}) {
    if (values[0].isAtom(word)) return word;
  }
  return {};
}

// Callers pass the same `out` again after kIncomplete, so it is emptied first; otherwise the
// values of the earlier attempt would stay in front.
ImapParse parseImapResponse(std::string_view in, std::size_t& used, ImapResponse& out, std::size_t maxLiteral) {
  out = ImapResponse();
  return Parser(in, maxLiteral).parse(used, out);
}
