// Verifies the password store without a secret service: the file's rights
// and place, that each field of the key tells passwords apart, that any
// bytes survive, and that passwords are replaced and forgotten; that a
// session bus without a secret service leaves the store with the file; and
// the same through a real secret service on a bus of the test's own.
#include "platform/mailapi/mime/secretstore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

namespace {

using mailmime::SecretKey;
using mailmime::SecretStore;

// No session bus: the store must take the file.
struct NoSessionBus {
  TempDir runtime{"secretrt"};
  ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  ScopedEnv runtimeDir{"XDG_RUNTIME_DIR", runtime.path().string()};
};

TEST(SecretStoreTest, KeepsPasswordsInAPrivateFileWithoutASecretService) {
  NoSessionBus noBus;
  UserDirs user("secrets");
  EXPECT_EQ(SecretStore::openService(), nullptr);
  auto store = SecretStore::open();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->where(), SecretStore::Where::kFile);

  const SecretKey key{"/srv/konferra/db1", 1, "ann@example.org",
                      "imaps://mail.example.org/INBOX smtps://mail.example.org:465"};
  EXPECT_EQ(store->lookUp(key), std::nullopt);
  EXPECT_TRUE(store->forget(key));
  ASSERT_TRUE(store->store(key, "first"));
  std::string file = (user.config() / "konferra" / "mailbox-passwords").string();
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(store->lookUp(key), "first");

  // Every field of the key tells two mailboxes apart.
  struct Other {
    const char* name;
    SecretKey key;
  };
  const Other others[] = {
      {"another database", {"/srv/konferra/db2", key.kind, key.loginName, key.dataPath}},
      {"another kind", {key.database, 0, key.loginName, key.dataPath}},
      {"another login name", {key.database, key.kind, "bob@example.org", key.dataPath}},
      {"another data path", {key.database, key.kind, key.loginName, "maildir:/home/ann/Maildir"}},
      {"a field's end moved", {key.database + "1", key.kind, key.loginName.substr(1), key.dataPath}},
  };
  for (const Other& other : others) {
    SCOPED_TRACE(other.name);
    EXPECT_EQ(store->lookUp(other.key), std::nullopt);
    ASSERT_TRUE(store->store(other.key, other.name));
  }
  for (const Other& other : others) EXPECT_EQ(store->lookUp(other.key), other.name);

  // Any bytes, kept by a new store as well; a new password replaces the old.
  const std::string odd("tab\there\nline\0nul \xc3\xa4", 20);
  ASSERT_TRUE(store->store(key, odd));
  EXPECT_EQ(SecretStore::open()->lookUp(key), odd);
  ASSERT_TRUE(store->store(key, ""));
  EXPECT_EQ(store->lookUp(key), "");

  ASSERT_TRUE(store->forget(key));
  EXPECT_EQ(store->lookUp(key), std::nullopt);
  EXPECT_EQ(store->lookUp(others[0].key), others[0].name);
  // The file holds no temporary copies.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(user.config() / "konferra")) ++entries;
  EXPECT_EQ(entries, 1);
}

// A session bus of the test's own: a dbus-daemon that is this process's
// child, ended and waited for. It starts no service on demand, so only
// what the test starts is on it.
class PrivateSessionBus {
 public:
  explicit PrivateSessionBus(const TempDir& dir) {
    std::string config = dir.file("bus.conf");
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:dir="
                          << dir.path().string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(out[0]);
      std::string configArg = "--config-file=" + config;
      std::string fd = "--print-address=" + std::to_string(out[1]);
      ::execlp("dbus-daemon", "dbus-daemon", configArg.c_str(), "--nofork", fd.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    char buffer[512];
    ssize_t n = pid_ > 0 ? ::read(out[0], buffer, sizeof buffer) : 0;
    ::close(out[0]);
    if (n > 0) {
      address_.assign(buffer, static_cast<std::size_t>(n));
      address_ = address_.substr(0, address_.find('\n'));
    }
  }
  ~PrivateSessionBus() { endChild(pid_); }
  const std::string& address() const { return address_; }

  static void endChild(pid_t pid) {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

// Runs `body` in a child process with the bus as its session bus (GLib
// ends a process whose session bus goes away, so the bus must outlive
// every process that used it); the child's exit status, 0 when it passed.
int withSessionBus(const PrivateSessionBus& bus, int (*body)()) {
  pid_t child = ::fork();
  if (child == 0) {
    ::alarm(60);  // a hung call fails the test instead of holding up the run
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

TEST(SecretStoreTest, TakesTheFileWhenTheBusHasNoSecretService) {
  TempDir dir("secretbus");
  PrivateSessionBus bus(dir);
  if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon to start";
  UserDirs user("secrets");
  EXPECT_EQ(withSessionBus(bus,
                           [] {
                             if (SecretStore::openService()) return 1;
                             auto store = SecretStore::open();
                             if (store->where() != SecretStore::Where::kFile) return 2;
                             return store->store({"db", 1, "ann", "maildir:/m"}, "pw") ? 0 : 3;
                           }),
            0);
  EXPECT_EQ(SecretStore::openFile()->lookUp({"db", 1, "ann", "maildir:/m"}), "pw");
}

// The desktop's keyring daemon on the bus, its login keyring made and
// unlocked in a directory of the test's.
class KeyringDaemon {
 public:
  KeyringDaemon(const PrivateSessionBus& bus, const TempDir& dir) {
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    int in[2];
    if (::pipe(in) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(in[1]);
      ::dup2(in[0], 0);
      setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
      setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
      setenv("HOME", dir.path().c_str(), 1);
      ::execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    (void)!::write(in[1], "keyring password", 16);
    ::close(in[1]);
  }
  ~KeyringDaemon() { PrivateSessionBus::endChild(pid_); }

 private:
  pid_t pid_ = -1;
};

TEST(SecretStoreTest, KeepsPasswordsInTheSecretService) {
  if (std::system("command -v gnome-keyring-daemon >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no secret service (gnome-keyring) installed";
  }
  TempDir dir("secretbus");
  PrivateSessionBus bus(dir);
  if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon to start";
  KeyringDaemon keyring(bus, dir);
  UserDirs user("secrets");
  EXPECT_EQ(withSessionBus(bus,
                           [] {
                             // The daemon takes its name on the bus a moment after it starts.
                             std::unique_ptr<SecretStore> store;
                             for (int tries = 0; tries < 100 && !store; ++tries) {
                               store = SecretStore::openService();
                               if (!store) ::usleep(100000);
                             }
                             if (!store || SecretStore::open()->where() != SecretStore::Where::kSecretService) return 1;
                             const SecretKey key{"/srv/db", 1, "ann@example.org", "imaps://mail.example.org/INBOX"};
                             const SecretKey other{"/srv/db", 0, "ann@example.org", "imaps://mail.example.org/INBOX"};
                             if (store->lookUp(key) || !store->store(key, "first") || !store->store(other, "other"))
                               return 2;
                             if (store->lookUp(key) != "first" || store->lookUp(other) != "other") return 3;
                             if (!store->store(key, "second") || store->lookUp(key) != "second") return 4;
                             if (!store->forget(key) || store->lookUp(key) || store->lookUp(other) != "other") return 5;
                             return 0;
                           }),
            0);
  // Nothing went into the file.
  EXPECT_FALSE(std::filesystem::exists(user.config() / "konferra" / "mailbox-passwords"));
}

}  // namespace
