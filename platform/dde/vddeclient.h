// VDdeClient: the other program's side of a conversation, for the
// command-line client and for tests. Every call waits for the program's
// answer, at most the timeout.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class VDdeClient {
 public:
  struct Reply {
    bool ok = false;
    std::string data;   // a request's answer
    std::string error;  // why it was refused, or what went wrong here
  };
  static constexpr int kDefaultTimeout = 60000;
  // Said when the program closed the connection or did not answer.
  static constexpr const char kNoAnswer[] = "no answer";

  VDdeClient() = default;
  ~VDdeClient();
  VDdeClient(const VDdeClient&) = delete;
  VDdeClient& operator=(const VDdeClient&) = delete;

  // Connects to the program with that process id, or to a socket file.
  bool connect(int pid);
  bool connectTo(const std::string& socketPath);
  bool isConnected() const { return fd_ >= 0; }
  void close();
  void setTimeout(int milliseconds) { timeout_ = milliseconds; }

  Reply initiate(const std::string& service, const std::string& topic);
  Reply request(const std::string& item);
  Reply pokeText(const std::string& item, const std::string& text);
  Reply pokePicture(const std::string& item, std::span<const std::uint8_t> png);
  Reply execute(const std::string& command);
  Reply advise(const std::string& item);
  Reply unadvise(const std::string& item);
  Reply terminate();
  // Sends a line as it stands (its line end is added) and waits for the
  // answer; for lines the calls above never make.
  Reply sendLine(const std::string& line);

 private:
  bool readLine(std::string& line);
  int fd_ = -1;
  int timeout_ = kDefaultTimeout;
  std::string in_;
};
