// VDialog: the base of the program's dialogs. A dialog is made hidden and
// built in its constructor, which then runs its modal loop; it has the
// light-grey face, places controls in pixels or in fractions of its client
// area, binds the '&' letters of labels to Alt+key, presses the default
// button on Enter and answers Escape and the close box as Cancel.
#pragma once

#include <functional>
#include <string>

#include "platform/views/kernel/vcallback.h"
#include "platform/views/kernel/vwindow.h"

class QDialog;

// A position or size below 0 is a fraction of the reference size in
// twenty-thousandths: kFullSize is all of it, kFullSize / 2 half.
enum : int { kFullSize = -20000 };
int vDialogUnits(int value, int reference);

class VDialog : public VWindow {
  V_CLASS(VDialog);

  enum Result { kCancel = 0, kOk = 1 };

  // A hidden dialog over the owner (null: the active window) at the place
  // and size given; fractions are of the owner's client area.
  VDialog(VWindow* owner, const VString& title, int x, int y, int width, int height);
  ~VDialog() override;
  int windowKind() const override { return 4; }

  // Controls, each with a name by which tests and the dialog find it.
  // A label's '&' letter moves the focus to the control added after it.
  void addLabel(const std::string& name, const VString& text, int x, int y, int width, int height);
  void addEdit(const std::string& name, const VString& text, int x, int y, int width, int height);
  void addCheckBox(const std::string& name, const VString& text, bool checked, int x, int y, int width, int height);
  // A button runs its action; the OK and Cancel results are kOkButton and
  // kCancelButton, which end the modal loop.
  void addButton(const std::string& name, const VString& text, int x, int y, int width, int height, VCallback action,
                 bool isDefault = false);
  void addOkButton(const VString& text, int x, int y, int width, int height);
  void addCancelButton(const VString& text, int x, int y, int width, int height);
  // A sunken 3-D group frame.
  void addFrame(int x, int y, int width, int height);

  VString text(const std::string& name) const;
  bool setText(const std::string& name, const VString& text);
  bool isChecked(const std::string& name) const;
  bool setChecked(const std::string& name, bool on);

  // Shows the dialog and runs its loop until it ends; the result.
  int runModal();
  // Ends the modal loop with the result.
  void end(int result);
  int result() const { return result_; }

  // Acting inside a running modal dialog, for tests and scripts: press a
  // button by name, or cancel as Escape would.
  bool press(const std::string& name);
  void cancel() { end(kCancel); }
  // The innermost dialog whose modal loop runs, or null.
  static VDialog* running();

  QWidget* childParent() const override;

 private:
  QWidget* find(const std::string& name) const;
  void placed(QWidget* control, int x, int y, int width, int height);
  QDialog* dialog_;
  QWidget* lastLabel_ = nullptr;
  int result_ = kCancel;
  bool running_ = false;
  VDialog* outer_ = nullptr;
};
