// Verifies a topic's records in memory and in their stored forms: the
// information with its anonymous-comment modes, the status whose stored
// order differs from its fields, and a user's state in a topic with the
// switch that skips its bulky tail.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/pictures/tbitmap.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "store/topics/cstatus.h"
#include "tests/store/support/recordimages.h"

namespace {

// Fills records, stores them and reads them back. For CInfo and CStatus the stored bytes are also
// compared with an image built number by number, because a round trip alone would not notice a
// writer and a reader that changed their order together. ConfData has a static switch,
// setFullRead, that decides whether its saved comment and picture are read; it outlasts any one
// object, so the test that turns it off has to turn it on again. savedComment supplies the comment
// for the ConfData tests.
TEST(CInfo, AnonymousModesLiveInFlagBitsTwoAndThree) {
  struct Case {
    std::int16_t mode;
    std::uint16_t bits;
    std::int16_t readBack;
  };
  // Mode 1 is bit 3 alone, mode 3 is bit 2 alone, mode 2 is both and mode 0 neither. The modes 7
  // and -1 are stored as mode 1: with the low bits kept, 7 gives 0x8 | 0x3 = 0xB and reads back as
  // 1.
  const Case cases[] = {{0, 0x0, 0}, {1, 0x8, 1}, {2, 0xC, 2}, {3, 0x4, 3}, {7, 0x8, 1}, {-1, 0x8, 1}};
  for (const Case& c : cases) {
    CInfo info;
    info.flags = 0x3;  // bits 0 and 1 are kept as they are
    info.setType(c.mode);
    EXPECT_EQ(info.flags, c.bits | 0x3) << c.mode;
    EXPECT_EQ(info.type(), c.readBack) << c.mode;
  }
  CInfo stored;
  // Bit 2 alone is mode 3 in the table above. It is set directly here, to show that the archive
  // carries the bits and type() works them out again.
  stored.flags = 0x4;
  EXPECT_EQ(copyThroughArchive(stored)->type(), CInfo::kOnly);
}

TEST(CInfo, DefaultsAndStoredForm) {
  CInfo info;
  EXPECT_EQ(info.type(), CInfo::kAllowed);
  EXPECT_EQ(info.kind, CInfo::kPublic);
  EXPECT_EQ(info.colour, 0xFFC0C0C0u);
  EXPECT_EQ(info.expireDays, 0);
  EXPECT_NE(info.created, 0);
  // A new record starts with a creation time that is not zero; a fixed one is needed for the byte
  // comparison.
  info.created = 1000;
  info.kind = CInfo::kPrivate;
  info.expireDays = -1;
  info.description = VString("about");
  info.name = VString("MOD");
  ImageBuilder b;
  // The colour has its top bit set, so it is stored as a negative 32-bit number and has to come
  // back as the same unsigned value.
  b.object("CInfo").number(0).string("MOD").number(static_cast<std::int32_t>(0xFFC0C0C0)).number(1000);
  // The empty list stands between the creation time and the description. After the description
  // come the flags, 0x8 for the default mode, then expireDays and the kind.
  b.object("VObjArray").number(0).string("about").number(0x8).number(-1).number(2);
  EXPECT_EQ(imageOf(info, true), b.bytes());
  auto back = copyThroughArchive(info);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->colour, 0xFFC0C0C0u);
  EXPECT_EQ(back->kind, CInfo::kPrivate);
  EXPECT_EQ(back->expireDays, -1);
  EXPECT_EQ(back->description.str(), "about");
  EXPECT_EQ(back->name.str(), "MOD");
  CInfo copy(info);
  EXPECT_EQ(copy.name.str(), "MOD");
  EXPECT_EQ(copy.created, 1000);
  EXPECT_EQ(copy.list().size(), 0u);
}

