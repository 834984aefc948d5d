// Verifies the document model: the order of positions, gaps standing for
// unloaded blocks as blocks are placed and taken, lookups, and the block
// weights with the estimate for unloaded blocks.
#include "editor/model/teditdocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "editor/model/teditposition.h"
#include "foundation/pictures/tbitmap.h"
#include "foundation/tedittextformat.h"
#include "foundation/pictures/tlivegraphic.h"

namespace {

// A loaded block holding one text run, so it can be recognised later.
std::unique_ptr<TEditBlock> textBlock(const char* text) {
  auto b = std::make_unique<TEditBlock>();
  b->add(new VString(text));
  return b;
}

// The elements as text: a loaded block by its run's text ("-" when empty),
// a gap as g<count>.
std::string shape(TEditDocument& d) {
  std::string s;
  for (std::size_t i = 0; i < d.count(); ++i) {
    TEditBlock* b = d.element(i);
    if (!s.empty()) s += ' ';
    if (b->isGap()) s += "g" + std::to_string(b->count);
    else s += b->itemCount() ? static_cast<VString*>(b->at(0))->str() : "-";
  }
  return s;
}

TEST(TEditPosition, OrdersByBlockThenItemThenOffset) {
  struct Case {
    TEditPosition a, b;
    int order;
  } cases[] = {
      {{2, 0, 0}, {1, 9, 99}, 1}, {{1, 2, 0}, {1, 1, 50}, 1},  {{1, 1, 3}, {1, 1, 4}, -1},
      {{1, 1, 4}, {1, 1, 4}, 0},  {{-1, 0, 0}, {0, 0, 0}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.compare(&c.b), c.order) << c.a.block << "," << c.a.item << "," << c.a.offset;
    EXPECT_EQ(c.b.compare(&c.a), -c.order);
    EXPECT_EQ(c.a.isEqual(&c.b), c.order == 0);
  }
  TEditPosition none;
  EXPECT_EQ(none.block, -1);
  EXPECT_TRUE(none.isNone());
  VString other("x");
  EXPECT_EQ(none.compare(&other), 1);
  EXPECT_FALSE(none.isEqual(&other));
}

TEST(TEditDocument, LooksUpBlocksAndGaps) {
  TEditDocument d;
  EXPECT_EQ(d.blockCount(), 0);
  EXPECT_EQ(d.blockAt(0), nullptr);
  d.appendBlock(std::make_unique<TEditBlock>());
  EXPECT_EQ(d.blockCount(), 1);
  EXPECT_NE(d.blockAt(0), nullptr);
  EXPECT_EQ(d.blockAt(1), nullptr);
  EXPECT_EQ(d.blockAt(-1), nullptr);

  d.appendBlock(std::make_unique<TEditBlock>(3));
  d.appendBlock(textBlock("four"));
  d.appendBlock(nullptr);
  EXPECT_EQ(d.blockCount(), 5);
  // Looked up in every order, so the cache is entered from above and below.
  for (std::int32_t n : {4, 2, 1, 3, 0, 4}) {
    TEditBlock* b = d.blockAt(n);
    ASSERT_NE(b, nullptr) << n;
    EXPECT_EQ(b->isGap(), n >= 1 && n <= 3) << n;
  }
  EXPECT_EQ(static_cast<VString*>(d.blockAt(4)->at(0))->str(), "four");
  d.reset();
  EXPECT_EQ(d.blockCount(), 0);
  EXPECT_EQ(d.count(), 0u);
}

TEST(TEditDocument, PlacingBlocksSplitsGaps) {
  struct Case {
    const char* name;
    std::function<void(TEditDocument&)> before;
    std::int32_t n;
    const char* shape;
    std::int32_t blocks;
  } cases[] = {
      {"into an empty document", [](TEditDocument&) {}, 5, "g5 b", 6},
      {"into the middle of a gap", [](TEditDocument& d) { d.appendBlock(std::make_unique<TEditBlock>(5)); }, 2,
       "g2 b g2", 5},
      {"at a gap's start", [](TEditDocument& d) { d.appendBlock(std::make_unique<TEditBlock>(5)); }, 0, "b g4", 5},
      {"at a gap's end", [](TEditDocument& d) { d.appendBlock(std::make_unique<TEditBlock>(5)); }, 4, "g4 b", 5},
      {"into a gap of one", [](TEditDocument& d) { d.appendBlock(std::make_unique<TEditBlock>(1)); }, 0, "b", 1},
      {"past a trailing gap",
       [](TEditDocument& d) {
         d.appendBlock(textBlock("a"));
         d.appendBlock(std::make_unique<TEditBlock>(2));
       },
       5, "a g4 b", 6},
      {"right after the last block", [](TEditDocument& d) { d.appendBlock(textBlock("a")); }, 1, "a b", 2},
  };
  for (const auto& c : cases) {
    TEditDocument d;
    c.before(d);
    d.setBlock(c.n, textBlock("b"));
    EXPECT_EQ(shape(d), c.shape) << c.name;
    EXPECT_EQ(d.blockCount(), c.blocks) << c.name;
    ASSERT_NE(d.blockAt(c.n), nullptr) << c.name;
    EXPECT_FALSE(d.blockAt(c.n)->isGap()) << c.name;
  }
}

TEST(TEditDocument, PlacingOverALoadedBlockReplacesIt) {
  TEditDocument d;
  d.setBlock(0, textBlock("old"));
  d.setBlock(1, textBlock("next"));
  // A gap handed in becomes a loaded block of one number.
  auto gap = std::make_unique<TEditBlock>(7);
  gap->add(new VString("new"));
  d.setBlock(0, std::move(gap));
  EXPECT_EQ(shape(d), "new next");
  EXPECT_EQ(d.blockAt(0)->count, 1);
  EXPECT_FALSE(d.blockAt(0)->isGap());
  d.setBlock(-1, textBlock("nowhere"));
  d.setBlock(1, nullptr);
  EXPECT_EQ(shape(d), "new next");
}

TEST(TEditDocument, TakingBlocksGrowsGapsAndKeepsNumbers) {
  struct Case {
    const char* name;
    std::function<void(TEditDocument&)> build;
    std::int32_t n;
    const char* shape;
  } cases[] = {
      {"after a gap",
       [](TEditDocument& d) {
         d.appendBlock(std::make_unique<TEditBlock>(3));
         d.appendBlock(textBlock("3"));
         d.appendBlock(textBlock("4"));
       },
       3, "g4 4"},
      {"before a gap",
       [](TEditDocument& d) {
         d.appendBlock(textBlock("0"));
         d.appendBlock(std::make_unique<TEditBlock>(2));
       },
       0, "g3"},
      {"between loaded blocks",
       [](TEditDocument& d) {
         for (const char* t : {"0", "1", "2", "3", "4"}) d.appendBlock(textBlock(t));
       },
       3, "0 1 2 g1 4"},
  };
  for (const auto& c : cases) {
    TEditDocument d;
    c.build(d);
    std::int32_t blocks = d.blockCount();
    std::unique_ptr<TEditBlock> taken = d.takeBlock(c.n);
    ASSERT_NE(taken, nullptr) << c.name;
    EXPECT_EQ(shape(d), c.shape) << c.name;
    EXPECT_EQ(d.blockCount(), blocks) << c.name;
    EXPECT_TRUE(d.blockAt(c.n)->isGap()) << c.name;
    EXPECT_EQ(d.takeBlock(c.n), nullptr) << c.name << ": a gap cannot be taken";
  }
  TEditDocument d;
  d.appendBlock(textBlock("a"));
  EXPECT_EQ(d.takeBlock(1), nullptr);
  EXPECT_EQ(d.takeBlock(-1), nullptr);
  // Placing the block back where it was loads the number again.
  std::unique_ptr<TEditBlock> a = d.takeBlock(0);
  d.setBlock(0, std::move(a));
  EXPECT_EQ(shape(d), "a");
}

TEST(TEditBlock, WeighsCharactersAndPictures) {
  TEditBlock b;
  EXPECT_EQ(b.weight(), 0);
  b.add(new VString("abc"));
  EXPECT_EQ(b.weight(), 3);
  b.add(new TEditTextFormat);
  EXPECT_EQ(b.weight(), 3);
  b.add(new TBitMap(250, 10, false));
  EXPECT_EQ(b.weight(), 3 + 31);
  // A live graphic whose object has not come yet counts as 25, whatever
  // its picture; one that fell back to its picture counts the picture.
  auto* live = new TLiveGraphic;
  b.add(live);
  EXPECT_EQ(b.weight(), 3 + 31 + 25);
  live->loadFallbackBitmap();
  EXPECT_EQ(b.weight(), 3 + 31);
  EXPECT_EQ(TEditBlock(4).weight(), 0);
}

TEST(TEditDocument, EstimatesUnloadedBlocksFromLoadedOnes) {
  TEditDocument d;
  d.appendBlock(std::make_unique<TEditBlock>(3));
  EXPECT_EQ(d.totalWeight(), 3 * 32.0f) << "nothing loaded: 32 a block";
  EXPECT_EQ(d.averageWeight(), 32.0f);

  auto b = std::make_unique<TEditBlock>();
  b->add(new VString(std::string(100, 'x')));
  d.setBlock(1, std::move(b));
  d.appendBlock(std::make_unique<TEditBlock>(2));
  EXPECT_EQ(d.blockCount(), 5);
  EXPECT_EQ(d.totalWeight(), 500.0f) << "one block of 100 and four estimated alike";
  EXPECT_EQ(d.averageWeight(), 100.0f);
  // Gap(1), block 1, gap(1), gap(2): a gap counts whole even when the range
  // starts inside it.
  EXPECT_EQ(d.rangeWeight(2, 4, false), 300.0f);
  EXPECT_EQ(d.rangeWeight(4, 4, false), 200.0f);
  EXPECT_EQ(d.rangeWeight(1, 1, false), 100.0f);
  // Renewing the estimate from a range without loaded blocks.
  EXPECT_EQ(d.rangeWeight(3, 4, true), 64.0f);
  EXPECT_EQ(d.averageWeight(), 32.0f);
  d.invalidateCaches();
  EXPECT_EQ(d.totalWeight(), 500.0f);
}

}  // namespace
