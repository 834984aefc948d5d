// The conversation view: its construction, the layout of viewer, splitter
// and editor, the tape and layout buttons, the anonymity box, taking the
// comment out and putting a saved one back, and the question on closing.
#include "windows/conversation/cdvconview.h"

#include <algorithm>
#include <cmath>

#include "editor/model/edititems.h"
#include "ole/toleeditor.h"
#include "foundation/pictures/tlivegraphic.h"
#include "foundation/database/tdbstream.h"
#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/tstatusbar.h"
#include "frame/login/tloggeduser.h"
#include "frame/window/frameparts.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/drag/vmouseview.h"
#include "platform/views/kernel/vcheckbox.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/win/winmsgbox.h"
#include "store/manager/confmanager.h"
#include "store/search/cquery.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"
#include "windows/controls/resizeview.h"
#include "windows/controls/tviewbutton.h"
#include "windows/conversation/cappendheader.h"
#include "windows/conversation/cconfviewer.h"
#include "windows/prompts/cclosdlg.h"

namespace {

// Lays a viewer of the stored comments above an editor for the user's own, with a splitter between
// them and a tool bar on top. The float ratio_ decides the layout: exactly 1.0 hides splitter and
// editor, and any other value is the share of the height above the splitter. The viewer reports
// its position through currentChanged, which sets the tape buttons and the writer's name. Focus
// changes in the children come back through childGotFocus and childLostFocus, which bind and
// unbind the shortcut keys. The topic, layout changes, sending and saving are reached through
// host_.
constexpr std::int32_t kConversationHelp = 4;
constexpr VColorRef kGrey = vRgb(192, 192, 192);
constexpr VColorRef kBlue = vRgb(0, 0, 255);

struct TapePictures {
  const char *up, *pressed, *disabled;
};
constexpr TapePictures kTape[4] = {
    {"tapetop_out", "tapetop_in", "tapetop_disabled"},
    {"taperev_out", "taperev_in", "taperev_disabled"},
    {"tapefwd_out", "tapefwd_in", "tapefwd_disabled"},
    {"tapeend_out", "tapeend_in", "tapeend_disabled"},
};

VString text(std::uint16_t id) { return VString(resString(id)); }
// The Alt key comes from the mnemonic in the label text, so a changed label moves its shortcut
// along.
int altKey(std::uint16_t id) { return K_Alt | mnemonicKey(text(id)); }

}  // namespace

CDVConView::CDVConView() = default;

