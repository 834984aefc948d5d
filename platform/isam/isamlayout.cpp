// File layouts, keys of records and the parameter file's format.
#include "platform/isam/isamlayout.h"

#include <charconv>
#include <sstream>

#include "platform/isam/ctifiledef.h"
#include "platform/isam/isamengine.h"

namespace {

// A carriage return separates words like a blank, so a line ending in CR LF reads the same as one
// ending in LF. The words are views into the caller's text and last no longer than it does.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Trailing blanks leave `start` at the end of the line. Without this test they would add an
    // empty word, and a blank line would no longer give the empty list by which both parsers skip
    // it.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The whole word must be digits with at most a leading minus: "12x" stops before its end and
// fails, as does a number too large for an int.
bool number(std::string_view word, int& out) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size();
}

bool segmentMode(std::string_view word, int& mode) {
  if (word == "bytes") mode = kSegmentBytes;
  else if (word == "text") mode = kSegmentText;
  else if (word == "serial") mode = kSegmentSerial;
  else return false;
  return true;
}

// Offsets have no upper bound here because of() copes with a record that ends before the segment.
bool sane(const IsamKeyLayout& k) {
  return k.length > 0 && k.length <= 1024 && k.offset >= 0 && k.segmentLength > 0 && k.segmentLength <= 1024 &&
         (k.mode != kSegmentSerial || k.segmentLength <= 8);
}

}  // namespace

// With length 6 and segment length 4, the segment bytes A, B, NUL, X give "AB" and four blanks as
// a text key, but A, B, NUL, X and two NULs in the other modes.
std::string IsamKeyLayout::of(std::string_view record) const {
  std::string key;
  // The test keeps substr from throwing on a record shorter than the offset; such a record gets a
  // key of padding alone.
  if (static_cast<std::size_t>(offset) < record.size()) key = record.substr(offset, segmentLength);
  if (mode == kSegmentText) {
    // Bytes behind the NUL are dropped so that equal texts give equal keys whatever follows them
    // in the field.
    if (auto nul = key.find('\0'); nul != std::string::npos) key.resize(nul);
    key.resize(segmentLength, ' ');
  }
  key.resize(length, mode == kSegmentText ? ' ' : '\0');
  return key;
}

// `scratch` is written only when the key has to be built, so the result lives as long as the
// shorter-lived of record and scratch.
std::string_view IsamKeyLayout::of(std::string_view record, std::string& scratch) const {
  // Text keys are built every time, since a NUL inside the segment would have to become blanks.
  if (mode != kSegmentText && segmentLength == length && static_cast<std::size_t>(offset) + length <= record.size())
    return record.substr(offset, length);
  scratch = of(record);
  return scratch;
}

std::string IsamKeyLayout::normalise(std::string_view key) const {
  std::string out(key.substr(0, length));
  if (mode == kSegmentText) {
    if (auto nul = out.find('\0'); nul != std::string::npos) out.resize(nul);
    out.resize(length, ' ');
  }
  // A text key already has its full length here, so this pads only the other modes.
  out.resize(length, '\0');
  return out;
}

// Null when no key is a serial one. The pointer goes into `keys` and dies when that vector
// changes.
const IsamKeyLayout* IsamFileLayout::serialKey() const {
  for (const auto& k : keys)
    if (k.mode == kSegmentSerial) return &k;
  return nullptr;
}

std::string IsamFileLayout::text() const {
  std::ostringstream out;
  switch (kind) {
    case kMarker:
      out << "marker";
      break;
    case kVariable:
      out << "variable";
      break;
    case kFixed:
      out << "fixed " << recordLength;
      break;
  }
  // The order of the numbers must stay the one IsamFileLayout::parse reads. The mode goes out as a
  // number here, while the parameter file spells it as a word.
  for (const auto& k : keys)
    out << "\nkey " << k.length << ' ' << (k.duplicates ? 1 : 0) << ' ' << k.offset << ' ' << k.segmentLength << ' '
        << k.mode;
  return out.str();
}

bool IsamFileLayout::parse(std::string_view text, IsamFileLayout& out) {
  // Cleared first, so a false answer can leave `out` partly filled.
  out = IsamFileLayout{};
  bool first = true;
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    auto w = words(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (w.empty()) continue;
    if (first) {
      first = false;
      if (w[0] == "marker" && w.size() == 1) out.kind = kMarker;
      else if (w[0] == "variable" && w.size() == 1) out.kind = kVariable;
      else if (w[0] == "fixed" && w.size() == 2 && number(w[1], out.recordLength) && out.recordLength > 0)
        out.kind = kFixed;
      else return false;
      continue;
    }
    IsamKeyLayout k;
    int dup = 0;
    if (w.size() != 6 || w[0] != "key" || !number(w[1], k.length) || !number(w[2], dup) || !number(w[3], k.offset) ||
        !number(w[4], k.segmentLength) || !number(w[5], k.mode) || !sane(k))
      return false;
    k.duplicates = dup != 0;
    out.keys.push_back(k);
  }
  // Text with nothing but blank lines never gave a kind and is malformed.
  return !first;
}

