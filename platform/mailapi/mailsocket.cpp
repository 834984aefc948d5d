// The connection under the IMAP and SMTP clients.
#include "platform/mailapi/detail/mailsocket.h"

#include <QEventLoop>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>

// The length is passed along, so zero bytes within the data are encoded like any others.
std::string mailBase64(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

MailSocket::MailSocket(MailWaits waits, std::string caFile) : waits_(std::move(waits)), caFile_(std::move(caFile)) {}

// The signal handlers hold `this`, so they are cut off before the members they write to are
// destroyed.
MailSocket::~MailSocket() { disconnect(); }

bool MailSocket::isEncrypted() const { return socket_ && socket_->isEncrypted(); }

bool MailSocket::isConnected() const { return socket_ && !closed_; }

// One object can be connected again and again: the old socket is dropped and its buffered input,
// error text and closed flag are reset before the new one starts. The handlers are attached before
// connecting, so that early failures are caught too.
MailStatus MailSocket::connectTo(const std::string& host, int port, bool tls) {
  disconnect();
  host_ = host;
  closed_ = false;
  error_.clear();
  in_.clear();
  taken_ = 0;
  socket_ = std::make_unique<QSslSocket>();
  if (!caFile_.empty()) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(QString::fromStdString(caFile_));
    socket_->setSslConfiguration(config);
  }
  QObject::connect(socket_.get(), &QAbstractSocket::errorOccurred, socket_.get(), [this](QAbstractSocket::SocketError) {
    // Only the first error is kept, so the general error that follows a failed handshake does not
    // replace the certificate's own message set below.
    if (error_.empty()) error_ = socket_->errorString().toStdString();
  });
  QObject::connect(socket_.get(), &QSslSocket::sslErrors, socket_.get(), [this](const QList<QSslError>& errors) {
    // The errors are noted but not ignored, so Qt gives up the handshake when a certificate does
    // not hold.
    if (!errors.isEmpty()) error_ = errors.front().errorString().toStdString();
  });
  QObject::connect(socket_.get(), &QAbstractSocket::disconnected, socket_.get(), [this] { closed_ = true; });
  MailStatus status;
  if (tls) {
    socket_->connectToHostEncrypted(QString::fromStdString(host), static_cast<quint16>(port));
    status = wait(Until::kEncrypted, waits_.connectMs);
  } else {
    socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
    status = wait(Until::kConnected, waits_.connectMs);
  }
  // Commands go out at once: the next one may follow before the server
  // has acknowledged the last.
  if (status.ok()) socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  return status;
}

// Needs a plain connection already made by connectTo, and comes after the server has agreed to the
// change. It returns only when encryption is up or has failed.
MailStatus MailSocket::startTls() {
  // Whatever the server sent before the handshake is no longer to be trusted.
  in_.clear();
  taken_ = 0;
  socket_->startClientEncryption();
  return wait(Until::kEncrypted, waits_.connectMs);
}

MailStatus MailSocket::write(std::string_view bytes) {
  if (!isConnected()) return MailStatus::fail(MailFailure::kDropped, "the server closed the connection");
  socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
  // What the system takes at once needs no turn of the event loop.
  socket_->flush();
  // Success means that the bytes have left Qt's buffers, both plain and encrypted, not that the
  // server has read or answered them.
  return wait(Until::kWritten, waits_.answerMs);
}

// Returns once at least one new byte has come, which may be less than an answer, so callers read
// in a loop.
MailStatus MailSocket::readMore() { return wait(Until::kMoreData, waits_.answerMs); }

// Lines already held are given out without waiting. From "OK\r\nNEXT" the line is "OK", four bytes
// are consumed and "NEXT" stays for the next call.
MailStatus MailSocket::readLine(std::string& line) {
  for (;;) {
    // The view is taken afresh on each round, because reading more may move the buffer.
    std::string_view in = pending();
    std::size_t end = in.find('\n');
    if (end != std::string_view::npos) {
      line = std::string(in.substr(0, end > 0 && in[end - 1] == '\r' ? end - 1 : end));
      consume(end + 1);
      return {};
    }
    // No line is that long in any answer we read by lines.
    if (in.size() > 1024 * 1024) return MailStatus::fail(MailFailure::kFailed, "the server's answer has no line end");
    if (MailStatus more = readMore(); !more.ok()) return more;
  }
}

