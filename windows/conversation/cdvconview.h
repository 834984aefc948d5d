// CDVConView: the conversation of a topic window — a tool bar with the
// Comment button, the four tape buttons, the layout buttons and the
// writer's box; the comment viewer over all the topic's comments; the
// splitter with "Comment" and "Anonymous"; and the editor in which the
// user writes a comment, closed until asked for.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ole/toleeditor.h"
#include "foundation/thandle.h"
#include "platform/views/pictures/vdrawtools.h"
#include "windows/conversation/cdataview.h"

class CAppend;
class CConfViewer;
class ConfData;
class CTopView;
class TLoggedUser;
class ResizeView;
class TLiveObject;
class TSHandle;
class TStatusBox;
class TViewButton;
class TWinEditor;

class VCheckBox;

class CDVConView : public CDataView {
  V_CLASS(CDVConView);

  enum Tape : int { kTop = 0, kBack = 1, kForward = 2, kEnd = 3 };
  enum : int { kToolHeight = 26, kSplitterHeight = 20 };

  CDVConView();
  // In the host's window across its client area; `state` may be null, a
  // start number of -1 asks for none.
  CDVConView(Conference& topic, CTopView& frame, CTopicHost& host, const CInfo* info, const ConfData* state,
             std::int32_t start);
  ~CDVConView() override;

  // --- the topic window's operations -----------------------------------
  void removeAccelerators() override;
  void addAccelerators() override;
  int newAppend() override;
  void setTopicInfo(Conference* topic, const CInfo* info) override;
  int freeMemory(bool relayout) override;
  bool isUpdateModified() override;
  void reload(bool clear) override;
  void setUpdate(std::unique_ptr<CAppend> comment) override;
  std::unique_ptr<CAppend> takeUpdate(bool clear) override;
  void showAppend(std::int32_t number) override;
  void refreshNewMarks() override;
  void fontChanged() override;
  void deactivateObjects() override;
  bool hasUpdate() override;
  int quitRequest() override;
  void takeFocus() override;

  // --- buttons and keys ---------------------------------------------------
  void toggleComment();
  void showFirst();
  void showPrevious();
  void showNext();
  void showLast();
  void minimizeView() { minimize(); }
  void maximize();
  void restore();
  void toggleAnonymous();
  void switchFocus();
  void splitterMoved(int screenY);

  // The viewer's notifications.
  void currentChanged(std::int32_t index);
  void endReached();
  // The comment editor's live-object provider.
  void openObjectStream(std::int32_t context, const TSHandle* handle, std::unique_ptr<TLiveObject>& live);

  void applyAnonymousMode();
  void applyCommentFont();
  // Splitter, viewer and editor anew for the size.
  void layOut(int width, int height);

  void resized(int width, int height) override;
  void setFocusChild(VWindow* child) override;
  void childGotFocus(VWindow* child) override;
  void childLostFocus(VWindow* child) override;

  // --- for the topic window and tests -----------------------------------
  bool isEditorOpen() const { return ratio_ != 1.0f; }
  float splitRatio() const { return ratio_; }
  int splitPosition() const { return split_; }
  CConfViewer* viewer() const { return viewer_.get(); }
  TWinEditor* commentEditor() const { return editor_.get(); }
  TViewButton* tapeButton(int i) const { return tape_[static_cast<std::size_t>(i)].get(); }
  TViewButton* commentButton() const { return comment_.get(); }
  TViewButton* minimizeButton() const { return minimize_.get(); }
  TViewButton* maximizeButton() const { return maximize_.get(); }
  bool showsRestore() const { return restoring_; }
  VCheckBox* anonymousBox() const { return anonymous_.get(); }
  TStatusBox* statusBox() const { return status_.get(); }
  ResizeView* splitter() const { return splitter_.get(); }
  VWindow* focusChild() const { return focusChild_; }
  bool keysBound() const { return keysBound_; }

 private:
  void setTapeButtons();
  void giveFocus(VWindow* window);

  // Children go before the view; the order below is the reverse of it.
  std::unique_ptr<VView> toolBar_;
  std::array<std::unique_ptr<TViewButton>, 4> tape_;
  std::unique_ptr<TStatusBox> status_;
  std::unique_ptr<TViewButton> minimize_;
  std::unique_ptr<TViewButton> maximize_;
  std::unique_ptr<TViewButton> comment_;
  std::unique_ptr<CConfViewer> viewer_;
  std::unique_ptr<ResizeView> splitter_;
  std::unique_ptr<VCheckBox> anonymous_;
  std::unique_ptr<TOleEditor> editor_;
  VFont bold_;
  VFont regular_;
  VTypeface boxFont_;
  int split_ = 0;
  float ratio_ = 1.0f;

  // The writer of the comments sent here, and their font.
  const TLoggedUser* user_ = nullptr;
  CHandle topicHandle_;
  VString topicName_;
  VWindow* focusChild_ = nullptr;
  bool restoring_ = false;
  bool keysBound_ = false;
};
