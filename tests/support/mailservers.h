// Real mail servers for the mail tests, on loopback only: Dovecot serving
// IMAP and POP3 from Maildirs in a directory of the test's own, and an
// aiosmtpd SMTP server whose handler delivers each recipient's copy into
// that user's Maildir. Each server is waited for with a bound and ended by
// its pid when the fixture goes. `missing()` names a server that is not
// installed, for the tests to skip with.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"

extern char** environ;

class MailServers {
 public:
  static constexpr const char kDomain[] = "example.test";
  static constexpr const char kDovecot[] = "/usr/sbin/dovecot";
  static constexpr const char kPython[] = "/usr/bin/python3";

  struct Options {
    std::vector<std::string> users = {"alice", "bob", "carol"};
    // address=code: the SMTP server answers that code (550, 451, 452) to the
    // recipient, or takes it and then closes the connection ("close") or
    // answers its next RSET with 421 and closes it ("idle").
    std::map<std::string, std::string> refusals;
    bool tls = false;       // also imaps and pop3s, STARTTLS on the plain ports and SMTP, with a certificate made here
    int smtpSizeLimit = 0;  // the SMTP server's SIZE, when not 0
  };

  // Empty when both servers can run here, else what is missing.
  static std::string missing() {
    if (access(kDovecot, X_OK) != 0) return "Dovecot is not installed (dovecot-imapd, dovecot-pop3d)";
    if (access("/usr/lib/dovecot/imap", X_OK) != 0) return "Dovecot's IMAP server is not installed (dovecot-imapd)";
    if (access("/usr/lib/dovecot/pop3", X_OK) != 0) return "Dovecot's POP3 server is not installed (dovecot-pop3d)";
    if (access(kPython, X_OK) != 0) return "python3 is not installed";
    if (run({kPython, "-c", "import aiosmtpd"}) != 0) return "aiosmtpd is not installed (python3-aiosmtpd)";
    return {};
  }

  MailServers() : MailServers(Options()) {}
  explicit MailServers(Options options) : options_(std::move(options)), dir_("konferra-mail") {
    // Dovecot's own processes run as its users, and the mail as nobody.
    chmod(dir_.path().c_str(), 0755);
    for (const char* sub : {"run", "state", "mail", "home"}) std::filesystem::create_directories(dir_ / sub);
    mailUid_ = geteuid() == 0 ? 65534 : static_cast<int>(geteuid());
    mailGid_ = geteuid() == 0 ? 65534 : static_cast<int>(getegid());
    for (const std::string& user : options_.users) {
      for (const char* sub : {"tmp", "new", "cur"}) std::filesystem::create_directories(maildir(user) / sub);
      std::filesystem::create_directories(dir_ / "home" / user);
      chownTree(maildir(user));
      chownTree(dir_ / "home" / user);
    }
    if (options_.tls) {
      if (run({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
               "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout",
               (dir_ / "key.pem").c_str(), "-out", (dir_ / "cert.pem").c_str()}) != 0) {
        error_ = "openssl could not make a certificate";
        return;
      }
    }
    // A port found free can be taken by another test before a server binds
    // it, so a start that fails is tried again on other ports.
    for (int attempt = 0; attempt < 3; ++attempt) {
      error_.clear();
      pickPorts();
      writeConfig();
      if (startDovecot() && startSmtp()) return;
      end(smtpPid_);
      end(dovecotPid_);
    }
  }

  ~MailServers() {
    end(smtpPid_);
    end(dovecotPid_);
  }
  MailServers(const MailServers&) = delete;
  MailServers& operator=(const MailServers&) = delete;

