// Verifies the topic dialogs: the Directory takes the caller's order,
// Include choice and filter, gives them back as the user left them, lists
// joined topics alone without their member marks, applies a typed filter
// on Enter before a second Enter opens, and opens nothing with nothing
// chosen; the picker always starts sorted with every topic; the Move
// dialog never lists the topic, anything below it or its parent, moves a
// real topic under the first chosen one and reports any failure.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "platform/win/winmsgbox.h"
#include "foundation/tstring.h"
#include "store/manager/confmgrshell.h"
#include "tests/store/support/installed.h"
#include "tests/windows/topiclists/topictree.h"
#include "tests/windows/windowshots.h"
#include "windows/topiclists/cconfdlg.h"
#include "windows/topiclists/detail/clistdlg.h"
#include "windows/topiclists/detail/cmovedlg.h"
#include "windows/topiclists/conftreebox.h"

namespace {

using namespace lists_test;
using namespace windows_test;

// Depth is relative to the root. South has depth 1 after Depot's 2, so makeTree cuts its list of
// parents back to the root and Sales, and South lands under Sales beside North. Four topics are
// joined: Sales, North, Depot and Chat. The tests rely on these numbers, types and states, so a
// change here changes their expected lines.
std::unique_ptr<Tree> officeTree() {
  return makeTree({{0, new TestTopic("Sales", 2, 1, kConfJoined | kConfUnread, 3)},
                   {1, new TestTopic("North", 3, 2, kConfJoined)},
                   {2, new TestTopic("Depot", 5, 1, kConfJoined)},
                   {1, new TestTopic("South", 4, 1)},
                   {0, new TestTopic("Admin", 6, 2)},
                   {0, new TestTopic("Chat", 7, 3, kConfJoined)}});
}

// The old text is selected first so that the typed keys replace it. A failed ASSERT leaves just
// this function, and the calling test goes on.
void type(VDialog& dialog, const char* control, const char* text) {
  auto* edit = dialog.widget()->findChild<QLineEdit*>(control);
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

TEST(Directory, TakesAndGivesBackTheUsersListSettings) {
  OwnedTree tree(officeTree());
  // The result starts with a vector in it, so that the null seen after building proves the dialog
  // cleared it.
  CListDlg::Chosen chosen = std::make_unique<std::vector<CHandle>>();
  bool alphabetical = false, joinedOnly = false;
  VString filter("*");
  // The order, the Include choice and the filter are the caller's own variables, which the dialog
  // reads when it is built and writes later. With kBuildOnly the test presses the controls itself.
  CListDlg dialog(nullptr, tree.get(), chosen, alphabetical, joinedOnly, filter, VDialog::kBuildOnly);
  EXPECT_EQ(chosen, nullptr) << "the result starts null";
  EXPECT_TRUE(dialog.isChecked("hierarchical"));
  EXPECT_TRUE(dialog.isChecked("all"));
  EXPECT_EQ(lines(dialog.list()),
            (std::vector<std::string>{"Admin  [Private]", "Chat  [Chat, Member]", "Sales  [Public, Member, 3 appends]",
                                      "    North  [Private, Member]", "        Depot  [Public, Member]",
                                      "    South  [Public]"}));
  dialog.widget()->show();
  ASSERT_TRUE(save(framed(dialog), "directory.png"));
  dialog.list().setTopIndex(2);
  dialog.press("joined");
  // The caller's variable changes with the press itself and does not wait for the dialog to close.
  EXPECT_TRUE(joinedOnly);
  EXPECT_EQ(dialog.list().topIndex(), 0);
  EXPECT_EQ(lines(dialog.list()), (std::vector<std::string>{"Chat  [Chat]", "Sales  [Public, 3 appends]",
                                                            "    North  [Private]", "        Depot  [Public]"}))
      << "joined topics alone, without member marks";
  dialog.press("alphabetical");
  EXPECT_TRUE(alphabetical);
  // Sorted by name the joined topics are Chat, Depot, North and Sales. After the choice the focus
  // is back on the list, so the keyboard works on topics again.
  EXPECT_EQ(lines(dialog.list()).front(), "Chat  [Chat]");
  EXPECT_EQ(dialog.focusedControl(), "topics");
  dialog.press("cancel");
  EXPECT_EQ(dialog.result(), VDialog::kCancel);
  EXPECT_EQ(chosen, nullptr);
  EXPECT_TRUE(alphabetical && joinedOnly) << "the choices stay after Cancel";
}

TEST(Directory, EnterAppliesATypedFilterThenOpensTheSelection) {
  OwnedTree tree(officeTree());
  CListDlg::Chosen chosen;
  bool alphabetical = true, joinedOnly = false;
  VString filter("*");
  CListDlg dialog(nullptr, tree.get(), chosen, alphabetical, joinedOnly, filter, VDialog::kBuildOnly);
  EXPECT_TRUE(dialog.isChecked("alphabetical"));
  type(dialog, "filter", "s*");
  // The typed "s*" differs from the "*" in force, so this call applies it, rebuilds the list and
  // leaves the dialog without a result. Once the typed text and the filter agree, the next call
  // opens the selection.
  dialog.ok();
  EXPECT_EQ(filter.str(), "s*");
  EXPECT_EQ(lines(dialog.list()), (std::vector<std::string>{"Sales  [Public, Member, 3 appends]", "South  [Public]"}));
  EXPECT_EQ(chosen, nullptr) << "the first Enter only filters";
  // The lines are selected bottom up on purpose: the handles still come out as 2 and then 4, which
  // shows that they follow the lines and not the clicks.
  dialog.list().setSel(1, true);
  dialog.list().setSel(0, true);
  dialog.ok();
  EXPECT_EQ(dialog.result(), VDialog::kOk);
  ASSERT_NE(chosen, nullptr);
  ASSERT_EQ(chosen->size(), 2u);
  EXPECT_EQ((*chosen)[0].itemNumber, 2) << "in line order";
  EXPECT_EQ((*chosen)[1].itemNumber, 4);
}

TEST(Directory, OpenWithNothingChosenEndsAndOpensNothing) {
  OwnedTree tree(officeTree());
  CListDlg::Chosen chosen;
  bool alphabetical = true, joinedOnly = true;
  VString filter;
  CListDlg dialog(nullptr, tree.get(), chosen, alphabetical, joinedOnly, filter, VDialog::kBuildOnly);
  EXPECT_TRUE(dialog.isChecked("joined"));
  // No topic of the office tree begins with X, so if the button applied this filter the list would
  // be empty and the caller's filter changed.
  type(dialog, "filter", "X*");
  dialog.press("open");
  EXPECT_EQ(dialog.result(), VDialog::kOk);
  // A dialog that ended with kOk may still leave the result null, so a caller has to check the
  // result itself.
  EXPECT_EQ(chosen, nullptr);
  EXPECT_TRUE(filter.isEmpty()) << "the Open button never applies a typed filter";
}

TEST(Picker, AlwaysStartsSortedWithEveryTopicAndAddsTheChosen) {
  OwnedTree tree(officeTree());
  VString filter("*");
  // Handle 99 is not in the tree. It stands for a choice the caller already had, which the picker
  // must leave at the front.
  std::vector<CHandle> chosen{CHandle(99, 1, 1, 1)};
  // Unlike the Directory, the picker takes no variables for order and Include choice, so it has
  // nothing to start from but its own fixed settings. The filter is still the caller's.
  CConfDlg dialog(nullptr, VString(resString(178)), tree.get(), filter, chosen, VDialog::kBuildOnly);
  EXPECT_EQ(dialog.title().str(), "Pick topic for button");
  EXPECT_TRUE(dialog.isChecked("alphabetical"));
  EXPECT_TRUE(dialog.isChecked("all"));
  EXPECT_EQ(dialog.list().count(), 6);
  dialog.press("hierarchical");
  EXPECT_EQ(dialog.list().text(0).str(), "Admin  [Private]");
  dialog.press("joined");
  EXPECT_EQ(dialog.list().count(), 4);
  dialog.list().setSel(1, true);
  dialog.press("ok");
  EXPECT_EQ(dialog.result(), VDialog::kOk);
  ASSERT_EQ(chosen.size(), 2u) << "added to what the caller had";
  EXPECT_EQ(chosen[1].itemNumber, 2);
}

// A topic under itself or its own descendant would cut the branch off from the root, and a move to
// the present parent would change nothing. For North that rules out North, Depot and Sales.
TEST(MoveDialog, NeverListsTheTopicItsSubtreeOrItsParent) {
  OwnedTree tree(officeTree());
  ConfMgrShell manager;
  VString filter;
  TestTopic* north = tree.topic("North");
  CMoveDlg dialog(nullptr, tree.get(), filter, *north, manager, nullptr, VDialog::kBuildOnly);
  EXPECT_EQ(dialog.title().str(), "Choose the new parent topic for `North`.");
  EXPECT_EQ(lines(dialog.list()),
            (std::vector<std::string>{"Admin  [Private]", "Chat  [Chat, Member]", "South  [Public]"}))
      << "not North, not Depot below it, not Sales above it, never the root";
  // North, Depot and Sales are all joined, so they would come back here if the rebuild for a new
  // order or Include choice forgot the exclusion. Of the three topics allowed, Chat alone is
  // joined.
  dialog.press("hierarchical");
  dialog.press("joined");
  EXPECT_EQ(lines(dialog.list()), (std::vector<std::string>{"Chat  [Chat]"}));
  // The dialog sets kConfMarked on the topics that may be chosen, so the bit is found in the
  // caller's tree afterwards.
  EXPECT_TRUE(tree.topic("Admin")->status & kConfMarked) << "the marks stay in the topics";
  EXPECT_FALSE(tree.topic("Depot")->status & kConfMarked);
}

// A manager whose move fails with a code other than the refused lock.
class FailingMove : public ConfMgrShell {
 public:
  // The call is counted and fails without touching anything, so the test needs no database and can
  // tell a refused move from one never tried.
  int moveConf(const Conference&, const Conference&) override {
    ++moves;
    return 3;
  }
  int moves = 0;
};

TEST(MoveDialog, AnyFailureOfTheMoveIsReported) {
  OwnedTree tree(officeTree());
  FailingMove manager;
  ScriptedMessageBoxes boxes;
  VString filter;
  CMoveDlg dialog(nullptr, tree.get(), filter, *tree.topic("Depot"), manager, nullptr, VDialog::kBuildOnly);
  dialog.press("ok");
  EXPECT_EQ(manager.moves, 0) << "nothing chosen, nothing moved";
  dialog.list().setSel(0, true);
  dialog.press("ok");
  EXPECT_EQ(manager.moves, 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Could not move `Depot`.");
  // The failure is told in a message box, and the dialog ends with kOk all the same; the result
  // does not say whether the topic moved.
  EXPECT_EQ(dialog.result(), VDialog::kOk);
}

// The empty class gives the tests on a real server a suite name of their own.
class MoveOverADatabase : public InstalledServer {};

TEST_F(MoveOverADatabase, MovesTheTopicUnderTheFirstChosenLine) {
  ConfManager& m = *server_->manager();
  std::unique_ptr<Conference> root = m.getRootConf();
  auto sales = m.createConf(VString("Sales"), root.get(), VString());
  auto north = m.createConf(VString("North"), sales.get(), VString());
  auto admin = m.createConf(VString("Admin"), root.get(), VString());
  auto zoo = m.createConf(VString("Zoo"), root.get(), VString());
  ASSERT_TRUE(sales && north && admin && zoo);
  // The detached tree belongs to the test from here on, and OwnedTree deletes it with its topics.
  OwnedTree tree(m.detachTree());
  VString filter;
  // The dialog gets the tree's own object for North, found by handle, and not the separate object
  // that createConf returned.
  CMoveDlg dialog(nullptr, tree.get(), filter, *findTopicInTree(tree.get(), north->handle()), m, nullptr,
                  VDialog::kBuildOnly);
  ASSERT_EQ(lines(dialog.list()), (std::vector<std::string>{"Admin  [Public]", "Zoo  [Public]"}));
  // Zoo is selected before Admin, so a dialog that went by the order of selection would move North
  // under Zoo.
  dialog.list().setSel(1, true);
  dialog.list().setSel(0, true);
  dialog.press("ok");
  // The parent is asked from the manager, so the check sees the move in the store and not in the
  // detached tree.
  std::unique_ptr<Conference> parent = m.getParentConf(*north);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->name().str(), "Admin") << "the first chosen line in line order";
}

}  // namespace
