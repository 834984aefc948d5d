// VTextEditor: a multi-line plain-text editor, filling its parent's client
// area with both scroll bars and no line wrap, or in a rectangle of its
// parent. Its text is UTF-8 with CR LF line ends, as the program writes
// it. It tells a subclass of the focus coming and going and of every change
// before it shows, and can take the last change back.
#pragma once

#include "platform/views/kernel/vwindow.h"

// The notifications of an edit control.
enum : int { EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_UPDATE = 0x0400 };

class VTextEditor : public VWindow {
  V_CLASS(VTextEditor);

  enum Style : unsigned { kBorder = 1 };

  explicit VTextEditor(VWindow* parent);
  // A child in the rectangle, framed with style kBorder.
  VTextEditor(VWindow* parent, int x, int y, int width, int height, unsigned style);
  VTextEditor();
  ~VTextEditor() override;

  // A notification; true when taken.
  virtual bool editNotify(int) { return false; }
  // Takes the last change back; false when there is none to take.
  bool canUndo() const;
  bool undo();
  void emptyUndoBuffer();
  // The background behind the text.
  void setBackground(VColorRef colour);
  // Replaces the whole text.
  virtual void setText(const VString& text);

  // The whole text, each line ended by CR LF.
  VString text() const;
  // Moves the selection, emptied, to the end of the text.
  void selectEnd();
  // Replaces the selection by the text and scrolls to keep it in view.
  void replaceSelection(const VString& text);
  // Keeps at most this many lines, the oldest going first; 0: no limit.
  void setMaximumLines(int lines);
  // Whether the user changed the text since it was set or the mark
  // cleared.
  bool isModified() const;
  void clearModified();

 protected:
  void create(VWindow* parent);
  void create(VWindow* parent, int x, int y, int width, int height, unsigned style);
};
