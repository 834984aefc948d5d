// Verifies the Customize Toolbar and Edit Button dialogs on a logged-in
// frame over a real database: the working copy and the palette, drags with
// the mouse between them, the topic placeholder, Default, the style boxes,
// OK and Cancel through the user's record and a new login, and editing a
// button's texts and command.
#include <gtest/gtest.h>

#include <deque>

#include "tests/windows/windowshots.h"
#include "foundation/tstring.h"
#include "frame/toolbaredit/ctooldlg.h"
#include "frame/toolbaredit/detail/tedbndlg.h"
#include "platform/views/kernel/vtexteditor.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"
#include "tests/support/modal.h"

namespace {

using namespace frame_test;
using windows_test::mouse;

// The topic list's picker: the topics queued, or none for a cancel.
class Picker : public TTopicPicker {
 public:
  // Each request is noted by its title, also one that ends as a cancel. Every call uses up one
  // queued answer, and with nothing queued it returns an empty vector, which the caller takes for
  // a cancel.
  std::vector<CHandle> pickTopics(CTopView&, VWindow*, const VString& title, const VString&) override {
    titles.push_back(title.str());
    std::vector<CHandle> chosen;
    if (!answers.empty()) {
      chosen = answers.front();
      answers.pop_front();
    }
    return chosen;
  }
  std::deque<std::vector<CHandle>> answers;
  std::vector<std::string> titles;
};

// The numbers of a list's buttons: -2 for a gap, -1 for a custom one.
std::vector<int> numbers(const TToolbar& bar) {
  std::vector<int> out;
  for (int i = 0; i < bar.buttonCount(); ++i) {
    TGraphicButton* b = bar.buttonAt(i);
    out.push_back(b->isGap() ? -2 : b->number());
  }
  return out;
}

class ToolbarEditing : public FrameOnDatabase {
 protected:
  // The window gets a fixed size and is really shown, because the drags convert points between
  // windows and send mouse events. The numbers and the address of the record's list are kept from
  // before any dialog opens: one tells whether the contents changed, the other whether it is still
  // the same list.
  void SetUp() override {
    start();
    bar = frame->toolbarView();
    ASSERT_NE(bar, nullptr);
    frame->showNormal();
    frame->setGeometry(0, 0, 800, 560);
    windows_test::showExposed(frame->widget());
    stored = numbers(*bar);
    storedList = frame->userRecord()->getToolbarButtons();
  }
  void beforeFrame() override {
    std::unique_ptr<Conference> root = server->manager()->getRootConf();
    // The quotes in the name are there for the command of a topic button, which has to escape
    // them.
    lunch = server->manager()->createConf(VString("Lunch \"Club\""), root.get(), VString("TESTER"));
    ASSERT_TRUE(lunch);
  }
  void TearDown() override {
    // The dialog works on the frame, its record and its toolbar, so it has to go before the base
    // class takes those down.
    dialog.reset();
    FrameOnDatabase::TearDown();
    lunch.reset();
  }
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    // Replaces only the topic picker; the other neighbours stay as the base class set them up.
    n.topicPicker = &picker;
    return n;
  }
  void open() {
    // Built but not run: there is no modal loop, so the test can go on to drive the dialog and
    // look at the toolbar between two steps.
    dialog = std::make_unique<CToolDlg>(*frame, *frame->userRecord(), *bar, VDialog::kBuildOnly);
    windows_test::showExposed(dialog->widget());
  }
  // Drags the button from one toolbar to a point of another (or of any
  // window), in steps as a hand does.
  void drag(TToolbar& from, TGraphicButton* button, QWidget* onto, QPoint at) {
    QWidget* source = from.widget();
    QPoint start(button->left() + 5, button->top() + 5 - from.scrollPosition());
    QPoint over = source->mapFromGlobal(onto->mapToGlobal(at));
    mouse(source, QEvent::MouseButtonPress, start);
    mouse(source, QEvent::MouseMove, start + QPoint(3, 3));
    mouse(source, QEvent::MouseMove, over);
    mouse(source, QEvent::MouseButtonRelease, over);
  }
  // A point on the frame's toolbar before the button at the index.
  QPoint before(int index) {
    TGraphicButton* b = bar->buttonAt(index);
    return QPoint(b->left() + 2, b->top() + 5);
  }
  // Right of the last button there is nothing to insert before, so a drop here appends.
  QPoint pastTheEnd() {
    TGraphicButton* b = bar->buttonAt(bar->buttonCount() - 1);
    return QPoint(b->right() + 8, b->top() + 5);
  }

