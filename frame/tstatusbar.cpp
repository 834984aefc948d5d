// The status bar and its boxes.
#include "frame/tstatusbar.h"

#include <string>

#include "foundation/ttime.h"
#include "platform/win/winstring.h"

namespace {

constexpr VColorRef kFace = vRgb(192, 192, 192);
constexpr VColorRef kLight = vRgb(255, 255, 255);
constexpr VColorRef kShadow = vRgb(110, 110, 110);
constexpr VColorRef kBlue = vRgb(0, 0, 255);
constexpr int kBoxTop = 3;
constexpr int kBoxHeight = 20;

// The source sits in a function-local static, so it exists from the first call on and is shared by
// every bar. An empty function means the real time.
std::function<std::uint32_t()>& timeSource() {
  static std::function<std::uint32_t()> source;
  return source;
}

std::uint32_t nowSeconds() { return timeSource() ? timeSource()() : TTime().seconds(); }

}  // namespace

V_REGISTER(TStatusBox, "TStatusBox", vCreate<TStatusBox>, &VView::classRecord());
V_REGISTER(TStatusBar, "TStatusBar", vCreate<TStatusBar>, &VView::classRecord());

// ---- box

TStatusBox::TStatusBox() = default;

TStatusBox::TStatusBox(int x, int y, int width, int height, VWindow* parent, bool sunken, bool centred)
    : sunken_(sunken), centred_(centred) {
  create(parent, x, y, width, height);
}

TStatusBox::~TStatusBox() = default;

// The mode is held in percent_ alone: -1 makes paint() draw text_.
void TStatusBox::setText(const VString& text) {
  text_ = text;
  percent_ = -1;
  repaint();
}

// The text is kept, so a negative value brings it back. The value is not clamped here: 150 gives a
// full bar labelled "150%".
void TStatusBox::setPercent(int percent) {
  percent_ = percent;
  repaint();
}

void TStatusBox::paint(VCanvas& canvas) {
  int x = 0, y = 0, w = width(), h = height();
  if (sunken_) {
    canvas.frame3D(x, y, w, h, true, kLight, kShadow, background());
    // The frame takes one pixel on each side, so what follows works on the inner rectangle.
    ++x, ++y, w -= 2, h -= 2;
  } else {
    canvas.fill(x, y, w, h, background());
  }
  if (percent_ < 0) {
    unsigned flags = VCanvas::kVCentre | VCanvas::kNoPrefix | (centred_ ? VCanvas::kCentre : 0u);
    // 2 pixels in (3 and 1 down in a sunken box), 4 pixels narrower.
    int down = sunken_ ? 1 : 0;
    canvas.drawText(sunken_ ? 3 : 2, y + down, w - 4, h - down, text_, foreground_, font_, flags);
    return;
  }
  // The label is drawn twice, clipped to either side of the bar's end, so
  // that it reads over the filled part as well as over the face.
  int filled = static_cast<int>(static_cast<std::int32_t>(percent_) * w / 100);
  if (filled > w) filled = w;
  if (filled < 0) filled = 0;
  canvas.fill(x, y, filled, h, foreground_);
  VString label(wsprintf(16, "%d%%", percent_));
  unsigned flags = VCanvas::kCentre | VCanvas::kVCentre | VCanvas::kNoPrefix;
  // The part of the label over the bar needs a colour that differs from the bar's own: white, or
  // black when the bar itself is white.
  VColorRef over = foreground_ == kLight ? vRgb(0, 0, 0) : kLight;
  if (filled > 0) {
    // Both draws centre the label in the same full rectangle and only the clip differs, so the two
    // halves of a digit meet exactly at the bar's end.
    canvas.setClip(x, y, filled, h);
    canvas.drawText(x, y, w, h, label, over, font_, flags);
  }
  if (filled < w) {
    canvas.setClip(x + filled, y, w - filled, h);
    canvas.drawText(x, y, w, h, label, foreground_, font_, flags);
  }
  canvas.clearClip();
}

// ---- bar

TStatusBar::TStatusBar() = default;

TStatusBar::TStatusBar(int x, int y, VWindow* parent, int boxCount, bool withClock) {
  // "Helv" at 8 points: the pinned sans face at the pixel size it had.
  font_ = VTypeface{"DejaVu Sans", 11, false};
  int width = parent ? parent->clientWidth() : 0;
  create(parent, x, y, width, kHeight);
  setBackground(kFace);
  messageBox_ = makeBox(false);
  if (boxCount > 1) countBox_ = makeBox(false);
  if (boxCount > 2) activityBox_ = makeBox(true);
  if (withClock) clockBox_ = makeBox(true);
  // Forced, because the clock has no text yet. An empty text already counts as 53 pixels wide, so
  // this call may leave the boxes unplaced; the layout() below places them in any case.
  updateClock(true);
  layout(width);
}

