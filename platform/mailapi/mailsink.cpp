// Choosing the sink, checking addresses, and the local system's sendmail.
#include "platform/mailapi/mailsink.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include "platform/mailapi/detail/smtpwire.h"
#include "platform/mailapi/detail/sources.h"

namespace {

// sendmail -t takes the recipients from the message's own headers; it says
// only whether it took the message, so every good address shares that answer.
class SendmailSink : public MailSink {
 public:
  SendmailSink(std::string program, MailWaits waits) : program_(std::move(program)), waits_(std::move(waits)) {}

  SendResult send(const std::string& from, const std::vector<std::string>& to, std::string_view message) override {
    (void)from;
    SendResult result;
    bool any = false;
    for (const std::string& address : to) {
      RecipientResult r{address, RecipientResult::Outcome::kAccepted, {}};
      if (!isSendableAddress(address)) {
        r.outcome = RecipientResult::Outcome::kRefusedForGood;
        r.text = "not a valid address: " + address;
      } else {
        any = true;
      }
      result.recipients.push_back(std::move(r));
    }
    // With no good address the program is not started; the first refusal, if there is one, gives
    // the text of the whole result.
    if (!any) {
      result.status = MailStatus::fail(MailFailure::kRecipientRefused,
                                       result.recipients.empty() ? "no recipients" : result.recipients.front().text);
      return result;
    }
    result.status = run(message);
    if (!result.status.ok()) {
      for (RecipientResult& r : result.recipients) {
        // The outcome stays kAccepted when the run fails; only the text tells why, and the status
        // tells that nobody got the message. Addresses refused earlier keep their own reason.
        if (r.outcome == RecipientResult::Outcome::kAccepted) r.text = result.status.text;
      }
    }
    return result;
  }

 private:
  MailStatus run(std::string_view message) {
    QProcess process;
    process.setProgram(QString::fromStdString(program_));
    // With -i a line holding a single dot does not end the message, so the text needs no dot
    // doubling as in smtpData.
    process.setArguments({QStringLiteral("-t"), QStringLiteral("-i")});
    // Error output is merged in, so that what the program complains about can become the failure
    // text below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QTimer tick;
    bool stopped = false;
    bool timedOut = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      if (waits_.stop && waits_.stop()) {
        stopped = true;
        loop.quit();
      }
    });
    // The loop is the timer's context, so the timer cannot fire into these locals after run has
    // returned.
    QTimer::singleShot(waits_.answerMs, &loop, [&] {
      timedOut = true;
      loop.quit();
    });
    process.start();
    if (!process.waitForStarted(waits_.connectMs)) {
      return MailStatus::fail(MailFailure::kNoConnection, program_ + ": " + process.errorString().toStdString());
    }
    // sendmail reads the message as the file it is, line ends and all.
    process.write(message.data(), static_cast<qint64>(message.size()));
    // The end of input is what tells the program that the message is complete; without it the
    // program would go on waiting for more.
    process.closeWriteChannel();
    tick.start(25);
    // A quick program may have finished while its start was awaited. The quit sent then is lost on
    // a loop not yet running, so the state is asked before entering it.
    if (process.state() != QProcess::NotRunning) loop.exec();
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      // The killed process is given a second to end, so that it is normally gone before `process`
      // is destroyed.
      process.waitForFinished(1000);
      if (stopped) return MailStatus::fail(MailFailure::kStopped, "stopped");
      return MailStatus::fail(MailFailure::kNoConnection, program_ + " did not finish within " +
                                                              std::to_string(waits_.answerMs / 1000) + " seconds");
    }
    (void)timedOut;
    std::string said = QString::fromLocal8Bit(process.readAll()).trimmed().toStdString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      return MailStatus::fail(MailFailure::kFailed,
                              said.empty() ? program_ + " ended with " + std::to_string(process.exitCode()) : said);
    }
    return {};
  }

  std::string program_;
  MailWaits waits_;
};

}  // namespace

// The domain needs no dot, so "user@localhost" passes, while "@x.org", "user@", "a@b@c" and
// "user@x..org" do not.
bool isSendableAddress(std::string_view address) {
  if (address.empty() || address.size() > 254) return false;
  // A second @ belongs in a quoted local part, which nobody here needs.
  std::size_t at = address.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 == address.size() || address.rfind('@') != at) return false;
  for (char c : address) {
    auto u = static_cast<unsigned char>(c);
    // Codes up to 32 are the blank and the control characters, among them CR and LF, which would
    // end an SMTP command line early; 127 and above are DEL and bytes outside ASCII.
    if (u <= 32 || u >= 127 || c == '<' || c == '>' || c == '(' || c == ')' || c == ',' || c == ';' || c == '\\' ||
        c == '"') {
      return false;
    }
  }
  std::string_view domain = address.substr(at + 1);
  if (domain.starts_with('.') || domain.ends_with('.') || domain.find("..") != std::string_view::npos) {
    return false;
  }
  return true;
}

// Makes the body that follows DATA: line ends become CR LF, a dot that begins a line is doubled,
// and a lone dot closes it. ".a\nb" becomes "..a\r\nb\r\n.\r\n"; an empty message gives just the
// closing line.
std::string smtpData(std::string_view message) {
  std::string out;
  out.reserve(message.size() + message.size() / 50 + 8);
  bool lineStart = true;
  for (std::size_t i = 0; i < message.size(); ++i) {
    char c = message[i];
    if (lineStart && c == '.') out += '.';
    lineStart = false;
    if (c == '\r') {
      // The LF of a CR LF pair is skipped so that the pair gives one line end; a CR or LF alone
      // gives one too.
      if (i + 1 < message.size() && message[i + 1] == '\n') ++i;
      out += "\r\n";
      lineStart = true;
    } else if (c == '\n') {
      out += "\r\n";
      lineStart = true;
    } else {
      out += c;
    }
  }
  if (!lineStart) out += "\r\n";
  out += ".\r\n";
  return out;
}

std::unique_ptr<MailSink> makeMailSink(const MailAccount& account, const MailWaits& waits) {
  // The empty URL is dealt with before parsing, since it means the local system here and not an
  // error.
  if (account.url.empty()) return makeSendmailSink("/usr/sbin/sendmail", waits);
  std::optional<MailUrl> url = parseMailUrl(account.url);
  if (!url || (url->scheme != "smtp" && url->scheme != "smtps")) return nullptr;
  return makeSmtpSink(*url, account, waits);
}

std::unique_ptr<MailSink> makeSendmailSink(std::string program, const MailWaits& waits) {
  return std::make_unique<SendmailSink>(std::move(program), waits);
}
