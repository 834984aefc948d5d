// Password verifiers: a salted, deliberately slow one-way digest of a
// password in a self-describing text, checked in constant time.
#pragma once

#include <string>
#include <string_view>

// The verifier of a password; empty for an empty password, and empty when
// no verifier could be made (the caller must then not store the password).
std::string makePasswordVerifier(std::string_view password);
// True when the text is a verifier rather than a password in plain form.
bool isPasswordVerifier(std::string_view field);
// True when the password matches the verifier.
bool checkPasswordVerifier(std::string_view verifier, std::string_view password);
