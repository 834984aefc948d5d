// Verifies users' records: defaults of a new record and of one made for a
// directory entry, the option bits, the version-7 stored form, the
// conversion of versions 0 to 6 with the parts they held inside, the
// password kept as a verifier, and the operations that go through parts.
#include "store/records/cuserdata.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/pictures/tbitmap.h"
#include "foundation/tinteger.h"
#include "platform/crypto/passwordhash.h"
#include "platform/views/core/vcollect.h"
#include "store/records/cuserbig.h"
#include "store/records/cuserconfs.h"
#include "store/records/cuserpict.h"
#include "store/records/cuserquick.h"
#include "store/directory/tuser.h"
#include "tests/store/support/recordimages.h"

namespace {

using namespace std::string_literals;
using Rect = CUserData::Rect;

// Records of versions 0 to 2 have no stickers rectangle, so the conversion test expects this one
// for them too.
const Rect kDefaultStickers{500, 160, 84, 279};

// The list holds plain pointers to objects counted in TestCounted::alive, so a test can tell
// whether the list's receiver frees the contents as well as the list.
std::unique_ptr<VOrdCollect> countedList(int n) {
  auto list = std::make_unique<VOrdCollect>();
  for (int i = 0; i < n; ++i) list->add(new TestCounted);
  return list;
}

TEST(CUserData, NewRecordHasTheDefaultsAndNoParts) {
  CUserData user;
  // 0x39C1 is the sum of seven option bits: toolbar shown, its pictures and its text (0x00C1),
  // stickers (0x0100), topics maximized (0x0800), status bar (0x1000) and ask pen name (0x2000).
  EXPECT_EQ(user.flags(), 0x39C1);
  EXPECT_EQ(user.pollSeconds(), 5);
  EXPECT_EQ(user.stickersRect(), kDefaultStickers);
  EXPECT_EQ(user.frameRect(), Rect());
  EXPECT_EQ(user.notifySound(), CUserData::kSoundChime);
  EXPECT_EQ(user.getPictureStyle(), CUserData::kPanels);
  EXPECT_EQ(user.updatesIcon(), 0);
  EXPECT_TRUE(user.passwordField().isEmpty());
  TEditTextFormat defaultFont;
  EXPECT_TRUE(user.commentFont().isEqual(&defaultFont));
  EXPECT_EQ(user.pictPart(), nullptr);
  EXPECT_EQ(user.quickPart(), nullptr);
  EXPECT_EQ(user.confsPart(), nullptr);
  EXPECT_EQ(user.bigPart(), nullptr);
}

// Last-read positions, the pen name, toolbar buttons and the picture live in parts, and this
// record has none. Setters must then drop what they are given, and getters return 0, an empty
// string or null.
TEST(CUserData, WithoutPartsNothingIsKeptAndNothingLeaks) {
  CUserData user;
  user.setLastRead("SERVER", 12);
  EXPECT_EQ(user.getLastRead("SERVER"), 0);
  EXPECT_TRUE(user.getPenName().isEmpty());
  int before = TestCounted::alive;
  user.setToolbarButtons(countedList(3));
  EXPECT_EQ(TestCounted::alive, before) << "buttons with nowhere to go are freed with the list";
  EXPECT_EQ(user.getToolbarButtons(), nullptr);
  user.setPict(std::make_unique<TBitMap>(2, 2, false));
}

// A record made from a directory entry gets all four parts at once, each with the entry's id. The
// pen name starts as the entry's first string, "ALICE", not as the second one, "Alice".
TEST(CUserData, RecordForANewDirectoryEntry) {
  TUser entry(THandle(7, 1, 2), VString("ALICE"), VString("Alice"));
  entry.setPasswordField(VString("as stored"));
  CUserData user(entry);
  EXPECT_EQ(user.flags(), 0x39C1);
  EXPECT_TRUE(user.getAskPenName()) << "the next login asks for the pen name";
  EXPECT_TRUE(user.id().isEqual(&entry.id()));
  EXPECT_EQ(user.passwordField().str(), "as stored") << "the field is copied unchanged";
  ASSERT_NE(user.pictPart(), nullptr);
  ASSERT_NE(user.quickPart(), nullptr);
  ASSERT_NE(user.confsPart(), nullptr);
  ASSERT_NE(user.bigPart(), nullptr);
  // The four parts have different types; the casts to their common base let one loop go over them.
  for (const CUserPart* part :
       {static_cast<const CUserPart*>(user.pictPart()), static_cast<const CUserPart*>(user.quickPart()),
        static_cast<const CUserPart*>(user.confsPart()), static_cast<const CUserPart*>(user.bigPart())}) {
    EXPECT_TRUE(part->id().isEqual(&entry.id()));
  }
  EXPECT_EQ(user.getPenName().str(), "ALICE");
  EXPECT_EQ(user.pictPart()->picture(), nullptr);
  EXPECT_EQ(user.confsPart()->tree(), nullptr);
  EXPECT_EQ(user.getToolbarButtons(), nullptr);
}

// Setting starts from no bits and clearing from all of them, so a setter that touches a
// neighbouring bit fails in one direction or the other. For toolbar pictures the two results are
// 0x0040 and 0xFFBF.
TEST(CUserData, EachOptionOwnsOneBit) {
  struct Case {
    const char* name;
    std::uint16_t bit;
    void (CUserData::*set)(bool);
    bool (CUserData::*get)() const;
  } cases[] = {
      {"toolbar shown", 0x0001, &CUserData::setToolbarShown, &CUserData::getToolbarShown},
      {"list type", 0x0002, &CUserData::setListType, &CUserData::getListType},
      {"list include", 0x0004, &CUserData::setListInclude, &CUserData::getListInclude},
      {"joined only", 0x0008, &CUserData::setFrameOption, &CUserData::getFrameOption},
      {"pictures off", 0x0010, &CUserData::setPicturesOff, &CUserData::getPicturesOff},
      {"toolbar pictures", 0x0040, &CUserData::setToolbarPictures, &CUserData::getToolbarPictures},
      {"toolbar text", 0x0080, &CUserData::setToolbarText, &CUserData::getToolbarText},
      {"stickers", 0x0100, &CUserData::setStickersShown, &CUserData::getStickersShown},
      {"show next update", 0x0200, &CUserData::setShowNextUpdate, &CUserData::getShowNextUpdate},
      {"frame maximized", 0x0400, &CUserData::setFrameMaximized, &CUserData::getFrameMaximized},
      {"topics maximized", 0x0800, &CUserData::setTopicsMaximized, &CUserData::getTopicsMaximized},
      {"status bar", 0x1000, &CUserData::setStatusBarShown, &CUserData::getStatusBarShown},
      {"ask pen name", 0x2000, &CUserData::setAskPenName, &CUserData::getAskPenName},
  };
  for (const auto& c : cases) {
    CUserData user;
    user.setFlags(0);
    (user.*c.set)(true);
    EXPECT_EQ(user.flags(), c.bit) << c.name;
    EXPECT_TRUE((user.*c.get)()) << c.name;
    user.setFlags(0xFFFF);
    (user.*c.set)(false);
    // The complement is computed as an int with its upper bits set; the mask brings it back to 16
    // bits, so that 0x0001 gives 0xFFFE.
    EXPECT_EQ(user.flags(), 0xFFFF & ~c.bit) << c.name;
    EXPECT_FALSE((user.*c.get)()) << c.name;
  }
}

TEST(CUserData, Version7StoredForm) {
  CUserData user;
  user.setId(THandle(1, 2, 3));
  user.setPollSeconds(7);
  user.setPictureStyle(CUserData::kGallery);
  user.setUpdatesIcon(1);
  user.setNotifySound(CUserData::kSoundBeep);
  user.setFrameRect({1, 2, 3, 4});
  TUser entry(THandle(1, 2, 3), VString("BOB"), VString());
  // The quick part is set only to show that nothing of it gets into the image.
  user.setQuickPart(std::make_unique<CUserQuick>(entry));
  EXPECT_EQ(imageOf(user),
            "BcCUserData\r\no7\r\n"
            "AcTHandle\r\no1\r\n2\r\n3\r\n"
            "AcTEditTextFormat\r\no0\r\n-1\r\n12\r\n0\r\n0\r\n32000\r\n0\r\nAcVString\r\no6\r\nSystem\0"
            "7\r\n14785\r\n"
            "AC3\r\no0\r\n"
            "500\r\n160\r\n84\r\n279\r\n"
            "0\r\n1\r\n2\r\n"
            "AC3\r\no0\r\n"
            "1\r\n2\r\n3\r\n4\r\n"s)
      << "the parts are records of their own";
}

// The values differ from the defaults of a new record, so a field that is not stored, or not read,
// shows up as a mismatch. Negative numbers are among them because the id and the rectangles are
// signed.
TEST(CUserData, Version7RoundTripKeepsEveryField) {
  CUserData user;
  user.setId(THandle(-4, 5, 6));
  user.setFlags(0x1234);
  user.setPollSeconds(30);
  user.setStickersRect({-10, 20, 300, 400});
  user.setFrameRect({11, 12, 13, 14});
  user.setPictureStyle(CUserData::kGallery);
  user.setUpdatesIcon(1);
  user.setNotifySound(CUserData::kSoundNone);
  user.commentFont().face = "Courier";
  user.commentFont().size = 9;
  user.commentFont().indent = 40;
  auto back = copyThroughArchive(user);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->id().isEqual(&user.id()));
  EXPECT_EQ(back->flags(), 0x1234);
  EXPECT_EQ(back->pollSeconds(), 30);
  EXPECT_EQ(back->stickersRect(), (Rect{-10, 20, 300, 400}));
  EXPECT_EQ(back->frameRect(), (Rect{11, 12, 13, 14}));
  EXPECT_EQ(back->getPictureStyle(), CUserData::kGallery);
  EXPECT_EQ(back->updatesIcon(), 1);
  EXPECT_EQ(back->notifySound(), CUserData::kSoundNone);
  EXPECT_TRUE(back->commentFont().isEqual(&user.commentFont()));
  EXPECT_EQ(back->commentFont().indent, 40);
  EXPECT_EQ(back->quickPart(), nullptr);
}