CDVConView::CDVConView(Conference& topic, CTopView& frame, CTopicHost& host, const CInfo* info, const ConfData* state,
                       std::int32_t start)
    : bold_("Helv", 11, true),
      regular_("Helv", 11),
      boxFont_{"DejaVu Sans", 11, false},
      user_(&loggedUserOf(frame)),
      topicHandle_(topic.handle()),
      topicName_(topic.name()) {
  host_ = &host;
  VWindow* window = host.hostWindow();
  create(window, 0, 0, window ? window->clientWidth() : 0, window ? window->clientHeight() : 0);
  // Hidden until layOut has placed the children at the end of the constructor.
  hide();
  setStatusText(text(123));
  setHelpContext(kConversationHelp);
  std::unique_ptr<CAppend> saved = state ? state->appendCopy() : nullptr;
  int w = width(), h = height();
  // Only a saved comment opens the editor at the start. With h = 600 the split is 300 and the
  // ratio 0.5; without one the ratio is 1.0 and the viewer gets the whole height below the tool
  // bar.
  if (saved) {
    split_ = h / 2;
    ratio_ = h > 0 ? static_cast<float>(split_) / static_cast<float>(h) : 0.5f;
  } else {
    split_ = h;
    ratio_ = 1.0f;
  }

  toolBar_ = std::make_unique<VView>(this, 0, 0, w, kToolHeight);
  toolBar_->setBackground(kGrey);
  comment_ = std::make_unique<TViewButton>(toolBar_.get(), 3, 3, 72, 20, text(349), &regular_);
  comment_->setAction(VCallback(this, &CDVConView::toggleComment));
  using Handler = void (CDVConView::*)();
  // Same order as kTape: index i picks both the pictures and the handler. currentChanged relies on
  // it too, treating 0 and 1 as backward, 2 and 3 as forward.
  static constexpr Handler kTapeHandlers[4] = {&CDVConView::showFirst, &CDVConView::showPrevious, &CDVConView::showNext,
                                               &CDVConView::showLast};
  // The buttons sit at x = 81, 126, 171 and 216. They start disabled, as nothing is known yet
  // about the position; currentChanged enables those that lead somewhere.
  for (int i = 0; i < 4; ++i) {
    auto& button = tape_[static_cast<std::size_t>(i)];
    button =
        std::make_unique<TViewButton>(toolBar_.get(), 81 + 45 * i, 3, kTape[i].up, kTape[i].pressed, kTape[i].disabled);
    button->setAction(VCallback(this, kTapeHandlers[i]));
    button->enable(false);
  }
  minimize_ = std::make_unique<TViewButton>(toolBar_.get(), 267, 3, 56, 20, text(352), &regular_);
  minimize_->setAction(VCallback(this, &CDVConView::minimizeView));
  maximize_ = std::make_unique<TViewButton>(toolBar_.get(), 323, 3, 56, 20, text(351), &regular_);
  maximize_->setAction(VCallback(this, &CDVConView::maximize));
  status_ = std::make_unique<TStatusBox>(385, 3, 140, 20, toolBar_.get(), true, false);
  status_->setBackground(kGrey);
  status_->setForeground(kBlue);
  status_->setFont(&boxFont_);

  // The viewer owns this query, built on a clone of the topic, so the view keeps no query of its
  // own.
  viewer_ = std::make_unique<CConfViewer>(std::make_unique<CQuery>(topic.clone()), &frame, this,
                                          VFrame{0, kToolHeight, w, std::max(0, split_ - kToolHeight)});
  viewer_->setClientCallbacks([this](std::int32_t index) { currentChanged(index); }, [this] { endReached(); });
  std::int32_t first = start;
  // start counts comments from 1, while showStart returns an index from 0; adding 1 puts first on
  // the same footing in both cases.
  if (start >= 0) viewer_->showComment(start);
  else first = viewer_->showStart() + 1;

  splitter_ = std::make_unique<ResizeView>(VFrame{0, split_, w, kSplitterHeight}, this,
                                           std::bind_front(&CDVConView::splitterMoved, this), text(125));
  splitter_->setLimits(kToolHeight, h);
  splitter_->setCaption(text(326), kTextVCentre | kTextNoPrefix, nullptr);
  anonymous_ = std::make_unique<VCheckBox>(VFrame{171, 2, 100, 16}, splitter_.get(), text(413));
  ConfManager* manager = topic.manager();
  // The topic's type counts only where the manager allows anonymous comments; otherwise mode 0
  // leaves the box unchecked and disabled.
  anonymity_ = manager && manager->allowAnonymous() && info ? info->type() : 0;
  applyAnonymousMode();

  editor_ =
      std::make_unique<TOleEditor>(this, 0, split_ + kSplitterHeight, w, std::max(1, h - split_ - kSplitterHeight),
                                   text(128), kConversationHelp, false, TEditor::kVerticalScrollBar);
  TEditor::Callbacks callbacks;
  callbacks.liveObjectProvider = std::bind_front(&CDVConView::openObjectStream, this);
  editor_->setCallbacks(callbacks);
  applyCommentFont();

  // Needs the editor, so it comes after the editor's construction. The saved text also gets the
  // first focus; savedComment_ lets quitRequest notice later that the user emptied it.
  if (saved) {
    setUpdate(std::move(saved));
    focusChild_ = editor_.get();
    savedComment_ = 1;
  } else {
    focusChild_ = viewer_.get();
  }
  layOut(w, h);
  show();
  // Turns the count from 1 back into an index and sets buttons and name once, whether or not the
  // viewer reported a change. A start of 0 gives -1, which is raised to index 0.
  currentChanged(std::max(0, first - 1));
}

