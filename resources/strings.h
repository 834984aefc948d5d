// The program's compiled string table, sorted by id.
#pragma once

struct KStringEntry {
  unsigned short id;
  const char* text;
};

extern const KStringEntry* kStringTable;
extern const unsigned kStringTableSize;
