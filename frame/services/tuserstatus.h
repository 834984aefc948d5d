// The user's status of the topics: each loaded topic's new-items, joined
// and held state for the user, the user's per-topic records, the user's
// record written with the tree of joined topics (when it changed, and at
// the end), rebuilt from the store on request, and the suspended state
// after the file server was lost, when nothing more is written. It works
// on the frame it belongs to.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/window/ctopview.h"

class CHandle;
class ConfData;
class Conference;
class Server;
class VString;

class TUserStatus {
 public:
  explicit TUserStatus(CTopView& frame) : frame_(frame) {}

  // Writes the user's record with the parts, the loaded tree lent to the
  // record's joined-topic part meanwhile; the store's code, -1 without a
  // record or a home server.
  int putUser(int parts);
  // Writes the joined topics and the quick part when they changed (or
  // always, forced); 1 when written or nothing was to be written.
  int save(bool force);
  // Rebuilds the user's topic tree and topic states from the store; with
  // `ask` the user confirms first. 1 when done.
  int validate(bool ask);
  // Grafts the topics of the server the user may open onto the tree.
  void rebuildTree(Server& server);
  // Every loaded topic (or those of the list), only those with new
  // comments when asked; with a text in the progress box.
  void refreshStates(const std::vector<Conference*>* list, const VString* text, bool updatedOnly);
  // Recomputes the topic's new-items state for the user; with `notify`
  // a loaded topic's windows hear of a change.
  void updateState(Conference* topic, bool notify);
  std::unique_ptr<ConfData> recordOf(const CHandle& topic, bool create);
  int putRecord(const ConfData& record);
  // A topic found by name: a loaded one, or a fresh one the user may open.
  CTopView::FoundConference findByName(const VString& name);

  // The first loss of the file server: its message and the suspended
  // state; 1.
  int connectionLost();
  bool isSuspended() const { return suspended_; }
  bool isDirty() const { return dirty_; }
  void setDirty(bool dirty) { dirty_ = dirty; }

 private:
  CTopView& frame_;
  bool dirty_ = false;
  bool suspended_ = false;
};