// Children go before their parents: the box before the splitter it sits on, the buttons and status
// box before the tool bar.
CDVConView::~CDVConView() {
  removeAccelerators();
  // The editor's live graphics may still ask this view for streams.
  editor_.reset();
  anonymous_.reset();
  splitter_.reset();
  viewer_.reset();
  comment_.reset();
  maximize_.reset();
  minimize_.reset();
  status_.reset();
  for (auto& button : tape_) button.reset();
  toolBar_.reset();
}

// ---- keys

namespace {

struct ViewKey {
  int code;
  void (CDVConView::*method)();
};

// Built afresh on each call from the labels, for both binding and unbinding. Maximise and restore
// are both bound all the time, although the button offers one of them at a time.
std::array<ViewKey, 6> viewKeys() {
  return {{{altKey(349), &CDVConView::toggleComment},
           {altKey(352), &CDVConView::minimizeView},
           {altKey(351), &CDVConView::maximize},
           {altKey(353), &CDVConView::restore},
           {altKey(413), &CDVConView::toggleAnonymous},
           {VK_F6, &CDVConView::switchFocus}}};
}

}  // namespace

void CDVConView::addAccelerators() {
  VNotifier& notifier = VNotifier::instance();
  for (const ViewKey& key : viewKeys()) notifier.addAccelerator(key.code, VCallback(this, key.method));
  keysBound_ = true;
}

// Does nothing when no keys are bound, so the destructor may call it after childLostFocus already
// has.
void CDVConView::removeAccelerators() {
  if (!keysBound_) return;
  VNotifier& notifier = VNotifier::instance();
  for (const ViewKey& key : viewKeys()) {
    // Another part may have bound the key meanwhile.
    notifier.removeAccelerator(key.code);
  }
  keysBound_ = false;
}

// ---- layout

void CDVConView::resized(int width, int height) { layOut(width, height); }

// Derives split_ from the ratio, so a resize keeps the proportions: h = 500 at 0.5 puts the
// splitter at 250. The split never rises above the tool bar's lower edge.
void CDVConView::layOut(int w, int h) {
  int splitterHeight;
  // The exact comparison works because 1.0 is assigned as a marker for the hidden editor and not
  // reached by repeated arithmetic.
  if (ratio_ != 1.0f) {
    split_ = std::max<int>(kToolHeight, static_cast<int>(std::trunc(static_cast<float>(h) * ratio_)));
    splitterHeight = kSplitterHeight;
  } else {
    split_ = h;
    splitterHeight = 0;
  }
  // The view can be sized before its children exist, as when it was built by the default
  // constructor; the split is then noted and nothing is placed.
  if (!toolBar_) return;
  toolBar_->setGeometry(0, 0, w, kToolHeight);
  toolBar_->update();
  viewer_->setGeometry(0, kToolHeight, w, std::max(0, split_ - kToolHeight));
  splitter_->setGeometry(0, split_, w, splitterHeight);
  splitter_->setLimits(kToolHeight, h);
  splitter_->update();
  editor_->setGeometry(0, split_ + splitterHeight, w, std::max(0, h - split_ - splitterHeight));
  editor_->update();
}

// The splitter reports a screen position, so the view's own top is subtracted: 460 on screen with
// the top at 200 is 260 here. Holding y to h - kSplitterHeight keeps the splitter in the view and
// a drag to the bottom short of the ratio that hides the editor.
void CDVConView::splitterMoved(int screenY) {
  int left = 0, top = 0;
  vClientToScreen(this, left, top);
  int h = height();
  int y = screenY - top;
  y = y > 25 ? std::min(y, h - kSplitterHeight) : kToolHeight;
  split_ = y;
  // A view without height keeps its ratio: there is nothing to divide.
  if (h > 0) ratio_ = static_cast<float>(split_) / static_cast<float>(h);
  layOut(width(), h);
}

