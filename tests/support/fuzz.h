// What the tests that feed damaged images to a reader share: every cut of
// an image, seed images damaged at random (the same damage on every run,
// so that a failure comes back), and guards for the reader's error boxes
// and for what LeakSanitizer counts meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/views/core/vobject.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Every cut of `whole` shorter than it, from `shortest` bytes on, shortest
// first.
inline std::vector<std::string> cutsOf(std::string_view whole, std::size_t shortest = 0) {
  std::vector<std::string> cuts;
  for (std::size_t n = shortest; n < whole.size(); ++n) cuts.emplace_back(whole.substr(0, n));
  return cuts;
}

// Damaged copies of seed images. Each copy has one to `most` edits: a byte
// set at random or to one of the bytes the reader gives a meaning, up to
// `most` bytes taken out, and with `insertions` up to 12 of the image's
// own bytes copied in elsewhere.
class Damager {
 public:
  struct Edits {
    int most;
    std::string_view interesting;
    bool insertions = false;
  };
  Damager(std::uint32_t seed, std::vector<std::string> seeds, Edits edits)
      : random_(seed), seeds_(std::move(seeds)), edits_(edits) {}

  std::string next() {
    std::string image = seeds_[random_() % seeds_.size()];
    const unsigned kinds = edits_.insertions ? 4 : 3;
    for (int e = 1 + static_cast<int>(random_() % edits_.most); e > 0 && !image.empty(); --e) {
      std::size_t at = random_() % image.size();
      switch (random_() % kinds) {
        case 0:
          image[at] = static_cast<char>(random_());
          break;
        case 1:
          image[at] = edits_.interesting[random_() % edits_.interesting.size()];
          break;
        case 2:
          image.erase(at, 1 + random_() % edits_.most);
          break;
        case 3:
          image.insert(at, image.substr(random_() % image.size(), 1 + random_() % 12));
          break;
      }
    }
    return image;
  }

 private:
  std::mt19937 random_;
  std::vector<std::string> seeds_;
  Edits edits_;
};

// While it lives, the error boxes of the class library go nowhere.
class QuietErrorBoxes {
 public:
  QuietErrorBoxes() : previous_(vSetErrorBoxHandler([](const char*, const char*) {})) {}
  ~QuietErrorBoxes() { vSetErrorBoxHandler(previous_); }
  QuietErrorBoxes(const QuietErrorBoxes&) = delete;
  QuietErrorBoxes& operator=(const QuietErrorBoxes&) = delete;

 private:
  VErrorBoxHandler previous_;
};

// While it lives, LeakSanitizer does not count what is allocated. For
// tests about memory safety: damaged images build partial object graphs
// whose owners the reader cannot know.
class LeaksIgnored {
 public:
  LeaksIgnored() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
  }
  ~LeaksIgnored() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }
  LeaksIgnored(const LeaksIgnored&) = delete;
  LeaksIgnored& operator=(const LeaksIgnored&) = delete;
};
