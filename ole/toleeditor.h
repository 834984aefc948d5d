// TOleEditor: the comment editor window that holds objects. It owns the
// editor document (the window's drop target and in-place user-interface
// window), makes objects by Insert Object, Paste Special and paste, fills
// the Edit menu's object item with the selected object's verbs, hands the
// in-place object the frame as the focus comes and goes, asks every object
// to close before the window may, and shows where a drop would go.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/twineditor.h"
#include "ole/tolecontainer.h"
#include "platform/ole2/oleclient.h"

class TOleDocument;
class TOleObject;
class VPopupMenu;

class TOleEditor : public TWinEditor, public TOleDocumentOwner {
  V_CLASS(TOleEditor);

  TOleEditor();
  TOleEditor(VWindow* parent, int x, int y, int width, int height, const VString& statusText, std::int32_t helpContext,
             bool readOnly, unsigned style);
  ~TOleEditor() override;

  TOleDocument* document() const { return document_; }
  // The in-place window of the editor's objects.
  TOleDocument* oleDocument() const override { return document_; }
  // The message the object dialogs' Help buttons send to their owner.
  unsigned helpMessage() const { return helpMessage_; }

  // Insert Object; false when nothing was inserted (cancelled, failed, or
  // a read-only editor, which beeps).
  bool insertObject();
  // Paste Special (`special`) or plain paste through the clipboard's
  // objects and data.
  bool pasteSpecial(bool special);
  int paste() override;
  bool canPaste() override;

  // 0 when the window may close: every object deactivated and closed; 1
  // when one refused.
  int quitRequest();
  bool closeRequest() { return quitRequest() == 0; }

  void resized(int width, int height) override;
  int gotFocus() override;
  void setFocus() override;
  void deactivate() override;
  void userMessage(unsigned message, std::intptr_t value) override;
  // A click into a child window of the editor (an object's in-place
  // window) while another editor is current makes this one current.
  long systemMessage(const VEvent& event) override;

  // The Edit menu's object item for the selected object.
  void updateObjectMenu(void* menu, int position) override;
  // Builds the object item at the position of the menu: the object's verbs
  // (numbered from `firstCommand`) with Convert, one item, or a greyed
  // "&Object" without an object; false without one.
  bool addOleVerbMenu(IOleObject* object, const char* shortType, VPopupMenu* menu, int position, int firstCommand,
                      bool addConvert, int convertCommand, bool link);
  // The six command numbers of the object menu, taken once for the run.
  static int objectMenuBase();

  // The drop-position bar, at a point in screen coordinates.
  void startDropFeedback(int screenX, int screenY);
  void moveDropFeedback(int screenX, int screenY);
  void endDropFeedback();
  bool isDropFeedbackShown() const { return feedbackShown_; }
  enum ScrollDirection { kScrollUp = 1, kScrollDown = 2 };
  // One line in the direction while something is dragged over the editor.
  void dragScroll(int direction);

 private:
  TOleObject* selectedOleObject() const;
  bool offersSeveralFiles() const;
  // The verb handlers: verb n (0..4) or Convert on the selected object.
  void runSelectedVerb(LONG verb);
  void convertSelected();
  // The command numbers of verbs from the sixth on: numbers of their own.
  static int laterVerbCommand(int index);

  unsigned helpMessage_ = 0;
  TOleDocument* document_ = nullptr;
  bool feedbackShown_ = false;
  int feedbackX_ = 0;
  int feedbackY_ = 0;
};
