// The comment viewer: blocks built from the query's comments on demand,
// the new-comment mark from the user's last-read number, loading the end
// of the document, and the query's position following the view.
#include "windows/conversation/cconfviewer.h"

#include <algorithm>
#include <functional>

#include "editor/model/teditblock.h"
#include "ole/toleeditor.h"
#include "foundation/database/tdbstream.h"
#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "store/records/cuserdata.h"
#include "store/search/cquery.h"
#include "store/topics/cappend.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"
#include "windows/conversation/cappendheader.h"

namespace {

constexpr int kReadStatus = 127;
constexpr std::int32_t kConversationHelp = 4;

// The frame keeps the state of the topics it loaded; a query holds copies.
Conference* loadedTopic(CTopView* frame, Conference* topic) {
  if (!frame || !topic) return topic;
  Conference* loaded = frame->findLoadedConf(topic->handle());
  return loaded ? loaded : topic;
}

// The topic of a query over one whole topic, also while it has no comment
// yet: the comments that reach an empty topic later are new as well.
Conference* wholeTopic(const CQuery& query) {
  const VOrdCollect* list = query.results().list();
  if (!query.isRun() || !list || list->isEmpty()) return nullptr;
  return static_cast<Conference*>(static_cast<const VAssoc*>(list->at(0))->key);
}

}  // namespace

CConfViewer::CConfViewer() = default;

CConfViewer::CConfViewer(std::unique_ptr<CQuery> query, CTopView* frame, VWindow* parent, const VFrame& place)
    : query_(std::move(query)), frame_(frame), parent_(parent) {
  create(parent, place.x, place.y, place.width, place.height);
  hide();
  findNewComments(true);
  editor_ = std::make_unique<TOleEditor>(this, 0, 0, std::max(1, width()), std::max(1, height()),
                                         VString(resString(kReadStatus)), kConversationHelp, true,
                                         TEditor::kVerticalScrollBar);
  TEditor::Callbacks callbacks;
  callbacks.blockSupply = std::bind_front(&CConfViewer::supplyBlock, this);
  callbacks.copyFailed = std::bind_front(&CConfViewer::clipboardFailed, this);
  callbacks.topBlockChanged = std::bind_front(&CConfViewer::topChanged, this);
  callbacks.liveObjectProvider = std::bind_front(&CConfViewer::openObjectStream, this);
  callbacks.endVisible = std::bind_front(&CConfViewer::endVisible, this);
  editor_->setCallbacks(callbacks);
  loadEnd(true);
  // The insertion point at the top left, as a click there puts it.
  editor_->mouseDown(0, 0, 0);
  editor_->mouseUp(0, 0, 0);
  focusChild_ = editor_.get();
  show();
}

CConfViewer::~CConfViewer() {
  // The editor goes first: its blocks may still reach back for the query.
  editor_.reset();
  query_.reset();
}

void CConfViewer::setClientCallbacks(CurrentChanged current, EndVisible end) {
  current_ = std::move(current);
  end_ = std::move(end);
}

std::int32_t CConfViewer::count() const { return query_ ? query_->count() : 0; }

void CConfViewer::findNewComments(bool check) {
  startIndex_ = count() - 1;
  firstNew_ = -1;
  if (!query_) return;
  Conference* topic = loadedTopic(frame_, wholeTopic(*query_));
  if (!topic || !(topic->status & kConfJoined) || !frame_) return;
  std::unique_ptr<ConfData> record = frame_->getConfUserRec(topic->handle(), false);
  if (!record) return;
  std::int32_t last = count();
  firstNew_ = record->lastRead + 1;
  if (firstNew_ <= last) startIndex_ = firstNew_ - 1;
  if (!check) return;
  // The frame keeps the count clamped to 16 bits.
  std::int32_t unread = std::clamp<std::int32_t>(last - (firstNew_ - 1), 0, 32767);
  if (topic->unreadCount != unread) {
    frame_->openProgress(VString(resString(521)), nullptr, false);
    frame_->refreshConfStates(nullptr, nullptr, false);
    frame_->closeProgress();
  }
}

std::unique_ptr<TEditBlock> CConfViewer::buildBlock(std::int32_t n) {
  auto block = std::make_unique<TEditBlock>();
  std::unique_ptr<CAppend> comment = query_ ? query_->topicAt(n) : nullptr;
  if (!comment) return block;
  bool picturesOff = frame_ && frame_->userRecord() && frame_->userRecord()->getPicturesOff();
  bool isNew = firstNew_ != -1 && comment->number() >= firstNew_;
  auto* header = new CAppendHeader(comment.get(), this, isNew, picturesOff);
  block->add(header);
  if (picturesOff) block->add(new VString(header->text()));
  block->add(new VString("\r\n"));
  // The comment was read for this block alone: its items move into it.
  // A copy of a stored object would load the object before the editor
  // gave it the topic's streams, fail, and show the placeholder.
  if (auto* items = dynamic_cast<VOrdCollect*>(comment->part(CAppend::kContent))) {
    while (!items->isEmpty()) {
      if (VObject* item = items->removeAt(0)) block->add(item);
    }
  }
  if (const VString* trailing = comment->textPart(CAppend::kOrigin)) {
    block->add(new VString("\r\n\r\n" + trailing->str()));
  }
  return block;
}

void CConfViewer::supplyBlock(std::int32_t n, std::unique_ptr<TEditBlock>& block) { block = buildBlock(n); }

void CConfViewer::clipboardFailed() {
  if (gErrorMgr) gErrorMgr->error(2501, VString());
}

void CConfViewer::topChanged(std::int32_t index) {
  if (query_) query_->seek(index);
  if (current_) current_(index);
}

