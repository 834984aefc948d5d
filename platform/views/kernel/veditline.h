// VEditLine: the one-line edit control. Its creation record (the style it
// is made with) is a virtual, so a derived control can add to it.
#pragma once

#include <cstddef>

#include "platform/views/kernel/vcallback.h"
#include "platform/views/kernel/vwindow.h"

class VEditLine : public VWindow {
  V_CLASS(VEditLine);

  enum Style : unsigned { kPlain = 0, kBorder = 1, kAutoScroll = 2, kPassword = 4 };

  VEditLine();
  VEditLine(const VFrame& frame, VWindow* parent, unsigned style = kBorder);
  ~VEditLine() override;

  VString text() const;
  // Replaces the text; the modified flag is cleared, as for a text set by
  // the program.
  void setText(const VString& text);
  void selectAll();
  // Whether the user changed the text since it was last set.
  bool isModified() const;
  // The style the control was made with, its creation record applied.
  unsigned style() const { return style_; }
  // Selects `length` characters from `start`.
  void setSelection(std::size_t start, std::size_t length);
  // Run after every change of the text by the user, and whenever the
  // control gets the focus.
  void setChangeAction(VCallback action) { changed_ = std::move(action); }
  void setFocusAction(VCallback action) { focused_ = std::move(action); }

 protected:
  // The creation record: the style the control is made with.
  virtual unsigned windowStyle(unsigned style) const { return style; }
  // Makes the control; derived constructors call it so that their record
  // applies.
  void create(const VFrame& frame, VWindow* parent, unsigned style);

 private:
  unsigned style_ = kPlain;
  VCallback changed_;
  VCallback focused_;
};
