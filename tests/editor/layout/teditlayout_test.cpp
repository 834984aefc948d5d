// Verifies the lines a layout keeps: each block's apart, a block made after
// another went never finds the gone one's lines, and forgetting one block
// or discarding all frees them.
#include "editor/layout/teditlayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/model/teditblock.h"
#include "tests/editor/editorfixture.h"

namespace {

TEST(TEditLayout, KeepsEachBlocksLinesUntilForgottenOrDiscarded) {
  TestEditor editor(nullptr, 0, 0, 200, 100, false, 0);
  TEditLayout& layout = editor.layout();
  std::vector<std::unique_ptr<TEditBlock>> blocks;
  for (int i = 0; i < 3; ++i) {
    blocks.push_back(std::make_unique<TEditBlock>());
    layout.linesFor(blocks.back().get()).add(new TEditLine(16, 10 * (i + 1), i, 0, 0, nullptr));
    layout.setComplete(blocks.back().get(), true);
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(layout.lineCount(blocks[i].get()), 1u) << i;
    EXPECT_EQ(layout.lineAt(blocks[i].get(), 0)->width, 10 * (i + 1)) << i;
    EXPECT_TRUE(layout.isComplete(blocks[i].get())) << i;
  }
  EXPECT_EQ(layout.lineAt(blocks[0].get(), 1), nullptr) << "past the last line";

  layout.forget(blocks[1].get());
  EXPECT_EQ(layout.lines(blocks[1].get()), nullptr);
  EXPECT_FALSE(layout.isComplete(blocks[1].get()));
  EXPECT_EQ(layout.lineCount(blocks[0].get()), 1u) << "the others keep theirs";

  layout.discard();
  for (const auto& b : blocks) {
    EXPECT_EQ(layout.lines(b.get()), nullptr);
    EXPECT_FALSE(layout.isComplete(b.get()));
  }
}

TEST(TEditLayout, ANewBlockFindsNoLinesOfOneThatWent) {
  TestEditor editor(nullptr, 0, 0, 200, 100, false, 0);
  TEditLayout& layout = editor.layout();
  // Blocks come and go in the same sizes; a new one may well be given a
  // gone one's memory.
  for (int i = 0; i < 50; ++i) {
    auto gone = std::make_unique<TEditBlock>();
    layout.linesFor(gone.get()).add(new TEditLine(16, 10, 0, 0, 0, nullptr));
    layout.setComplete(gone.get(), true);
    gone.reset();
    auto fresh = std::make_unique<TEditBlock>();
    ASSERT_EQ(layout.lines(fresh.get()), nullptr) << i;
    ASSERT_FALSE(layout.isComplete(fresh.get())) << i;
  }
}

}  // namespace