// Opening always starts at one half; a ratio the user dragged earlier is not restored. The layout
// comes before the focus, so the editor has its size when it receives it.
void CDVConView::toggleComment() {
  if (ratio_ == 1.0f) {
    ratio_ = 0.5f;
    layOut(width(), height());
    giveFocus(editor_.get());
  } else {
    ratio_ = 1.0f;
    layOut(width(), height());
    giveFocus(viewer_.get());
  }
}

int CDVConView::newAppend() {
  // Pretending the editor is hidden makes toggleComment open it, so this ends at 0.5 with the
  // focus in the editor even if it was open already.
  ratio_ = 1.0f;
  toggleComment();
  return 1;
}

void CDVConView::giveFocus(VWindow* window) {
  // The viewer passes the focus on to its own focus child, so it is asked through takeFocus and
  // not setFocus. A null window changes nothing.
  if (window == viewer_.get()) viewer_->takeFocus();
  else if (window) window->setFocus();
  if (window) focusChild_ = window;
}

void CDVConView::switchFocus() {
  // With the editor hidden the focus can only go to the viewer.
  if (ratio_ == 1.0f || focusChild_ == editor_.get()) giveFocus(viewer_.get());
  else giveFocus(editor_.get());
}

// ---- tape and layout buttons

void CDVConView::showFirst() {
  viewer_->showComment(1);
  viewer_->takeFocus();
}

void CDVConView::showPrevious() {
  // The result is ignored: at the first comment nothing moves. Otherwise the viewer's callback
  // updates the buttons.
  viewer_->showPrevious();
  viewer_->takeFocus();
}

void CDVConView::showNext() {
  viewer_->showNext();
  viewer_->takeFocus();
}

void CDVConView::showLast() {
  viewer_->showComment(viewer_->count());
  viewer_->takeFocus();
}

// The one button serves both directions: its label and action are swapped here, and restore swaps
// them back.
void CDVConView::maximize() {
  maximized_ = 1;
  if (host_) host_->setLayout(CTopicHost::kConversationOnly);
  restoring_ = true;
  maximize_->setLabel(text(353));
  maximize_->setAction(VCallback(this, &CDVConView::restore));
}

// Restore always ends maximised: a toggle would let the flag and the
// layout part ways after a second restore.
void CDVConView::restore() {
  maximized_ = 0;
  if (host_) host_->setLayout(CTopicHost::kBoth);
  restoring_ = false;
  maximize_->setLabel(text(351));
  maximize_->setAction(VCallback(this, &CDVConView::maximize));
}

// index counts from 0, current_ from 1. Of three comments, index 0 gives current_ 1: backward off,
// forward on since 1 < 3. Index 2 gives 3: backward on, forward off.
void CDVConView::currentChanged(std::int32_t index) {
  current_ = index + 1;
  std::int32_t count = viewer_ ? viewer_->count() : 0;
  bool back = current_ >= 2, forward = current_ < count;
  for (int i = 0; i < 4; ++i) {
    bool on = i < 2 ? back : forward;
    TViewButton* button = tape_[static_cast<std::size_t>(i)].get();
    if (button && button->isEnabled() != on) button->enable(on);
  }
  if (!status_) return;
  TEditBlock* block = viewer_ ? viewer_->currentBlock() : nullptr;
  // The writer's name comes from the header that leads the comment's block. With no block, an
  // empty one or another first item, the field is cleared so that no earlier name stays.
  VObject* first = block && block->itemCount() > 0 ? block->at(0) : nullptr;
  if (auto* header = dynamic_cast<CAppendHeader*>(first)) status_->setText(*header->writerName());
  else status_->setText(VString());
}

void CDVConView::endReached() {
  if (host_) host_->setUpdated(false);
}

// Serves live graphics in the editor, both through its callback and through the source set in
// setUpdate. Once the topic is gone it reports an error and returns no object.
void CDVConView::openObjectStream(std::int32_t, const TSHandle* handle, std::unique_ptr<TLiveObject>& live) {
  Conference* topic = host_ ? host_->hostConference() : nullptr;
  if (!topic) {
    if (gErrorMgr) gErrorMgr->error(2510, text(337));
    live.reset();
    return;
  }
  live = topic->openObjectStream(handle);
}

