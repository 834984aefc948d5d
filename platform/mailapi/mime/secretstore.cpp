// The password store over libsecret and over a private file.
#include "platform/mailapi/mime/secretstore.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/mailapi/mime/detail/writeall.h"
#include "platform/win/winprofile.h"

namespace mailmime {

namespace {

// --- The secret service ---------------------------------------------------

const SecretSchema* mailboxSchema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    // Without a flag that says otherwise, libsecret matches the schema's name as well as the
    // attributes. Changing the name or an attribute would leave passwords kept earlier out of
    // reach.
    s.name = "org.konferra.MailboxPassword";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"database", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"kind", SECRET_SCHEMA_ATTRIBUTE_INTEGER};
    s.attributes[2] = {"login", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[3] = {"datapath", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // The entry with a null name ends the list for libsecret.
    s.attributes[4] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// The key as libsecret's attribute table; the caller unrefs it.
GHashTable* attributesOf(const SecretKey& key) {
  // The keys are string literals and are not freed; the values are copies that the table frees
  // with g_free.
  GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
  g_hash_table_insert(table, const_cast<char*>("database"), g_strdup(key.database.c_str()));
  g_hash_table_insert(table, const_cast<char*>("kind"), g_strdup(std::to_string(key.kind).c_str()));
  g_hash_table_insert(table, const_cast<char*>("login"), g_strdup(key.loginName.c_str()));
  g_hash_table_insert(table, const_cast<char*>("datapath"), g_strdup(key.dataPath.c_str()));
  return table;
}

class ServiceStore final : public SecretStore {
 public:
  Where where() const override { return Where::kSecretService; }

  bool store(const SecretKey& key, std::string_view password) override {
    GHashTable* attributes = attributesOf(key);
    // The label is what a keyring program shows to the user. Look-ups go by the attributes alone.
    std::string label = "Konferra mailbox " + key.loginName + " (" + key.database + ")";
    std::string secret(password);
    GError* error = nullptr;
    gboolean done = secret_password_storev_sync(mailboxSchema(), attributes, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                secret.c_str(), nullptr, &error);
    g_hash_table_unref(attributes);
    // The reason of a failure is dropped; the caller learns only that the password was not kept.
    if (error) g_error_free(error);
    return done;
  }

  std::optional<std::string> lookUp(const SecretKey& key) override {
    GHashTable* attributes = attributesOf(key);
    GError* error = nullptr;
    gchar* secret = secret_password_lookupv_sync(mailboxSchema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error) g_error_free(error);
    // Null stands both for a password never kept and for a service that failed, so the caller
    // cannot tell the two apart.
    if (!secret) return std::nullopt;
    std::string password(secret);
    // libsecret's own function has to free this string; it also wipes the memory first.
    secret_password_free(secret);
    return password;
  }

  bool forget(const SecretKey& key) override {
    GHashTable* attributes = attributesOf(key);
    GError* error = nullptr;
    secret_password_clearv_sync(mailboxSchema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    // The call's own result is false when there was nothing to remove as well, so the error alone
    // decides. That keeps the promise that forgetting an unknown key succeeds.
    bool failed = error != nullptr;
    if (error) g_error_free(error);
    return !failed;
  }
};

// Whether the session has a bus at all; without one libsecret would try to
// start a bus of its own.
bool sessionBusThere() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  // Without the variable, the usual socket "bus" in the runtime directory is looked for. It must
  // be a socket; a plain file of that name does not count.
  return runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// --- The file ---------------------------------------------------------------
// One line a password: the key's four fields and the password, each in
// hexadecimal so that no byte of theirs can break the line.

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // A char may be negative, and shifting it would then give an index outside the digits. The
    // byte E9 gives "e9".
    auto u = static_cast<unsigned char>(c);
    out += digits[u >> 4];
    out += digits[u & 15];
  }
  return out;
}

std::optional<std::string> unhex(std::string_view text) {
  // Takes only what hex writes: an even number of lower case digits. Anything else gives nullopt,
  // so a damaged line reads as no password. "e9" gives 14 * 16 + 9 = 233.
  if (text.size() % 2) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = value(text[i]), low = value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

// Database "db", kind 1, login "a" and an empty path give "6462", "1", "61" and an empty field,
// with tabs between. No field can contain a tab, so equal lines mean equal keys.
std::string keyLine(const SecretKey& key) {
  return hex(key.database) + "\t" + std::to_string(key.kind) + "\t" + hex(key.loginName) + "\t" + hex(key.dataPath);
}

// Holds nothing but the path; each call reads the file afresh, and a change writes it anew as a
// whole.
class FileStore final : public SecretStore {
 public:
  explicit FileStore(std::string path) : path_(std::move(path)) {}
  Where where() const override { return Where::kFile; }

  bool store(const SecretKey& key, std::string_view password) override {
    // Dropping the key's old line before adding the new one keeps the file at one line a key.
    std::vector<std::string> lines = othersThan(key);
    lines.push_back(keyLine(key) + "\t" + hex(password));
    return save(lines);
  }

  std::optional<std::string> lookUp(const SecretKey& key) override {
    // The closing tab matters: without it, data path "a" (61) would also match the line of "ab"
    // (6162).
    std::string prefix = keyLine(key) + "\t";
    for (const std::string& line : read()) {
      if (line.compare(0, prefix.size(), prefix) == 0) return unhex(std::string_view(line).substr(prefix.size()));
    }
    return std::nullopt;
  }

  bool forget(const SecretKey& key) override {
    std::vector<std::string> all = read();
    std::vector<std::string> lines = othersThan(key);
    // Equal counts mean that the key had no line, so nothing is written and no file is created.
    return lines.size() == all.size() || save(lines);
  }

 private:
  std::vector<std::string> read() const {
    std::vector<std::string> lines;
    // A file that does not exist yet gives no lines, so the first store begins with an empty list.
    std::ifstream in(path_, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }

  std::vector<std::string> othersThan(const SecretKey& key) const {
    std::string prefix = keyLine(key) + "\t";
    std::vector<std::string> lines;
    for (std::string& line : read()) {
      if (line.compare(0, prefix.size(), prefix) != 0) lines.push_back(std::move(line));
    }
    return lines;
  }

  // The new file is written beside the old one, made 0600 before any
  // password goes in, and put in its place whole.
  bool save(const std::vector<std::string>& lines) const {
    // A failure here need not be looked at: without the directory mkostemp fails, and save returns
    // false.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
    std::string temporary = path_ + ".XXXXXX";
    // Replaces the six X's in the string itself, so temporary holds the real name afterwards. It
    // lies in the same directory because rename cannot cross file systems.
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) return false;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    // The bytes must be on disk before the rename, or a crash could leave the new name with
    // incomplete content.
    bool whole = detail::writeAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0) whole = false;
    // On any failure the temporary file goes and the old file stays as it was.
    if (!whole || ::rename(temporary.c_str(), path_.c_str()) != 0) {
      ::unlink(temporary.c_str());
      return false;
    }
    return true;
  }

  std::string path_;
};

}  // namespace

std::unique_ptr<SecretStore> SecretStore::openService() {
  if (!sessionBusThere()) return nullptr;
  GError* error = nullptr;
  // Opening a session asks the service itself, so a bus without one fails
  // here rather than at the first password.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  if (!service) return nullptr;
  // The service was needed only as proof that it answers; ServiceStore uses libsecret's password
  // calls, which find it themselves.
  g_object_unref(service);
  return std::make_unique<ServiceStore>();
}

// Does not touch the disk yet, so it returns a store even if the file can later not be written.
std::unique_ptr<SecretStore> SecretStore::openFile() {
  return std::make_unique<FileStore>(userConfigDir() + "/mailbox-passwords");
}

std::unique_ptr<SecretStore> SecretStore::open() {
  if (auto service = openService()) return service;
  return openFile();
}

}  // namespace mailmime
