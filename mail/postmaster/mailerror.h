// The words of a mail failure, as the PostMaster logs them and the user
// sees them: the operation that failed, on which mail system, why, and the
// system's own words.
#pragma once

#include <string>

class TMailBox;

// Empty for codes 0 and 1 (success, and a cancel, which is told nowhere).
// `detail` fills the texts of codes 101, 103 and 104; null for none.
std::string mailErrorMessage(int code, const TMailBox& mailbox, const char* detail);
