// The comment header: its text from the comment, the strip rendered for
// the screen, and its drawing and size on colour and monochrome targets.
#include "windows/conversation/cappendheader.h"

#include <cmath>
#include <string>

#include "platform/views/pictures/vport.h"
#include "foundation/tstring.h"
#include "foundation/ttime.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/kernel/vcanvas.h"
#include "platform/views/pictures/vdisplay.h"
#include "platform/views/pictures/vdrawtools.h"
#include "store/topics/cappend.h"

namespace {

// Builds a comment's one-line header and presents it in two ways. The constructor assembles the
// text between opening and closing marks, stores it as the bitmap's name and, unless only text is
// wanted, renders a strip from it. drawDIB and displaySize both ask classify about the target:
// colour ones use the stored strip, the others get the inner text measured and drawn afresh. The
// length of the marks follows from isNew_, so the name, isNew_ and writerLength_ must stay in
// step.
constexpr const char kOpen[] = "[ ";
constexpr const char kClose[] = " ]";
constexpr const char kOpenNew[] = "*** ";
constexpr const char kCloseNew[] = " ***";

constexpr VColorRef kWhite = vRgb(255, 255, 255);
constexpr VColorRef kBlack = vRgb(0, 0, 0);
constexpr VColorRef kShadow = vRgb(0x6E, 0x6E, 0x6E);
constexpr VColorRef kLightGrey = vRgb(192, 192, 192);
constexpr VColorRef kNewFace = vRgb(255, 0, 0);
constexpr VColorRef kReadFace = vRgb(0, 255, 0);

// "Helv" 8 at the device's resolution: 11 pixels on a 96-dot screen.
VFont headerFont(VPort* port) {
  // Adding 48, half of 96, rounds to the nearest pixel: 600 dots give 68.75, hence 69.
  int dpi = port ? port->deviceCaps().logPixelsY : 96;
  return VFont("Helv", (11 * dpi + 48) / 96);
}

// The text's extent in the header font on the port (the screen without one).
void measure(VPort* port, const VString& text, int& width, int& height) {
  VFont font = headerFont(port);
  if (port) {
    VFont* old = port->font(&font);
    port->textExtent(text.view(), width, height);
    // The font is a local object, so the port must have its old one back before this returns.
    port->font(old);
    return;
  }
  // A one-pixel bitmap is enough to give the port something to measure on.
  TBitMap scratch(1, 1, false);
  VPort screen(&scratch);
  screen.font(&font);
  screen.textExtent(text.view(), width, height);
}

// The first `limit` bytes of the text, never cutting a character.
std::string cutAt(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // In UTF-8, continuation bytes have the form 10xxxxxx. With a limit of 64 and a two-byte
  // character at bytes 63 and 64, the end steps back to 63 and the whole character is dropped.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

int truncate(double value) { return static_cast<int>(std::trunc(value)); }

}  // namespace

CAppendHeader::CAppendHeader() = default;

CAppendHeader::CAppendHeader(const CAppend* comment, VWindow* display, bool isNew, bool textOnly)
    : isNew_(isNew ? 1 : 0), display_(display) {
  if (!comment) return;
  std::string text = isNew ? kOpenNew : kOpen;
  TTime when(static_cast<std::uint32_t>(comment->time()));
  std::unique_ptr<VString> date = when.shortDateString();
  const VString* author = comment->textPart(CAppend::kAuthor);
  // The store writes an empty author for an anonymous comment.
  if (author && !author->isEmpty()) {
    const VString* pen = comment->textPart(CAppend::kPenName);
    std::string writer = cutAt(pen ? pen->view() : std::string_view(), kMaxWriter);
    // Counted in bytes after the cut. writerName relies on it rather than searching for the comma,
    // which a pen name may itself contain.
    writerLength_ = static_cast<std::int16_t>(writer.size());
    std::unique_ptr<VString> time = when.timeString(4);
    text += writer;
    text += ", ";
    text += date ? date->str() : std::string();
    text += ", ";
    text += time ? time->str() : std::string();
    text += "; #" + std::to_string(comment->number());
    text += resString(480);
    text += author->str();
  } else {
    // The substitute name sets writerLength_ too, so writerName works for anonymous comments; the
    // time of day and the author are left out.
    std::string anonymous = resString(346);
    writerLength_ = static_cast<std::int16_t>(anonymous.size());
    text += anonymous;
    text += ", ";
    text += date ? date->str() : std::string();
    text += "; #" + std::to_string(comment->number());
  }
  text += isNew ? kCloseNew : kClose;
  // Must come before render(), which measures and draws the name.
  name() = VString(text);
  if (!textOnly) render();
}

CAppendHeader::~CAppendHeader() = default;

bool CAppendHeader::copyFrom(const VObject* other) {
  auto* header = dynamic_cast<const CAppendHeader*>(other);
  // The type is checked first, so an object of another class, or null, changes nothing here.
  if (!header || !TBitMap::copyFrom(other)) return false;
  name() = header->name();
  writerLength_ = header->writerLength_;
  isNew_ = header->isNew_;
  display_ = header->display_;
  return true;
}

// sizeof counts the terminating zero, hence the minus 1: 4 bytes for a new comment's mark, 2 for a
// read one's.
std::size_t CAppendHeader::openLength() const { return isNew_ ? sizeof kOpenNew - 1 : sizeof kOpen - 1; }
std::size_t CAppendHeader::closeLength() const { return isNew_ ? sizeof kCloseNew - 1 : sizeof kClose - 1; }

VString CAppendHeader::innerText() const {
  std::string_view text = name().view();
  std::size_t open = openLength(), close = closeLength();
  // A text too short to hold both marks, such as that of an empty header, comes back as it is; the
  // subtraction below would wrap around.
  if (text.size() < open + close) return VString(text);
  return VString(text.substr(open, text.size() - open - close));
}

std::unique_ptr<VString> CAppendHeader::writerName() const {
  std::string_view text = name().view();
  std::size_t open = openLength();
  if (text.size() <= open) return std::make_unique<VString>();
  return std::make_unique<VString>(text.substr(open, static_cast<std::size_t>(writerLength_)));
}

void CAppendHeader::render() {
  int w = 0, h = 0;
  measure(nullptr, name(), w, h);
  // Four pixels on each side: a text of 100 by 13 gets a strip of 108 by 21, with the text drawn
  // at 4, 4.
  TBitMap strip(w + 8, h + 8, false);
  // On failure the header keeps its text but gets no bitmap, and drawDIB then returns false.
  if (!strip.hasBitmap()) return;
  {
    VPort port(&strip);
    if (!port.open()) return;
    vBevel(port, 0, 0, w + 8, h + 8, false, kWhite, kShadow, isNew_ ? kNewFace : kReadFace, 2);
    VFont font = headerFont(nullptr);
    port.font(&font);
    port.rasterOp(R2_COPYPEN);
    port.opaque(false);
    port.textColour(isNew_ ? kWhite : kBlack);
    port.drawText(4, 4, name().view());
    // The port is closed, and destroyed at the end of this block, before the strip's bitmap is
    // taken over.
    port.close();
  }
  takeBitmap(strip);
}

CAppendHeader::Target CAppendHeader::classify(VPort* port, double& sx, double& sy) {
  sx = sy = 1.0;
  if (!port || !port->hasDevice()) return Target::kMonochrome;
  VDeviceCaps caps = port->deviceCaps();
  // Scales are relative to 100 dots per inch: at 600 the factor is 6 and a margin of 8 becomes 48;
  // at 96 it is 0.96 and the margin is cut to 7.
  sx = caps.logPixelsX / 100.0;
  sy = caps.logPixelsY / 100.0;
  VDisplay* display = port->display();
  // A printer counts as monochrome even if it can print colour.
  if (display && display->isPrinter()) return Target::kMonochrome;
  if (auto* bitmap = dynamic_cast<VBitMap*>(display); bitmap && bitmap->isMonochrome()) return Target::kMonochrome;
  return Target::kColour;
}

bool CAppendHeader::drawDIB(VPort* port, int x, int y) {
  // This also holds for monochrome targets, which do not use the strip: a text-only header is not
  // drawn there either.
  if (!hasBitmap()) return false;
  double sx, sy;
  if (classify(port, sx, sy) == Target::kColour) return TBitMap::drawDIB(port, x, y);
  VString inner = innerText();
  int w = 0, h = 0;
  measure(port, inner, w, h);
  int margin = truncate(8 * sx), marginY = truncate(8 * sy);
  vBevel(*port, x, y, w + margin, h + marginY, false, kLightGrey, kShadow, isNew_ ? kBlack : kWhite,
         std::max(1, truncate(2 * sx)));
  VFont font = headerFont(port);
  // Font, background mode and text colour are changed on the caller's port, so its state is saved
  // and put back; the font also dies with this call.
  int saved = port->save();
  port->font(&font);
  port->opaque(false);
  port->textColour(isNew_ ? kWhite : kBlack);
  port->drawText(x + truncate(4 * sx), y + truncate(4 * sy), inner.view());
  port->restore(saved);
  return true;
}

void CAppendHeader::displaySize(VPort* port, int& width, int& height) const {
  double sx, sy;
  if (classify(port, sx, sy) == Target::kColour) {
    TBitMap::displaySize(port, width, height);
    return;
  }
  // Same text and margins as in drawDIB, so the reported size matches the strip drawn there.
  // Without a device the screen font and a scale of 1 apply.
  measure(port && port->hasDevice() ? port : nullptr, innerText(), width, height);
  width += truncate(8 * sx);
  height += truncate(8 * sy);
}

V_REGISTER(CAppendHeader, "CAppendHeader", vCreate<CAppendHeader>, &TBitMap::classRecord());