// ---- anonymity and font

void CDVConView::applyAnonymousMode() {
  // Mode 1 gives an unchecked box the user may change, 2 a checked one he may change, 3 a checked
  // one that is locked. Any other value is unchecked and locked.
  if (!anonymous_) return;
  anonymous_->setChecked(anonymity_ == 2 || anonymity_ == 3);
  anonymous_->enable(anonymity_ == 1 || anonymity_ == 2);
}

void CDVConView::toggleAnonymous() {
  // The shortcut does not pass through the box, so the lock has to be tested here.
  if (anonymous_ && anonymous_->isEnabled()) anonymous_->setChecked(!anonymous_->isChecked());
}

// Sets the box back to the new mode's default, dropping a choice the user had made.
void CDVConView::setTopicInfo(Conference* topic, const CInfo* info) {
  ConfManager* manager = topic ? topic->manager() : nullptr;
  anonymity_ = manager && manager->allowAnonymous() && info ? info->type() : 0;
  applyAnonymousMode();
}

void CDVConView::applyCommentFont() {
  // Without a user or a font of his, viewer and editor keep the format they have.
  TEditTextFormat* format = user_ ? user_->commentFont() : nullptr;
  if (!format) return;
  viewer_->setCommentFormat(*format);
  editor_->setDefaultFormat(*format);
}

void CDVConView::fontChanged() {
  applyCommentFont();
  update();
  viewer_->update();
  editor_->update();
}

// ---- the comment

bool CDVConView::isUpdateModified() { return editor_ && editor_->isModified(); }
bool CDVConView::hasUpdate() { return editor_ && !editor_->isEmpty(); }

// Returns null when there is no text. Otherwise the new comment takes over the items from the
// editor; author and pen name are left out when the box is checked.
std::unique_ptr<CAppend> CDVConView::takeUpdate(bool clear) {
  std::unique_ptr<CAppend> comment;
  if (!editor_->isEmpty()) {
    TEditItems items = editor_->editItems();
    if (items) {
      comment = std::make_unique<CAppend>();
      comment->insertPart(CAppend::kContent, std::unique_ptr<VObject>(items.release()));
      if (!(anonymous_ && anonymous_->isChecked()) && user_) {
        comment->insertPart(CAppend::kAuthor, std::make_unique<VString>(user_->name()));
        comment->insertPart(CAppend::kPenName, std::make_unique<VString>(user_->penName()));
      }
    }
  }
  // Clears only the modified mark; the text itself stays until setUpdate replaces or empties it.
  if (clear) editor_->setModified(false);
  return comment;
}

void CDVConView::setUpdate(std::unique_ptr<CAppend> comment) {
  // Null empties the editor and closes it: with the ratio forced to 0.5, toggleComment takes its
  // closing branch, sets 1.0 and moves the focus to the viewer.
  if (!comment) {
    editor_->clearDocument(true);
    applyCommentFont();
    ratio_ = 0.5f;
    toggleComment();
    applyAnonymousMode();
    return;
  }
  auto* items = dynamic_cast<VOrdCollect*>(comment->part(CAppend::kContent));
  VOrdCollect copies;
  if (items) {
    for (std::size_t i = 0; i < items->count(); ++i) {
      // The comment keeps its items and goes away with this call, so the editor is given clones.
      // An item that cannot be cloned is skipped.
      std::unique_ptr<VObject> copy = cloneItem(items->at(i));
      if (!copy) continue;
      // A cloned live graphic must be tied to this editor and told where to fetch its stream.
      if (auto* live = dynamic_cast<TLiveGraphic*>(copy.get())) {
        live->setSource(editor_.get(), std::bind_front(&CDVConView::openObjectStream, this), 0);
      }
      copies.add(copy.release());
    }
  }
  // If the editor refuses the items they still belong here and must be deleted.
  if (!editor_->setEditItems(copies)) copies.deleteAll();
  // A comment just put back counts as unchanged, so closing asks about it only after the user
  // edits it.
  editor_->setModified(false);
}

