// The layout of one engine data file: its record kind and its keys, as the
// parameter file or a file definition gives them, and the parameter file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TCtIFileDef;

struct IsamKeyLayout {
  int length = 0;
  bool duplicates = false;
  int offset = 0;  // of the segment in the record
  int segmentLength = 0;
  int mode = 0;  // IsamSegmentMode

  // The key of a record: its segment, cut or padded to the key length.
  std::string of(std::string_view record) const;
  // The same as a view: of the record's own bytes where they are the key as
  // they stand, else of `scratch`, which then holds it.
  std::string_view of(std::string_view record, std::string& scratch) const;
  // A caller's key brought to the key length (text keys end at a NUL and
  // are padded with blanks, like the records' keys).
  std::string normalise(std::string_view key) const;
  bool operator==(const IsamKeyLayout&) const = default;
};

struct IsamFileLayout {
  enum Kind { kMarker, kVariable, kFixed };
  Kind kind = kVariable;
  int recordLength = 0;  // fixed records only
  std::vector<IsamKeyLayout> keys;

  // The serial number goes into these record bytes when a record is added.
  const IsamKeyLayout* serialKey() const;
  // The short text kept inside each data file, and back; false when malformed.
  std::string text() const;
  static bool parse(std::string_view text, IsamFileLayout& out);
  // From a definition; false when it describes no file the engine can keep.
  static bool from(const TCtIFileDef& def, IsamFileLayout& out);
  bool operator==(const IsamFileLayout&) const = default;
};

struct IsamParameterFile {
  struct Entry {
    int number = 0;
    std::string name;
    IsamFileLayout layout;
  };
  int files = 50;
  std::vector<Entry> entries;

  // 0, or kIsamBadParameterFile with the line's number and fault in `detail`.
  int parse(std::string_view text, std::string& detail);
};

// The default parameter file shipped with the program.
std::string_view isamDefaultParameterFile();