// A record of an older version, its parts inside, with the same contents
// for every version; `flags` as stored.
std::string olderRecord(int version, std::uint16_t flags) {
  // The records are built by hand, since writing a CUserData gives the version 7 form.
  TBitMap picture(2, 2, false);
  ImageBuilder b;
  b.object("CUserData").number(version).handle(4, 5, 6);
  b.string("PEN").font("Arial", 10).number(9);
  // Two last-read positions, each a server key with its number. The conversion moves them to the
  // quick part.
  b.object("VDictionary").number(2);
  b.string("SRV-A").object("TLong").number(41);
  b.string("SRV-B").object("TLong").number(7);
  b.number(flags);
  b.splice(imageOf(picture, true), "TBitMap");
  // From here on each version only appends to the one before, so the conditions add up: a version
  // 6 record holds everything below, and a version 0 record ends with the picture.
  if (version >= 1) b.string("Plain");
  if (version >= 2) {
    b.object("VOrdCollect").number(2).object("VObjArray").number(2);
    b.object("TestCounted").object("TestCounted");
  }
  if (version >= 3) b.number(10).number(20).number(30).number(40);
  if (version >= 4) b.number(0);
  // This list has no place in the converted record. It must still be read, because the values of
  // version 6 come after it, and then be freed.
  if (version >= 5) b.object("VOrdCollect").number(1).object("VObjArray").number(1).object("TestCounted");
  // In order: the updates icon, the sound, the reserved text and the frame rectangle.
  if (version >= 6) b.number(1).number(0).string("res").number(5).number(6).number(7).number(8);
  return b.bytes();
}

