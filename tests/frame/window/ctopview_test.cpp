// Verifies the main frame: the menu bar with each item bound to its
// method and what is not built greyed, the accelerators, the caption, the
// menus' state by their rules, the layout of toolbar, MDI client and
// status bar, the placement kept in the user's record (never while
// minimised), the minimised icon, and the toolbar with the standard
// buttons; a screenshot shows the frame after a login.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "foundation/pictures/tbitmap.h"
#include "foundation/tstring.h"
#include "frame/toolbar/tgraphicbutton.h"
#include "frame/toolbar/ttoolbar.h"
#include "frame/tstatusbar.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vlook.h"
#include "platform/views/kernel/vmenu.h"
#include "store/directory/tuser.h"
#include "store/records/cuserdata.h"
#include "platform/views/core/vowned.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vport.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

// Expected labels come from the same resource strings as the menus, so a test names an item by its
// number and does not depend on the wording.
std::string text(std::uint16_t id) { return resString(id); }

// A frame with doubles, logged in only when a test asks.
class FrameTest : public FrameOnDatabase {
 protected:
  // Starts the frame without a login. Tests that need the user's record or the loaded topics call
  // logIn() first.
  void SetUp() override { start(false); }
  void logIn() {
    // The answer is queued before login() runs, so it is ready when the dialog double is asked.
    // The ASSERT below ends only this helper, not the test that called it.
    dialogs.answers = {std::string("Tess")};
    ASSERT_EQ(frame->login(1, 0), 1);
  }
  // A frame made afresh, not logged in.
  void remake() {
    // The new frame is constructed before the assignment destroys the old one, so both exist for a
    // moment. The neighbours belong to the frame and must be set again.
    frame = std::make_unique<CTopViewSub>();
    frame->setNeighbours(neighbours());
  }
  // A separator becomes "-", and ids() turns the number 0 into the same mark. ids({384, 0, 385})
  // therefore matches a menu with one line between two items, and a misplaced separator fails the
  // comparison.
  static std::vector<std::string> itemTexts(const VPopupMenu& menu) {
    std::vector<std::string> texts;
    for (int i = 0; i < menu.count(); ++i) texts.push_back(menu.at(i)->isSeparator() ? "-" : menu.at(i)->text().str());
    return texts;
  }
  static std::vector<std::string> ids(std::initializer_list<int> list) {
    std::vector<std::string> texts;
    for (int id : list) texts.push_back(id ? text(static_cast<std::uint16_t>(id)) : "-");
    return texts;
  }
  // Finds the item by its label, so asking for an item also proves that the menu shows that text
  // now. A missing label records a failure of its own, otherwise the false returned here would let
  // an EXPECT_FALSE pass.
  static bool enabled(const VPopupMenu& menu, std::uint16_t id) {
    for (int i = 0; i < menu.count(); ++i) {
      if (menu.at(i)->text().str() == text(id)) return menu.at(i)->isEnabled();
    }
    ADD_FAILURE() << "no item " << text(id);
    return false;
  }
  // Works like enabled(): a missing label is a failure, not just an unchecked item.
  static bool checked(const VPopupMenu& menu, std::uint16_t id) {
    for (int i = 0; i < menu.count(); ++i) {
      if (menu.at(i)->text().str() == text(id)) return menu.at(i)->isChecked();
    }
    ADD_FAILURE() << "no item " << text(id);
    return false;
  }
};

TEST_F(FrameTest, TheMenuBarHoldsTheMenusOfTheTablesInOrder) {
  VMenuBar& bar = *frame->menus();
  ASSERT_EQ(bar.count(), 8);
  std::vector<std::string> titles;
  for (int i = 0; i < bar.count(); ++i) titles.push_back(bar.at(i)->title().str());
  EXPECT_EQ(titles, ids({356, 364, 365, 362, 366, 354, 505, 363}));
  // The hold item reads 360 here because there is no topic window. It changes to 361 when the
  // active window's topic is held.
  EXPECT_EQ(itemTexts(*frame->topicMenu()),
            ids({357, 367, 371, 372, 368, 369, 370, 0, 378, 359, 360, 0, 350, 358, 0, 373, 374, 0, 375, 0, 376}));
  EXPECT_EQ(itemTexts(*frame->editMenu()), ids({380, 381, 382, 383, 0, 384, 387, 0, 385}));
  EXPECT_EQ(itemTexts(*frame->searchMenu()), ids({389}));
  EXPECT_EQ(itemTexts(*frame->viewMenu()), ids({398, 400, 474, 0, 395, 394, 0, 390}));
  EXPECT_EQ(itemTexts(*frame->environmentMenu()), ids({391, 392, 393}));
  EXPECT_EQ(itemTexts(*frame->optionsMenu()), ids({397, 396, 399, 377, 0, 414, 514, 545}));
  EXPECT_EQ(itemTexts(*frame->moderatorMenu()), ids({401, 402, 403, 404}));
  EXPECT_EQ(itemTexts(*frame->helpMenu()), ids({409, 410, 411, 0, 412}));
  EXPECT_EQ(frame->supervisorMenu(), nullptr) << "only the supervisor's login adds it";
  EXPECT_EQ(frame->title().str(), text(322));
}

