// Password verifiers over libsodium's Argon2id.
#include "platform/crypto/passwordhash.h"

#include <sodium.h>

#include <cstring>

namespace {

// Makes and checks Argon2id password verifiers with libsodium. Both paths go through ready(),
// which initialises the library once and keeps the outcome; if that failed, making returns an
// empty string and checking returns false.
bool ready() {
  static const bool initialised = sodium_init() >= 0;
  return initialised;
}

}  // namespace

std::string makePasswordVerifier(std::string_view password) {
  if (password.empty() || !ready()) return {};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return {};
  }
  return std::string(out);
}

bool isPasswordVerifier(std::string_view field) {
  return field.substr(0, std::strlen(crypto_pwhash_STRPREFIX)) == crypto_pwhash_STRPREFIX;
}

bool checkPasswordVerifier(std::string_view verifier, std::string_view password) {
  // The size must stay below crypto_pwhash_STRBYTES so that the zero-filled copy keeps the
  // terminating NUL crypto_pwhash_str_verify reads up to.
  if (!ready() || !isPasswordVerifier(verifier) || verifier.size() >= crypto_pwhash_STRBYTES) return false;
  char field[crypto_pwhash_STRBYTES] = {};
  std::memcpy(field, verifier.data(), verifier.size());
  return crypto_pwhash_str_verify(field, password.data(), password.size()) == 0;
}
