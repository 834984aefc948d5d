// TEdBnDlg: the Edit Button dialog, which changes a toolbar button's label
// and status-line text and, behind Ctrl+Alt+E, its script command. An
// edited button becomes a custom button that keeps its picture.
#pragma once

#include <memory>

#include "platform/views/kernel/vdialog.h"

class TGraphicButton;
class VTextEditor;

class TEdBnDlg : public VDialog {
  V_CLASS(TEdBnDlg);

  // Builds the dialog over the owner and runs it.
  TEdBnDlg(VWindow* owner, TGraphicButton& button);
  TEdBnDlg(VWindow* owner, TGraphicButton& button, BuildOnly);
  ~TEdBnDlg() override;

  // Shows the command field in place of the status-line group, or back.
  void toggleCommand();
  VTextEditor* commandEdit() const { return command_.get(); }

  void ok() override;
  void paint(VPort& port) override;

 private:
  void build();

  TGraphicButton& button_;
  std::unique_ptr<VTextEditor> command_;
};
