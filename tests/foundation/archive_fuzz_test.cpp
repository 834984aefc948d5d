// Feeds truncated, mutated and random images to the archive reader: it must
// never crash, loop or read past the image, whatever the bytes say.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/tdatachanger.h"
#include "foundation/thandle.h"
#include "foundation/tinteger.h"
#include "foundation/tmessage.h"
#include "foundation/tree.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vstring.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

void quiet(const char*, const char*) {}

// Images of every kind of object this layer stores, in both modes and with
// both changers.
std::vector<std::string> seeds() {
  std::vector<std::string> images;
  auto add = [&](const VObject& object, bool text, VDataChanger* changer) {
    VArchiver a;
    a.setText(text);
    if (changer) a.setDataChanger(changer);
    a.putObject(&object);
    a.putObject(&object);
    images.emplace_back(a.buffer().begin(), a.buffer().end());
  };
  Tree tree;
  TLong a(1), b(2), c(3);
  tree.add(nullptr, &a);
  tree.add(&a, &b);
  tree.add(&b, &c);
  CHandle h(5, 1, 2, 3);
  TSHandle sh(6, 1, 2, 3);
  TSortedIntegerArray set;
  for (int v : {9, 3, 7}) set.insert(v);
  VString s("some text, with escapes: \\ \x01 and Z");
  VOrdCollect list;
  list.add(&h);
  list.add(&s);
  list.add(&set);
  VDictionary dict;
  VString key("SERVER"), other("x");
  dict.atKeyPut(&key, &a);
  dict.atKeyPut(&other, &list);
  TMessage m;
  m.payload = &list;
  m.kind = 13;
  TCompressor compress(TDataChanger::kCompress, 0);
  TEncrypter encipher(TDataChanger::kEncipher, 77);
  for (bool text : {false, true}) {
    for (VDataChanger* changer : {static_cast<VDataChanger*>(nullptr), static_cast<VDataChanger*>(&compress),
                                  static_cast<VDataChanger*>(&encipher)}) {
      add(tree, text, changer);
      add(list, text, changer);
      add(dict, text, changer);
      add(m, text, changer);
      add(sh, text, changer);
    }
  }
  dict.clear(false);
  return images;
}

// Reads every object of the image and disposes of what came back.
void readAll(const std::string& image, VDataChanger* changer) {
  VArchiver a;
  a.assign(image.data(), image.size());
  if (changer) a.setDataChanger(changer);
  std::set<VObject*> results;
  for (int i = 0; i < 8 && a.remaining() > 0; ++i) {
    std::size_t before = a.position();
    VObject* object = a.getObject();
    if (object) results.insert(object);
    ASSERT_LE(a.position(), image.size());
    if (a.position() == before) break;
  }
  for (VObject* object : results) delete object;
}

class ArchiveFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = vSetErrorBoxHandler(quiet);
#if defined(__SANITIZE_ADDRESS__)
    // Garbage images build partial object graphs whose owners the reader
    // cannot know; this test is about memory safety, not leaks.
    __lsan_disable();
#endif
  }
  void TearDown() override {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    vSetErrorBoxHandler(old_);
  }
  VErrorBoxHandler old_ = nullptr;
  TCompressor reader_{0};
};

TEST_F(ArchiveFuzz, EveryTruncationOfEverySeed) {
  for (const std::string& image : seeds()) {
    for (std::size_t n = 0; n <= image.size(); ++n) {
      readAll(image.substr(0, n), nullptr);
      readAll(image.substr(0, n), &reader_);
    }
  }
}

TEST_F(ArchiveFuzz, MutatedSeeds) {
  std::mt19937 random(20261222);
  std::vector<std::string> images = seeds();
  const char interesting[] = {'0', 'A', 'B', 'O', 'c', 'C', 'o', 'E', '\r', '\n', '\xFF', '\x7F', '9'};
  for (int round = 0; round < 4000; ++round) {
    std::string image = images[random() % images.size()];
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !image.empty(); ++e) {
      std::size_t at = random() % image.size();
      switch (random() % 4) {
        case 0: image[at] = static_cast<char>(random()); break;
        case 1: image[at] = interesting[random() % sizeof interesting]; break;
        case 2: image.erase(at, 1 + random() % 4); break;
        case 3: image.insert(at, image.substr(random() % image.size(), 1 + random() % 12)); break;
      }
    }
    readAll(image, round % 2 ? &reader_ : nullptr);
  }
}

TEST_F(ArchiveFuzz, RandomBytes) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string image(random() % 64, '\0');
    for (char& c : image) c = static_cast<char>(random());
    if (!image.empty()) image[0] = "AB0"[random() % 3];
    readAll(image, nullptr);
  }
}

}  // namespace
