// Toolbar buttons: standard, custom and gap buttons, their faces, their
// part of the toolbar's mouse handling and their stored form.
#include "frame/toolbar/tgraphicbutton.h"

#include <memory>

#include "foundation/tstring.h"
#include "frame/toolbar/ttoolbar.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winstring.h"

namespace {

// Gives toolbar buttons their look, mouse behaviour and stored form on top of TMoveableGraphic.
// The number and the kind decide where the content comes from: a numbered button loads its
// picture, and a standard one its texts too, from the resources, while a custom button carries its
// own under number -1. Constructors, copying and reading from an archive all end in setStyle,
// which sizes the button by style and kind. The kind must therefore be known before setNumber and
// setStyle run, and the release and press methods be set after setNumber, which clears them.
constexpr VColorRef kLight = vRgb(255, 255, 255);
constexpr VColorRef kShadow = vRgb(127, 127, 127);
constexpr VColorRef kFace = vRgb(192, 192, 192);
// Not kOutline: that names the outline flag inside the button's members.
constexpr VColorRef kFrameColour = vRgb(0, 0, 0);
// Written first in each stored button. Forms of version 0 have no status text, and getFrom reads
// one only above 0.
constexpr std::int32_t kFormVersion = 1;
// The label's point size, 7, on the 96-dots-per-inch screen.
constexpr int kLabelPixels = 9;
constexpr int kLabelWidth = 47, kLabelHeight = 10;

// Flags that describe a moment of the mouse, not the button: never taken
// from a stored list.
constexpr std::uint16_t kPassingFlags =
    TMoveableGraphic::kSelected | TMoveableGraphic::kOutline | TMoveableGraphic::kPressed | TMoveableGraphic::kDragging;

// One ring of the bevel, `inset` pixels in: the upper and left edges in one
// colour, the lower and right in the other.
void ring(VPort& port, int x, int y, int w, int h, int inset, VColorRef upper, VColorRef lower) {
  // A 25 by 25 button with inset 1 gets a ring of 23 by 23, one pixel in. The upper and left edges
  // stop one pixel short, so the upper right and lower left corners take the lower colour. A box
  // too small for the ring draws nothing.
  x += inset, y += inset, w -= 2 * inset, h -= 2 * inset;
  if (w <= 0 || h <= 0) return;
  vFillBox(port, x, y, w - 1, 1, upper);
  vFillBox(port, x, y, 1, h - 1, upper);
  vFillBox(port, x, y + h - 1, w, 1, lower);
  vFillBox(port, x + w - 1, y, 1, h, lower);
}

// Halving that rounds down, also below zero.
int half(int value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

}  // namespace

V_REGISTER(TGraphicButton, "TGraphicButton", vCreate<TGraphicButton>, &TMoveableGraphic::classRecord());

TGraphicButton::TGraphicButton() { setStyle(kPictures); }

TGraphicButton::TGraphicButton(VObject* client, int number, Method drop, Method click, ButtonMethod release,
                               ButtonMethod press, std::int32_t helpContext, bool fixed, int kind)
    : TMoveableGraphic(client, nullptr, nullptr, nullptr, 0, std::move(drop), std::move(click), VString(), helpContext,
                       fixed, nullptr),
      kind_(knownKind(kind)) {
  // Reads kind_, which the initialiser list has already set, and clears both button methods; they
  // are stored only afterwards.
  setNumber(number);
  releaseMethod_ = std::move(release);
  pressMethod_ = std::move(press);
  setStyle(kPictures);
}

TGraphicButton::TGraphicButton(VObject* client, bool fixed)
    : TMoveableGraphic(client, std::make_unique<TBitMap>(1, 1, true), nullptr, nullptr, 0, nullptr, nullptr, VString(),
                       0, fixed, nullptr),
      kind_(kGap) {
  // The labels style gives the gap the low height of 15; its width is kGapWidth in every style.
  setStyle(kLabels);
}

TGraphicButton::TGraphicButton(VObject* client, std::unique_ptr<TBitMap> picture, Method drop, Method click,
                               ButtonMethod release, ButtonMethod press, const VString& statusText,
                               const VString& label, const VString& command, std::int32_t, std::int32_t helpContext,
                               bool fixed, int kind)
    : TMoveableGraphic(client, std::move(picture), nullptr, nullptr, 0, std::move(drop), std::move(click), statusText,
                       helpContext, fixed, nullptr),
      kind_(kind == kGap ? kGap : kButton),
      label_(label),
      command_(command) {
  // Number -1 loads nothing, so the picture, label and command passed in stay as they are.
  setNumber(-1);
  releaseMethod_ = std::move(release);
  pressMethod_ = std::move(press);
  setStyle(kPictures);
}

TGraphicButton::TGraphicButton(const TGraphicButton& other)
    : TMoveableGraphic(other), style_(other.style_), kind_(other.kind_) {
  // A numbered copy loads its picture from the resources again; a custom one has no number to load
  // by and copies its label and command instead.
  if (other.number_ >= 0) {
    setNumber(other.number_);
  } else {
    number_ = -1;
    label_ = other.label_;
    command_ = other.command_;
  }
  releaseMethod_ = other.releaseMethod_;
  pressMethod_ = other.pressMethod_;
  setStyle(style_);
}

TGraphicButton::~TGraphicButton() = default;

void TGraphicButton::setNumber(int number) {
  // A number beyond the standard buttons names no picture and no texts,
  // unless it is a sticker's.
  number_ = number >= 0 && (number < kStandardCount || kind_ == kSticker) ? number : -1;
  if (number_ >= 0) {
    setBitmap(std::make_unique<TBitMap>(wsprintf(16, "bbm%d", number_).c_str()));
    // Three texts in a row belong to each number: button 5 shows picture "bbm5" and takes texts 15
    // as label, 16 as status text and 17 as command.
    if (kind_ == kButton) {
      // resString's buffers rotate: each text is copied at once.
      label_ = resString(static_cast<std::uint16_t>(3 * number_));
      setStatusText(VString(resString(static_cast<std::uint16_t>(3 * number_ + 1))));
      command_ = resString(static_cast<std::uint16_t>(3 * number_ + 2));
    }
  }
  releaseMethod_ = nullptr;
  pressMethod_ = nullptr;
  setHelpContext(0);
}

int TGraphicButton::widthFor(int style, bool gap) {
  if (gap) return kGapWidth;
  return style == kPictures ? 25 : 50;
}

// The 35 pixels of a picture with label are the picture's 25 and 10 for the label line.
int TGraphicButton::heightFor(int style) {
  switch (style) {
    case kPictures:
      return 25;
    case kLabels:
      return 15;
    default:
      return 35;
  }
}

// An unknown style becomes pictures with labels. The size depends on the kind as well, so this
// must run again after the kind changes.
void TGraphicButton::setStyle(int style) {
  style_ = style == kPictures || style == kLabels ? style : kPicturesAndLabels;
  resize(widthFor(style_, isGap()), heightFor(style_));
}

void TGraphicButton::setActions(Method drop, Method click, ButtonMethod release, ButtonMethod press) {
  setMethods(std::move(drop), std::move(click), nullptr);
  releaseMethod_ = std::move(release);
  pressMethod_ = std::move(press);
}

void TGraphicButton::draw(VDisplay* display, int originX, int originY) {
  // The outline is left to the base class; the button's own face is drawn only without that flag.
  if (hasFlag(kOutline)) return TMoveableGraphic::draw(display, originX, originY);
  draw(display, TToolbar::sharedFont(), originX, originY);
}

void TGraphicButton::draw(VDisplay* display, const VFont* font, int originX, int originY) {
  // A fixed gap is plain empty space, while a movable one still gets a face and a bevel.
  if (!display || !isVisible() || (isGap() && isFixed())) return;
  int x = left() - originX, y = top() - originY, w = width(), h = height();
  bool pressed = hasFlag(kPressed);
  {
    // The port ends with this block, before the label is drawn directly on the display.
    VPort port(display);
    vFillBox(port, x, y, w, h, kFace);
    if (pressed) {
      ring(port, x, y, w, h, 0, kFrameColour, kFrameColour);
      ring(port, x, y, w, h, 1, kShadow, kShadow);
    } else if (isSelected()) {
      ring(port, x, y, w, h, 0, kFrameColour, kFrameColour);
    } else {
      ring(port, x, y, w, h, 0, kLight, kShadow);
      ring(port, x, y, w, h, 1, kLight, kShadow);
    }
    // A selected button without a selected picture falls back to its ordinary one.
    TBitMap* picture = isSelected() && selectedBitmap() ? selectedBitmap() : bitmap();
    if (style_ != kLabels && picture && !isGap()) {
      int pw = 0, ph = 0;
      picture->getSize(pw, ph);
      int p = pressed ? 1 : 0;
      // Centres the picture inside a one-pixel margin, shifted by one when pressed. A 16-pixel
      // picture on a 25-pixel button gives 7, halved to 3, so it starts 4 pixels in. A 30-pixel
      // one gives -7, halved down to -4.
      int dx = p + half(w - pw - 2);
      int dy = p + half(h - (style_ == kPicturesAndLabels ? 10 : 0) - ph - 2);
      port.stretchBitmap(*picture, 0, 0, pw, ph, x + 1 + dx, y + 1 + dy, pw, ph, SRCCOPY);
    }
  }
  if (style_ != kPictures && !label_.isEmpty()) {
    // Works on a copy, since the height is changed and the font passed in may be the toolbar's
    // shared one.
    VFont labelFont = font ? *font : VFont();
    labelFont.pixelHeight = kLabelPixels;
    int q = pressed ? 2 : 1;
    vDrawTextBox(display, x + q, y + q + (style_ == kPicturesAndLabels ? 20 : 0), kLabelWidth, kLabelHeight,
                 label_.view(), &labelFont, vRgb(0, 0, 0), kTextCentre | kTextWordBreak | kTextNoPrefix);
  }
}

void TGraphicButton::mouseDown(int x, int y) {
  // Only a fixed button shows itself pressed. The press method runs before the drag is prepared.
  if (isFixed()) setFlag(kPressed, true);
  callButton(pressMethod_);
  startDrag(x, y);
}

void TGraphicButton::mouseUp(int x, int y, VWindow* from) {
  // Without a movement in between, this is a click and goes to the release method. After a drag
  // the button is dropped on the window under the mouse instead, and the release method isn't
  // called.
  if (!isDragging()) {
    callButton(releaseMethod_);
    return;
  }
  setFlag(kDragging, false);
  dropOn(from, windowUnder(from, x, y), x, y);
}

void TGraphicButton::cancelPress() {
  setFlag(kPressed, false);
  setFlag(kSelected, false);
}

void TGraphicButton::dragMove(int x, int y, VWindow* from) {
  // The first movement turns the press into a drag; mouseUp tells the two apart by this flag.
  setFlag(kDragging, true);
  dragFeedback(from, windowUnder(from, x, y), x, y);
}

void TGraphicButton::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(kFormVersion);
  archive.putLong(flags());
  archive.putLong(number_);
  archive.putLong(kind_);
  // A numbered button and a gap are complete with these four numbers, as the rest can be made
  // again from them. The order here must match getFrom.
  if (number_ >= 0 || kind_ == kGap) return;
  archive.putObject(&label_);
  archive.putObject(&command_);
  archive.putObject(bitmap());
  archive.putObject(&statusText());
}

