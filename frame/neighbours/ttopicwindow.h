// What the frame needs of a topic window: the topic-window class of the
// windows folder derives from this MDI child, and the frame treats any
// other child as no topic window.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/kernel/vmdi.h"

class CAppend;
class Conference;

class TTopicWindow : public VMdiView {
  V_CLASS(TTopicWindow);

  TTopicWindow(VMdiAppView* frame, const VString& title, bool maximised);
  ~TTopicWindow() override;

  // The window's topic, looked up by handle through the frame; null when
  // the topic is gone.
  virtual Conference* getConference() = 0;
  // False for the root topic's window, which shows no conversation.
  virtual bool hasConversation() const = 0;
  // Whether the user moderates the topic (or is the supervisor).
  virtual bool moderates() const = 0;
  // Saves the unsent comment as the topic's unsent comment; its status.
  virtual int saveUpdate() = 0;
  // Whether the comment editor holds unsent changes.
  virtual bool isUpdateModified() = 0;
  // Frees what the window can; non-zero when something was freed.
  virtual int freeMemory() = 0;
  // Re-reads the topic's state; with the flag also the conversation.
  virtual void refresh(bool reload) = 0;
  // The topic, or a subtopic shown in the picture part, changed.
  virtual void topicChanged(Conference& topic) = 0;
  // The frame's activation passed on.
  virtual void activateWindow(bool active) = 0;
  // The poll found new or changed comments of the window's topic: reload
  // the conversation; forced, also when the number of comments is the same.
  virtual void updateConversation(bool force) = 0;
  // Marks the window as holding new comments.
  virtual void setUpdated(bool updated) = 0;
  // A topic that now shows among the window's children: add its picture.
  virtual void addPictureItem(Conference& topic) = 0;
  // Shows the subtopics as panels or as a gallery from now on.
  virtual void setPictureKind(bool panels) = 0;
  // Shows the comment of that number at the top of the conversation.
  virtual void showAppend(std::int32_t) {}
  // Sends the pending comment; 0 when the store refused it (after its
  // message), else 1, also for an empty editor.
  virtual int sendUpdate() { return 0; }
  // Puts the topic on hold or takes it off; 1 when that changed.
  virtual int setHold(bool) { return 0; }
  // Starts a new comment in the editor; 1 when it could.
  virtual int newAppend() { return 0; }
  // Asks for a range of comments and deletes it; 1 when deleted.
  virtual int deleteAppends() { return 0; }
  // The comment being written, as it would be sent; null without one.
  // With the flag the editor is emptied.
  virtual std::unique_ptr<CAppend> takeUpdate(bool clear);
  // The number of the topic's last comment that the window has taken in.
  virtual std::int32_t lastSeen() const { return 0; }
  // A dialog over the window takes a use while it runs: a window whose
  // topic went meanwhile goes only after the last use is released.
  virtual void addUse() {}
  virtual void release() {}
};