// A command of a later build is greyed and refuses with a beep when it is
// reached another way; what is built stays on.
TEST_F(FrameTest, WhatIsNotBuiltIsGreyedAndRefuses) {
  for (VPopupMenu* menu : {frame->topicMenu(), frame->editMenu(), frame->searchMenu(), frame->viewMenu(),
                           frame->optionsMenu(), frame->moderatorMenu(), frame->helpMenu()}) {
    // aboutToOpen() applies the greying of what is not built, which a direct updateMenus() call
    // leaves out. Tests of the plain rules call updateMenus() for that reason.
    menu->aboutToOpen();
    for (int i = 0; i < menu->count(); ++i) {
      VMenuItem* item = menu->at(i);
      if (item->isSeparator() || item->subMenu()) continue;
      std::string label = item->text().str();
      bool built = false;
      // These are the commands expected to be on, matched by label. A command that becomes built
      // must be added here, or the comparison below fails for it.
      for (std::uint16_t id : {376, 514, 399, 398, 400, 474, 395, 394, 409, 410, 411,
                               412, 367, 378, 374, 389, 397, 396, 377, 414, 372, 359})
        built |= label == text(id);
      EXPECT_EQ(item->isEnabled(), built) << item->text().str();
    }
  }
  // Beeps are cleared first so that the exact comparison below counts only the one from open().
  boxes.beeps.clear();
  EXPECT_EQ(frame->open(), 0);
  EXPECT_EQ(boxes.beeps, (std::vector<unsigned>{MB_ICONHAND}));
  // The PostMaster's options are the mail gateway's.
  EXPECT_EQ(frame->postMasterOptions(), 1);
  EXPECT_EQ(mail.options, 1);
}

TEST_F(FrameTest, TheAcceleratorsAreBound) {
  // The notifier is a single shared object that outlives the frame, so the frame has to take its
  // keys out again when it is destroyed.
  VNotifier& notifier = VNotifier::instance();
  for (int key :
       {K_Ctrl | K_Alt | 'N', K_Ctrl | K_Alt | 'O', K_Ctrl | K_Alt | 'P', K_Ctrl | K_Alt | 'T', VK_F1, K_Ctrl | 'E',
        K_Ctrl | 'M', K_Ctrl | 'O', K_Ctrl | 'P', K_Ctrl | 'D', K_Ctrl | 'S', K_Ctrl | 'T', K_Ctrl | 'U'}) {
    EXPECT_TRUE(notifier.hasAccelerator(key)) << key;
  }
  boxes.beeps.clear();
  // The call returns true because the key is bound, even though the command behind it only beeps.
  EXPECT_TRUE(notifier.fireAccelerator(K_Ctrl | 'U'));
  EXPECT_EQ(boxes.beeps.size(), 1u) << "Updates is not built: the key refuses";
  // The fixture's frame is null from here on, so nothing after this line may use it.
  frame.reset();
  EXPECT_FALSE(notifier.hasAccelerator(K_Ctrl | 'U')) << "the keys go with the frame";
}

