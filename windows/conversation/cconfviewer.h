// CConfViewer: the comments of a query as one read-only document, one
// block per comment, each built from the store only when the editor asks
// for it. It marks the comments new to the user, keeps the query's
// position on the comment at the top, and tells its owner when that
// comment changes and when the end comes into view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ole/toleeditor.h"
#include "editor/teditor.h"
#include "platform/views/kernel/vwindow.h"

class CQuery;
class Conference;
class CTopView;
class TEditBlock;
class TLiveObject;
class TSHandle;
class TWinEditor;

class TEditTextFormat;

class CConfViewer : public VView, public TFocusKeeper {
  V_CLASS(CConfViewer);

  using CurrentChanged = std::function<void(std::int32_t index)>;
  using EndVisible = std::function<void()>;

  // The background of the read conversation.
  static constexpr std::int32_t kReadBackground = static_cast<std::int32_t>(0xFFFFFF00u);

  CConfViewer();
  // Takes the query over; a child of the parent at the frame.
  CConfViewer(std::unique_ptr<CQuery> query, CTopView* frame, VWindow* parent, const VFrame& place);
  ~CConfViewer() override;

  void setClientCallbacks(CurrentChanged current, EndVisible end);
  // Comment n (from 1) at the top: below 1 the first, past the count the
  // end of the document.
  void showComment(std::int32_t n);
  // The start index at the top; the index.
  std::int32_t showStart();
  // One comment on or back; -1 (nothing shown) at either end.
  int showNext();
  int showPrevious();
  int showTopic(const Conference& topic);
  std::int32_t count() const;
  TEditBlock* currentBlock();
  // The new query takes the old one's position first.
  void setQuery(std::unique_ptr<CQuery> query);
  // Loads the end again; without clearing, a view that showed the end
  // follows it to what was added there.
  void reload(bool clear);
  // Brings the end of the document into view, keeping as much above it as
  // fits; a view that shows the end already stays as it is.
  void showEnd();
  void setCommentFormat(const TEditTextFormat& format);
  bool freeHiddenBlocks(bool relayout);
  int deactivateObject();
  // 0 when every object of the comments shown closed, 1 when one refused.
  int quitRequest();
  void findNewComments(bool check);

  // The editor's notifications.
  void supplyBlock(std::int32_t n, std::unique_ptr<TEditBlock>& block);
  void clipboardFailed();
  void topChanged(std::int32_t index);
  void openObjectStream(std::int32_t index, const TSHandle* handle, std::unique_ptr<TLiveObject>& live);
  void endVisible();

  // The block of query index n as the editor shows it.
  std::unique_ptr<TEditBlock> buildBlock(std::int32_t n);

  TWinEditor* editor() const { return editor_.get(); }
  CQuery* query() const { return query_.get(); }
  std::int32_t firstNew() const { return firstNew_; }
  std::int32_t startIndex() const { return startIndex_; }

  void resized(int width, int height) override;
  void setFocusChild(VWindow* child) override;
  void childGotFocus(VWindow* child) override;
  void childLostFocus(VWindow* child) override;
  // Hands the focus to the focus child.
  void takeFocus();
  VWindow* focusChild() const { return focusChild_; }

 private:
  void loadEnd(bool clear);
  TFocusKeeper* owner() const;

  VWindow* focusChild_ = nullptr;
  CurrentChanged current_;
  EndVisible end_;
  std::int32_t firstNew_ = -1;
  std::unique_ptr<TOleEditor> editor_;
  std::int32_t startIndex_ = 0;
  std::unique_ptr<CQuery> query_;
  CTopView* frame_ = nullptr;
  VWindow* parent_ = nullptr;
};
