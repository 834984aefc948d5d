// TTextEditor: a plain multi-line edit control of the class library with
// the frame ties of an editor window: its status text and help context, the
// application's current item while it has the focus; made read-only, it
// takes every change back with a beep.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/twindow.h"
#include "platform/views/kernel/vtexteditor.h"
#include "platform/views/pictures/vdrawtools.h"

class TTextEditor : public VTextEditor, public TWindow {
  V_CLASS(TTextEditor);

  // The background of one that may not be changed.
  static constexpr std::int32_t kReadOnlyBackground = static_cast<std::int32_t>(0xFFFFFF00);

  TTextEditor();
  // A child of the parent in the rectangle, with a border.
  TTextEditor(VWindow* parent, int x, int y, int width, int height, const VString& statusText, std::int32_t helpContext,
              bool editable);
  ~TTextEditor() override;

  virtual void gotFocus();
  virtual void lostFocus();
  virtual void setFocus();
  // The focus notifications and, when it may not be changed, every change
  // taken back; other notifications are not taken.
  bool editNotify(int code) override;
  // The program's own text passes, also where the user may change nothing.
  void setText(const VString& text) override;
  bool isEditable() const { return editable_ != 0; }
  const VBrush* backgroundBrush() const { return brush_.get(); }

 private:
  VWindow* parent_ = nullptr;
  std::unique_ptr<VBrush> brush_;
  std::int16_t editable_ = 1;
};
