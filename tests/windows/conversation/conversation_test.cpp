// Verifies the comment viewer and the conversation view on a real store:
// which comments are new by the user's record, the discrepancy repair,
// opening a topic whose last comments were deleted, the tape buttons by
// position, the editor pane and the splitter, the layout buttons, taking
// the comment out (also anonymously), putting a saved one back and the
// question on closing; with two screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>

#include "conversationfixture.h"
#include "editor/model/teditblock.h"
#include "editor/twineditor.h"
#include "frame/tstatusbar.h"
#include "platform/views/kernel/vcheckbox.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/win/winmsgbox.h"
#include "store/search/cquery.h"
#include "tests/support/modal.h"
#include "tests/windows/windowshots.h"
#include "windows/controls/resizeview.h"
#include "windows/controls/tviewbutton.h"
#include "windows/conversation/cappendheader.h"
#include "windows/conversation/cconfviewer.h"
#include "windows/prompts/cclosdlg.h"

namespace {

using namespace conversation_test;

// Returns the header item that opens a comment's block, or null for a null block, an empty one (a
// deleted comment builds such a block) or a first item of another class. The pointer leads into
// the block, so the callers hold the block in a variable while they use it.
CAppendHeader* headerOf(TEditBlock* block) {
  return block && block->itemCount() > 0 ? dynamic_cast<CAppendHeader*>(block->at(0)) : nullptr;
}

// With the user joined, the first new number is lastRead + 1 and the view starts at that comment's
// index: lastRead 2 gives number 3, index 2. If that number lies past the end (lastRead 5 of 5
// gives 6), or the user has not joined, the view starts at the last index, 4.
TEST_F(ConversationTest, NewCommentsByTheUsersRecord) {
  struct Case {
    const char* name;
    bool joined;
    std::int32_t lastRead;
    std::int32_t firstNew;  // -1: nothing marked
    std::int32_t start;     // the index shown first
  };
  addComments(5);
  // "not joined" has to come first: join() adds a membership that nothing here takes away, and the
  // later cases just overwrite lastRead in the same record.
  for (Case c : {Case{"not joined", false, 0, -1, 4}, Case{"nothing new", true, 5, 6, 4},
                 Case{"first new is the third", true, 2, 3, 2}, Case{"all new", true, 0, 1, 0}}) {
    if (c.joined) join(c.lastRead);
    CConfViewer viewer(std::make_unique<CQuery>(topic()->clone()), frame.get(), nullptr, VFrame{0, 0, 300, 200});
    EXPECT_EQ(viewer.firstNew(), c.firstNew) << c.name;
    EXPECT_EQ(viewer.startIndex(), c.start) << c.name;
    for (std::int32_t n = 0; n < 5; ++n) {
      std::unique_ptr<TEditBlock> block = viewer.buildBlock(n);
      CAppendHeader* header = headerOf(block.get());
      ASSERT_NE(header, nullptr) << c.name;
      // Comments count from 1 and blocks from 0, hence n + 1. Without the test for -1, n + 1 >= -1
      // would hold for all five and a user who has not joined would be expected to see new marks.
      EXPECT_EQ(header->isNew(), c.firstNew != -1 && n + 1 >= c.firstNew) << c.name << " comment " << n + 1;
    }
  }
}

// The reload after a poll keeps the marks found when the view was made:
// a topic that was empty then must already know its first new number.
TEST_F(ConversationTest, CommentsReachingAnEmptyTopicAreNew) {
  join(0);
  open();
  EXPECT_EQ(view->viewer()->firstNew(), 1);
  addComments(2);
  // The two comments arrived after the viewer was built, so the reload has to pick up the new
  // count while firstNew stays 1; that makes numbers 1 and 2 both new.
  view->reload(false);
  ASSERT_EQ(view->viewer()->count(), 2);
  for (std::int32_t n = 0; n < 2; ++n) {
    std::unique_ptr<TEditBlock> block = view->viewer()->buildBlock(n);
    CAppendHeader* header = headerOf(block.get());
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isNew()) << "comment " << n + 1;
  }
}

