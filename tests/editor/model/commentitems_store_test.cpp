// Verifies that a comment's items survive the road through the store: the
// editor's item list as the content of a comment, stored in a topic of a
// real database, read back by another workstation and handed to a new
// editor give the same items, formats and pictures included.
#include <gtest/gtest.h>

#include <limits>

#include "tests/editor/editorfixture.h"
#include "store/topics/cappend.h"
#include "store/topics/conffuncctree.h"
#include "tests/store/support/conferencefixture.h"

namespace {

// Sends one comment's items through the whole chain and compares the text describeItems gives
// before and after. The writing editor yields an item list, which becomes the content part of a
// CAppend and is added to topic 42. A second workstation with its own store on the same database
// fetches that comment, and its content goes into a second editor. The format red is compared
// again at the very end, so the writer that was given it has to live that long.
TEST(CommentItems, RoundTripThroughTheStore) {
  TestClock clock(1'000'000);
  Workstation ws;
  TestDatabase db("commentitems", &ws.server);
  ws.attach(db.store());
  std::unique_ptr<ConfFuncCtree> topic = ws.createTopic(42);
  ASSERT_EQ(topic->creationError(), 0);

  Owner owner;
  FixedMeasure measure;
  TestEditor writer(&owner, 0, 0, 400, 200, false, 0);
  writer.setMeasure(&measure);
  auto* red = new TEditTextFormat;
  red->textColour = 0x000000FF;
  red->face = "Courier";
  red->size = 10;
  red->width = 400;
  red->indent = 12;
  // The two runs total 1200 bytes, past the 1023 up to which neighbouring runs are joined, so the
  // list keeps six items: text, format, run, run, picture, text.
  writer.setBlock(0, makeBlock({"Dear all,\r\n", red, std::string(700, 'a'), std::string(500, 'b'),
                                picture(24, 12, qRgb(10, 200, 30)), "\tthe end"}));
  TEditItems items = writer.editItems();
  ASSERT_NE(items, nullptr);
  // Described now because the list is released into the comment below.
  const std::string written = describeItems(*items);
  ASSERT_EQ(items->count(), 6u) << "the two long runs stay apart";

  auto comment = std::make_unique<CAppend>();
  comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("ALICE"));
  comment->insertPart(CAppend::kPenName, std::make_unique<VString>(""));
  comment->insertPart(CAppend::kContent, std::unique_ptr<VObject>(items.release()));
  std::int32_t number = topic->addAppend(std::move(comment));
  ASSERT_EQ(number, 1);

  // Another workstation reads it.
  Workstation other;
  std::unique_ptr<TDbCtree> store = db.another(&other.server);
  other.attach(*store, 5000);
  std::unique_ptr<ConfFuncCtree> reading = other.openTopic(42);
  std::unique_ptr<VOrdCollect> comments = reading->getAppends(1, 1);
  ASSERT_TRUE(comments && comments->count() == 1);
  std::unique_ptr<CAppend> read(static_cast<CAppend*>(comments->removeAt(0)));
  // Detached so that the content no longer depends on the comment; its class is checked before the
  // cast to a collection.
  std::unique_ptr<VObject> content = read->detachPart(CAppend::kContent);
  ASSERT_TRUE(content && content->isKindOf(VOrdCollect::classRecord()));
  TEditItems stored(static_cast<VOrdCollect*>(content.release()));

  TestEditor reader(&owner, 0, 0, 400, 200, false, 0);
  reader.setMeasure(&measure);
  reader.clearDocument(false);
  // This moves the items out of stored, so the comparison needs a fresh list from the reader.
  ASSERT_TRUE(reader.setEditItems(*stored));
  TEditItems again = reader.editItems();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(describeItems(*again), written);
  auto* format = static_cast<TEditTextFormat*>(again->at(1));
  EXPECT_TRUE(format->isEqual(red));
  // Width and indent are checked on their own, so the test does not rely on isEqual covering them.
  EXPECT_EQ(format->width, 400);
  EXPECT_EQ(format->indent, 12);
  auto* pictureRead = static_cast<TBitMap*>(again->at(4));
  int w, h;
  pictureRead->getSize(w, h);
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 12);
  ASSERT_NE(pictureRead->image(), nullptr);
  // The mask drops the alpha byte; 10, 200, 30 is 0A, C8, 1E in hex.
  EXPECT_EQ(pictureRead->image()->pixel(3, 3) & 0xFFFFFF, 0x0AC81Eu);
  EXPECT_EQ(static_cast<VString*>(again->at(0))->str(), "Dear all,\r\n");
  EXPECT_EQ(static_cast<VString*>(again->at(5))->str(), "\tthe end");
}

}  // namespace
