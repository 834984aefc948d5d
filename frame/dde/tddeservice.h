// The frame's answers to other programs: the server of their conversations,
// made with the frame (it listens when the user has a private directory
// for its socket), and the handler of each conversation's events: the
// topic list, the current topic, the status, comment numbers and the text
// of one comment; comments added by a poke; scripts run by an execute.
// Only while the frame's timer runs, that is while a user is logged in and
// no command holds the frame.
#pragma once

#include <memory>
#include <string>

class CTopView;
class VDde;
class VDdeServer;

class TDdeService {
 public:
  explicit TDdeService(CTopView& frame);
  ~TDdeService();
  TDdeService(const TDdeService&) = delete;
  TDdeService& operator=(const TDdeService&) = delete;

  // Non-zero accepts or answers the event, 0 refuses it.
  int request(VDde& conversation);
  VDdeServer* server() const { return server_.get(); }

 private:
  // Adds a poked comment to the topic; 1 when added.
  int poke(VDde& conversation, const std::string& topic, const std::string& item);

  CTopView& frame_;
  std::unique_ptr<VDdeServer> server_;
};
