// VTextEditor: a multi-line plain-text editor that fills its parent's client
// area, with both scroll bars and no line wrap. Its text is UTF-8 with CR LF
// line ends, as the program writes it.
#pragma once

#include "platform/views/kernel/vwindow.h"

class VTextEditor : public VWindow {
  V_CLASS(VTextEditor);

  explicit VTextEditor(VWindow* parent);
  VTextEditor();
  ~VTextEditor() override;

  // The whole text, each line ended by CR LF.
  VString text() const;
  // Moves the selection, emptied, to the end of the text.
  void selectEnd();
  // Replaces the selection by the text and scrolls to keep it in view.
  void replaceSelection(const VString& text);
  // Keeps at most this many lines, the oldest going first; 0: no limit.
  void setMaximumLines(int lines);

 protected:
  void create(VWindow* parent);
};