bool IsamFileLayout::from(const TCtIFileDef& def, IsamFileLayout& out) {
  out = IsamFileLayout{};
  if (def.dataFileMode & kModeVariable) {
    out.kind = kVariable;
  } else {
    if (def.recordLength <= 0) return false;
    out.kind = kFixed;
    out.recordLength = def.recordLength;
  }
  if (def.indexCount > 0 && def.index) {
    const TCtIidxDef& x = *def.index;
    IsamKeyLayout k;
    k.length = x.keyLength;
    k.duplicates = x.duplicates != 0;
    if (x.segment) {
      k.offset = x.segment->offset;
      k.segmentLength = x.segment->length;
      k.mode = x.segment->mode;
    } else {
      k.segmentLength = x.keyLength;
    }
    if (k.mode != kSegmentText && k.mode != kSegmentSerial) k.mode = kSegmentBytes;
    // A key outside the limits refuses the whole definition, not just that key.
    if (!sane(k)) return false;
    out.keys.push_back(k);
  }
  return true;
}

int IsamParameterFile::parse(std::string_view text, std::string& detail) {
  *this = IsamParameterFile{};
  int lineNumber = 0;
  // Holds the line number by reference, so each message names the line being read; the checks
  // after the loop name the last line.
  auto bad = [&](const char* why) {
    detail = "line " + std::to_string(lineNumber) + ": " + why;
    return kIsamBadParameterFile;
  };
  while (!text.empty()) {
    ++lineNumber;
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    // A '#' starts a comment even inside a word, so no file name can contain one.
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    auto w = words(line);
    if (w.empty()) continue;
    if (w[0] == "files") {
      if (w.size() != 2 || !number(w[1], files) || files < 1 || files > 4096)
        return bad("files wants a count from 1 to 4096");
    } else if (w[0] == "file") {
      Entry e;
      if (w.size() < 4 || !number(w[1], e.number) || e.number < 0) return bad("file wants a number, a name and a kind");
      e.name = w[2];
      if (w[3] == "marker" && w.size() == 4) {
        e.layout.kind = IsamFileLayout::kMarker;
      } else if (w[3] == "variable" && w.size() == 4) {
        e.layout.kind = IsamFileLayout::kVariable;
      } else if (w[3] == "fixed" && w.size() == 5 && number(w[4], e.layout.recordLength) && e.layout.recordLength > 0) {
        e.layout.kind = IsamFileLayout::kFixed;
      } else {
        return bad("the kind is marker, variable or fixed <record length>");
      }
      for (const auto& other : entries)
        if (other.number == e.number || other.name == e.name) return bad("file listed twice");
      entries.push_back(std::move(e));
    } else if (w[0] == "key") {
      if (entries.empty() || entries.back().layout.kind == IsamFileLayout::kMarker)
        return bad("a key belongs to the data file before it");
      // The reference stays good because `entries` grows only on a file line.
      Entry& e = entries.back();
      IsamKeyLayout k;
      int keyNumber = 0;
      if (w.size() != 7 || !number(w[1], keyNumber) || !number(w[2], k.length) ||
          (w[3] != "unique" && w[3] != "duplicate") || !number(w[4], k.offset) || !number(w[5], k.segmentLength) ||
          !segmentMode(w[6], k.mode) || !sane(k))
        return bad("key wants number, length, unique|duplicate, offset, segment length, mode");
      // A data file numbered 5 that already has two keys holds 6 and 7, so its next key must be 8.
      if (keyNumber != e.number + 1 + static_cast<int>(e.layout.keys.size()))
        return bad("key numbers follow their data file's number");
      k.duplicates = w[3] == "duplicate";
      e.layout.keys.push_back(k);
    } else {
      return bad("unknown word");
    }
  }
  // Testing for empty first keeps front() off an empty vector.
  if (entries.empty() || entries.front().layout.kind != IsamFileLayout::kMarker)
    return bad("the first file must be the marker");
  // Checked last, since keys follow their file and the files line may stand anywhere. Numbers
  // count from 0: file 47 with three keys reaches 50 and is refused under the default count of 50.
  for (const auto& e : entries)
    if (e.number + static_cast<int>(e.layout.keys.size()) >= files) return bad("file numbers beyond the files count");
  return 0;
}
