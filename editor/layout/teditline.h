// TEditLine: one laid-out line of a block: where it starts, the format in
// force there, and its measures.
#pragma once

#include <algorithm>
#include <cstdint>

#include "editor/model/teditposition.h"

class TEditTextFormat;

class TEditLine : public VObject {
  V_CLASS(TEditLine);

  TEditLine() = default;
  TEditLine(int height, int width, std::int32_t block, std::int32_t item, std::int32_t offset,
            const TEditTextFormat* format)
      : format(format), width(narrow(width)), height(narrow(height)), start(block, item, offset) {}
  ~TEditLine() override;

  // Measures are kept in 16 bits; a sum beyond saturates rather than wraps.
  static std::int16_t narrow(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

  const TEditTextFormat* format = nullptr;  // in force at the start; not owned
  std::int16_t width = 0;                   // from the line's left edge to the end of its content
  std::int16_t height = 0;
  TEditPosition start;
  std::int16_t ascent = 0;  // from the top to the baseline
};