// Version 5 is the one whose flags are changed. The bits 0x1800, topics maximized and status bar,
// are added, so 0x0021 becomes 0x1821. Its sound comes from bit 0x0020: set gives 1, clear gives
// 2. Version 6 stores a sound of its own, here 0, and keeps 0x0021 as it is. The picture style is
// the default 1 until version 4 stores one.
TEST(CUserData, OlderVersionsMakeTheirPartsAndKeepDefaultsForWhatTheyLack) {
  struct Case {
    int version;
    std::uint16_t stored;
    std::uint16_t flags;
    std::int16_t notify;
    std::int16_t pictureStyle;
    Rect stickers;
    const char* password;
    std::size_t buttons;
    std::int16_t updatesIcon;
    Rect frame;
  } cases[] = {
      {0, 0x0001, 0x0001, 1, 1, kDefaultStickers, "", 0, 0, {}},
      {1, 0x0001, 0x0001, 1, 1, kDefaultStickers, "Plain", 0, 0, {}},
      {2, 0x0001, 0x0001, 1, 1, kDefaultStickers, "Plain", 2, 0, {}},
      {3, 0x0001, 0x0001, 1, 1, {10, 20, 30, 40}, "Plain", 2, 0, {}},
      {4, 0x0001, 0x0001, 1, 0, {10, 20, 30, 40}, "Plain", 2, 0, {}},
      {5, 0x0021, 0x1821, 1, 0, {10, 20, 30, 40}, "Plain", 2, 0, {}},
      {5, 0x0001, 0x1801, 2, 0, {10, 20, 30, 40}, "Plain", 2, 0, {}},
      {6, 0x0021, 0x0021, 0, 0, {10, 20, 30, 40}, "Plain", 2, 1, {5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version) + " flags " + std::to_string(c.stored));
    // The inner block ends the record's life before the last count, so that one loop step checks
    // both the read and the destructor.
    int before = TestCounted::alive;
    {
      auto user = readImage<CUserData>(olderRecord(c.version, c.stored));
      ASSERT_NE(user, nullptr);
      THandle id(4, 5, 6);
      EXPECT_TRUE(user->id().isEqual(&id));
      EXPECT_EQ(user->flags(), c.flags);
      EXPECT_EQ(user->notifySound(), c.notify);
      EXPECT_EQ(user->getPictureStyle(), c.pictureStyle);
      EXPECT_EQ(user->stickersRect(), c.stickers);
      EXPECT_EQ(user->passwordField().str(), c.password);
      EXPECT_EQ(user->updatesIcon(), c.updatesIcon);
      EXPECT_EQ(user->frameRect(), c.frame);
      EXPECT_EQ(user->reserved().str(), c.version >= 6 ? "res" : "");
      EXPECT_EQ(user->pollSeconds(), 9);
      EXPECT_EQ(user->commentFont().face.str(), "Arial");
      EXPECT_EQ(user->commentFont().size, 10);

      ASSERT_NE(user->quickPart(), nullptr);
      ASSERT_NE(user->pictPart(), nullptr);
      ASSERT_NE(user->confsPart(), nullptr);
      ASSERT_NE(user->bigPart(), nullptr);
      // Each part must carry the id of the record it came from; the checks look at different
      // numbers of the handle 4, 5, 6.
      EXPECT_EQ(user->quickPart()->id().third, 6);
      EXPECT_EQ(user->pictPart()->id().second, 5);
      EXPECT_EQ(user->confsPart()->id().first, 4);
      EXPECT_EQ(user->bigPart()->id().first, 4);
      EXPECT_EQ(user->getPenName().str(), "PEN");
      EXPECT_EQ(user->getLastRead("SRV-A"), 41);
      EXPECT_EQ(user->getLastRead("SRV-B"), 7);
      ASSERT_NE(user->pictPart()->picture(), nullptr);
      EXPECT_GT(user->pictPart()->picture()->dibSize(), 0u);
      VOrdCollect* buttons = user->getToolbarButtons();
      // Versions 0 and 1 have no buttons, and a null list counts as 0.
      EXPECT_EQ(buttons ? buttons->count() : 0u, c.buttons);
      // Versions 5 and 6 hold three counted objects, two buttons and one in the list that is not
      // kept, yet only the two buttons may be alive now.
      EXPECT_EQ(TestCounted::alive - before, static_cast<int>(c.buttons)) << "the version-5 object is freed";
    }
    EXPECT_EQ(TestCounted::alive, before) << "the record frees its parts with their contents";
  }
}

