// Feeds truncated, mutated and random images to the archive reader: it must
// never crash, loop or read past the image, whatever the bytes say.
#include <gtest/gtest.h>

#include <memory>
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
#include "tests/support/fuzz.h"

namespace {

// Images of every kind of object this layer stores, in both modes and with
// both changers.
std::vector<std::string> seeds() {
  std::vector<std::string> images;
  // Puts the object twice into one archive, so an image also covers a second put of an object
  // already in it, and copies the bytes out, since the archive ends with the call.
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
  // key and other are declared after dict and so are destroyed before it; the entries are taken
  // out while both strings still exist.
  dict.clear(false);
  return images;
}

// Reads every object of the image and disposes of what came back.
void readAll(const std::string& image, VDataChanger* changer) {
  VArchiver a;
  a.assign(image.data(), image.size());
  if (changer) a.setDataChanger(changer);
  // Two reads can give back the same pointer, as the seeds hold each object twice; the set keeps
  // it once, so it is deleted once.
  std::set<VObject*> results;
  // At most eight objects are read, and a read that leaves the position where it was ends the
  // loop, so an image that uses up no bytes can't hold the test.
  for (int i = 0; i < 8 && a.remaining() > 0; ++i) {
    std::size_t before = a.position();
    VObject* object = a.getObject();
    if (object) results.insert(object);
    ASSERT_LE(a.position(), image.size());
    if (a.position() == before) break;
  }
  for (VObject* object : results) delete object;
}

// This test is about memory safety, not leaks.
class ArchiveFuzz : public ::testing::Test {
 protected:
  QuietErrorBoxes quiet_;
  LeaksIgnored leaks_;
  // This one compressor also reads the seeds written plain or enciphered, so the reader meets
  // images that its changer did not write.
  TCompressor reader_{0};
};

TEST_F(ArchiveFuzz, EveryTruncationOfEverySeed) {
  for (const std::string& image : seeds()) {
    std::vector<std::string> images = cutsOf(image);
    images.push_back(image);
    for (const std::string& cut : images) {
      readAll(cut, nullptr);
      readAll(cut, &reader_);
    }
  }
}

TEST_F(ArchiveFuzz, MutatedSeeds) {
  // The literal is split before the 9 because a hexadecimal escape takes in every hex digit after
  // it: \x7F9 would be a single character too large for a char.
  Damager damage(20261222, seeds(),
                 {4,
                  "0ABOcCoE\r\n\xFF\x7F"
                  "9",
                  true});
  for (int round = 0; round < 4000; ++round) readAll(damage.next(), round % 2 ? &reader_ : nullptr);
}

TEST_F(ArchiveFuzz, RandomBytes) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    // Sizes run from 0 to 63 bytes, and the fixed generator seed brings the same images in the
    // next run.
    std::string image(random() % 64, '\0');
    for (char& c : image) c = static_cast<char>(random());
    // An empty image has no first byte to overwrite.
    if (!image.empty()) image[0] = "AB0"[random() % 3];
    readAll(image, nullptr);
  }
}

}  // namespace