TEST_F(FrameTest, TheCaptionAndTheActivityBox) {
  // The rows climb in rank: plain, updated, suspended, own title. Each later row keeps the lower
  // states set, so the last one shows that a title hides both suffixes.
  struct Case {
    const char* name;
    const char* title;
    bool updated, suspended;
    std::string caption;
  } cases[] = {
      {"plain", nullptr, false, false, text(322)},
      {"updated", nullptr, true, false, text(322) + text(328)},
      {"suspended outranks updated", nullptr, true, true, text(322) + text(504)},
      {"a title outranks all", "Document in Konferra", true, true, "Document in Konferra"},
  };
  for (const Case& c : cases) {
    // A fresh frame for each row keeps the updated and suspended states of one row out of the
    // next.
    remake();
    boxes.boxes.clear();
    if (c.updated) frame->announceUpdates();
    if (c.suspended) frame->connectionLost();
    VString title(c.title ? c.title : "");
    // No title is passed as a null pointer, not as an empty string. The empty VString above exists
    // only because a VString cannot be left out of the declaration.
    frame->setTitle(c.title ? &title : nullptr);
    EXPECT_EQ(frame->title().str(), c.caption) << c.name;
  }
  // The frame of the last row is still updated and suspended, so removing the title brings back
  // the product name with the suspended suffix, not the plain name.
  frame->setTitle(nullptr);
  EXPECT_EQ(frame->title().str(), text(322) + text(504)) << "a null title brings the product name back";
  EXPECT_EQ(frame->statusBar()->activityBox()->text().str(), "");
}

// The rules before a menu opens, seen before what is not built is greyed.
TEST_F(FrameTest, TheTopicMenuFollowsTheActiveTopicWindow) {
  logIn();
  Conference* home = frame->loadedConfs()[0];
  VPopupMenu& topic = *frame->topicMenu();
  // The rules are run directly, without the greying of aboutToOpen(). Item 371, which the list of
  // built commands above leaves out, can therefore be seen switching on.
  frame->updateMenus(&topic);
  for (int id : {367, 372, 378, 359, 374, 376}) EXPECT_TRUE(enabled(topic, id)) << text(id) << " is always on";
  for (int id : {371, 368, 369, 370, 350, 358, 373, 375}) EXPECT_FALSE(enabled(topic, id)) << text(id);
  EXPECT_TRUE(enabled(topic, 357)) << "the supervisor may make topics";

  // Creating the window is enough to make it the one the rules look at. The test owns it and
  // deletes it below.
  auto* window = new TopicWindow(*frame, home);
  home->status |= kConfJoined | kConfUnread;
  frame->updateMenus(&topic);
  for (int id : {371, 368, 369, 370, 350, 358, 360}) EXPECT_TRUE(enabled(topic, id)) << text(id);
  // The status is read afresh at each updateMenus(), so changing the bit on the topic is enough to
  // turn the label from 360 to 361.
  home->status |= kConfHeld;
  frame->updateMenus(&topic);
  EXPECT_TRUE(enabled(topic, 361)) << "the held topic offers Release";
  frame->setObjectUIActive(true, false);
  frame->updateMenus(&topic);
  for (int id : {368, 369, 370}) EXPECT_FALSE(enabled(topic, id)) << text(id) << " with an object in place";
  EXPECT_TRUE(enabled(topic, 371));
  frame->setObjectUIActive(false, false);
  mail.mailbox = true;
  frame->updateMenus(&topic);
  EXPECT_TRUE(enabled(topic, 375));
  // The topic itself still has its held bit. The label going back to 360 shows that the item
  // follows the active window and not the topic.
  delete window;
  frame->updateMenus(&topic);
  EXPECT_FALSE(enabled(topic, 360)) << "without a window the item reads Hold again, greyed";
}

TEST_F(FrameTest, TheEditMenuFollowsTheFocusedEditor) {
  VPopupMenu& edit = *frame->editMenu();
  frame->show();
  // Keyboard focus needs a shown, active window and may arrive late, so the test waits up to two
  // seconds for it before it reads the menu.
  QApplication::setActiveWindow(frame->widget());
  auto* line = new QLineEdit(frame->childParent());
  line->show();
  line->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return line->hasFocus(); }, 2000));
  frame->updateMenus(&edit);
  EXPECT_FALSE(enabled(edit, 380)) << "an empty selection cuts nothing";
  EXPECT_FALSE(enabled(edit, 381));
  EXPECT_TRUE(enabled(edit, 382));
  EXPECT_TRUE(enabled(edit, 385));
  EXPECT_FALSE(enabled(edit, 387));
  line->setText("words");
  line->selectAll();
  frame->updateMenus(&edit);
  EXPECT_TRUE(enabled(edit, 380));
  delete line;

  // Only the address of this variable matters: it stands for an active editor, and the items
  // double answers with the state set below.
  int editor = 0;
  frame->setActiveItem(&editor);
  items.state = {true, true, false, true, false};
  frame->updateMenus(&edit);
  EXPECT_TRUE(enabled(edit, 380));
  EXPECT_TRUE(enabled(edit, 381));
  EXPECT_FALSE(enabled(edit, 382)) << "nothing to paste";
  EXPECT_TRUE(enabled(edit, 384));
  EXPECT_TRUE(enabled(edit, 385));
  // Counted from 0 with separators included, position 6 is item 387. The single entry also shows
  // that the line edit's updates above did not ask the editor to fill it.
  EXPECT_EQ(items.filled, std::vector<int>{6}) << "the editor fills the Object item";
  items.state.readOnly = true;
  frame->updateMenus(&edit);
  EXPECT_FALSE(enabled(edit, 380)) << "a read-only editor only copies";
  EXPECT_TRUE(enabled(edit, 381));
  EXPECT_FALSE(enabled(edit, 384));
  // Nine entries, two of them separators, is the count the menu was built with, even after several
  // updates.
  EXPECT_EQ(edit.count(), 9) << "the Object item is replaced, not added";
}