  Picker picker;
  TToolbar* bar = nullptr;
  std::vector<int> stored;
  VOrdCollect* storedList = nullptr;
  std::unique_ptr<CToolDlg> dialog;
  std::unique_ptr<Conference> lunch;
};

// Editing happens on copies. The frame's toolbar shows another list with other button objects,
// which are not fixed, so they can be dragged, and which report to the dialog. The record's list
// stays untouched, and Cancel can go back to it.
TEST_F(ToolbarEditing, OpensOnAWorkingCopyBesideThePaletteOfEveryButton) {
  open();
  EXPECT_EQ(dialog->widget()->windowTitle().toStdString(), "Customize Toolbar");
  EXPECT_EQ(numbers(*bar), stored);
  EXPECT_NE(bar->buttons(), storedList) << "the toolbar shows a copy";
  EXPECT_EQ(frame->userRecord()->getToolbarButtons(), storedList) << "the record keeps its list";
  for (int i = 0; i < bar->buttonCount(); ++i) {
    EXPECT_NE(bar->buttonAt(i), storedList->at(static_cast<std::size_t>(i)));
    EXPECT_FALSE(bar->buttonAt(i)->isFixed());
    EXPECT_EQ(bar->buttonAt(i)->client(), dialog.get());
  }
  TToolbar* palette = dialog->palette();
  ASSERT_EQ(palette->buttonCount(), 20);
  std::vector<int> expected;
  // The palette holds the standard buttons 0 to 17 in order, then the topic placeholder, which as
  // a custom button has -1, and at index 19 the gap.
  for (int n = 0; n < 18; ++n) expected.push_back(n);
  expected.insert(expected.end(), {-1, -2});
  EXPECT_EQ(numbers(*palette), expected);
  TGraphicButton* placeholder = palette->buttonAt(18);
  EXPECT_EQ(placeholder->label().str(), "Topic...?");
  EXPECT_EQ(placeholder->statusText().str(), "Open the ... topic");
  EXPECT_EQ(placeholder->command().str(), "TOPIC?");
  EXPECT_NE(placeholder->bitmap(), nullptr);
  EXPECT_EQ(palette->style(), TGraphicButton::kPicturesAndLabels);
  EXPECT_EQ(palette->maxRows(), 4);
  EXPECT_FALSE(dialog->isControlEnabled("editbutton"));
  EXPECT_EQ(dialog->text("description").str(), "(description)");
  windows_test::save(windows_test::framed(*dialog), "customize-toolbar.png");
}

// What a drag does depends on where it starts. From the palette it inserts a copy, along the
// toolbar it moves the button, and off the toolbar it puts it among the removed ones.
TEST_F(ToolbarEditing, DragsOntoAlongAndOffTheToolbar) {
  open();
  TToolbar* palette = dialog->palette();
  int count = bar->buttonCount();

  // The same palette button twice: two copies of their own.
  drag(*palette, palette->buttonAt(5), bar->widget(), before(1));
  drag(*palette, palette->buttonAt(5), bar->widget(), pastTheEnd());
  // Both drops add one, so the first copy is at index 1 and the second at the end, which is count
  // + 1. Each drop also selects the new button.
  ASSERT_EQ(bar->buttonCount(), count + 2);
  TGraphicButton* first = bar->buttonAt(1);
  TGraphicButton* last = bar->buttonAt(count + 1);
  EXPECT_EQ(first->number(), 5);
  EXPECT_EQ(last->number(), 5);
  EXPECT_NE(first, last);
  EXPECT_NE(first, palette->buttonAt(5));
  EXPECT_EQ(palette->buttonCount(), 20) << "the palette keeps its buttons";
  EXPECT_EQ(dialog->selected(), last);
  EXPECT_EQ(dialog->text("description").str(), last->statusText().str());

  // Along the toolbar: the first copy moves before the button at 0.
  drag(*bar, first, bar->widget(), before(0));
  EXPECT_EQ(bar->buttonAt(0), first);

  // Off the toolbar and back: the same object comes back where it lands.
  drag(*bar, first, dialog->widget(), QPoint(20, 150));
  EXPECT_EQ(bar->indexOfButton(first), -1);
  EXPECT_EQ(dialog->removed().indexOfSame(first), 0u);
  EXPECT_EQ(bar->buttonCount(), count + 1);
  EXPECT_EQ(dialog->selected(), nullptr);
  // Dragging the palette's copy of it changes nothing of the removed one.
  ASSERT_EQ(dialog->removed().count(), 1u);
  EXPECT_EQ(bar->indexOfButton(last), count);
}

