// CAppendHeader: the one-line header that opens every comment of a
// conversation — writer, date, time and number in a bevelled strip, red
// for a comment new to the user, green for one already read. It is an item
// of the viewer's blocks, made for display only and never stored.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/pictures/tbitmap.h"

class CAppend;
class VPort;
class VWindow;

class CAppendHeader : public TBitMap {
  V_CLASS(CAppendHeader);

  static constexpr int kMaxWriter = 64;

  // An empty header: no text, no bitmap.
  CAppendHeader();
  // The header of the comment (read, not kept); without `textOnly` the
  // strip is rendered for the screen. A null comment leaves it empty.
  CAppendHeader(const CAppend* comment, VWindow* display, bool isNew, bool textOnly);
  ~CAppendHeader() override;

  bool copyFrom(const VObject* other) override;

  // Colour targets get the strip, monochrome ones (printers, monochrome
  // bitmaps) a black or white strip of the text without its marks; false
  // when the header has no bitmap.
  bool drawDIB(VPort* port, int x, int y) override;
  void displaySize(VPort* port, int& width, int& height) const override;

  // The writer as shown: the pen name (cut) or "Anonymous".
  std::unique_ptr<VString> writerName() const;
  const VString& text() const { return name(); }
  bool isNew() const { return isNew_ != 0; }
  std::int16_t writerLength() const { return writerLength_; }

  // The text with its opening and closing marks taken off.
  VString innerText() const;

 private:
  enum class Target { kColour, kMonochrome };
  static Target classify(VPort* port, double& sx, double& sy);
  void render();
  std::size_t openLength() const;
  std::size_t closeLength() const;

  std::int16_t writerLength_ = 0;
  std::int16_t isNew_ = 0;
  VWindow* display_ = nullptr;
};