TEST_F(ConversationTest, ADiscrepancyInTheCountIsRepaired) {
  addComments(4);
  join(1);
  // The record says one of four comments is read, so 0 contradicts it. Building the viewer must
  // set the count back to 4 - 1 = 3.
  topic()->unreadCount = 0;  // as a failure might leave it
  CConfViewer viewer(std::make_unique<CQuery>(topic()->clone()), frame.get(), nullptr, VFrame{0, 0, 300, 200});
  const auto& texts = dialogs.log.progressTexts;
  EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(resString(521))), texts.end());
  // The viewer was given a clone, yet the repaired count is expected in the topic the frame has
  // loaded.
  EXPECT_EQ(topic()->unreadCount, 3);
  // The progress display opened for the repair must be closed again by the time the constructor
  // returns.
  EXPECT_EQ(dialogs.log.progressOpen, 0);
}

TEST_F(ConversationTest, OpensOnTheLastCommentThatExists) {
  addComments(6);
  // The topic's last comments go after the query counted them.
  auto query = std::make_unique<CQuery>(topic()->clone());
  // The deletion must follow the making of the query. The query still counts 6, so the viewer
  // first aims at index 5 and has to step back over the two deleted comments to index 3, which is
  // comment 4.
  ASSERT_GE(topic()->deleteAppends(5, 6), 0);
  CConfViewer viewer(std::move(query), frame.get(), nullptr, VFrame{0, 0, 300, 200});
  EXPECT_EQ(viewer.count(), 6);
  EXPECT_EQ(viewer.startIndex(), 3);
  TEditBlock* shown = viewer.currentBlock();
  ASSERT_NE(headerOf(shown), nullptr);
  EXPECT_NE(headerOf(shown)->text().str().find("#4"), std::string::npos);
  EXPECT_EQ(viewer.buildBlock(4)->itemCount(), 0u) << "a deleted comment is an empty block";
  // Deleted comments keep their place as empty blocks, so a block's index stays its comment number
  // less one.
  EXPECT_EQ(viewer.editor()->document().blockCount(), 6);

  // An empty topic shows an empty document and no error.
  ConfManager& m = *server->manager();
  std::unique_ptr<Conference> root = m.getRootConf();
  std::unique_ptr<Conference> empty = m.createConf(VString("Empty"), root.get(), VString("TESTER"));
  ASSERT_TRUE(empty);
  CConfViewer none(std::make_unique<CQuery>(empty->clone()), frame.get(), nullptr, VFrame{0, 0, 300, 200});
  EXPECT_EQ(none.count(), 0);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ConversationTest, TapeButtonsFollowThePosition) {
  struct Case {
    const char* name;
    int comments;
    std::int32_t show;
    bool back, forward;
  };
  // The cases are ordered by topic size because comments are added and not removed: the first
  // round adds one, the second adds two, and the rest find three already there.
  for (Case c : {Case{"one comment", 1, 1, false, false}, Case{"first of three", 3, 1, false, true},
                 Case{"middle", 3, 2, true, true}, Case{"last", 3, 3, true, false}}) {
    if (topic()->lastAppendNumber() < c.comments) addComments(c.comments - topic()->lastAppendNumber());
    open(560, 360, c.show);
    EXPECT_EQ(view->currentComment(), c.show) << c.name;
    // Top and Back go together, as do Forward and End: the first pair needs a comment before the
    // one shown, the second pair a comment after it.
    EXPECT_EQ(view->tapeButton(CDVConView::kTop)->isEnabled(), c.back) << c.name;
    EXPECT_EQ(view->tapeButton(CDVConView::kBack)->isEnabled(), c.back) << c.name;
    EXPECT_EQ(view->tapeButton(CDVConView::kForward)->isEnabled(), c.forward) << c.name;
    EXPECT_EQ(view->tapeButton(CDVConView::kEnd)->isEnabled(), c.forward) << c.name;
    EXPECT_EQ(view->statusBox()->text().str(), "Al") << c.name;
  }
  // The buttons move the viewer.
  open(560, 360, 2);
  EXPECT_TRUE(view->tapeButton(CDVConView::kForward)->press());
  // Positions count from 0: opened on comment 2, the view moves forward to comment 3, which is
  // position 2.
  EXPECT_EQ(view->viewer()->query()->position(), 2);
  view->showFirst();
  EXPECT_EQ(view->viewer()->query()->position(), 0);
}

