// Send as Mail: the selection of the current editor, or else the comment
// being written in the active topic window, goes out as a message through
// the mail gateway, with the topic's name in its subject.
#include "foundation/tstring.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/window/ctopview.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"

int CTopView::sendMail() {
  pauseTimer();
  TFrameMail* mail = neighbours_.mail;
  // While the PostMaster runs it holds the mailboxes' sessions itself.
  if (!mail || !mail->hasMailbox() || isInPlaceActive() || mail->isRunning()) {
    beep();
    resumeTimer();
    return 0;
  }
  VString subject;
  std::unique_ptr<VOrdCollect> items;
  if (TTopicWindow* window = activeTopicWindow()) {
    if (window->hasConversation()) {
      Conference* topic = window->getConference();
      subject = VString(std::string(resString(322)) + ": " + (topic ? topic->name().str() : std::string()));
    }
    if (void* editor = currentEditor(); editor && neighbours_.items) items = neighbours_.items->copySelection(editor);
    if (!items) {
      if (std::unique_ptr<CAppend> comment = window->takeUpdate(false)) {
        std::unique_ptr<VObject> content = comment->detachPart(CAppend::kContent);
        if (content && content->isKindOf(VOrdCollect::classRecord())) {
          items.reset(static_cast<VOrdCollect*>(content.release()));
        }
      }
    }
  }
  int result = mail->sendAsMail(*this, subject, std::move(items));
  resumeTimer();
  return result;
}