  // Empty when both servers answer, else what went wrong (with Dovecot's log).
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }

  int imapPort() const { return imapPort_; }
  int imapsPort() const { return imapsPort_; }
  int pop3Port() const { return pop3Port_; }
  int pop3sPort() const { return pop3sPort_; }
  int smtpPort() const { return smtpPort_; }
  std::string caFile() const { return (dir_ / "cert.pem").string(); }
  std::string address(const std::string& user) const { return user + "@" + kDomain; }
  std::string password(const std::string& user) const { return user + "-secret"; }
  std::filesystem::path maildir(const std::string& user) const { return dir_ / "mail" / user; }
  std::string imapUrl(const std::string& folder = "INBOX") const {
    return "imap://127.0.0.1:" + std::to_string(imapPort_) + "/" + folder;
  }
  std::string pop3Url() const { return "pop3://127.0.0.1:" + std::to_string(pop3Port_); }
  std::string smtpUrl() const { return "smtp://127.0.0.1:" + std::to_string(smtpPort_); }
  std::string maildirUrl(const std::string& user) const { return "maildir:" + maildir(user).string(); }

  // Mail the test puts in place itself is handed to the mail user.
  void chownTree(const std::filesystem::path& path) const {
    if (geteuid() != 0) return;
    if (lchown(path.c_str(), static_cast<uid_t>(mailUid_), static_cast<gid_t>(mailGid_)) != 0) return;
    if (!std::filesystem::is_directory(path)) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      if (lchown(entry.path().c_str(), static_cast<uid_t>(mailUid_), static_cast<gid_t>(mailGid_)) != 0) return;
    }
  }

  // What the SMTP server saw, in order: a line "<connection> message
  // <recipients>" for each message and "<connection> quit" for each QUIT,
  // its connections numbered from 1.
  std::vector<std::string> smtpLog() const {
    std::vector<std::string> lines;
    std::ifstream in(smtpLogPath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void stopSmtp() { end(smtpPid_); }

  void stopDovecot() { end(dovecotPid_); }
  bool startDovecot() {
    std::string conf = (dir_ / "dovecot.conf").string();
    dovecotPid_ = spawn({kDovecot, "-F", "-c", conf.c_str()}, {});
    if (!waitForPort(dovecotPid_, imapPort_) || !waitForPort(dovecotPid_, pop3Port_)) {
      error_ = "Dovecot did not start: " + log();
      return false;
    }
    return true;
  }

  std::string log() const {
    std::ifstream in(dir_ / "dovecot.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs a program without a shell and gives its exit status.
  static int run(const std::vector<const char*>& argv) {
    pid_t pid = spawn(argv, {}, true);
    if (pid <= 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  void writeConfig() {
    std::ofstream passwd(dir_ / "passwd");
    for (const std::string& user : options_.users) {
      passwd << user << ":{PLAIN}" << password(user) << ":" << mailUid_ << ":" << mailGid_
             << "::" << (dir_ / "home" / user).string() << "\n";
    }
    passwd.close();
    chmod((dir_ / "passwd").c_str(), 0644);
    std::ofstream conf(dir_ / "dovecot.conf");
    std::string d = dir_.path().string();
    conf << "protocols = imap pop3\n"
         << "listen = 127.0.0.1\n"
         << "base_dir = " << d << "/run\n"
         << "state_dir = " << d << "/state\n"
         << "log_path = " << d << "/dovecot.log\n"
         << "info_log_path = " << d << "/dovecot.log\n"
         << "disable_plaintext_auth = no\n"
         << "auth_mechanisms = plain login\n"
         << "mail_location = maildir:" << d << "/mail/%u\n"
         << "first_valid_uid = " << (mailUid_ > 0 ? 1 : 0) << "\n"
         << "pop3_uidl_format = %08Xv%08Xu\n"
         << internalUsers() << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << d
         << "/passwd\n}\n"
         << "userdb {\n  driver = passwd-file\n  args = username_format=%u " << d << "/passwd\n}\n";
    if (options_.tls) {
      conf << "ssl = yes\nssl_cert = <" << d << "/cert.pem\nssl_key = <" << d << "/key.pem\n";
    } else {
      conf << "ssl = no\n";
    }
    conf << "service imap-login {\n  inet_listener imap {\n    port = " << imapPort_
         << "\n  }\n  inet_listener imaps {\n    port = " << imapsPort_ << "\n"
         << (options_.tls ? "    ssl = yes\n" : "") << "  }\n}\n"
         << "service pop3-login {\n  inet_listener pop3 {\n    port = " << pop3Port_
         << "\n  }\n  inet_listener pop3s {\n    port = " << pop3sPort_ << "\n"
         << (options_.tls ? "    ssl = yes\n" : "") << "  }\n}\n";
  }

  // Run by an ordinary user, Dovecot's own processes can only be that user.
  static std::string internalUsers() {
    if (geteuid() == 0) return {};
    const passwd* me = getpwuid(geteuid());
    if (!me) return {};
    return std::string("default_internal_user = ") + me->pw_name + "\ndefault_login_user = " + me->pw_name + "\n";
  }

  bool startSmtp() {
    std::string refusals;
    for (const auto& [address, code] : options_.refusals)
      refusals += (refusals.empty() ? "" : ",") + address + "=" + code;
    std::string listen = "127.0.0.1:" + std::to_string(smtpPort_);
    std::string root = (dir_ / "mail").string();
    std::string uid = std::to_string(geteuid() == 0 ? mailUid_ : -1);
    std::string gid = std::to_string(geteuid() == 0 ? mailGid_ : -1);
    std::string pythonPath = "PYTHONPATH=" + std::string(KONFERRA_SOURCE_DIR) + "/tests/support";
    std::string size = std::to_string(options_.smtpSizeLimit);
    std::string cert = (dir_ / "cert.pem").string();
    std::string key = (dir_ / "key.pem").string();
    std::vector<const char*> argv = {kPython, "-m", "aiosmtpd", "-n", "-l", listen.c_str()};
    if (options_.smtpSizeLimit > 0) argv.insert(argv.end(), {"-s", size.c_str()});
    if (options_.tls) argv.insert(argv.end(), {"--tlscert", cert.c_str(), "--tlskey", key.c_str()});
    std::string log = smtpLogPath().string();
    argv.insert(argv.end(), {"-c", "mailcatcher.MaildirDelivery", root.c_str(), uid.c_str(), gid.c_str(),
                             refusals.c_str(), log.c_str()});
    smtpPid_ = spawn(argv, {pythonPath, "PYTHONDONTWRITEBYTECODE=1"});
    if (waitForPort(smtpPid_, smtpPort_)) return true;
    error_ = "aiosmtpd did not start";
    return false;
  }

  static pid_t spawn(const std::vector<const char*>& argv, const std::vector<std::string>& extraEnv,
                     bool quiet = false) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    for (const std::string& e : extraEnv) envText.push_back(e);
    std::vector<char*> env;
    for (std::string& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<char*> args;
    for (const char* a : argv) args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  static bool waitForPort(pid_t pid, int port) {
    if (pid <= 0) return false;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return false;
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(fd);
      if (up) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  static void end(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
  }

  std::filesystem::path smtpLogPath() const { return dir_ / "smtp.log"; }

  // The sockets stay bound until every port is picked: one closed at once
  // leaves its port free for the next pick, and Dovecot refuses a port
  // named for two listeners.
  void pickPorts() {
    std::vector<int*> ports = {&imapPort_, &pop3Port_, &smtpPort_};
    if (options_.tls) ports.insert(ports.end(), {&imapsPort_, &pop3sPort_});
    std::vector<int> fds;
    for (int* port : ports) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      socklen_t size = sizeof address;
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
      fds.push_back(fd);
      *port = ntohs(address.sin_port);
    }
    for (int fd : fds) close(fd);
  }

  Options options_;
  TempDir dir_;
  int mailUid_ = 65534;
  int mailGid_ = 65534;
  int imapPort_ = 0, imapsPort_ = 0, pop3Port_ = 0, pop3sPort_ = 0, smtpPort_ = 0;
  pid_t dovecotPid_ = -1;
  pid_t smtpPid_ = -1;
  std::string error_;
};
