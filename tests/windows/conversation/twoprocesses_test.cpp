// Verifies the road of one comment between two workstations on the real
// store: a comment written in one process's conversation view, taken out
// and added to the topic, is read back item for item by the comment viewer
// of a second process with its own database connection.
#include <gtest/gtest.h>

#include <string>

#include "conversationfixture.h"
#include "editor/model/teditblock.h"
#include "editor/twineditor.h"
#include "foundation/pictures/tbitmap.h"
#include "store/search/cquery.h"
#include "store/server/server.h"
#include "tests/support/child.h"
#include "tests/support/commentitems.h"
#include "windows/conversation/cappendheader.h"
#include "windows/conversation/cconfviewer.h"

namespace {

using namespace conversation_test;

// Class, text and size of each item, in order.
std::string describe(const VOrdCollect& items, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < items.count(); ++i) out += describeItem(items.at(i));
  return out;
}

TEST_F(ConversationTest, ACommentSentHereIsReadByAnotherProcess) {
  addComments(2);
  open();
  view->newAppend();
  TWinEditor* editor = view->commentEditor();
  for (char c : std::string("Lunch at one")) editor->insertChar(c, std::string(1, c));
  editor->insertChar(13, "\r\n");
  auto picture = std::make_unique<TBitMap>(12, 9, false);
  editor->insertItems(std::move(picture));
  for (char c : std::string("see map")) editor->insertChar(c, std::string(1, c));
  std::unique_ptr<CAppend> comment = view->takeUpdate(true);
  ASSERT_TRUE(comment);
  auto* items = dynamic_cast<VOrdCollect*>(comment->part(CAppend::kContent));
  ASSERT_TRUE(items);
  const std::string written = describe(*items, 0);
  ASSERT_NE(written.find("picture:12x9"), std::string::npos) << written;
  std::int32_t number = topic()->addAppend(std::move(comment));
  ASSERT_EQ(number, 3);

  const std::string config = (dir / "QORVCT.CFG").string();
  Child reader([&](int toParent) {
    ScriptedMessageBoxes quiet;
    ServerFunc other(config);
    if (other.status() != 0 || !other.manager()) return 2;
    std::unique_ptr<Conference> lunch = other.manager()->openConfByName(VString("Lunch"));
    if (!lunch) return 3;
    CConfViewer viewer(std::make_unique<CQuery>(std::move(lunch)), nullptr, nullptr, VFrame{0, 0, 400, 300});
    if (viewer.count() != 3) return 4;
    std::unique_ptr<TEditBlock> block = viewer.buildBlock(2);
    auto* header = block->itemCount() > 0 ? dynamic_cast<CAppendHeader*>(block->at(0)) : nullptr;
    if (!header || header->writerName()->str() != "Tess") return 5;
    // After the header and its line break come the comment's own items.
    std::string read = describe(*block, 2);
    Child::tell(toParent, read.size());
    ::write(toParent, read.data(), read.size());
    return read == written ? 0 : 1;
  });
  std::size_t size = 0;
  ASSERT_TRUE(reader.read(size));
  std::string read(size, '\0');
  for (char& c : read) ASSERT_TRUE(reader.read(c));
  EXPECT_EQ(read, written);
  EXPECT_EQ(reader.wait(), 0);
}

}  // namespace
