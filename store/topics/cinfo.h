// CInfo: a topic's descriptive information — kind, anonymous-comment mode,
// colour, expiry, description and moderator — stored as its 'I' record.
#pragma once

#include <cstdint>

#include <memory>

#include "platform/views/core/vcollect.h"
#include "platform/views/core/vobject.h"
#include "platform/views/core/vstring.h"
#include "platform/views/core/vowned.h"

class CInfo : public VObject {
  V_CLASS(CInfo);

  enum Kind : std::int16_t { kRoot = 0, kPublic = 1, kPrivate = 2, kChat = 3 };
  // Anonymous-comment modes.
  enum Anonymous : std::int16_t { kNotAllowed = 0, kAllowed = 1, kEncouraged = 2, kOnly = 3 };
  static constexpr std::uint32_t kDefaultColour = 0xFFC0C0C0;

  // Created now, public, anonymous comments allowed.
  CInfo();
  // Every field but the list.
  CInfo(const CInfo& other);
  CInfo& operator=(const CInfo&) = delete;
  ~CInfo() override;

  // The anonymous-comment mode, kept in flag bits 2-3 (not the topic's
  // kind, which is `kind`).
  std::int16_t type() const;
  // Modes other than 0, 2 and 3 store as 1.
  void setType(std::int16_t mode);

  // Long 0, name, colour, created, list, description, flags, expireDays,
  // kind.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  // An archived list that nothing fills.
  const VObjArray& list() const { return *list_; }

  std::int32_t created = 0;
  std::uint16_t flags = 0;
  std::int16_t kind = kPublic;
  std::uint32_t colour = kDefaultColour;
  // Comments older than this many days expire; 0 or less: never.
  std::int16_t expireDays = 0;
  VString description;
  // The moderator's login name.
  VString name;

 private:
  std::unique_ptr<VObjArray, FreeWithContents> list_;  // never null
};