TEST_F(FrameTest, ChecksOfTheViewMenusAndTheOtherRules) {
  logIn();
  // The record belongs to the logged-in user, so this must come after logIn(). The menus take
  // their checks from it at each updateMenus().
  CUserData& record = *frame->userRecord();
  record.setToolbarShown(true);
  record.setStickersShown(false);
  record.setStatusBarShown(true);
  record.setFrameOption(true);
  frame->updateMenus(frame->viewMenu());
  EXPECT_TRUE(checked(*frame->viewMenu(), 398));
  EXPECT_FALSE(checked(*frame->viewMenu(), 400));
  EXPECT_TRUE(checked(*frame->viewMenu(), 474));
  EXPECT_FALSE(checked(*frame->viewMenu(), 395));
  EXPECT_TRUE(checked(*frame->viewMenu(), 394));
  struct Env {
    bool textOnly;
    int kind;
    bool gallery, panels, text;
  } envs[] = {{false, 0, true, false, false}, {false, 1, false, true, false}, {true, 1, false, false, true}};
  for (const Env& e : envs) {
    record.setPicturesOff(e.textOnly);
    record.setPictureStyle(static_cast<std::int16_t>(e.kind));
    frame->updateMenus(frame->environmentMenu());
    EXPECT_EQ(checked(*frame->environmentMenu(), 391), e.gallery);
    EXPECT_EQ(checked(*frame->environmentMenu(), 392), e.panels);
    EXPECT_EQ(checked(*frame->environmentMenu(), 393), e.text);
  }
  frame->updateMenus(frame->optionsMenu());
  EXPECT_TRUE(enabled(*frame->optionsMenu(), 545)) << "the supervisor's PostMaster options";
  frame->updateMenus(frame->searchMenu());
  EXPECT_TRUE(enabled(*frame->searchMenu(), 389));
  // The loss of the connection stays for the rest of the test, so the check that search is on has
  // to come before it.
  frame->connectionLost();
  frame->updateMenus(frame->searchMenu());
  EXPECT_FALSE(enabled(*frame->searchMenu(), 389)) << "no search on a lost server";

  auto* root = new TopicWindow(*frame, frame->loadedConfs()[0], false);
  frame->updateMenus(frame->moderatorMenu());
  EXPECT_TRUE(enabled(*frame->moderatorMenu(), 402)) << "the supervisor renames the root topic";
  EXPECT_FALSE(enabled(*frame->moderatorMenu(), 401));
  delete root;
}

TEST_F(FrameTest, WhileShuttingDownOnlyExitStaysOn) {
  // The frame still exists after shutDown() returns, so its menus can be opened and examined.
  EXPECT_EQ(frame->shutDown(), 0);
  frame->topicMenu()->aboutToOpen();
  for (int i = 0; i < frame->topicMenu()->count(); ++i) {
    VMenuItem* item = frame->topicMenu()->at(i);
    if (item->isSeparator()) continue;
    EXPECT_EQ(item->isEnabled(), item->text().str() == text(376)) << item->text().str();
  }
  frame->optionsMenu()->aboutToOpen();
  // Item 514 is among the built commands and is normally on, so it is the shutting down that greys
  // it.
  EXPECT_FALSE(enabled(*frame->optionsMenu(), 514));
}

