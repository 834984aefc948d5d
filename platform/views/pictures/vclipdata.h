// Clipboard access in the program's terms over the desktop clipboard:
// numbered formats, opened and closed around each use. Text is text/plain,
// the picture formats are the clipboard's image and its SVG, registered
// formats are MIME types of our own carrying their bytes unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;
class VBitMap;
class VDisplay;

enum : std::uint16_t { CF_TEXT = 1, CF_BITMAP = 2, CF_METAFILEPICT = 3, CF_DIB = 8 };

// The class library's format for archived objects; the DDE layer uses it
// too.
constexpr const char* kObjectFormatName = "Konferra Object Data";

// The same number for the same name (without regard to case), from 0xC000;
// 0 for an empty name.
std::uint16_t vRegisterClipboardFormat(std::string_view name);
// The MIME type a format travels as; empty for an unknown number.
std::string vClipboardMimeType(std::uint16_t format);

// The clipboard is opened for the application's main window; the notifier
// names it. Without one nothing opens.
void vSetClipboardWindow(VDisplay* mainWindow);
VDisplay* vClipboardWindow();

// Mapping modes of a metafile picture.
enum : int {
  MM_TEXT = 1,
  MM_LOMETRIC = 2,
  MM_HIMETRIC = 3,
  MM_LOENGLISH = 4,
  MM_HIENGLISH = 5,
  MM_TWIPS = 6,
  MM_ISOTROPIC = 7,
  MM_ANISOTROPIC = 8,
};

// The picture's frame as a metafile picture gives it: the mapping mode and
// the extents (0.01 mm when positive, only an aspect ratio when negative,
// none when 0).
struct VMetaFilePict {
  int mapMode = MM_ANISOTROPIC;
  std::int32_t xExt = 0;
  std::int32_t yExt = 0;
};

// The frame of an SVG document: its width and height in absolute units
// become 0.01 mm; a view box alone gives the aspect ratio; neither gives
// no extent.
VMetaFilePict vSvgFrame(const std::string& svg);

// Draws an SVG document stretched over the bitmap's box of that size, on
// white first when asked; false for a document that does not render.
bool vPlaySvg(const std::string& svg, VBitMap& into, int width, int height, bool clear);

// What renders the formats of a delayed offer when a reader asks for them,
// and hears when the offer leaves the clipboard.
class VClipboardRenderer {
 public:
  virtual ~VClipboardRenderer();
  // The bytes of a format offered (CF_TEXT: UTF-8 text), or nothing.
  virtual std::optional<std::string> renderFormat(std::uint16_t format) = 0;
  // The clipboard took other contents: another program's, or another
  // part of this program's.
  virtual void clipboardTaken() = 0;
};

// Whether the clipboard still holds the offer of this renderer.
bool vClipboardHoldsOffer(const VClipboardRenderer* renderer);
// Replaces the renderer's offer, while the clipboard holds it, by the
// data of the formats given, rendered now, so that they outlive the
// renderer; the renderer hears nothing more of it.
void vRenderOffer(VClipboardRenderer* renderer, std::initializer_list<std::uint16_t> formats);

// One OpenClipboard … CloseClipboard. What is put while open reaches the
// desktop clipboard when the session closes.
class VClipboardSession {
 public:
  VClipboardSession();
  ~VClipboardSession();
  VClipboardSession(const VClipboardSession&) = delete;
  VClipboardSession& operator=(const VClipboardSession&) = delete;

  bool isOpen() const { return open_; }
  // EmptyClipboard.
  bool empty();
  bool isAvailable(std::uint16_t format) const;
  // The bytes of CF_TEXT (no NUL) or of a registered format (as put).
  std::optional<std::string> data(std::uint16_t format) const;
  // SetClipboardData of text or of a registered format; CF_DIB takes a
  // checked block and puts its picture.
  bool setData(std::uint16_t format, std::string_view bytes);
  // Empties the clipboard and announces the formats without their data:
  // the renderer gives each when a reader asks, in this program or in
  // another. True when announced.
  bool offer(std::initializer_list<std::uint16_t> formats, VClipboardRenderer* renderer);
  // CF_DIB: the clipboard's picture as a block with a 40-byte header.
  std::vector<std::uint8_t> dib() const;
  // CF_BITMAP: the clipboard's picture; its size, and copied into a bitmap.
  bool bitmapSize(int& width, int& height) const;
  bool copyBitmap(VBitMap& into) const;
  // CF_METAFILEPICT: the frame, and the picture played into a bitmap of
  // the given size, stretched to it.
  std::optional<VMetaFilePict> metaFilePict() const;
  bool playMetaFile(VBitMap& into, int width, int height) const;

 private:
  const QMimeData* current() const;
  QMimeData& pending();

  bool open_ = false;
  std::unique_ptr<QMimeData> pending_;
};