TEST_F(ConversationTest, TheEditorPaneAndTheSplitter) {
  addComments(2);
  open(560, 400);
  EXPECT_FALSE(view->isEditorOpen());
  EXPECT_EQ(view->splitter()->height(), 0);
  view->commentButton()->press();
  EXPECT_TRUE(view->isEditorOpen());
  EXPECT_FLOAT_EQ(view->splitRatio(), 0.5f);
  // Half of the view's height of 400 is 200. The splitter takes the next 20, so the editor begins
  // at 220.
  EXPECT_EQ(view->splitPosition(), 200);
  EXPECT_EQ(view->splitter()->height(), 20);
  EXPECT_EQ(view->commentEditor()->y(), 220);

  int left = 0, top = 0;
  // splitterMoved() takes a screen coordinate, so the positions below, which are relative to the
  // view, are shifted by the view's top edge on the screen.
  vClientToScreen(view.get(), left, top);
  struct Drag {
    const char* name;
    int y;  // in the view
    int split;
  };
  // The split is held between 26 and the view's height less the splitter's own 20, here 400 - 20 =
  // 380. So 900 becomes 380, and both 10 and 25 become 26.
  for (Drag d : {Drag{"middle", 300, 300}, Drag{"below the bottom", 900, 380}, Drag{"above the tool bar", 10, 26},
                 Drag{"at 25", 25, 26}}) {
    view->splitterMoved(top + d.y);
    EXPECT_EQ(view->splitPosition(), d.split) << d.name;
  }
  // A small view keeps the splitter at 26 at least.
  view->splitterMoved(top + 200);
  // At a height of 40 the two limits cross: the ratio of one half gives 20, and so does the height
  // less the splitter. The lower limit of 26 must win.
  view->resize(560, 40);
  EXPECT_GE(view->splitPosition(), 26);

  // With no height the ratio stays what it was.
  view->resize(560, 400);
  // A split at 100 gives a ratio other than the initial 0.5, so a ratio that was reset instead of
  // kept would show up below.
  view->splitterMoved(top + 100);
  float ratio = view->splitRatio();
  // No ratio can be formed from a height of 0, so a move of the splitter in this state must leave
  // the old one alone.
  view->resize(560, 0);
  view->splitterMoved(top + 50);
  EXPECT_FLOAT_EQ(view->splitRatio(), ratio);

  // The button works as a toggle and closes the pane here, while newAppend() opens it by itself
  // and reports 1.
  view->commentButton()->press();
  EXPECT_FALSE(view->isEditorOpen());
  EXPECT_EQ(view->newAppend(), 1);
  EXPECT_TRUE(view->isEditorOpen());
}

TEST_F(ConversationTest, MaximizeAndRestoreKeepFlagAndLayoutTogether) {
  addComments(1);
  open();
  // The label names what the next press would do, so it must change together with the flag: text
  // 351 while restored, 353 while maximized.
  EXPECT_EQ(view->maximizeButton()->label().str(), resString(351));
  view->maximizeButton()->press();
  EXPECT_TRUE(view->isMaximized());
  EXPECT_EQ(view->maximizeButton()->label().str(), resString(353));
  view->maximizeButton()->press();
  EXPECT_FALSE(view->isMaximized());
  // Alt+R works whatever the button shows: restoring twice stays restored.
  view->restore();
  EXPECT_FALSE(view->isMaximized()) << "a second restore must not set the flag again";
  // The host is told 0 for maximize and 2 for restore. The second 2 comes from the repeated
  // restore(), which still sends the layout though the flag no longer changes.
  EXPECT_EQ(host->layouts, (std::vector<int>{0, 2, 2}));
  view->minimizeButton()->press();
  EXPECT_EQ(host->layouts.back(), 1);
}