TEST(CUserData, APasswordIsStoredAsAVerifierAndComparedExactly) {
  CUserData user;
  ASSERT_TRUE(user.setPassword("OPEN SESAME"));
  EXPECT_TRUE(isPasswordVerifier(user.passwordField().view()));
  // The image is searched for the text itself, since a check of the field alone would not show
  // what is written to the store.
  std::string image = imageOf(user);
  EXPECT_EQ(image.find("OPEN SESAME"), std::string::npos);
  auto back = readImage<CUserData>(image);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->passwordMatches("OPEN SESAME"));
  EXPECT_FALSE(back->passwordMatches("open sesame"));
  EXPECT_FALSE(back->passwordMatches(""));

  // An empty password clears the field instead of storing a verifier of the empty string.
  ASSERT_TRUE(user.setPassword(""));
  EXPECT_TRUE(user.passwordField().isEmpty());
  EXPECT_TRUE(user.passwordMatches("ANYTHING")) << "a record without a password accepts any";
  EXPECT_TRUE(user.passwordMatches(""));
}

TEST(CUserData, APlainFieldOfAnEarlierDatabaseIsComparedAsTextAndRewrittenAsAVerifier) {
  // Version 1 is the first to hold a password field, and it holds the text "Plain" as such.
  auto old = readImage<CUserData>(olderRecord(1, 0));
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(old->passwordField().str(), "Plain");
  EXPECT_TRUE(old->passwordMatches("Plain"));
  EXPECT_FALSE(old->passwordMatches("PLAIN")) << "letter case counts in the record's check";

  // Reading leaves the old text in the field, as the check above shows; the verifier appears in
  // the image when the record is written. The same password must match on both sides of that
  // change, or users of an old database could no longer log in.
  std::string image = imageOf(*old);
  EXPECT_EQ(image.find("Plain"), std::string::npos) << "the next write stores no text";
  auto rewritten = readImage<CUserData>(image);
  ASSERT_NE(rewritten, nullptr);
  EXPECT_TRUE(isPasswordVerifier(rewritten->passwordField().view()));
  EXPECT_TRUE(rewritten->passwordMatches("Plain"));
  EXPECT_FALSE(rewritten->passwordMatches("PLAIN"));
}