TEST(CStatus, EachValueComesBackInItsOwnField) {
  CStatus status;
  // Five different values, so that two swapped fields cannot go unnoticed. After the leading 0 the
  // image holds lastAppendTime, highestNumber, lastInfoChangeTime, lastAppendChangeTime and
  // lastChangeTime.
  status.lastChangeTime = 1;
  status.highestNumber = 2;
  status.lastAppendTime = 3;
  status.lastAppendChangeTime = 4;
  status.lastInfoChangeTime = 5;
  ImageBuilder b;
  b.object("CStatus").number(0).number(3).number(2).number(5).number(4).number(1);
  EXPECT_EQ(imageOf(status, true), b.bytes());
  auto back = copyThroughArchive(status);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->isEqual(&status));
  EXPECT_EQ(back->lastChangeTime, 1);
  EXPECT_EQ(back->lastInfoChangeTime, 5);
}

std::unique_ptr<CAppend> savedComment(const std::string& text) {
  auto comment = std::make_unique<CAppend>();
  // The content part is a collection of strings, which is why the read-back test casts the part to
  // VOrdCollect before taking entry 0.
  auto content = std::make_unique<VOrdCollect>();
  content->add(new VString(text));
  comment->insertPart(CAppend::kContent, std::move(content));
  return comment;
}

TEST(ConfData, StoredWholeAndReadBack) {
  ConfData state(CHandle(9, 1, 2, 3));
  state.lastRead = 41;
  state.holdFlags = ConfData::kHeld;
  state.colour = 0x00FF00;
  state.order = 4;
  state.setAppend(savedComment("unsent"));
  EXPECT_TRUE(ConfData::fullRead()) << "set unless a reader asks otherwise";
  auto back = copyThroughArchive(state);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->isEqual(&state));
  EXPECT_EQ(back->handle().itemNumber, 9);
  EXPECT_EQ(back->lastRead, 41);
  EXPECT_EQ(back->holdFlags, ConfData::kHeld);
  EXPECT_EQ(back->colour, 0x00FF00u);
  EXPECT_EQ(back->order, 4);
  ASSERT_NE(back->savedAppend(), nullptr);
  // savedAppend lends the comment the record holds, while appendCopy gives the caller a new one,
  // or null once clearAppend has run.
  std::unique_ptr<CAppend> copy = back->appendCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), back->savedAppend()) << "a copy of its own";
  EXPECT_EQ(static_cast<VString*>(static_cast<VOrdCollect*>(copy->part(CAppend::kContent))->at(0))->str(), "unsent");
  back->clearAppend();
  EXPECT_EQ(back->appendCopy(), nullptr);
  EXPECT_EQ(ConfData().colour, ConfData::kNoColour);
}

TEST(ConfData, WithoutTheFullReadTheTailIsSkippedAndWhatWasHeldThereIsFreed) {
  ConfData written(CHandle(9, 1, 2, 3));
  written.lastRead = 7;
  written.setAppend(savedComment("stored"));
  written.setPicture(std::make_unique<TBitMap>());
  std::string image = imageOf(written, true);

  ConfData into;
  into.setAppend(savedComment("held before"));
  into.setPicture(std::make_unique<TBitMap>());
  // setFullRead returns the previous setting. The checks before it is restored are EXPECTs, which
  // do not end the test, so the restore is reached even when one fails.
  bool was = ConfData::setFullRead(false);
  EXPECT_TRUE(was);
  VArchiver a;
  a.assign(image.data(), image.size());
  // Reads into the existing object, which getObject returns. lastRead is stored ahead of the tail,
  // so 7 still arrives.
  EXPECT_EQ(a.getObject(&into), &into);
  ConfData::setFullRead(true);
  EXPECT_EQ(into.lastRead, 7);
  EXPECT_EQ(into.savedAppend(), nullptr);
  EXPECT_EQ(into.picture(), nullptr);

  // The same image read in full yields the comment and the picture, so the nulls above came from
  // the switch and not from missing data.
  auto full = readImage<ConfData>(image);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(full->savedAppend(), nullptr);
  EXPECT_NE(full->picture(), nullptr);
}

}  // namespace
