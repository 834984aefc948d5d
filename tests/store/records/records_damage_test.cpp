// Feeds cut-off and damaged images of every stored record to the reader:
// it must never crash or read past the image, and a cut-off image must
// read as damaged and leave nothing behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/pictures/tbitmap.h"
#include "foundation/tinteger.h"
#include "foundation/tree.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vowned.h"
#include "store/records/detail/cdatadesc.h"
#include "store/records/cmemberdata.h"
#include "store/records/cmgrstatus.h"
#include "store/records/cupdateevent.h"
#include "store/records/cuserbig.h"
#include "store/records/cuserconfs.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserpict.h"
#include "store/records/cuserquick.h"
#include "store/directory/tuser.h"
#include "tests/store/support/recordimages.h"
#include "tests/support/fuzz.h"

namespace {

// Gives the images that both damage tests start from. Most are written by the records themselves;
// old and member are put together value by value, which gives the reader layouts that the other
// seeds do not hold. A record added here is covered by the cuts and by the changed bytes alike.
std::vector<std::string> seeds() {
  std::vector<std::string> images;
  TUser entry(THandle(1, 2, 3), VString("EVE"), VString());

  CUserData user(entry);
  user.commentFont().face = "Arial";
  images.push_back(imageOf(user));

  ImageBuilder old;
  old.object("CUserData").number(6).handle(1, 2, 3).string("PEN").font("Arial", 10).number(5);
  // Counts must agree with what follows: 1 for the single pair here, and further down 1 for the
  // collection with one TLong and 0 for the empty one. A seed has to be readable before it is
  // damaged, or the tests would only reach its first fault.
  old.object("VDictionary").number(1).string("S").object("TLong").number(4).number(0x39C1);
  old.splice(imageOf(TBitMap(2, 2, false), true), "TBitMap").string("pw");
  old.object("VOrdCollect").number(1).object("VObjArray").number(1).object("TLong").number(6);
  old.number(1).number(2).number(3).number(4).number(1);
  old.object("VOrdCollect").number(0).object("VObjArray").number(0);
  old.number(0).number(1).string("r").number(1).number(2).number(3).number(4);
  images.push_back(old.bytes());

  CUserQuick quick(entry);
  quick.setLastRead("SERVER", 17);
  images.push_back(imageOf(quick));

  CUserConfs confs(entry);
  auto tree = std::make_unique<Tree>();
  tree->add(nullptr, new CHandle(1, 1, 2, 3));
  tree->add(tree->rootNode()->item, new CHandle(2, 4, 5, 6));
  confs.setTree(std::move(tree));
  images.push_back(imageOf(confs));

  CUserPict pict(entry);
  pict.setPicture(std::make_unique<TBitMap>(3, 2, false));
  images.push_back(imageOf(pict));

  CUserBig big(entry);
  auto buttons = std::make_unique<VOrdCollect>();
  buttons->add(new TLong(6));
  buttons->add(new TLong(-1));
  big.setButtons(std::move(buttons));
  images.push_back(imageOf(big));

  CMgrStatus status;
  status.postMasterId = "PM";
  auto systems = std::make_unique<VOrdCollect>();
  systems->add(new VString("mailbox"));
  status.setMailSystems(std::move(systems));
  auto routing = std::make_unique<VDictionary>();
  routing->atKeyPut(new VString("from"), new VString("topic"));
  status.setMailRouting(std::move(routing));
  images.push_back(imageOf(status));

  ImageBuilder member;
  member.object("CMemberData").number(2).handle(1, 2, 3).string("old");
  images.push_back(member.bytes());

  CDataDesc desc;
  desc.first = "a";
  images.push_back(imageOf(desc));
  images.push_back(imageOf(CUpdateEvent(3, 4)));
  return images;
}

// Reads and discards objects until the image is used up, at most four of them, since a changed
// byte can make one object end early and the rest look like others. It returns void because a
// failing ASSERT leaves the function with a plain return; that ends this image only, not the
// calling test.
void readAll(const std::string& image) {
  VArchiver a;
  a.assign(image.data(), image.size());
  for (int i = 0; i < 4 && a.remaining() > 0; ++i) {
    std::size_t before = a.position();
    discardObject(a);
    ASSERT_LE(a.position(), image.size());
    // A read that consumed nothing would give the same outcome on the next turn, so the loop stops
    // here.
    if (a.position() == before) break;
  }
}

// The member is built before each test body and destroyed after it, so it is in place for all the
// reads of a test.
class RecordDamage : public ::testing::Test {
 protected:
  QuietErrorBoxes quiet_;
};

TEST_F(RecordDamage, EveryCutOffImageIsDamagedAndReadsWithoutLeaks) {
  for (const std::string& image : seeds()) {
    for (const std::string& cut : cutsOf(image)) readAll(cut);
    // The first set of cuts only has to be survived. This one must also be recognised: getObject
    // gives null and the archive reports itself bad.
    for (const std::string& cut : cutsOf(image, 1)) {
      VArchiver a;
      a.assign(cut.data(), cut.size());
      VObject* object = a.getObject();
      EXPECT_EQ(object, nullptr) << cut.size() << " of " << image.size() << ": " << image.substr(0, 40);
      EXPECT_TRUE(a.isBad()) << cut.size() << " of " << image.size();
      // Reached with an object only when the expectation above has already failed. Freeing it
      // keeps one failure from showing up as a leak as well, and lastReadWasNew keeps the test
      // from freeing an object that this read did not create.
      if (object && a.lastReadWasNew()) freeWithContents(object);
    }
  }
}

TEST_F(RecordDamage, ChangedBytesNeverCrashTheReader) {
  // Damaged images can make the class library's own objects own things in
  // ways no record frees; this test is about memory safety, not leaks.
  LeaksIgnored leaks;
  Damager damage(20240611, seeds(), {3, "0ABOcCo\r\n-9\xFF"});
  // No result is checked beyond the position test in readAll, because a changed byte may well
  // leave an image that can still be read.
  for (int round = 0; round < 6000; ++round) readAll(damage.next());
}

}  // namespace