TEST(CUserData, ThroughTheParts) {
  TUser entry(THandle(3, 1, 2), VString("CAROL"), VString());
  CUserData user(entry);
  user.setLastRead("SERVER-1", 10);
  user.setLastRead("SERVER-2", 20);
  // A second position for the same key replaces the first, so 11 is read back and two pairs remain
  // for three calls.
  user.setLastRead("SERVER-1", 11);
  EXPECT_EQ(user.getLastRead("SERVER-1"), 11);
  EXPECT_EQ(user.getLastRead("SERVER-2"), 20);
  EXPECT_EQ(user.getLastRead("SERVER-3"), 0);
  EXPECT_EQ(user.quickPart()->positions().size(), 2u) << "one pair per key";

  int before = TestCounted::alive;
  user.setToolbarButtons(countedList(2));
  ASSERT_NE(user.getToolbarButtons(), nullptr);
  EXPECT_EQ(user.getToolbarButtons()->count(), 2u);
  // After this call one object is left of the three made: the two old buttons are freed and the
  // new one is kept.
  user.setToolbarButtons(countedList(1));
  EXPECT_EQ(TestCounted::alive - before, 1) << "the old list goes with its buttons";

  user.setPict(std::make_unique<TBitMap>(3, 3, false));
  ASSERT_NE(user.pictPart()->picture(), nullptr);
  // Null removes the picture but leaves its part in place.
  user.setPict(nullptr);
  EXPECT_EQ(user.pictPart()->picture(), nullptr);

  // The pen name and the positions both live in the quick part, so without it they read as in a
  // record that never had parts.
  user.setQuickPart(nullptr);
  EXPECT_TRUE(user.getPenName().isEmpty());
  EXPECT_EQ(user.getLastRead("SERVER-1"), 0);
}

}  // namespace
