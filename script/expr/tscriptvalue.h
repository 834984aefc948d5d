// The values of the script language: numbers are doubles; a string carries
// a mark when it holds what the user typed into a masked field, and every
// value made from it keeps the mark, so the trace never shows it.
#pragma once

#include <string>

struct TScriptString {
  std::string text;
  bool masked = false;

  void clear() {
    text.clear();
    masked = false;
  }
  // Joins another string on; the result is masked when either part is.
  void append(const TScriptString& more) {
    text += more.text;
    masked = masked || more.masked;
  }
  // The text as the trace and result lines may show it: an asterisk for
  // each character of a masked text.
  std::string shown() const;
};

// A variable's value: the string for a name ending in "$", else the number.
struct TScriptValue {
  double number = 0;
  TScriptString string;
};
