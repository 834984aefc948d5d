// TStatusBar: the 25-pixel grey panel along the bottom of the frame with
// its message, count, activity and clock boxes; TStatusBox: one sunken box
// showing a line of text or a percentage bar (also in progress dialogs).
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/tapp.h"
#include "platform/views/kernel/vwindow.h"

class TStatusBox : public VView {
  V_CLASS(TStatusBox);

  TStatusBox();
  TStatusBox(int x, int y, int width, int height, VWindow* parent, bool sunken, bool centred);
  ~TStatusBox() override;

  // Text mode with the text, repainted at once.
  void setText(const VString& text);
  // Percentage mode with the value, repainted at once.
  void setPercent(int percent);
  void setFont(const VTypeface* font) { font_ = font; }
  void setForeground(VColorRef colour) { foreground_ = colour; }
  const VString& text() const { return text_; }
  // -1 in text mode.
  int percent() const { return percent_; }
  bool isSunken() const { return sunken_; }
  bool isCentred() const { return centred_; }

  void paint(VCanvas& canvas) override;

 private:
  VString text_;
  int percent_ = -1;
  bool sunken_ = false;
  bool centred_ = false;
  const VTypeface* font_ = nullptr;
  VColorRef foreground_ = vRgb(0, 0, 0);
};

class TStatusBar : public VView, public TStatusMessages {
  V_CLASS(TStatusBar);

  enum : int { kHeight = 25 };

  TStatusBar();
  // At (x, y) across the parent's full width; the message box, the count
  // box with more than one box, the activity box with more than two, the
  // clock box when asked.
  TStatusBar(int x, int y, VWindow* parent, int boxCount, bool withClock);
  ~TStatusBar() override;

  void setMessage(const VString& text);
  void clearMessage() override;
  void showMessage(const VString& text) override { setMessage(text); }
  // Nothing when the bar has no such box.
  void setCounts(const VString& text);
  void clearCounts();
  void setActivity(const VString& text);
  void clearActivity();
  // Shows the time of day when the minute changed, or always when forced.
  void updateClock(bool forced);

  TStatusBox* messageBox() const { return messageBox_; }
  TStatusBox* countBox() const { return countBox_; }
  TStatusBox* activityBox() const { return activityBox_; }
  TStatusBox* clockBox() const { return clockBox_; }
  const VTypeface& font() const { return font_; }

  // The clock (seconds since 1970) the bar reads; null: the real time.
  static void setTimeSource(std::function<std::uint32_t()> source);

  void resized(int width, int height) override;
  void paint(VCanvas& canvas) override;

 private:
  void layout(int width);
  int clockWidth() const;
  TStatusBox* makeBox(bool centred);
  TStatusBox* messageBox_ = nullptr;
  TStatusBox* countBox_ = nullptr;
  TStatusBox* activityBox_ = nullptr;
  TStatusBox* clockBox_ = nullptr;
  std::uint32_t lastMinute_ = 0;
  VTypeface font_;
};