void MailSocket::consume(std::size_t n) {
  // The count is cut to what is held, so asking for too much just empties the buffer. With 100
  // bytes held, taking 30 moves nothing; taking 25 more passes half, and the remaining 45 move to
  // the front.
  taken_ += std::min(n, in_.size() - taken_);
  // The front goes only once it is half of what is held: answers taken one
  // by one from a long run of them do not move the rest each time.
  if (taken_ == in_.size()) {
    in_.clear();
    taken_ = 0;
  } else if (taken_ >= in_.size() / 2) {
    in_.erase(0, taken_);
    taken_ = 0;
  }
}

// May be called at any time, also twice. The connection is broken off without waiting for unsent
// bytes.
void MailSocket::disconnect() {
  if (!socket_) return;
  socket_->disconnect();  // no more calls into this object from its signals
  socket_->abort();
  socket_.reset();
  closed_ = true;
}

void MailSocket::take() {
  if (!socket_) return;
  // Straight into the buffer: whole messages pass through here.
  qint64 available = socket_->bytesAvailable();
  if (available <= 0) return;
  std::size_t had = in_.size();
  in_.resize(had + static_cast<std::size_t>(available));
  qint64 got = socket_->read(in_.data() + had, available);
  // The buffer was grown by what was on offer and now shrinks to what was read; a failed read
  // returns -1, which counts as nothing.
  in_.resize(had + static_cast<std::size_t>(std::max<qint64>(got, 0)));
}

// Each blocking step comes through here. It runs an event loop until the condition holds, the
// connection ends, the user stops it or `ms` has passed. Success is tested ahead of failure, so
// bytes that arrived just before the server closed are still handed up.
MailStatus MailSocket::wait(Until until, int ms) {
  // Measured before the first test, so that only bytes added during this wait count as more data.
  std::size_t had = in_.size();
  auto done = [&] {
    switch (until) {
      case Until::kConnected:
        return socket_->state() == QAbstractSocket::ConnectedState;
      case Until::kEncrypted:
        return socket_->isEncrypted();
      case Until::kWritten:
        return socket_->bytesToWrite() == 0 && socket_->encryptedBytesToWrite() == 0;
      case Until::kMoreData:
        take();
        return in_.size() > had;
    }
    return true;
  };
  auto failed = [&] { return closed_ || socket_->state() == QAbstractSocket::UnconnectedState; };
  if (done()) return {};
  QEventLoop loop;
  QTimer tick;
  // The signals wake the loop for network events; the tick is there so that `stop` is asked about
  // every 25 ms even when nothing arrives.
  tick.setInterval(25);
  bool timedOut = false;
  bool stopped = false;
  QTimer::singleShot(ms, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  auto check = [&] {
    if (waits_.stop && waits_.stop()) stopped = true;
    if (stopped || done() || failed()) loop.quit();
  };
  QObject::connect(&tick, &QTimer::timeout, &loop, check);
  QObject::connect(socket_.get(), &QIODevice::readyRead, &loop, check);
  QObject::connect(socket_.get(), &QAbstractSocket::connected, &loop, check);
  QObject::connect(socket_.get(), &QSslSocket::encrypted, &loop, check);
  QObject::connect(socket_.get(), &QIODevice::bytesWritten, &loop, check);
  QObject::connect(socket_.get(), &QSslSocket::encryptedBytesWritten, &loop, check);
  QObject::connect(socket_.get(), &QAbstractSocket::disconnected, &loop, check);
  QObject::connect(socket_.get(), &QAbstractSocket::errorOccurred, &loop, check);
  tick.start();
  // Asked again right before entering, since a quit has no effect on a loop that is not yet
  // running.
  if (!done() && !failed()) loop.exec();
  if (done()) return {};
  if (stopped) {
    // After a stop or a timeout the connection is given up: an answer that came late would
    // otherwise be taken for the answer to the next command.
    disconnect();
    return MailStatus::fail(MailFailure::kStopped, "stopped");
  }
  bool connecting = until == Until::kConnected || until == Until::kEncrypted;
  std::string why = error_;
  if (timedOut) {
    why = "no answer from " + host_ + " within " + std::to_string(ms / 1000) + " seconds";
    disconnect();
    return MailStatus::fail(MailFailure::kNoConnection, why);
  }
  if (why.empty()) why = "the server closed the connection";
  if (connecting && until == Until::kConnected) return MailStatus::fail(MailFailure::kNoConnection, why);
  if (connecting) return MailStatus::fail(MailFailure::kNoConnection, "no secure connection to " + host_ + ": " + why);
  // kDropped is kept for a connection that was up and then lost; failures while connecting or
  // encrypting give kNoConnection.
  return MailStatus::fail(MailFailure::kDropped, why);
}