TEST_F(FrameTest, TheLayoutStacksToolbarClientAndStatusBar) {
  logIn();
  frame->showNormal();
  frame->setGeometry(30, 30, 640, 480);
  // Lets the event loop deliver the new size before the layout is measured.
  QTest::qWait(20);
  int w = frame->clientWidth(), h = frame->clientHeight();
  int bar = frame->toolbarView()->barHeight();
  EXPECT_EQ(bar, 39) << "one row of pictures with labels";
  EXPECT_EQ(frame->client()->y(), bar);
  // The client gets what the two bars leave. With a client height of 440, the toolbar takes 39 and
  // the status bar 25, so the client runs from 39 for 376 pixels and the status bar starts at 415.
  EXPECT_EQ(frame->client()->height(), h - bar - 25);
  EXPECT_EQ(frame->statusBar()->y(), h - 25);
  EXPECT_EQ(frame->statusBar()->width(), w);
  EXPECT_EQ(frame->toolbarView()->width(), w);
  // back() on an empty vector is undefined, so this has to stop the test first.
  ASSERT_FALSE(ole.resizes.empty());
  EXPECT_EQ(ole.resizes.back().bottom, h - 25) << "the OLE side hears of the border";

  frame->userRecord()->setStatusBarShown(false);
  frame->userRecord()->setToolbarShown(false);
  // Changing the record does not change the window's size, so the test calls resized() itself to
  // have the layout worked out again without the bars.
  frame->resized(w, h);
  EXPECT_EQ(frame->client()->y(), 0);
  EXPECT_EQ(frame->client()->height(), h);
  EXPECT_FALSE(frame->statusBar()->isVisible());
}

// The record keeps where the frame was, unless it was maximised (then the
// flag) or minimised (then nothing).
TEST_F(FrameTest, ThePlacementIsKeptButNeverWhileMinimised) {
  logIn();
  frame->showNormal();
  frame->setGeometry(60, 70, 600, 450);
  QTest::qWait(20);
  CUserData& record = *frame->userRecord();
  EXPECT_EQ(record.frameRect(), (CUserData::Rect{60, 70, 600, 450}));
  frame->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isIconic(); }, 2000));
  // Both calls are made by hand with a size like that of an icon. Neither may overwrite the stored
  // rectangle, or the next login would bring back a tiny frame.
  frame->resized(50, 30);
  frame->moved();
  EXPECT_EQ(record.frameRect(), (CUserData::Rect{60, 70, 600, 450}));
  EXPECT_FALSE(record.getFrameMaximized());
  frame->showMaximized();
  // The qualified name calls VWindow's own version even if the frame's class overrides isZoomed().
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->VWindow::isZoomed(); }, 2000));
  frame->moved();
  EXPECT_TRUE(record.getFrameMaximized());
  EXPECT_EQ(record.frameRect(), (CUserData::Rect{60, 70, 600, 450})) << "the normal place stays for the restore";
}

// QImage::pixel() gives alpha in the top byte. The mask removes it, so 0xFF0000FF compares equal
// to the plain 0x0000FF used in the cases.
QRgb pixel(const TBitMap& picture, int x, int y) { return picture.image()->pixel(x, y) & 0xFFFFFF; }