TEST_F(ConversationTest, TakingTheCommentOut) {
  addComments(1);
  struct Case {
    const char* name;
    std::int16_t mode;  // the topic's anonymity
    bool ticked, enabled;
  };
  // The topic's mode decides both the tick and whether the user may change it: modes 0 and 3 lock
  // the box, unticked and ticked, while 1 and 2 leave it free and differ in the starting tick.
  for (Case c : {Case{"not allowed", 0, false, false}, Case{"allowed", 1, false, true},
                 Case{"encouraged", 2, true, true}, Case{"only", 3, true, false}}) {
    std::unique_ptr<CInfo> info = topic()->getInfo();
    ASSERT_TRUE(info);
    info->setType(c.mode);
    // The changed info must be stored before open(), which reads the topic's info afresh and hands
    // it to the new view.
    ASSERT_EQ(topic()->putInfo(std::move(info)), 0);
    open();
    EXPECT_EQ(view->anonymousBox()->isChecked(), c.ticked) << c.name;
    EXPECT_EQ(view->anonymousBox()->isEnabled(), c.enabled) << c.name;
    EXPECT_EQ(view->takeUpdate(true), nullptr) << c.name << ": an empty editor gives nothing";
    view->newAppend();
    view->commentEditor()->insertChar('H', "H");
    view->commentEditor()->insertChar('i', "i");
    EXPECT_TRUE(view->isUpdateModified());
    std::unique_ptr<CAppend> taken = view->takeUpdate(true);
    ASSERT_TRUE(taken) << c.name;
    // Taking the comment out also marks the editor as unmodified, so the same text does not count
    // as unsent any more.
    EXPECT_FALSE(view->isUpdateModified()) << c.name;
    auto* items = dynamic_cast<VOrdCollect*>(taken->part(CAppend::kContent));
    // Two characters typed in a row must end up in one text item, not in two.
    ASSERT_TRUE(items && items->count() == 1) << c.name;
    EXPECT_EQ(static_cast<VString*>(items->at(0))->str(), "Hi") << c.name;
    // An anonymous comment carries neither author nor pen name: the parts are absent, not empty.
    if (c.ticked) {
      EXPECT_EQ(taken->part(CAppend::kAuthor), nullptr) << c.name;
      EXPECT_EQ(taken->part(CAppend::kPenName), nullptr) << c.name;
    } else {
      EXPECT_EQ(taken->textPart(CAppend::kAuthor)->str(), "TESTER") << c.name;
      EXPECT_EQ(taken->textPart(CAppend::kPenName)->str(), "Tess") << c.name;
    }
  }
  // Alt+A ticks an enabled box.
  view.reset();
  // The loop ends in mode 3, where the box is locked. Mode 1 gives a box that is enabled and
  // unticked, so the toggle has something to change.
  std::unique_ptr<CInfo> info = topic()->getInfo();
  info->setType(1);
  ASSERT_EQ(topic()->putInfo(std::move(info)), 0);
  open();
  view->toggleAnonymous();
  EXPECT_TRUE(view->anonymousBox()->isChecked());
}

TEST_F(ConversationTest, ASavedCommentComesBackAndSendingClosesThePane) {
  addComments(1);
  std::unique_ptr<ConfData> state = savedState("kept for later");
  open(560, 400, -1, state.get());
  EXPECT_TRUE(view->hadSavedComment());
  EXPECT_TRUE(view->isEditorOpen());
  EXPECT_EQ(view->splitPosition(), 200);
  EXPECT_TRUE(view->hasUpdate());
  // A comment put back from the record counts as unmodified until the user edits it, though
  // hasUpdate() already reports it.
  EXPECT_FALSE(view->isUpdateModified());
  EXPECT_EQ(view->focusChild(), static_cast<VWindow*>(view->commentEditor()));
  // Setting no comment empties the editor and closes its pane, the state the view is left in once
  // a comment has been sent.
  view->setUpdate(nullptr);
  EXPECT_FALSE(view->hasUpdate());
  EXPECT_FALSE(view->isEditorOpen());
}

