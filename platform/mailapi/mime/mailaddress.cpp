// The checks and cuts of header texts, addresses and attachment names.
#include "platform/mailapi/mime/mailmime.h"

#include <cctype>
#include <cstdio>

namespace mailmime {

// Makes and checks the small texts that go into headers and file names, without state or GMime.
// headerSafe swaps each control byte for one blank, so the length stays the same and UTF-8 bytes
// from 0x80 up pass through. isPlainAddress splits an address at its last @ and runs both halves
// through isDotAtom with a different character test for each. attachmentFileName builds on
// cleanFileType, so the type part of a name holds only ASCII letters and digits.
std::string headerSafe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    safe += (u < 0x20 || u == 0x7f) ? ' ' : c;
  }
  return safe;
}

namespace {

// The characters of an atom (RFC 5322's atext).
bool isAtext(unsigned char c) {
  if (std::isalnum(c)) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '/':
    case '=':
    case '?':
    case '^':
    case '_':
    case '`':
    case '{':
    case '|':
    case '}':
    case '~':
      return true;
    default:
      return false;
  }
}

// Atoms joined by single dots, none empty.
bool isDotAtom(std::string_view text, bool (*allowed)(unsigned char)) {
  // Dots at the ends and, below, two dots in a row would each leave an empty atom. isPlainAddress
  // relies on this when it looks at the first and last character of every label.
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  char before = 0;
  for (char c : text) {
    if (c == '.') {
      if (before == '.') return false;
    } else if (!allowed(static_cast<unsigned char>(c))) {
      return false;
    }
    before = c;
  }
  return true;
}

bool isLabelChar(unsigned char c) { return std::isalnum(c) || c == '-'; }

}  // namespace

// Splitting at the last @ still refuses a second one, because @ is not among the atom characters
// of the local part. Quoted local parts and bracketed address literals fail the same way. The
// limits are in bytes: 254 for the whole, 64 for the local part and 63 for a label.
bool isPlainAddress(std::string_view address) {
  std::size_t at = address.rfind('@');
  if (at == std::string_view::npos || address.size() > 254) return false;
  std::string_view local = address.substr(0, at);
  std::string_view domain = address.substr(at + 1);
  if (local.size() > 64 || !isDotAtom(local, isAtext)) return false;
  if (!isDotAtom(domain, isLabelChar)) return false;
  // No label may begin or end with a hyphen.
  std::size_t start = 0;
  // For "mail.example" the first round takes "mail" and sets start to 5, the second takes
  // "example" and sets start to 13, past the size of 12, which ends the loop.
  while (start <= domain.size()) {
    std::size_t end = domain.find('.', start);
    if (end == std::string_view::npos) end = domain.size();
    std::string_view label = domain.substr(start, end - start);
    if (label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    start = end + 1;
  }
  return true;
}

std::string cleanFileType(std::string_view fileType) {
  std::string clean;
  for (char c : fileType) {
    if (clean.size() == 8) break;
    auto u = static_cast<unsigned char>(c);
    // The test below 0x80 keeps bytes of UTF-8 letters out whatever the locale says. ".tar.gz"
    // comes out as "TARGZ".
    if (u < 0x80 && std::isalnum(u)) clean += static_cast<char>(std::toupper(u));
  }
  return clean.empty() ? std::string("BIN") : clean;
}

std::string attachmentFileName(int number, std::string_view fileType) {
  char stem[16];
  // Two digits are a minimum, not a limit: 7 gives "FILE07." and 123 gives "FILE123.". The buffer
  // fits any positive int: four letters, ten digits, the dot and the closing zero make 16.
  std::snprintf(stem, sizeof stem, "FILE%02d.", number);
  return stem + cleanFileType(fileType);
}

}  // namespace mailmime
