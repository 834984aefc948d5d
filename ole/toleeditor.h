// TOleEditor: the comment editor window that holds objects. It owns the
// editor document (the window's drop target and in-place user-interface
// window) and shows where a drop from another program would go.
#pragma once

#include <cstdint>

#include "editor/twineditor.h"

class TOleDocument;

class TOleEditor : public TWinEditor {
  V_CLASS(TOleEditor);

  TOleEditor();
  TOleEditor(VWindow* parent, int x, int y, int width, int height, const VString& statusText, std::int32_t helpContext,
             bool readOnly, unsigned style);
  ~TOleEditor() override;

  TOleDocument* document() const { return document_; }

  // The drop-position bar, at a point in screen coordinates.
  void startDropFeedback(int screenX, int screenY);
  void moveDropFeedback(int screenX, int screenY);
  void endDropFeedback();
  bool isDropFeedbackShown() const { return feedbackShown_; }
  enum ScrollDirection { kScrollUp = 1, kScrollDown = 2 };
  // One line in the direction while something is dragged over the editor.
  void dragScroll(int direction);

 private:
  TOleDocument* document_ = nullptr;
  bool feedbackShown_ = false;
  int feedbackX_ = 0;
  int feedbackY_ = 0;
};
