// CUserQuick: the part of a user's record that changes most often: the pen
// name and, per server, the last change-log record the user's poll
// applied (the next poll reads from the one after it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/views/core/vstring.h"
#include "store/records/cuserpart.h"

class CUserQuick : public CUserPart {
  V_CLASS(CUserQuick);

  // A server's ID text and its position, in the order they were set.
  using Positions = std::vector<std::pair<std::string, std::int32_t>>;

  CUserQuick() = default;
  // The pen name starts as the entry's login name.
  explicit CUserQuick(const TUser& user);
  ~CUserQuick() override;

  const VString& penName() const { return penName_; }
  void setPenName(const VString& name) { penName_ = name; }

  // Keys are a server's ID text as the server gives it, compared exactly.
  void setLastRead(std::string_view server, std::int32_t sequence);
  // 0 for a server not met yet.
  std::int32_t getLastRead(std::string_view server) const;
  const Positions& positions() const { return positions_; }

  // The positions as stored: one dictionary object of VString keys and
  // TLong values. Pairs of any other classes are dropped on reading.
  void putPositions(VArchiver& archive) const;
  void getPositions(VArchiver& archive);

  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  Positions positions_;
  VString penName_;
};