TStatusBar::~TStatusBar() {
  delete clockBox_;
  delete activityBox_;
  delete countBox_;
  delete messageBox_;
}

TStatusBox* TStatusBar::makeBox(bool centred) {
  // The box starts with no width, and layout() gives it its place. It keeps a pointer to the bar's
  // font_, so the bar must outlive it.
  auto* box = new TStatusBox(0, kBoxTop, 0, kBoxHeight, this, true, centred);
  box->setBackground(kFace);
  box->setFont(&font_);
  box->setForeground(kBlue);
  return box;
}

void TStatusBar::setMessage(const VString& text) { messageBox_->setText(text); }
void TStatusBar::clearMessage() { messageBox_->setText(VString()); }
void TStatusBar::setCounts(const VString& text) {
  if (countBox_) countBox_->setText(text);
}
void TStatusBar::clearCounts() { setCounts(VString()); }
void TStatusBar::setActivity(const VString& text) {
  if (activityBox_) activityBox_->setText(text);
}
void TStatusBar::clearActivity() { setActivity(VString()); }

void TStatusBar::setTimeSource(std::function<std::uint32_t()> source) { timeSource() = std::move(source); }

// At least 53 pixels, so that small differences in the text do not move the boxes: 45 gives 53, 50
// gives 58.
int TStatusBar::clockWidth() const {
  if (!clockBox_) return 0;
  int text = VCanvas::textWidth(&font_, clockBox_->text());
  return text <= 45 ? 53 : text + 8;
}

void TStatusBar::updateClock(bool forced) {
  if (!clockBox_) return;
  // Only whole minutes count: 125 seconds is minute 2, and the time shown is that of second 120.
  std::uint32_t minute = nowSeconds() / 60;
  if (!forced && minute == lastMinute_) return;
  int before = clockWidth();
  clockBox_->setText(*TTime(minute * 60).timeString(TTime::kNoSeconds));
  lastMinute_ = minute;
  // Only a change of the box's width moves the other boxes.
  if (clockWidth() != before) layout(width());
}

// Room is reserved first for the clock, then the activity and count boxes, and the message box
// gets the rest; placing then runs from left to right. With w = 640 and a clock of 53, used grows
// 61, 135, 283, the message is 353 wide, and the others start at 361, 509 and 583.
void TStatusBar::layout(int w) {
  int used = 4;
  int clock = clockWidth();
  if (clockBox_) used += clock + 4;
  int activity = 0;
  if (activityBox_) {
    if (used + 74 < w) {
      activity = 70;
      used += 74;
    } else if (used + 4 < w) {
      // Too narrow for 70 pixels, the box takes what is left: w = 100 with a clock of 53 gives 35,
      // and no message box.
      activity = w - (used + 4);
      used = w;
    }
  }
  int count = 0;
  // The count box appears only if more than 192 pixels stay for the message: 344 less its own 148
  // and the 4 of the margin.
  if (countBox_ && used + 344 < w) {
    count = 144;
    used += 148;
  }
  // When the activity box took the rest, the message width is -4 and the
  // next box starts at 4, where the message box would have.
  int message = w - (used + 4);
  messageBox_->setGeometry(4, kBoxTop, message > 0 ? message : 0, kBoxHeight);
  if (message > 0) {
    messageBox_->show();
  } else {
    messageBox_->hide();
  }
  int x = 4 + message + 4;
  // x advances only past a box that is shown, so a hidden one leaves no gap.
  auto place = [&](TStatusBox* box, int width) {
    if (!box) return;
    if (width > 0) {
      box->setGeometry(x, kBoxTop, width, kBoxHeight);
      box->show();
      x += width + 4;
    } else {
      box->hide();
    }
  };
  place(countBox_, count);
  place(activityBox_, activity);
  place(clockBox_, clock);
}

void TStatusBar::resized(int width, int) {
  // A resize may come before the boxes are made; layout() uses the message box without a check.
  if (messageBox_) layout(width);
}

void TStatusBar::paint(VCanvas& canvas) {
  canvas.frame3D(0, 0, width(), height(), false, kLight, kShadow, background());
}
