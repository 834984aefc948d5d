// VDdeServer and its conversations (VDde): the program's side of talking to
// other programs. The server listens on the program's socket, takes
// connections only from the user's own processes, reads one JSON line at a
// time and hands each event to its handler on the program's one thread,
// through the event loop; a client that does not finish a line within the
// read timeout is dropped and never holds the program up. While the
// program runs a script it is busy: every line is answered so at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/views/core/vstring.h"

class QObject;

// One conversation with another program, and the event being handled in
// it. Texts the event did not carry are absent (null).
class VDde {
 public:
  enum Kind : std::uint16_t {
    kOther = 0,
    kInitiate = 2,
    kAdvise = 3,
    kUnadvise = 4,
    kRequest = 5,
    kPoke = 6,
    kExecute = 7,
    kTerminate = 8,
  };

  std::uint16_t kind() const { return kind_; }
  // The initiate's service and topic names.
  const VString* service() const { return opt(service_); }
  const VString* initiateTopic() const { return opt(initiateTopic_); }
  // The topic the conversation is bound to (empty before the initiate).
  const VString& topic() const { return topic_; }
  // Binds the conversation to another topic than the initiate named; only
  // while an initiate is handled.
  void bindTopic(const VString& topic) { topic_ = topic; }
  const VString* item() const { return opt(item_); }
  const VString* command() const { return opt(command_); }
  // Poked data: a text, or a picture as a device-independent block whose
  // size was checked against the picture limit; never both.
  const VString* pokedText() const { return opt(pokedText_); }
  std::span<const std::uint8_t> pokedPicture() const { return pokedPicture_; }

 private:
  friend class VDdeServer;
  static const VString* opt(const std::optional<VString>& text) { return text ? &*text : nullptr; }
  void clearEvent();

  std::uint16_t kind_ = kOther;
  std::optional<VString> service_, initiateTopic_, item_, command_, pokedText_;
  std::vector<std::uint8_t> pokedPicture_;
  VString topic_;
};

class VDdeServer {
 public:
  // The handler's result: non-zero accepts the initiate, acknowledges a
  // poke or execute, or confirms that a request was answered; 0 refuses.
  using Handler = std::function<int(VDde& conversation)>;

  // A picture poked larger than this as a device-independent block is
  // refused before it is decoded.
  static constexpr std::uint32_t kMaxPictureBytes = 64000;
  static constexpr int kDefaultReadTimeout = 30000;
  static constexpr std::size_t kMaxConnections = 16;

  VDdeServer();
  ~VDdeServer();
  VDdeServer(const VDdeServer&) = delete;
  VDdeServer& operator=(const VDdeServer&) = delete;

  void setHandler(Handler handler) { handler_ = std::move(handler); }
  // Listens on this process's socket; false when there is no private
  // directory or another server of this process has the socket.
  bool listen();
  bool isListening() const { return listenFd_ >= 0; }
  const std::string& socketPath() const { return path_; }
  // A connection that has not sent a whole line this long after it came
  // or after its last answer is closed, however many bytes it trickled.
  void setReadTimeout(int milliseconds) { readTimeout_ = milliseconds; }
  std::size_t connectionCount() const { return connections_.size(); }

  // While one lives the server is busy: every line that arrives is
  // answered vdde::kBusy at once and handed to nobody, and conversations
  // that end meanwhile are not told to the handler. A null server is none.
  class Busy {
   public:
    explicit Busy(VDdeServer* server);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    // The server, while it is there.
    VDdeServer* server() const { return alive_ && *alive_ ? server_ : nullptr; }

   private:
    VDdeServer* server_;
    std::shared_ptr<bool> alive_;
  };
  bool isBusy() const { return busy_ > 0; }
  // Takes the connections and lines waiting now, without the event loop,
  // and closes connections past their deadline: what a long run of the
  // program's own calls now and then while it lets no events through.
  void answerWaiting();

  // The answer to the request being handled: the text for the item. The
  // last flag is the class library's, always 1 for the reply to a request.
  void advise(const VString& item, const VString& text, int flag);

 private:
  struct Connection;
  void acceptAll();
  void readFrom(int id);
  void handleLine(int id, const std::string& line);
  int deliver(Connection& connection);
  void reply(Connection& connection, bool ok, const std::string& dataOrError, bool withData);
  void flush(int id);
  void close(int id);
  void armTimeout(Connection& connection);
  void closeLate();
  void dropRetired();

  Handler handler_;
  int listenFd_ = -1;
  std::string path_;
  std::uint64_t inode_ = 0;  // of our socket file, so we never remove another's
  struct Notifiers;
  std::unique_ptr<Notifiers> listenNotifier_;
  std::map<int, std::unique_ptr<Connection>> connections_;
  int nextId_ = 1;
  int readTimeout_ = kDefaultReadTimeout;
  std::optional<std::string> answer_;  // set by advise while a request is handled
  std::shared_ptr<bool> alive_;
  std::vector<std::unique_ptr<QObject>> retired_;
  int depth_ = 0;  // handlers running
  int busy_ = 0;   // Busy objects alive
};