void CConfViewer::openObjectStream(std::int32_t index, const TSHandle* handle, std::unique_ptr<TLiveObject>& live) {
  if (!query_) return;
  query_->seek(index);
  Conference* topic = query_->results().topicAt(index);
  if (topic) live = topic->openObjectStream(handle);
}

void CConfViewer::endVisible() {
  if (end_) end_();
}

void CConfViewer::loadEnd(bool clear) {
  if (!editor_) return;
  if (clear) {
    std::unique_ptr<TEditTextFormat> kept = editor_->defaultFormat();
    editor_->clearDocument(false);
    setCommentFormat(*kept);
    editor_->takeBlock(0);
  }
  std::int32_t n = count() - 1;
  for (; n >= 0; --n) {
    std::unique_ptr<TEditBlock> block = buildBlock(n);
    bool exists = block->itemCount() > 0;
    editor_->setBlock(n, std::move(block));
    if (exists || n == 0) break;
  }
  // A freshly built document is no change of the user's.
  editor_->setModified(false);
  if (n < 0) {
    if (clear) editor_->clearDocument(true);
    return;
  }
  if (startIndex_ > n) startIndex_ = n;
  if (clear) editor_->showBlock(n, true);
}

std::int32_t CConfViewer::showStart() {
  if (editor_) editor_->showBlock(std::max(0, startIndex_), true);
  if (query_) query_->seek(std::max(0, startIndex_));
  return startIndex_;
}

void CConfViewer::showComment(std::int32_t n) {
  if (!editor_ || !query_) return;
  std::int32_t index = std::max<std::int32_t>(0, n - 1);
  query_->seek(index);
  editor_->showBlock(std::min(index, count()), true);
}

int CConfViewer::showNext() {
  if (!editor_ || !query_) return -1;
  std::int32_t next = query_->position() + 1;
  if (next >= count()) return -1;
  query_->seek(next);
  editor_->showBlock(next, true);
  return 0;
}

int CConfViewer::showPrevious() {
  if (!editor_ || !query_) return -1;
  std::int32_t previous = query_->position() - 1;
  if (previous < 0) return -1;
  query_->seek(previous);
  editor_->showBlock(previous, true);
  return 0;
}

int CConfViewer::showTopic(const Conference& topic) {
  if (!editor_ || !query_ || !query_->seekTopic(topic)) return -1;
  editor_->showBlock(query_->position(), true);
  return 0;
}

TEditBlock* CConfViewer::currentBlock() { return editor_ ? editor_->editBlock() : nullptr; }

void CConfViewer::setQuery(std::unique_ptr<CQuery> query) {
  if (query && query_) query->seek(query_->position());
  query_ = std::move(query);
}

void CConfViewer::reload(bool clear) {
  // A reader at the end sees what arrives there.
  bool follow = !clear && editor_ && editor_->isEndVisible();
  loadEnd(clear);
  // The blocks placed at the end are laid out at the editor's next paint,
  // which gives the scroll range and the top-block notice too; repainting
  // the parent does not reach the editor's own window.
  if (!clear && editor_) {
    if (follow) showEnd();
    else editor_->updateClient();
  }
  if (parent_) parent_->update();
}

void CConfViewer::showEnd() {
  if (!editor_ || count() == 0) return;
  const std::int32_t top = editor_->topPosition().block;
  editor_->updateBottom();
  if (!editor_->isEndVisible()) {
    // The last comment at the top, then back up a line at a time while the
    // end stays in view: as much of what came before as fits.
    editor_->showBlock(count() - 1, false);
    editor_->updateBottom();
    while (editor_->isEndVisible() && editor_->scrollLineUp(false)) {
      editor_->updateBottom();
      if (!editor_->isEndVisible()) {
        editor_->scrollLineDown(false);
        editor_->updateBottom();
        break;
      }
    }
  }
  editor_->updateClient();
  if (editor_->topPosition().block != top) topChanged(editor_->topPosition().block);
}

void CConfViewer::setCommentFormat(const TEditTextFormat& format) {
  if (!editor_) return;
  TEditTextFormat copy;
  copy.copyFrom(&format);
  copy.background = kReadBackground;
  editor_->setDefaultFormat(copy);
}

bool CConfViewer::freeHiddenBlocks(bool relayout) { return editor_ && editor_->releaseHiddenBlocks(relayout); }

int CConfViewer::deactivateObject() { return editor_ ? editor_->deactivateSelectedObject() : 0; }

int CConfViewer::quitRequest() { return editor_ ? editor_->quitRequest() : 0; }

void CConfViewer::resized(int width, int height) {
  if (editor_) editor_->setGeometry(0, 0, width, height);
}

TFocusKeeper* CConfViewer::owner() const { return dynamic_cast<TFocusKeeper*>(parent_); }

void CConfViewer::setFocusChild(VWindow* child) {
  focusChild_ = child;
  if (TFocusKeeper* keeper = owner()) keeper->setFocusChild(this);
}

void CConfViewer::childGotFocus(VWindow*) {
  if (TFocusKeeper* keeper = owner()) {
    keeper->setFocusChild(this);
    keeper->childGotFocus(this);
  }
}

void CConfViewer::childLostFocus(VWindow*) {
  if (TFocusKeeper* keeper = owner()) keeper->childLostFocus(this);
}

void CConfViewer::takeFocus() {
  if (TFocusKeeper* keeper = owner()) keeper->setFocusChild(this);
  if (focusChild_) focusChild_->setFocus();
}

V_REGISTER(CConfViewer, "CConfViewer", vCreate<CConfViewer>, &VView::classRecord());
