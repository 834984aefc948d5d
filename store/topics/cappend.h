// CAppend: one comment as held in memory and stored in a topic's comment
// file — its number, the time it was stored and its parts by fixed index.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/views/core/vcollect.h"
#include "platform/views/core/vobject.h"
#include "platform/views/core/vstring.h"
#include "platform/views/core/vowned.h"

class CAppend : public VObject {
  V_CLASS(CAppend);

  // The parts by index.
  enum Part : std::int16_t {
    kAuthor = 0,   // VString: the login name; empty for an anonymous comment
    kPenName = 1,  // VString: the pen name; empty for an anonymous comment
    kContent = 2,  // VOrdCollect: the editor's items (VString text runs, pictures, ...)
    kOrigin = 3,   // VString: the routing line of a comment that came by mail
    kExtra = 4,    // VString: an extra text, indexed when present
  };

  CAppend();
  ~CAppend() override;
  CAppend(const CAppend&) = delete;
  CAppend& operator=(const CAppend&) = delete;

  std::int32_t number() const { return number_; }
  void setNumber(std::int32_t number) { number_ = number; }
  // Seconds since 1970; 0 until stored.
  std::int32_t time() const { return time_; }
  void setTime(std::int32_t time) { time_ = time; }

  // Puts a part into its slot, growing the array to reach it; hands back
  // what the slot held. A negative index takes nothing in.
  std::unique_ptr<VObject> insertPart(std::int16_t index, std::unique_ptr<VObject> part);
  // The part in a slot, or null for an empty slot or one beyond the array.
  VObject* part(std::int16_t index) const;
  // A text part, or null when the slot holds none.
  const VString* textPart(std::int16_t index) const;
  // Takes a part out; the slot becomes empty.
  std::unique_ptr<VObject> detachPart(std::int16_t index);
  std::size_t partSlots() const { return parts_->size(); }

  // Searches the text items of the content from item `item` on for the
  // wildcard pattern; 0 with `item` and `offset` set to the first match,
  // -1 (both untouched) when none matches.
  int findText(const VString& text, bool caseSensitive, bool wholeWord, std::int32_t& item, std::int32_t& offset) const;
  // The same with the phrase test: the words within `distance` words of
  // each other (in list order when `ordered`). Without `caseSensitive`
  // words and text are compared upper-cased.
  int findPhrase(const VOrdCollect& words, int distance, bool ordered, bool caseSensitive, bool wholeWord,
                 std::int32_t& item, std::int32_t& offset) const;

  // The time of the comment that a stored image (the record after its key)
  // holds, read without its parts; false when the image holds none.
  static bool timeOfImage(std::string_view image, std::int32_t& time);

  // Version 0, time, number, then the parts array as one object.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  template <typename Match>
  int findInText(std::int32_t& item, std::int32_t& offset, Match match) const;

  using Parts = std::unique_ptr<VObjArray, FreeWithContents>;

  std::int32_t number_ = 0;
  Parts parts_;  // never null; its parts go with it, collections whole
  std::int32_t time_ = 0;
};