// The events are sent one by one here and not through drag(), as the state in the middle of the
// drag has to be checked. The button leaves the list as soon as the mouse leaves the toolbar,
// before any release.
TEST_F(ToolbarEditing, ARemovedButtonDroppedAgainIsTheSameObject) {
  open();
  TGraphicButton* second = bar->buttonAt(1);
  int count = bar->buttonCount();
  // Out over the dialog, then back onto the toolbar in one drag.
  QWidget* source = bar->widget();
  QPoint start(second->left() + 5, second->top() + 5);
  QPoint away = source->mapFromGlobal(dialog->widget()->mapToGlobal(QPoint(20, 150)));
  // Worked out while the button is still in its place. Taking it off only makes the row shorter,
  // so the point remains past the end.
  QPoint back = source->mapFromGlobal(bar->widget()->mapToGlobal(pastTheEnd()));
  mouse(source, QEvent::MouseButtonPress, start);
  mouse(source, QEvent::MouseMove, start + QPoint(3, 3));
  mouse(source, QEvent::MouseMove, away);
  EXPECT_EQ(bar->indexOfButton(second), -1) << "leaving the toolbar takes it off";
  mouse(source, QEvent::MouseMove, back);
  mouse(source, QEvent::MouseButtonRelease, back);
  EXPECT_EQ(bar->buttonCount(), count);
  // One was taken off and one appended, so the count is as before and the last index is count - 1.
  // It is the same pointer, no longer hidden and no longer listed as removed.
  EXPECT_EQ(bar->buttonAt(count - 1), second);
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(dialog->removed().count(), 0u);
}

TEST_F(ToolbarEditing, TheTopicPlaceholderAsksForATopic) {
  open();
  TToolbar* palette = dialog->palette();
  int count = bar->buttonCount();
  // Nothing is queued in the picker, so this first drag is the cancelled one.
  drag(*palette, palette->buttonAt(18), bar->widget(), pastTheEnd());
  EXPECT_EQ(bar->buttonCount(), count) << "a cancelled choice inserts nothing";
  ASSERT_EQ(picker.titles.size(), 1u);
  EXPECT_EQ(picker.titles[0], "Pick topic for button");

  picker.answers.push_back({lunch->handle()});
  drag(*palette, palette->buttonAt(18), bar->widget(), before(0));
  ASSERT_EQ(bar->buttonCount(), count + 1);
  TGraphicButton* topic = bar->buttonAt(0);
  EXPECT_EQ(topic->label().str(), "Lunch \"Club\"");
  // The topic's name is put in quotes in the command, so its own quotes get a backslash each. The
  // label and the status text show the name as it is.
  EXPECT_EQ(topic->command().str(), "OpenTopic(\"Lunch \\\"Club\\\"\")");
  EXPECT_EQ(topic->statusText().str(), "Open the Lunch \"Club\" topic");
  EXPECT_EQ(topic->number(), -1);
  EXPECT_EQ(topic->client(), dialog.get());
  EXPECT_FALSE(topic->isFixed());
  EXPECT_EQ(dialog->selected(), topic);
}

// Editing needs a real button that is on the toolbar. Palette buttons are only patterns to copy,
// and a gap has no texts or command to change.
TEST_F(ToolbarEditing, EditIsOfferedOnlyForButtonsOfTheToolbar) {
  open();
  TToolbar* palette = dialog->palette();
  struct Case {
    const char* name;
    TGraphicButton* button;
    bool edit;
  } cases[] = {
      {"a palette button", palette->buttonAt(3), false},
      {"the palette's gap", palette->buttonAt(19), false},
      {"a toolbar button", bar->buttonAt(0), true},
      {"nothing", nullptr, false},
  };
  for (const Case& c : cases) {
    dialog->selectButton(c.button);
    EXPECT_EQ(dialog->isControlEnabled("editbutton"), c.edit) << c.name;
  }
  for (int i = 0; i < bar->buttonCount(); ++i) {
    if (!bar->buttonAt(i)->isGap()) continue;
    dialog->selectButton(bar->buttonAt(i));
    EXPECT_FALSE(dialog->isControlEnabled("editbutton")) << "a gap on the toolbar";
  }
}

