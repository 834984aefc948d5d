// A file compiled into the program: its name, its bytes (followed by a NUL
// that the size leaves out) and its size.
#pragma once

struct KEmbeddedFile {
  const char* name;
  const unsigned char* data;
  unsigned size;
};
