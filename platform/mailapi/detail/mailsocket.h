// A line-oriented connection for the IMAP and SMTP clients: plain, TLS from
// the start or upgraded by STARTTLS, every wait bounded. A wait runs a
// nested event loop, so the program's windows (and the progress box with
// its Stop button) keep being served; a timer asks the stop callback.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/mailapi/mailaccount.h"
#include "platform/mailapi/mailstatus.h"

class QSslSocket;

// For the logins of both clients.
std::string mailBase64(std::string_view bytes);

class MailSocket {
 public:
  MailSocket(MailWaits waits, std::string caFile);
  ~MailSocket();
  MailSocket(const MailSocket&) = delete;
  MailSocket& operator=(const MailSocket&) = delete;

  MailStatus connectTo(const std::string& host, int port, bool tls);
  // After the server agreed to STARTTLS.
  MailStatus startTls();
  bool isEncrypted() const;
  bool isConnected() const;
  MailStatus write(std::string_view bytes);
  // Waits until the buffer holds more than it did; a closed connection is
  // kDropped, no answer within the bound kNoConnection.
  MailStatus readMore();
  // One line without its CR LF.
  MailStatus readLine(std::string& line);
  // What has come and is not taken yet.
  std::string_view pending() const { return std::string_view(in_).substr(taken_); }
  // Takes `n` bytes from the front of what is pending.
  void consume(std::size_t n);
  void disconnect();

 private:
  enum class Until { kConnected, kEncrypted, kMoreData, kWritten };
  MailStatus wait(Until until, int ms);
  void take();

  MailWaits waits_;
  std::string caFile_;
  std::string host_;
  std::unique_ptr<QSslSocket> socket_;
  std::string in_;
  std::size_t taken_ = 0;  // the front of in_ already taken
  bool closed_ = false;
  std::string error_;
};
