// The topic window's operations on the store: sending and saving the
// pending comment with its objects, deleting a range of comments, and
// holding and releasing the topic.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/twineditor.h"
#include "foundation/database/tdbstream.h"
#include "foundation/pictures/tlivegraphic.h"
#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "platform/win/winmsgbox.h"
#include "store/topics/cappend.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"
#include "windows/conversation/cconfviewer.h"
#include "windows/conversation/cdvconview.h"
#include "windows/topic/cmdiview.h"

namespace {

std::vector<TLiveGraphic*> liveItems(const CAppend& comment) {
  std::vector<TLiveGraphic*> found;
  if (auto* items = dynamic_cast<VOrdCollect*>(comment.part(CAppend::kContent))) {
    for (std::size_t i = 0; i < items->count(); ++i) {
      if (auto* live = dynamic_cast<TLiveGraphic*>(items->at(i))) found.push_back(live);
    }
  }
  return found;
}

}  // namespace

void CMDIView::openObjectStream(std::int32_t, const TSHandle* handle, std::unique_ptr<TLiveObject>& live) {
  if (Conference* topic = getConference()) live = topic->openObjectStream(handle);
}

bool CMDIView::saveObjects(CAppend& comment, std::vector<TSHandle>& saved, bool forSend) {
  for (TLiveGraphic* live : liveItems(comment)) {
    if (forSend) {
      live->deactivate();
      live->closeObject();
    }
    live->setSource(nullptr, std::bind_front(&CMDIView::openObjectStream, this), 0);
    // An object put back from the saved comment is stored already: its
    // stream is the saved comment's, never this attempt's to take back.
    bool storedBefore = !live->streamHandle()->isEmpty();
    if (!live->save()) return false;
    if (!storedBefore && !live->streamHandle()->isEmpty()) saved.push_back(*live->streamHandle());
  }
  return true;
}

std::vector<TSHandle> CMDIView::streamsOf(const CAppend* comment) {
  std::vector<TSHandle> named;
  if (comment) {
    for (TLiveGraphic* live : liveItems(*comment)) {
      if (!live->streamHandle()->isEmpty()) named.push_back(*live->streamHandle());
    }
  }
  return named;
}

void CMDIView::removeStreams(const std::vector<TSHandle>& saved) {
  Conference* topic = getConference();
  if (!topic) return;
  for (const TSHandle& handle : saved) {
    if (std::unique_ptr<TDBStream> stream = topic->openObjectStream(&handle)) stream->remove();
  }
}

// The editor's changed flag is cleared only once the store has the
// comment: after any failure the text, the flag and the question on
// closing stay as they were.
int CMDIView::sendUpdate() {
  std::unique_ptr<CAppend> comment = takeUpdate(false);
  Conference* topic = getConference();
  if (!topic || !comment) return 1;
  beginUpdating();
  std::vector<TSHandle> saved;
  bool stored = saveObjects(*comment, saved, true);
  std::int16_t seenEnd = !seenEnd_ && (topic->status & kConfUnread) ? 0 : 1;
  std::int16_t updated = updated_;
  std::int32_t lastSeen = lastSeen_;
  std::vector<TSHandle> kept = streamsOf(comment.get());
  std::int32_t number = stored ? topic->addAppend(std::move(comment)) : -1;
  if (number < 0) {
    removeStreams(saved);
    if (gErrorMgr) gErrorMgr->error(2512, topic->name());
    endUpdating();
    // Send & Close keeps the window open on this answer.
    return 0;
  }
  conversation_->setUpdate(nullptr);
  if (state_) {
    std::unique_ptr<CAppend> old = state_->appendCopy();
    dropSavedComment(old.get(), kept);
    state_->clearAppend();
    if (!storeState()) sentStillSaved_ = old != nullptr;
  }
  // The poll tells every window of the new comment, this one included;
  // should it not have come round, this window takes it in itself.
  frame_->checkUpdates();
  updateConversation(false);
  // The writer sees the comment sent, wherever the view stood.
  conversation_->viewer()->showEnd();
  frame_->startIndexing(topic, number);
  if (lastSeen_ == lastSeen + 1) {
    seenEnd_ = seenEnd;
    updated_ = updated;
  }
  endUpdating();
  return 1;
}