// The minimised frame shows logo1 at rest; with new comments the shimmer
// frames 1, 2, 3, 2, or logo4 on red without pictures or when chosen.
TEST_F(FrameTest, TheMinimisedIconByTheUpdatesAndTheChoices) {
  logIn();
  CUserData& record = *frame->userRecord();
  // Builds the expected picture separately: the same logo drawn at (2, 2) on the same background,
  // then cut out without the border. Where the icon lets the background through, the two pictures
  // still agree.
  auto iconPixels = [&](int n, QRgb background) {
    TBitMap plain(36, 36, false);
    {
      // The inner block destroys the port before the bitmap's pixels are copied.
      VPort port(&plain);
      vFillBox(port, 0, 0, 36, 36, vRgb(qRed(background), qGreen(background), qBlue(background)));
      frame->logoIcon(n).draw(port, 2, 2);
    }
    return plain.image()->copy(2, 2, 32, 32);
  };
  // Icon numbers count from 0, so 0 is logo1 and 3 is logo4. Frames 0, 1, 2, 3 give icons 0, 1, 2,
  // 1, which makes the shimmer run up and back. The first row sets frame 2 and still expects icon
  // 0, because the frame number counts only while there are updates.
  struct Case {
    const char* name;
    bool updated, textOnly;
    int updatesIcon, frame;
    int icon;
    QRgb background;
  } cases[] = {
      {"at rest", false, false, 0, 2, 0, 0x0000FF}, {"frame 0", true, false, 0, 0, 0, 0x0000FF},
      {"frame 1", true, false, 0, 1, 1, 0x0000FF},  {"frame 2", true, false, 0, 2, 2, 0x0000FF},
      {"frame 3", true, false, 0, 3, 1, 0x0000FF},  {"red chosen", true, false, 1, 2, 3, 0xFF0000},
      {"text only", true, true, 0, 2, 3, 0xFF0000},
  };
  for (const Case& c : cases) {
    // One frame serves all rows, so each pass sets every state again, including the clearing of
    // updates.
    if (c.updated) frame->announceUpdates();
    else frame->clearUpdates();
    record.setPicturesOff(c.textOnly);
    record.setUpdatesIcon(static_cast<std::int16_t>(c.updatesIcon));
    frame->setIconFrame(c.frame);
    std::unique_ptr<TBitMap> picture = frame->minimisedPicture();
    int w = 0, h = 0;
    picture->getSize(w, h);
    EXPECT_EQ(w, 36) << c.name << ": the icon and two pixels round it";
    // The corner lies in the two-pixel border, where the icon is not drawn, so it shows the pure
    // background.
    EXPECT_EQ(pixel(*picture, 0, 0), c.background) << c.name;
    QImage expected = iconPixels(c.icon, c.background);
    // The icons differ in their glints; compare the icon's area.
    EXPECT_EQ(picture->image()->copy(2, 2, 32, 32).convertToFormat(QImage::Format_RGB32),
              expected.convertToFormat(QImage::Format_RGB32))
        << c.name;
  }
}

TEST_F(FrameTest, TheDefaultToolbarAndItsButtonsRunTheirCommands) {
  std::unique_ptr<VOrdCollect> buttons = frame->defaultToolbarButtons();
  std::vector<int> numbers;
  for (std::size_t i = 0; i < buttons->count(); ++i) {
    auto* button = static_cast<TGraphicButton*>(buttons->at(i));
    // A gap has no command and is written as -1, so the expected list below also fixes where the
    // gaps stand.
    numbers.push_back(button->isGap() ? -1 : button->number());
    EXPECT_TRUE(button->isFixed()) << i;
  }
  EXPECT_EQ(numbers, (std::vector<int>{6, 0, 8, -1, 5, 11, 13, -1, 9, 10, -1, 14, 16}));
  auto* open = static_cast<TGraphicButton*>(buttons->at(0));
  ASSERT_TRUE(open->releaseMethod());
  // Calls the method stored in the button directly, with no mouse event. The scripts double
  // records which command it ran.
  open->releaseMethod()(open);
  EXPECT_EQ(scripts.run, std::vector<std::string>{open->command().str()});
  // release() gives up the list so that the smart pointer does not delete it a second time. The
  // buttons go with it, so open must not be used after this.
  freeWithContents(buttons.release());

  // A list read back from a record has no methods: binding gives them.
  auto list = std::make_unique<VOrdCollect>();
  // The list holds plain pointers, so this button is freed by freeWithContents() at the end.
  list->add(new TGraphicButton());
  static_cast<TGraphicButton*>(list->at(0))->setNumber(0);
  frame->bindButtons(list.get());
  EXPECT_EQ(static_cast<TGraphicButton*>(list->at(0))->client(), frame.get());
  EXPECT_TRUE(static_cast<TGraphicButton*>(list->at(0))->releaseMethod());
  // A null list has to be accepted without any effect.
  frame->bindButtons(nullptr);
  freeWithContents(list.release());
}

// How the program looks after a login, for a person to look at.
TEST_F(FrameTest, Screenshot) {
  vApplyClassicLook("logo1icon");
  logIn();
  frame->showNormal();
  frame->setGeometry(20, 20, 760, 420);
  QApplication::setActiveWindow(frame->widget());
  // The window must be on the screen before it is grabbed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->widget()));
  frame->statusBar()->setCounts(VString("2 updated, 1 on hold"));
  QTest::qWait(50);
  QImage shot = frame->widget()->grab().toImage();
  // The picture is written to the build directory under a fixed name, so each run replaces the
  // last one. The test checks only that it was saved and that both bars are visible, not how it
  // looks.
  EXPECT_TRUE(shot.save(QString::fromStdString(std::string(QT_TESTCASE_BUILDDIR) + "/frame-after-login.png")));
  EXPECT_TRUE(frame->toolbarView()->isVisible());
  EXPECT_TRUE(frame->statusBar()->isVisible());
}

}  // namespace
