// Grapheme clusters over UTF-8 through Qt's boundary finder. Only a window
// round the offset is decoded, so stepping through a long run costs what
// its characters cost, not the run's length each time.
#include "platform/views/text/vgraphemes.h"

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

#include "platform/views/core/vstring.h"

namespace {

constexpr std::size_t kFirstWindow = 32;
// A cluster longer than this is cut here rather than searched without end.
constexpr std::size_t kLongestCluster = 4096;

// The code point at `at` and its length in bytes; a byte that starts no
// valid sequence is U+FFFD of one byte.
char32_t decode(std::string_view text, std::size_t at, std::size_t& length) {
  VCodePoint c = vDecodeUtf8(text, at);
  length = c.length;
  return c.valid ? c.value : 0xFFFD;
}

// The start of the code point that ends at `at` (a stray byte is one).
std::size_t codePointBefore(std::string_view text, std::size_t at) {
  std::size_t from = at - 1;
  for (int i = 0; i < 3 && from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80; ++i) --from;
  std::size_t length = 0;
  decode(text, from, length);
  return from + length == at ? from : at - 1;
}

// The bytes [from, to) as Qt's text, with the byte offset of every UTF-16
// index (and of the end).
struct Window {
  QString text;
  std::vector<std::size_t> bytes;
};

Window window(std::string_view text, std::size_t from, std::size_t to) {
  Window w;
  w.text.reserve(static_cast<qsizetype>(to - from));
  for (std::size_t at = from; at < to;) {
    std::size_t length = 0;
    char32_t cp = decode(text, at, length);
    if (at + length > to) {
      // A sequence the window cuts: its bytes count one each.
      length = 1;
      cp = 0xFFFD;
    }
    if (QChar::requiresSurrogates(cp)) {
      w.text.append(QChar(QChar::highSurrogate(cp)));
      w.text.append(QChar(QChar::lowSurrogate(cp)));
      w.bytes.push_back(at);
    } else {
      w.text.append(QChar(static_cast<char16_t>(cp)));
    }
    w.bytes.push_back(at);
    at += length;
  }
  w.bytes.push_back(to);
  return w;
}

bool isRegionalIndicator(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

// Whether a cluster can go on at this code point from the one before:
// marks, joiners and other format characters, emoji modifiers, the vowel
// and final jamo, and the second of a pair of regional indicators (pairs
// are settled by counting from a code point that is none).
bool mayContinue(char32_t cp) {
  if (cp >= 0x1F3FB && cp <= 0x1F3FF) return true;
  if ((cp >= 0x1160 && cp <= 0x11FF) || (cp >= 0xD7B0 && cp <= 0xD7FF)) return true;
  if (isRegionalIndicator(cp)) return true;
  switch (QChar::category(cp)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::size_t vNextGrapheme(std::string_view text, std::size_t at) {
  const std::size_t size = text.size();
  if (at >= size) return size;
  auto c = static_cast<unsigned char>(text[at]);
  if (c == '\r') return at + 1 < size && text[at + 1] == '\n' ? at + 2 : at + 1;
  // Plain ASCII before ASCII (or a control before anything) is a character
  // of its own.
  if (c < 0x80 && (c < 0x20 || c == 0x7F || at + 1 == size || static_cast<unsigned char>(text[at + 1]) < 0x80))
    return at + 1;
  // A boundary found before the window's end needed nothing after it; one
  // at the end may only be where the window was cut, so the window grows.
  for (std::size_t span = kFirstWindow;; span *= 2) {
    std::size_t to = std::min(size, at + span);
    while (to < size && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
    Window w = window(text, at, to);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, w.text);
    finder.setPosition(0);
    qsizetype next = finder.toNextBoundary();
    std::size_t found = next < 0 ? to : w.bytes[static_cast<std::size_t>(next)];
    if (found < to || to == size || span >= kLongestCluster) return found;
  }
}

std::size_t vPrevGrapheme(std::string_view text, std::size_t at) {
  if (at == 0) return 0;
  at = std::min(at, text.size());
  auto c = static_cast<unsigned char>(text[at - 1]);
  if (c == '\n') return at >= 2 && text[at - 2] == '\r' ? at - 2 : at - 1;
  if (c < 0x80 && (c < 0x20 || c == 0x7F || at == 1 || static_cast<unsigned char>(text[at - 2]) < 0x80)) return at - 1;
  // The search starts at a code point that begins a cluster whatever came
  // before it, so the finder's idea of the text's start is true there.
  std::size_t from = codePointBefore(text, at);
  while (from > 0 && at - from < kLongestCluster) {
    std::size_t length = 0;
    char32_t cp = decode(text, from, length);
    std::size_t before = codePointBefore(text, from);
    char32_t previous = decode(text, before, length);
    bool joined = mayContinue(cp) || previous == 0x200D || (previous >= 0x1100 && previous <= 0x115F);
    if (!joined || (isRegionalIndicator(cp) && !isRegionalIndicator(previous))) break;
    from = before;
  }
  Window w = window(text, from, at);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, w.text);
  finder.setPosition(w.text.size());
  qsizetype previous = finder.toPreviousBoundary();
  return previous < 0 ? from : w.bytes[static_cast<std::size_t>(previous)];
}