// Text and picture together give style 2, text alone 1 and the picture alone 0. With both boxes
// off the style is 0 as well, so the toolbar still shows pictures.
TEST_F(ToolbarEditing, TheStyleBoxes) {
  open();
  struct Case {
    bool text, picture;
    int style;
  } cases[] = {{true, true, 2}, {true, false, 1}, {false, true, 0}, {false, false, 0}};
  for (const Case& c : cases) {
    dialog->setChecked("text", c.text);
    dialog->setChecked("picture", c.picture);
    dialog->press("text");
    dialog->press("text");  // twice: the box ends as set, the style follows
    EXPECT_EQ(bar->style(), c.style) << c.text << c.picture;
  }
}

// Default and the style boxes change the toolbar at once, while the dialog is still open, so
// Cancel has to undo more than the list: the style, the fixed flags, the client and the release
// methods as well.
TEST_F(ToolbarEditing, CancelAfterDefaultGivesBackTheStoredListAndStyle) {
  // A stored list of one custom button, in labels-only style.
  CUserData* record = frame->userRecord();
  record->setToolbarPictures(false);
  auto list = std::make_unique<VOrdCollect>();
  // Made with no release method. That it has one after Cancel shows that the frame bound its
  // commands to the stored buttons again.
  list->add(new TGraphicButton(frame.get(), std::make_unique<TBitMap>("bbm3"), nullptr, nullptr, nullptr, nullptr,
                               VString("Mine"), VString("Mine"), VString("Beep"), 0, 0, true));
  record->setToolbarButtons(std::move(list));
  storedList = record->getToolbarButtons();
  // The record has just replaced the list the toolbar was showing, so the toolbar has to be given
  // the new one before the dialog opens on it.
  bar->setButtons(storedList);
  bar->setStyle(1);

  open();
  dialog->press("default");
  EXPECT_GT(bar->buttonCount(), 1);
  dialog->setChecked("picture", true);
  dialog->press("picture");
  dialog->press("picture");
  EXPECT_EQ(bar->style(), 2);
  dialog->press("cancel");
  // The dialog is destroyed before the checks, so they see the state that remains without it.
  dialog.reset();
  EXPECT_EQ(bar->buttons(), storedList);
  EXPECT_EQ(bar->buttonCount(), 1);
  EXPECT_EQ(bar->style(), 1);
  EXPECT_FALSE(record->getToolbarPictures());
  TGraphicButton* mine = bar->buttonAt(0);
  EXPECT_TRUE(mine->isFixed()) << "the frame's buttons are fixed again";
  EXPECT_EQ(mine->client(), frame.get());
  EXPECT_TRUE(mine->releaseMethod()) << "and run their commands";
  EXPECT_EQ(bar->parentWindow(), frame.get());
}

// Runs the dialog the way a user gets it, through the frame's own modal call. The steps have to be
// handed over beforehand, since toolbar() does not return until the dialog is closed.
TEST_F(ToolbarEditing, OkStoresTheButtonsThatTheNextLoginShows) {
  std::vector<int> edited;
  whenModal([&](QWidget*) {
    auto* tool = dynamic_cast<CToolDlg*>(VDialog::running());
    ASSERT_NE(tool, nullptr);
    TToolbar* palette = tool->palette();
    drag(*palette, palette->buttonAt(9), bar->widget(), before(0));
    tool->setChecked("text", false);
    tool->press("text");
    tool->press("text");
    // Read just before OK, as this is the arrangement that both the toolbar and the stored record
    // must show later.
    edited = numbers(*bar);
    tool->press("ok");
  });
  EXPECT_EQ(frame->toolbar(), 1);
  ASSERT_FALSE(edited.empty());
  EXPECT_EQ(edited.front(), 9);
  EXPECT_EQ(numbers(*bar), edited);
  // After OK the toolbar and the record share one list again, where during the editing they had
  // two.
  EXPECT_EQ(frame->userRecord()->getToolbarButtons(), bar->buttons());
  EXPECT_EQ(bar->style(), 0);
  TGraphicButton* added = bar->buttonAt(0);
  EXPECT_TRUE(added->isFixed());
  EXPECT_EQ(added->client(), frame.get());
  ASSERT_TRUE(added->releaseMethod());
  // Calls the release directly, in place of a click, to see that a button which came from the
  // palette now runs its command through the frame.
  added->releaseMethod()(added);
  ASSERT_FALSE(scripts.run.empty());
  EXPECT_EQ(scripts.run.back(), added->command().str()) << "the new button runs its command";
  EXPECT_EQ(frame->pauseCount(), 0);

  ASSERT_EQ(frame->login(1, 0), 1);
  // Asked for anew after the second login and not taken from the fixture's pointer, which dates
  // from the first.
  TToolbar* again = frame->toolbarView();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(numbers(*again), edited) << "the record was stored";
  EXPECT_EQ(again->style(), 0);
  EXPECT_FALSE(frame->userRecord()->getToolbarText());
}

