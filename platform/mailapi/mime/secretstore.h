// The workstation's store of mailbox passwords, which never go into the
// shared database: the desktop's secret service through libsecret, or
// without one a file only the user may read ($XDG_CONFIG_HOME/konferra/
// mailbox-passwords, mode 0600). A password is keyed by the database and
// the mailbox (its kind, login name and data path).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mailmime {

struct SecretKey {
  std::string database;
  int kind = 0;
  std::string loginName;
  std::string dataPath;
};

class SecretStore {
 public:
  enum class Where { kSecretService, kFile };

  // The secret service when the session has one, else the file.
  static std::unique_ptr<SecretStore> open();
  // The secret service, or null when the session has none.
  static std::unique_ptr<SecretStore> openService();
  // The file in the user's configuration directory.
  static std::unique_ptr<SecretStore> openFile();

  virtual ~SecretStore() = default;
  virtual Where where() const = 0;
  // Keeps the password under the key, in place of one kept before.
  virtual bool store(const SecretKey& key, std::string_view password) = 0;
  // The password kept under the key, if any.
  virtual std::optional<std::string> lookUp(const SecretKey& key) = 0;
  // Forgets the key's password; true also when none was kept.
  virtual bool forget(const SecretKey& key) = 0;
};

}  // namespace mailmime
