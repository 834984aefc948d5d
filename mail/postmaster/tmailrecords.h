// TMailRecords: what the PostMaster keeps of its work between runs, in
// the conference manager's notes: the mail it made comments of (so that
// mail offered again is never stored twice), the mail it could not store
// and reported (so that it is reported once), what each queued comment
// has reached (so that a retry never sends anyone a second copy), and a
// POP3 mailbox's list of the mail it has read. Notes of mail older than
// kKeptDays go at a prune; a comment's note goes when it leaves the queue.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class ConfManager;
class TMailBox;

class TMailRecords {
 public:
  static constexpr std::uint32_t kKeptDays = 30;

  // Without a manager nothing is kept and nothing was.
  explicit TMailRecords(ConfManager* manager) : manager_(manager) {}

  // Mail by its identity (TMailMessage::identity; empty: never known).
  bool wasStored(const std::string& identity) const;
  // 0, or the store's code.
  int noteStored(const std::string& identity);
  // Whether the failure to store the mail is news: true the first time,
  // which is noted; false after.
  bool firstStoreFailure(const std::string& identity);

  // What a queued comment has reached: the addresses that have it, and
  // those refused for good (reported already).
  struct Delivery {
    std::set<std::string> sent;
    std::set<std::string> refused;
    bool has(const std::string& address) const;
  };
  Delivery delivery(std::int32_t topic, std::int32_t comment) const;
  void noteDelivery(std::int32_t topic, std::int32_t comment, const Delivery& delivery);
  void forgetDelivery(std::int32_t topic, std::int32_t comment);

  // A POP3 mailbox's UIDLs read so far; the mailbox is known by its kind,
  // login name and data path.
  std::vector<std::string> seenList(const TMailBox& mailbox) const;
  void noteSeenList(const TMailBox& mailbox, const std::vector<std::string>& seen);

  // Removes the notes of mail older than kKeptDays before `now` (seconds
  // since 1970).
  void prune(std::uint32_t now);

 private:
  ConfManager* manager_;
};
