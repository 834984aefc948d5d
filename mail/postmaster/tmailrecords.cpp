/*
 * Keeps its facts as notes of four one-letter kinds, each note found by a text key: the front of a
 * mail's identity, a comment's two numbers, or a hash of a mailbox's settings. For stored and
 * unstorable mail the note's presence is the whole answer; delivery and seen notes hold one entry
 * a line. Nothing is cached here, so each question goes to the manager. Without a manager, reads
 * find nothing and writes do nothing.
 */
#include "mail/postmaster/tmailrecords.h"

#include <cstdio>
#include <sstream>

#include "mail/mailbox/tmailbox.h"
#include "platform/win/winstring.h"
#include "store/manager/confmanager.h"

namespace {

// The letters are part of what is stored: after a change the notes already written would no longer
// be found.
constexpr char kStored = 'M';
constexpr char kNotStored = 'F';
constexpr char kDelivery = 'D';
constexpr char kSeen = 'P';

// Identities alike in their first kMailNoteKey characters share one note, so reads and writes must
// cut them the same way.
std::string identityKey(const std::string& identity) { return identity.substr(0, ConfManager::kMailNoteKey); }

// Eight hexadecimal digits for each number: topic 18, comment 5 give "0000001200000005". The fixed
// width keeps topic and comment from running together.
std::string commentKey(std::int32_t topic, std::int32_t comment) {
  char key[24];
  std::snprintf(key, sizeof key, "%08X%08X", static_cast<unsigned>(topic), static_cast<unsigned>(comment));
  return key;
}

// A mailbox's settings in a key that stays the same between builds.
std::string mailboxKey(const TMailBox& mailbox) {
  // FNV-1a in 64 bits. The line breaks in the text keep "ab" + "c" apart from "a" + "bc"; a
  // changed login name or data path starts a new, empty list.
  std::uint64_t hash = 14695981039346656037ull;
  std::string text =
      std::to_string(mailbox.mailSystemKind) + '\n' + mailbox.loginName.str() + '\n' + mailbox.dataPath.str();
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  char key[24];
  std::snprintf(key, sizeof key, "%016llX", static_cast<unsigned long long>(hash));
  return key;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace

bool TMailRecords::wasStored(const std::string& identity) const {
  return manager_ && !identity.empty() && manager_->mailNote(kStored, identityKey(identity)) != nullptr;
}

int TMailRecords::noteStored(const std::string& identity) {
  if (!manager_ || identity.empty()) return 0;
  return manager_->putMailNote(kStored, identityKey(identity), VString());
}

bool TMailRecords::firstStoreFailure(const std::string& identity) {
  // Without a note to look up, each failure counts as news.
  if (!manager_ || identity.empty()) return true;
  if (manager_->mailNote(kNotStored, identityKey(identity))) return false;
  manager_->putMailNote(kNotStored, identityKey(identity), VString());
  return true;
}

bool TMailRecords::Delivery::has(const std::string& address) const {
  // The sets order addresses by exact letters, so a search that ignores case has to walk them.
  auto among = [&](const std::set<std::string>& addresses) {
    for (const std::string& a : addresses) {
      if (lstrcmpi(a, address) == 0) return true;
    }
    return false;
  };
  return among(sent) || among(refused);
}

TMailRecords::Delivery TMailRecords::delivery(std::int32_t topic, std::int32_t comment) const {
  Delivery delivery;
  std::unique_ptr<VString> note = manager_ ? manager_->mailNote(kDelivery, commentKey(topic, comment)) : nullptr;
  if (!note) return delivery;
  // One address a line, after "S " for sent or "R " for refused.
  for (const std::string& line : linesOf(note->str())) {
    // A usable line has the letter, a blank and at least one character: "R a@b" gives "a@b".
    if (line.size() < 3) continue;
    (line[0] == 'R' ? delivery.refused : delivery.sent).insert(line.substr(2));
  }
  return delivery;
}

void TMailRecords::noteDelivery(std::int32_t topic, std::int32_t comment, const Delivery& delivery) {
  if (!manager_) return;
  std::string text;
  for (const std::string& a : delivery.sent) text += "S " + a + "\n";
  for (const std::string& a : delivery.refused) text += "R " + a + "\n";
  manager_->putMailNote(kDelivery, commentKey(topic, comment), VString(text));
}

void TMailRecords::forgetDelivery(std::int32_t topic, std::int32_t comment) {
  if (manager_) manager_->deleteMailNote(kDelivery, commentKey(topic, comment));
}

std::vector<std::string> TMailRecords::seenList(const TMailBox& mailbox) const {
  std::unique_ptr<VString> note = manager_ ? manager_->mailNote(kSeen, mailboxKey(mailbox)) : nullptr;
  return note ? linesOf(note->str()) : std::vector<std::string>();
}

void TMailRecords::noteSeenList(const TMailBox& mailbox, const std::vector<std::string>& seen) {
  if (!manager_) return;
  std::string text;
  for (const std::string& uidl : seen) text += uidl + "\n";
  manager_->putMailNote(kSeen, mailboxKey(mailbox), VString(text));
}

void TMailRecords::prune(std::uint32_t now) {
  if (!manager_) return;
  const std::uint32_t kept = kKeptDays * 24 * 60 * 60;
  // The subtraction below is unsigned and would wrap to a huge moment if the clock stood within
  // the first 30 days (2592000 seconds).
  if (now <= kept) return;
  // A delivery note goes when its comment leaves the queue: a comment kept
  // waiting longer must still not reach anyone twice.
  for (char kind : {kStored, kNotStored}) manager_->pruneMailNotes(kind, now - kept);
}