// OK turns a standard button into a custom one: the number becomes -1, so its texts now count as
// its own. The command must survive this when the user never opened its editor. Button 4 has its
// label at resource 12 and its command at 14.
TEST(EditButton, ChangesTheTextsAndTheCommandOnlyWhenItWasTouched) {
  auto make = [] { return std::make_unique<TGraphicButton>(nullptr, 4, nullptr, nullptr, nullptr, nullptr, 0, false); };
  struct Case {
    const char* name;
    bool touchCommand;
    std::string command;
  } cases[] = {
      {"texts only", false, std::string(resString(14))},
      {"with the command", true, "Beep\r\nBeep"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TGraphicButton> button = make();
    // Kept to compare the address later: editing must leave the button the same picture object,
    // not an equal one.
    const TBitMap* picture = button->bitmap();
    TEdBnDlg dialog(nullptr, *button, VDialog::kBuildOnly);
    EXPECT_EQ(dialog.widget()->windowTitle().toStdString(), "Edit Button");
    EXPECT_EQ(dialog.text("label").str(), button->label().str());
    EXPECT_EQ(dialog.text("status").str(), button->statusText().str());
    EXPECT_EQ(dialog.commandEdit()->text().str(), button->command().str());
    // The command editor is hidden at first. In the second case the shortcut shows it and hides
    // the status text.
    EXPECT_FALSE(dialog.isControlShown("command"));
    dialog.setText("label", VString("Mine"));
    dialog.setText("status", VString("My own button"));
    if (c.touchCommand) {
      windows_test::showExposed(dialog.widget());
      // Real keys need a window that is shown, so only this case shows the dialog.
      QTest::keyClick(dialog.widget(), Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
      EXPECT_TRUE(dialog.isControlShown("command")) << c.name;
      EXPECT_FALSE(dialog.isControlShown("status")) << c.name;
      windows_test::save(windows_test::framed(dialog), "edit-button-command.png");
      QWidget* edit = dialog.commandEdit()->widget();
      edit->setFocus();
      // Selects the old command so that the typed text replaces it. Return adds a line, which
      // comes back from the dialog as CR and LF.
      QTest::keySequence(edit, QKeySequence::SelectAll);
      QTest::keyClicks(edit, "Beep");
      QTest::keyClick(edit, Qt::Key_Return);
      QTest::keyClicks(edit, "Beep");
    }
    dialog.press("ok");
    EXPECT_EQ(button->number(), -1) << c.name;
    EXPECT_EQ(button->bitmap(), picture) << c.name << ": the picture stays";
    EXPECT_EQ(button->label().str(), "Mine") << c.name;
    EXPECT_EQ(button->statusText().str(), "My own button") << c.name;
    EXPECT_EQ(button->command().str(), c.command) << c.name;
  }
  // Cancel must leave the button a standard one, so both its number and its label from the
  // resources are checked.
  std::unique_ptr<TGraphicButton> button = make();
  TEdBnDlg cancelled(nullptr, *button, VDialog::kBuildOnly);
  cancelled.setText("label", VString("Other"));
  cancelled.press("cancel");
  EXPECT_EQ(button->number(), 4);
  EXPECT_EQ(button->label().str(), resString(12));
}

}  // namespace