int CMDIView::saveUpdate() {
  if (!state_) state_ = std::make_unique<ConfData>(handle_);
  if (!conversation_) return 0;
  std::unique_ptr<CAppend> comment = takeUpdate(false);
  std::vector<TSHandle> saved;
  bool stored = !comment || saveObjects(*comment, saved, false);
  beginUpdating();
  int result = -1;
  if (stored) {
    std::unique_ptr<CAppend> old = state_->appendCopy();
    std::vector<TSHandle> kept = streamsOf(comment.get());
    state_->setAppend(std::move(comment));
    result = frame_->putConfUserRec(*state_);
    if (result == 0) {
      sentStillSaved_ = false;
      dropSavedComment(old.get(), kept);
      if (TWinEditor* editor = conversation_->commentEditor()) editor->setModified(false);
    } else {
      // The record keeps what it held: the store still has it.
      state_->setAppend(std::move(old));
    }
  }
  if (result != 0) {
    removeStreams(saved);
    Conference* topic = getConference();
    if (gErrorMgr) gErrorMgr->error(2515, topic ? topic->name() : VString());
  }
  endUpdating();
  return result == 0 ? 0 : -1;
}

void CMDIView::dropSavedComment(const CAppend* saved, const std::vector<TSHandle>& kept) {
  if (!saved) return;
  for (TLiveGraphic* live : liveItems(*saved)) {
    // The comment that takes its place may hold the same object still.
    const TSHandle* stream = live->streamHandle();
    if (std::any_of(kept.begin(), kept.end(), [stream](const TSHandle& h) { return h.isEqual(stream); })) continue;
    live->setSource(nullptr, std::bind_front(&CMDIView::openObjectStream, this), 0);
    live->loadAndRun();
  }
}

int CMDIView::deleteAppends() {
  Conference* topic = getConference();
  if (!topic) return 0;
  TFrameDialogs* dialogs = frame_->neighbours().dialogs;
  if (!dialogs) return 0;
  auto askNumber = [this, dialogs](std::uint16_t prompt, std::int32_t& number) {
    for (;;) {
      std::unique_ptr<VString> answer =
          dialogs->ask(VString("1"), VString(resString(322)), this, VString(resString(prompt)));
      if (!answer) return false;
      number = static_cast<std::int32_t>(std::atol(answer->str().c_str()));
      if (number >= 1) return true;
    }
  };
  std::int32_t first = 0, last = 0;
  if (!askNumber(298, first) || !askNumber(299, last)) return 0;
  std::string question = std::string(resString(300)) + " " + std::to_string(first) + " - " + std::to_string(last) + "?";
  if (MessageBox(static_cast<VWindow*>(this), question, resString(322), MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2) !=
      IDYES) {
    return 0;
  }
  beginUpdating();
  int result = topic->deleteAppends(first, last);
  if (result == -1) {
    if (gErrorMgr) gErrorMgr->error(2514, VString(std::to_string(first) + " - " + std::to_string(last)));
  } else {
    frame_->checkUpdates();
  }
  endUpdating();
  return result == -1 ? 0 : 1;
}

// Hold needs new comments to hold back; release works for any held topic,
// also one whose new comments were deleted meanwhile.
int CMDIView::setHold(bool on) {
  Conference* topic = getConference();
  if (!topic || !joined_) return 0;
  bool held = topic->status & kConfHeld;
  if (held == on) return 0;
  if (on && !(topic->status & kConfUnread)) return 0;
  topic->status = on ? (topic->status | kConfHeld) : (topic->status & ~kConfHeld);
  updateCaption();
  frame_->conferenceChanged(topic);
  frame_->showUpdateState();
  frame_->setStatusDirty(true);
  return 1;
}
