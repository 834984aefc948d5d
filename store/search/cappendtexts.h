// CAppendTexts: the parts of a comment that its topic's word index takes —
// the author, the content's text items, the extra text and the routing
// line — read from the stored image without an object for each part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/views/core/vobject.h"
#include "platform/views/core/vowned.h"

class CAppend;

class CAppendTexts : public VObject {
 public:
  CAppendTexts();
  ~CAppendTexts() override;
  CAppendTexts(const CAppendTexts&) = delete;
  CAppendTexts& operator=(const CAppendTexts&) = delete;

  // Reads a record as the object it is read into: a comment's image gives
  // its texts; any other class is read as its own and gives none. The
  // texts' room is kept from record to record.
  void getFrom(VArchiver& archive) override;
  // The texts of a comment in memory, as views of its parts: the comment
  // must outlive them.
  void take(const CAppend& comment);

  bool isComment() const { return comment_; }
  std::int32_t number() const { return number_; }
  // Empty where the comment has no such text.
  std::string_view author() const { return author_; }
  std::span<const std::string_view> content() const { return content_; }
  std::string_view extra() const { return extra_; }
  std::string_view origin() const { return origin_; }

 private:
  class Slot;
  class Item;
  class Items;
  class Parts;
  void clear();
  // The texts of a part read as an object of its own class.
  void takePart(std::size_t index, const VObject& part);
  // Room for the next text item of the content.
  std::string& nextItem();
  // The views of what was read, once nothing can move the texts.
  void settle();

  bool comment_ = false;
  std::int32_t number_ = 0;
  std::string_view author_, extra_, origin_;
  std::vector<std::string_view> content_;
  // The texts of slots 0, 3 and 4 (author, origin, extra), whether each
  // was a text, the content's items and their count in use.
  std::string slotText_[5];
  bool slotIsText_[5] = {};
  std::vector<std::string> items_;
  std::size_t itemsUsed_ = 0;
  std::string scratch_;  // a text no index takes (the pen name)
  OwnedObject held_;     // a comment of a class derived from CAppend, read whole
};
