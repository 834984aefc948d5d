// The program's pictures, compiled in as the bytes of their files (BMP or
// PNG), found by name without regard to case.
#pragma once

struct KPictureEntry {
  const char* name;
  const unsigned char* data;
  unsigned size;
};

// The picture of that name, or null.
const KPictureEntry* kFindPicture(const char* name);
