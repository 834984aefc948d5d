#include "ole/toleeditor.h"

#include "ole/toleapp.h"
#include "ole/toledocument.h"
#include "ole/toleeventlog.h"
#include "platform/views/drag/vmouseview.h"

TOleEditor::TOleEditor() = default;

TOleEditor::TOleEditor(VWindow* parent, int x, int y, int width, int height, const VString& statusText,
                       std::int32_t helpContext, bool readOnly, unsigned style)
    : TWinEditor(parent, x, y, width, height, statusText, helpContext, readOnly, style) {
  document_ = new TOleDocument(this, gOleApp ? gOleApp->appDocument() : nullptr);
}

TOleEditor::~TOleEditor() {
  if (!document_) return;
  // The objects go before their document: each lets go of its storage.
  clearDocument(false);
  oleLog("TOleEditor releasing child storage", true);
  document_->AddRef();
  document_->revokeDropTarget();
  document_->Release();
  document_->Release();
  document_ = nullptr;
  oleLogCloseLevel();
}

void TOleEditor::startDropFeedback(int screenX, int screenY) {
  vScreenToClient(this, screenX, screenY);
  dropFeedback(screenX, screenY, kDropDraw);
  feedbackShown_ = true;
  feedbackX_ = screenX;
  feedbackY_ = screenY;
}

void TOleEditor::moveDropFeedback(int screenX, int screenY) {
  vScreenToClient(this, screenX, screenY);
  dropFeedback(screenX, screenY, kDropMove);
  feedbackShown_ = true;
  feedbackX_ = screenX;
  feedbackY_ = screenY;
}

void TOleEditor::endDropFeedback() {
  if (feedbackShown_) dropFeedback(feedbackX_, feedbackY_, kDropErase);
  feedbackShown_ = false;
}

void TOleEditor::dragScroll(int direction) {
  bool shown = feedbackShown_;
  if (shown) dropFeedback(feedbackX_, feedbackY_, kDropErase);
  if (direction == kScrollUp) scrollLineUp(true);
  else if (direction == kScrollDown) scrollLineDown(true);
  if (shown) dropFeedback(feedbackX_, feedbackY_, kDropDraw);
}

V_REGISTER(TOleEditor, "TOleEditor", vCreate<TOleEditor>, &TWinEditor::classRecord());
