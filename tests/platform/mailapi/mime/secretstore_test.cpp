// Verifies the password store without a secret service: the file's rights
// and place, that each field of the key tells passwords apart, that any
// bytes survive, and that passwords are replaced and forgotten; and that a
// session bus without a secret service leaves the store with the file.
#include "platform/mailapi/mime/secretstore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

// A session bus of the test's own, without a secret service on it: a
// dbus-daemon that is this process's child, ended and waited for.
class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(out[0]);
      std::string fd = "--print-address=" + std::to_string(out[1]);
      ::execlp("dbus-daemon", "dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork", fd.c_str(),
               static_cast<char*>(nullptr));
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
  ~PrivateSessionBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

TEST(SecretStoreTest, TakesTheFileWhenTheBusHasNoSecretService) {
  PrivateSessionBus bus;
  if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon to start";
  UserDirs user("secrets");
  // In a child: GLib ends a process whose session bus goes away.
  pid_t child = ::fork();
  if (child == 0) {
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    bool none = SecretStore::openService() == nullptr;
    auto store = SecretStore::open();
    bool file = store->where() == SecretStore::Where::kFile && store->store({"db", 1, "ann", "maildir:/m"}, "pw");
    ::_exit(none && file ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(SecretStore::openFile()->lookUp({"db", 1, "ann", "maildir:/m"}), "pw");
}

}  // namespace
