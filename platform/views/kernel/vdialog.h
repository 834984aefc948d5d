// VDialog: the base of the program's dialogs. A dialog is made hidden and
// built in its constructor, which then runs its modal loop or shows it
// modeless; it has the light-grey face and the classic look, places
// controls in pixels or in fractions of its client area, takes its size in
// dialog units through one fixed conversion, binds the '&' letters of
// labels to Alt+key, presses the default button on Enter and answers Escape
// and the close box as Cancel.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/kernel/vcallback.h"
#include "platform/views/kernel/vcheckbox.h"
#include "platform/views/kernel/veditline.h"
#include "platform/views/kernel/vradiobutton.h"
#include "platform/views/kernel/vwindow.h"

class VFont;
class VPort;

class VDialog : public VWindow {
  V_CLASS(VDialog);

  enum Result { kCancel = 0, kOk = 1 };
  // The window's parts. A popup has neither frame nor caption.
  enum Style : unsigned {
    kPopup = 0,
    kCaption = 1,
    kSystemMenu = 2,
    kDialogFrame = 4,
    kSizingBorder = 8,
    kStandard = kCaption | kSystemMenu | kDialogFrame,
  };
  // Given to a dialog's constructor: build it and leave it to the caller
  // to run, so that a test can fill it and press its buttons first.
  enum BuildOnly { kBuildOnly };

  // Dialog units: two pixels each way, the same on every machine.
  static constexpr int kUnitPixels = 2;
  static int units(int dialogUnits) { return dialogUnits * kUnitPixels; }
  // The frame around the client area, the same on every machine: the
  // border on each side and the caption above.
  static int borderWidth(unsigned style);
  static int captionHeight(unsigned style);
  // Where a dialog stands in dialog units: the top-left corner in the
  // owner's client area, the size of the whole window with its frame.
  struct Units {
    int x = 0, y = 0, width = 0, height = 0;
  };

  // A hidden dialog over the owner (null: the active window) at the place
  // and client size given in pixels; fractions are of the owner's client
  // area.
  VDialog(VWindow* owner, const VString& title, int x, int y, int width, int height, unsigned style = kStandard);
  VDialog(VWindow* owner, const VString& title, Units place, unsigned style = kStandard);
  ~VDialog() override;
  int windowKind() const override { return 4; }
  unsigned style() const { return style_; }

  // The whole window with its frame, on the screen.
  int windowX() const;
  int windowY() const;
  int windowWidth() const;
  int windowHeight() const;
  void setWindowRect(int x, int y, int width, int height);
  // A new client size; the window's top-left corner stays.
  void setClientSize(int width, int height);
  // The window's smallest size with its frame.
  void setMinimumWindowSize(int width, int height);
  // Puts the window in the middle of the screen.
  void centre();
  static int screenWidth();
  static int screenHeight();

  // Controls, each with a name by which tests and the dialog find it.
  // A label's '&' letter moves the focus to the control added after it.
  enum TextFlags : unsigned { kLeft = 0, kCentred = 1, kWordBreak = 2, kNoPrefix = 4 };
  void addLabel(const std::string& name, const VString& text, int x, int y, int width, int height,
                unsigned flags = kLeft);
  // The edit belongs to the dialog.
  VEditLine* addEdit(const std::string& name, const VString& text, int x, int y, int width, int height,
                     unsigned style = VEditLine::kBorder);
  VCheckBox* addCheckBox(const std::string& name, const VString& text, bool checked, int x, int y, int width,
                         int height);
  // A radio button of a numbered group; choosing it clears the others of
  // that group only.
  VRadioButton* addRadioButton(const std::string& name, const VString& text, int group, bool checked, int x, int y,
                               int width, int height);
  // A button runs its action; the OK and Cancel buttons run ok and cancel.
  void addButton(const std::string& name, const VString& text, int x, int y, int width, int height, VCallback action,
                 bool isDefault = false);
  void addOkButton(const VString& text, int x, int y, int width, int height, bool isDefault = true);
  void addCancelButton(const VString& text, int x, int y, int width, int height, bool isDefault = false);
  // Makes the button the one Enter presses (and no other).
  void setDefaultButton(const std::string& name);
  // A sunken 3-D group frame.
  void addFrame(int x, int y, int width, int height);
  // A group box: a frame with an optional title, behind the controls.
  void addGroupBox(const std::string& name, const VString& title, int x, int y, int width, int height);
  // A control made by the dialog's class as a child of the dialog, placed
  // (fractions of the client area) and named; it stays its maker's.
  void addControl(const std::string& name, VWindow& control, int x, int y, int width, int height);

  VString text(const std::string& name) const;
  bool setText(const std::string& name, const VString& text);
  bool isChecked(const std::string& name) const;
  bool setChecked(const std::string& name, bool on);
  void setControlFont(const std::string& name, const VFont& font);
  void setTextColour(const std::string& name, VColorRef colour);
  void enableControl(const std::string& name, bool on);
  bool isControlEnabled(const std::string& name) const;
  void showControl(const std::string& name, bool on);
  bool isControlShown(const std::string& name) const;
  void focusControl(const std::string& name);
  // The name of the control with the focus, empty when none has it.
  std::string focusedControl() const;
  // The control's place in the client area; false for no such control.
  bool controlRect(const std::string& name, int& x, int& y, int& width, int& height) const;
  // The button's '&' letter presses it also without Alt.
  void bindPlainMnemonic(const std::string& name);
  // A key (vkeys.h code) that runs the action while the dialog is active.
  void addKey(int keyCode, VCallback action);
  // Every mouse event goes to the control until the capture is released
  // (also by the dialog's end).
  void captureMouse(const std::string& name);
  void releaseMouse();

  // Shows the dialog and runs its loop until it ends; the result.
  int runModal();
  // Ends the modal loop with the result; outside one, keeps the result.
  void end(int result);
  int result() const { return result_; }
  bool isRunning() const { return running_; }

  // Acting inside a dialog, for tests and scripts: press a button by name.
  bool press(const std::string& name);
  // The innermost dialog whose modal loop runs, or null.
  static VDialog* running();

  // What the dialog's class may refine: drawing over the face, OK (the OK
  // button), Cancel (the Cancel button and Escape), the close box, and
  // the window moved, resized or activated.
  virtual void paint(VPort&) {}
  virtual void ok() { end(kOk); }
  virtual void cancel() { end(kCancel); }
  virtual void close() { cancel(); }
  virtual void moved(int, int) {}
  virtual void activated() {}

  QWidget* childParent() const override;

 private:
  class Widget;
  void build(VWindow* owner, const VString& title, int x, int y, int width, int height);
  QWidget* find(const std::string& name) const;
  void placed(QWidget* control, int x, int y, int width, int height);
  Widget* dialog_ = nullptr;
  unsigned style_ = kStandard;
  QWidget* lastLabel_ = nullptr;
  QWidget* lastGroup_ = nullptr;
  std::string captured_;
  std::vector<std::unique_ptr<VWindow>> owned_;
  int result_ = kCancel;
  bool running_ = false;
  VDialog* outer_ = nullptr;
};
