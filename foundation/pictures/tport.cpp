// Text measuring and drawing on a port.
#include "foundation/pictures/tport.h"

#include <cstring>
#include <string_view>

namespace {

// Adapts text given as pointer and length to the string views VPort takes, and adds font measures
// and brush alignment. Both textExtent and drawText go through textOf, so they treat a negative
// length alike.
std::string_view textOf(const char* text, int length) {
  if (!text) return {};
  return length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(length));
}

}  // namespace

TPort::~TPort() = default;

bool TPort::textExtent(const char* text, int length, int& width, int& height) const {
  width = height = 0;
  if (!text) return false;
  return VPort::textExtent(textOf(text, length), width, height);
}

std::uint32_t TPort::drawText(const char* text, int x, int y, int length) {
  if (!text || !hasDevice()) return 0;
  std::string_view s = textOf(text, length);
  if (!VPort::drawText(x, y, s)) return 0;
  int width, height;
  VPort::textExtent(s, width, height);
  // A text 50 wide and 16 high gives 0x00100032; each half keeps only the low 16 bits.
  return (static_cast<std::uint32_t>(height & 0xFFFF) << 16) | static_cast<std::uint32_t>(width & 0xFFFF);
}

int TPort::ascent() const {
  VTextMetrics m;
  return textMetrics(m) ? m.ascent : 0;
}

int TPort::aveCharWidth() const {
  VTextMetrics m;
  return textMetrics(m) ? m.aveCharWidth : 0;
}

int TPort::overhang() const {
  VTextMetrics m;
  return textMetrics(m) ? m.overhang : 0;
}

int TPort::lineHeight() const {
  VTextMetrics m;
  return textMetrics(m) ? m.height + m.externalLeading : 0;
}

void TPort::setBrushOrigin(int x, int y) {
  VBrush* b = brush();
  // A solid colour looks the same from any origin, so only a patterned brush on an open port goes
  // on.
  if (!isOpen() || !b || b->isStock() || b->kind() == VBrush::kSolid) return;
  brushOrigin(x, y);
}

V_REGISTER(TPort, "TPort", vCreate<TPort>, &VPort::classRecord());