void TGraphicButton::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  std::int32_t version = archive.getLong();
  std::int32_t flags = archive.getLong();
  std::int32_t number = archive.getLong();
  std::int32_t kind = archive.getLong();
  kind_ = knownKind(kind);
  // All flags are cleared first, so nothing the button had before survives beside the stored ones.
  setFlag(static_cast<std::uint16_t>(~0u), false);
  setFlag(static_cast<std::uint16_t>(flags & ~kPassingFlags), true);
  if (number < 0 && kind_ != kGap) {
    auto label = takeObjectOf<VString>(archive);
    auto command = takeObjectOf<VString>(archive);
    std::unique_ptr<TBitMap> picture = takeObjectOf<TBitMap>(archive);
    // An object missing from the archive gives an empty text, not a failure.
    label_ = label ? label->view() : "";
    command_ = command ? command->view() : "";
    setBitmap(std::move(picture));
    if (version > 0) {
      auto status = takeObjectOf<VString>(archive);
      setStatusText(status ? VString(status->view()) : VString());
    }
  } else if (kind_ == kGap) {
    setBitmap(std::make_unique<TBitMap>(1, 1, true));
  }
  // Comes after the kind is known, because the kind decides whether a high number is kept and
  // whether texts are loaded. For a custom button it leaves the picture and texts just read
  // untouched.
  setNumber(number);
  // The style isn't stored; the current one is applied again because the kind just read may change
  // the width.
  setStyle(style_);
}