TEST_F(ConversationTest, TheQuestionOnClosing) {
  addComments(1);
  // Nothing changed: the window may close.
  open();
  // 0 lets the window close; 1, as for Cancel below, keeps it open.
  EXPECT_EQ(view->quitRequest(), 0);

  // A comment written: the unsent-comment question and its four answers.
  struct Case {
    const char* name;
    const char* button;
    int result, sends, saves;
  };
  for (Case c : {Case{"Close", "close", 0, 0, 0}, Case{"Send", "send", 0, 1, 0}, Case{"Save", "save", 0, 0, 1},
                 Case{"Cancel", "cancel", 1, 0, 0}}) {
    // open() makes a new host as well, so its counters start from 0 in each round and the expected
    // numbers are per answer.
    open();
    view->newAppend();
    view->commentEditor()->insertChar('x', "x");
    // The click has to be arranged beforehand, because quitRequest() does not return until the
    // question is answered.
    whenModal([&](QWidget* d) { clickButton(d, c.button); });
    EXPECT_EQ(view->quitRequest(), c.result) << c.name;
    EXPECT_EQ(host->sends, c.sends) << c.name;
    EXPECT_EQ(host->saves, c.saves) << c.name;
    // The window comes to the front once whatever the answer, so the user can see which comment
    // the question is about.
    EXPECT_EQ(host->fronts, 1) << c.name;
  }

  // A saved comment erased in the editor asks whether to erase it.
  struct Erase {
    int answer, result, saves;
  };
  // Cancel keeps the window open. Yes and No both let it close, but Yes calls for one save, so
  // that the emptied comment replaces the stored one, while No leaves the record as it was.
  for (Erase e : {Erase{IDCANCEL, 1, 0}, Erase{IDYES, 0, 1}, Erase{IDNO, 0, 0}}) {
    std::unique_ptr<ConfData> state = savedState("x");
    open(560, 360, -1, state.get());
    view->commentEditor()->selectAll();
    // Emptying the editor is what leads to the erase question; with text left in it, the
    // unsent-comment question above would be due.
    view->commentEditor()->deleteSel(true);
    ASSERT_TRUE(view->isUpdateModified());
    // The list is emptied in each round so that exactly one box, the erase question, can be
    // counted afterwards.
    boxes.boxes.clear();
    boxes.answer(e.answer);
    EXPECT_EQ(view->quitRequest(), e.result) << e.answer;
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, resString(509));
    EXPECT_EQ(host->saves, e.saves) << e.answer;
  }
}

TEST_F(ConversationTest, TheEndSeenClearsTheUpdatedMark) {
  addComments(2);
  open();
  view->endReached();
  // One call with false, which the host notes as 0, is expected; a second call would make the list
  // longer.
  EXPECT_EQ(host->updated, (std::vector<int>{0}));
}

TEST_F(ConversationTest, Screenshots) {
  addComments(3);
  // With two of three comments read, the third is marked new. Mode 2 below makes the anonymity box
  // start ticked, which the second picture shows.
  join(2);
  std::unique_ptr<CInfo> info = topic()->getInfo();
  info->setType(2);
  ASSERT_EQ(topic()->putInfo(std::move(info)), 0);
  open(600, 380, 1);
  windows_test::showExposed(host->widget());
  // Runs the event loop for a moment so that pending paint events are handled before the picture
  // is taken.
  QTest::qWait(50);
  ASSERT_TRUE(windows_test::save(windows_test::shot(*host), "conversation-three-comments.png"));
  view->newAppend();
  view->commentEditor()->insertChar('O', "O");
  view->commentEditor()->insertChar('k', "k");
  ASSERT_TRUE(view->anonymousBox()->isChecked());
  QTest::qWait(50);
  ASSERT_TRUE(windows_test::save(windows_test::shot(*host), "conversation-editor-anonymous.png"));
}

}  // namespace
