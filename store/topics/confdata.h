// ConfData: one user's state in one topic — last comment read, hold flag,
// own colour and picture, the unsent comment — kept by the conference
// manager in its per-topic user file.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/thandle.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vobject.h"
#include "platform/views/core/vowned.h"

class CAppend;
class TBitMap;

class ConfData : public VObject {
  V_CLASS(ConfData);

  static constexpr std::uint32_t kNoColour = 0x0FFFFFFF;
  enum : std::uint16_t { kHeld = 0x0001 };

  ConfData();
  explicit ConfData(const CHandle& topic);
  ~ConfData() override;
  ConfData(const ConfData&) = delete;
  ConfData& operator=(const ConfData&) = delete;

  // The process-wide switch under which reads take the bulky tail (picture,
  // unsent comment, lists); set unless a reader asks otherwise. Returns the
  // previous setting.
  static bool setFullRead(bool on);
  static bool fullRead();

  const CHandle& handle() const { return handle_; }
  // The unsent comment, borrowed; null when none.
  const CAppend* savedAppend() const { return savedAppend_.get(); }
  void clearAppend();
  // A copy of the unsent comment, or null.
  std::unique_ptr<CAppend> appendCopy() const;
  void setAppend(std::unique_ptr<CAppend> comment);
  const TBitMap* picture() const { return picture_.get(); }
  void setPicture(std::unique_ptr<TBitMap> picture);
  const VObjArray& lists() const { return *lists_; }

  // Same topic handle (four values).
  bool isEqual(const VObject* other) const override;
  // Long 0, handle, holdFlags, colour, lastRead, location, order, value2,
  // then, under the full-read switch, picture, unsent comment and lists.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::int16_t order = 0;
  std::uint32_t colour = kNoColour;  // none: the topic's own colour applies
  std::int32_t lastRead = 0;
  std::uint16_t holdFlags = 0;
  std::int16_t value2 = 0;

 private:
  std::unique_ptr<VObjArray, FreeWithContents> lists_;  // never null; archived as they come
  CHandle handle_;
  OwnedObject location_;  // archived as it comes; nothing sets it
  std::unique_ptr<TBitMap> picture_;
  std::unique_ptr<CAppend> savedAppend_;
};