void CDVConView::showAppend(std::int32_t number) { viewer_->showComment(number); }

void CDVConView::refreshNewMarks() { viewer_->findNewComments(false); }

void CDVConView::reload(bool clear) {
  applyCommentFont();
  Conference* topic = host_ ? host_->hostConference() : nullptr;
  // If the topic is gone the viewer keeps its old query. Otherwise the new one must be in place
  // before the viewer reloads from it.
  if (topic) viewer_->setQuery(std::make_unique<CQuery>(topic->clone()));
  viewer_->reload(clear);
  // The position may be the same while the count has grown: at comment 5 of 5 the forward buttons
  // are off, and with a sixth they must come on.
  currentChanged(std::max(0, current_ - 1));
  editor_->update();
}

int CDVConView::freeMemory(bool relayout) { return viewer_->freeHiddenBlocks(relayout) ? 1 : 0; }

void CDVConView::deactivateObjects() {
  viewer_->deactivateObject();
  editor_->deactivateSelectedObject();
}

// Returns 0 to let the window close and 1 to keep it open. Embedded objects are shut down first,
// then unsaved text is asked about.
int CDVConView::quitRequest() {
  deactivateObjects();
  // An object that will not shut down keeps the window open.
  if (viewer_->quitRequest() != 0 || editor_->quitRequest() != 0) return 1;
  if (!isUpdateModified()) return 0;
  // Modified but empty: this matters only if a saved comment was put back and the user deleted its
  // text. Yes calls saveUpdate, No closes without it, and Cancel, the default button, stays.
  if (!hasUpdate()) {
    if (!savedComment_) return 0;
    MessageBeep(MB_ICONHAND);
    int answer = MessageBox(static_cast<VWindow*>(this), resString(509), resString(322),
                            MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
    if (answer == IDCANCEL) return 1;
    if (answer == IDYES && host_ && host_->saveUpdate() != 0) return 1;
    return 0;
  }
  if (host_) host_->bringToFront();
  // Starts as keep open, so a dialog that leaves the value alone does not close the window.
  std::int16_t answer = CClosDlg::kKeepOpen;
  CClosDlg ask(host_ ? host_->hostWindow() : this, CClosDlg::message(topicName_), answer);
  // A send or save the store refused keeps the window open: closing would
  // lose the comment the user asked to keep.
  switch (answer) {
    case CClosDlg::kClose:
      return 0;
    case CClosDlg::kSend:
      // The two results read in opposite ways: sendUpdate returns 0 for a refusal, saveUpdate
      // returns 0 for success.
      return host_ && host_->sendUpdate() == 0 ? 1 : 0;
    case CClosDlg::kSave:
      return host_ && host_->saveUpdate() != 0 ? 1 : 0;
    default:
      return 1;
  }
}

// ---- focus

void CDVConView::takeFocus() {
  if (host_) host_->setFocusChild(this);
  if (focusChild_) {
    giveFocus(focusChild_);
  } else {
    // No child will report the focus in this case, so the view does here what childGotFocus would
    // have done.
    TWindow::activate();
    addAccelerators();
  }
}

// Only records where the focus belongs, here and in the host; the view is not activated and no
// keys are bound.
void CDVConView::setFocusChild(VWindow* child) {
  focusChild_ = child;
  if (host_) host_->setFocusChild(this);
}

// Passes the news up with this view as the child, then activates the view and binds its keys, so
// the shortcuts work while the focus is inside.
void CDVConView::childGotFocus(VWindow* child) {
  focusChild_ = child;
  if (host_) {
    host_->setFocusChild(this);
    host_->childGotFocus(this);
  }
  TWindow::activate();
  addAccelerators();
}

// focusChild_ is left as it is, so that takeFocus can return to the same part later.
void CDVConView::childLostFocus(VWindow*) {
  TWindow::deactivate();
  removeAccelerators();
  if (host_) host_->childLostFocus(this);
}

V_REGISTER(CDVConView, "CDVConView", vCreate<CDVConView>, &CDataView::classRecord());
