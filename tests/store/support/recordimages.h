// Archive images for the record tests: an object's image, an object read
// back from one, and hand-made images of older records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"
#include "platform/views/core/vowned.h"

inline std::string imageOf(const VObject& object, bool text = false) {
  VArchiver a;
  a.setText(text);
  a.putObject(&object);
  return std::string(a.buffer().begin(), a.buffer().end());
}

template <typename T>
std::unique_ptr<T> readImage(const std::string& image) {
  VArchiver a;
  a.assign(image.data(), image.size());
  return takeObjectOf<T>(a);
}

// Builds a text-mode image record by record, numbering the classes as the
// archive does.
class ImageBuilder {
 public:
  // The head of an object record; its body follows.
  ImageBuilder& object(const std::string& className) {
    bytes_ += 'A';
    for (std::size_t k = 0; k < classes_.size(); ++k) {
      if (classes_[k] == className) {
        bytes_ += "C" + std::to_string(k) + "\r\no";
        return *this;
      }
    }
    classes_.push_back(className);
    bytes_ += "c" + className + "\r\no";
    return *this;
  }
  ImageBuilder& number(std::int64_t value) {
    bytes_ += std::to_string(value) + "\r\n";
    return *this;
  }
  ImageBuilder& null() {
    bytes_ += '0';
    return *this;
  }
  ImageBuilder& string(std::string_view text) {
    object("VString").number(static_cast<std::int64_t>(text.size()));
    if (!text.empty()) bytes_.append(text).push_back('\0');
    return *this;
  }
  ImageBuilder& handle(std::int32_t first, std::int32_t second, std::int32_t third) {
    return object("THandle").number(first).number(second).number(third);
  }
  ImageBuilder& font(std::string_view face, std::int32_t size) {
    object("TEditTextFormat").number(0).number(-1).number(size).number(0).number(0).number(32000).number(0);
    return string(face);
  }
  // A whole record written by the archive on its own, using `className`.
  ImageBuilder& splice(const std::string& image, const std::string& className) {
    classes_.push_back(className);
    bytes_ += image;
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::vector<std::string> classes_;
};

// An element that counts its living instances, for what a record frees.
class TestCounted : public VObject {
  V_CLASS(TestCounted);

  TestCounted() { ++alive; }
  ~TestCounted() override { --alive; }
  void getFrom(VArchiver&) override {}
  void putTo(VArchiver&) const override {}

  static inline int alive = 0;
};
