// Reading a comment's texts from its image. Each stand-in below is the
// object that one record of the image is read into; it reads the body as
// the record's own class would, and a class it does not know (a picture,
// a derived collection) is read into an object of that class, so that the
// texts and the place in the image are always those of the whole read.
#include "store/search/cappendtexts.h"

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vstring.h"
#include "store/topics/cappend.h"

namespace {

// The record's body read into an object of its own class.
OwnedObject readAsItself(VArchiver& archive) {
  const VClass* klass = archive.classBeingRead();
  OwnedObject object(klass ? klass->make() : nullptr);
  if (object) object->getFrom(archive);
  else archive.markBad();
  return object;
}

const VString* asText(const VObject* object) {
  return object && object->isKindOf(VString::classRecord()) ? static_cast<const VString*>(object) : nullptr;
}

}  // namespace

// One item of the content: a text or anything else.
class CAppendTexts::Item : public VObject {
 public:
  explicit Item(CAppendTexts& texts) : texts_(texts) {}
  void getFrom(VArchiver& archive) override {
    if (archive.classBeingRead() == &VString::classRecord()) {
      archive.getString(texts_.nextItem());
      return;
    }
    OwnedObject other = readAsItself(archive);
    if (const VString* text = asText(other.get())) texts_.nextItem() = text->str();
  }

 private:
  CAppendTexts& texts_;
};

// The content's array of items, which its collection reads as an array
// whatever class the record names.
class CAppendTexts::Items : public VObject {
 public:
  explicit Items(CAppendTexts& texts) : texts_(texts) {}
  void getFrom(VArchiver& archive) override {
    std::int32_t n = archive.getLong();
    if (!archive.checkCount(n, 1)) return;
    for (std::int32_t i = 0; i < n; ++i) {
      Item item(texts_);
      archive.getObject(&item);
    }
  }

 private:
  CAppendTexts& texts_;
};

// One part of the comment, by its slot.
class CAppendTexts::Slot : public VObject {
 public:
  Slot(CAppendTexts& texts, std::size_t index) : texts_(texts), index_(index) {}
  void getFrom(VArchiver& archive) override {
    const VClass* klass = archive.classBeingRead();
    const bool kept = index_ == CAppend::kAuthor || index_ == CAppend::kOrigin || index_ == CAppend::kExtra;
    if (klass == &VString::classRecord()) {
      archive.getString(kept ? texts_.slotText_[index_] : texts_.scratch_);
      if (kept) texts_.slotIsText_[index_] = true;
      return;
    }
    if (klass == &VOrdCollect::classRecord() && index_ == CAppend::kContent) {
      archive.getLong();  // the count; the array that follows says the same
      Items items(texts_);
      archive.getObject(&items);
      return;
    }
    if (OwnedObject other = readAsItself(archive)) texts_.takePart(index_, *other);
  }

 private:
  CAppendTexts& texts_;
  std::size_t index_;
};

// The comment's array of parts.
class CAppendTexts::Parts : public VObject {
 public:
  explicit Parts(CAppendTexts& texts) : texts_(texts) {}
  void getFrom(VArchiver& archive) override {
    if (archive.classBeingRead() != &VObjArray::classRecord()) {
      // Parts of another class: the comment reads them as none, or as the
      // array they are.
      OwnedObject other = readAsItself(archive);
      if (other && other->isKindOf(VObjArray::classRecord())) {
        const auto& parts = static_cast<const VObjArray&>(*other);
        for (std::size_t i = 0; i < parts.size(); ++i) {
          if (parts.at(i)) texts_.takePart(i, *parts.at(i));
        }
      }
      return;
    }
    std::int32_t n = archive.getLong();
    if (!archive.checkCount(n, 1)) return;
    for (std::int32_t i = 0; i < n; ++i) {
      Slot slot(texts_, static_cast<std::size_t>(i));
      archive.getObject(&slot);
    }
  }

 private:
  CAppendTexts& texts_;
};

CAppendTexts::CAppendTexts() = default;
CAppendTexts::~CAppendTexts() = default;

void CAppendTexts::clear() {
  comment_ = false;
  number_ = 0;
  author_ = extra_ = origin_ = {};
  content_.clear();
  for (bool& text : slotIsText_) text = false;
  itemsUsed_ = 0;
  held_.reset();
}

std::string& CAppendTexts::nextItem() {
  if (itemsUsed_ == items_.size()) items_.emplace_back();
  std::string& item = items_[itemsUsed_++];
  item.clear();
  return item;
}

void CAppendTexts::takePart(std::size_t index, const VObject& part) {
  if (const VString* text = asText(&part)) {
    if (index == CAppend::kAuthor || index == CAppend::kOrigin || index == CAppend::kExtra) {
      slotText_[index] = text->str();
      slotIsText_[index] = true;
    }
  } else if (index == CAppend::kContent && part.isKindOf(VOrdCollect::classRecord())) {
    const auto& items = static_cast<const VOrdCollect&>(part);
    for (std::size_t i = 0; i < items.count(); ++i) {
      if (const VString* item = asText(items.at(i))) nextItem() = item->str();
    }
  }
}

void CAppendTexts::settle() {
  author_ = slotIsText_[CAppend::kAuthor] ? std::string_view(slotText_[CAppend::kAuthor]) : std::string_view();
  extra_ = slotIsText_[CAppend::kExtra] ? std::string_view(slotText_[CAppend::kExtra]) : std::string_view();
  origin_ = slotIsText_[CAppend::kOrigin] ? std::string_view(slotText_[CAppend::kOrigin]) : std::string_view();
  content_.assign(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(itemsUsed_));
}

void CAppendTexts::getFrom(VArchiver& archive) {
  clear();
  if (archive.classBeingRead() != &CAppend::classRecord()) {
    // Another class, or one derived from a comment with a body of its own.
    OwnedObject other = readAsItself(archive);
    if (other && other->isKindOf(CAppend::classRecord())) {
      held_ = std::move(other);
      take(static_cast<const CAppend&>(*held_));
    }
    return;
  }
  VTextMode text(archive);
  archive.getLong();  // any version reads the same
  archive.getLong();  // the time
  number_ = archive.getLong();
  comment_ = true;
  Parts parts(*this);
  archive.getObject(&parts);
  settle();
}

void CAppendTexts::take(const CAppend& comment) {
  if (&comment != held_.get()) clear();
  comment_ = true;
  number_ = comment.number();
  auto textIn = [&](std::int16_t slot) {
    const VString* text = asText(comment.part(slot));
    return text ? text->view() : std::string_view();
  };
  author_ = textIn(CAppend::kAuthor);
  extra_ = textIn(CAppend::kExtra);
  origin_ = textIn(CAppend::kOrigin);
  content_.clear();
  const VObject* content = comment.part(CAppend::kContent);
  if (content && content->isKindOf(VOrdCollect::classRecord())) {
    const auto& items = static_cast<const VOrdCollect&>(*content);
    for (std::size_t i = 0; i < items.count(); ++i) {
      if (const VString* item = asText(items.at(i))) content_.push_back(item->view());
    }
  }
}
