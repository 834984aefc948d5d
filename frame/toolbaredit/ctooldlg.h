// CToolDlg: the Customize Toolbar dialog. While it is open the frame's
// toolbar shows a working copy of its buttons, which the user drags about,
// onto it from a palette of every button and off it; pressing a button only
// selects it. OK hands the copy to the user's record, Cancel gives the
// toolbar the stored list back; either way the toolbar works as before
// once the dialog is gone.
#pragma once

#include <memory>

#include "frame/toolbar/ttoolbar.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/kernel/vdialog.h"
#include "platform/views/pictures/vdrawtools.h"

class CTopView;
class CUserData;

class CToolDlg : public VDialog {
  V_CLASS(CToolDlg);

  // The placeholder's command: dropping it asks for a topic.
  static constexpr const char kTopicPlaceholder[] = "TOPIC?";
  enum : int { kPaletteRows = 4 };

  // Builds the dialog over the frame, runs it and sets `ok` (1 for OK).
  CToolDlg(CTopView& frame, CUserData& user, int& ok, TToolbar& toolbar);
  // Builds it and leaves the running to the caller.
  CToolDlg(CTopView& frame, CUserData& user, TToolbar& toolbar, BuildOnly);
  ~CToolDlg() override;

  // The press method of the buttons of both toolbars.
  void selectButton(TGraphicButton* button);
  // The frame's toolbar's methods while the dialog has it.
  int acceptButton(TMoveableGraphic* graphic);
  void removeDragged();
  int dropButton(TMoveableGraphic* graphic, int x, int y);

  void ok() override;
  void cancel() override;
  void paint(VPort& port) override;

  TToolbar* palette() const { return palette_.get(); }
  TGraphicButton* selected() const { return selected_; }
  const VOrdCollect& removed() const { return removed_; }

 private:
  void build();
  // Gives the toolbar to the dialog (its methods, its buttons selecting
  // only) and back to the frame, whose layout follows the bar's height.
  void attachToolbar();
  void detachToolbar();
  void styleChanged();
  void restoreDefault();
  void editButton();
  // A topic button for the placeholder, or null when no topic was chosen.
  TGraphicButton* pickTopicButton();
  void showDescription();

  CTopView& frame_;
  CUserData& user_;
  TToolbar& toolbar_;
  VWindow* frameParent_ = nullptr;
  TToolbar::DropMethods frameMethods_;
  // The copy the toolbar shows until OK hands it to the record.
  std::unique_ptr<VOrdCollect> working_;
  VOrdCollect paletteButtons_;
  VOrdCollect removed_;
  std::unique_ptr<TToolbar> palette_;
  TMoveableGraphic* dragged_ = nullptr;
  TGraphicButton* selected_ = nullptr;
  VFont descriptionFont_;
};
