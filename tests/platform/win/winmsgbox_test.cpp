// Verifies the message box service: the styles' buttons and defaults, the
// scripted answerer, and the real Qt box answered by a click.
#include "platform/win/winmsgbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "platform/views/kernel/vwindow.h"

#include "tests/support/modal.h"

namespace {

TEST(MessageBoxStyles, ButtonsAndDefaults) {
  struct Case {
    unsigned style;
    int expectedDefault;
    std::size_t buttons;
  } cases[] = {
      {MB_OK, IDOK, 1},
      {MB_YESNO | MB_DEFBUTTON2, IDNO, 2},
      {MB_YESNO, IDYES, 2},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL, 3},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK, 2},
  };
  for (const auto& c : cases) {
    // A default number beyond the last button falls back to the first: MB_DEFBUTTON3 on OK and
    // Cancel gives IDOK.
    EXPECT_EQ(messageBoxDefault(c.style), c.expectedDefault) << c.style;
    EXPECT_EQ(messageBoxButtons(c.style).size(), c.buttons) << c.style;
  }
}

TEST(ScriptedMessageBoxes, RecordsBoxesAndBeepsAndAnswersFromTheScript) {
  ScriptedMessageBoxes boxes;
  boxes.answer(IDNO);
  MessageBeep(MB_ICONHAND);
  // The default here would be Yes, so IDNO proves that the script's answer was used. That was the
  // only answer queued, so the next box gets its own default.
  EXPECT_EQ(MessageBox(nullptr, "Keep going?", "Konferra", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Again?", "Konferra", MB_YESNO | MB_DEFBUTTON2), IDNO) << "the default when unscripted";
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, "Keep going?");
  EXPECT_EQ(boxes.boxes[0].caption, "Konferra");
  EXPECT_EQ(boxes.boxes[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
  // Only the explicit MessageBeep is recorded; the box with an icon adds no beep to the list.
  EXPECT_EQ(boxes.beeps, std::vector<unsigned>{MB_ICONHAND});
}

// A window of the class library, as the frame and the dialogs are.
class OwnerWindow : public VWindow {
 public:
  OwnerWindow() {
    auto* widget = new QWidget;
    widget->resize(400, 300);
    attach(widget);
  }
};

TEST(QtMessageBoxes, ShowOverTheOwnersWindowAndReturnTheButtonPressed) {
  OwnerWindow owner;
  owner.show();
  QWidget* seenParent = nullptr;
  QString seenTitle, seenText;
  bool seenIcon = false;
  std::vector<QString> seenButtons;
  // Must be registered before MessageBox is called, since that call does not return until the
  // callback has clicked a button.
  whenModal([&](QWidget* dialog) {
    seenParent = dialog->parentWidget();
    seenTitle = dialog->windowTitle();
    seenIcon = dialog->findChild<QWidget*>("icon") != nullptr;
    // The message is read from the widget's accessible name. If no such widget exists, seenText
    // stays empty and the check below fails.
    if (QWidget* text = dialog->findChild<QWidget*>("text")) seenText = text->accessibleName();
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) seenButtons.push_back(button->text());
    dialog->grab().save(KONFERRA_SHOTS_DIR "/messagebox-question.png");
    clickButton(dialog, "No");
  });
  EXPECT_EQ(MessageBox(&owner, "Do you want to create a new database?", "Database not found",
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDNO);
  EXPECT_EQ(seenParent, owner.widget()) << "the box belongs to its owner's window";
  EXPECT_EQ(seenTitle, "Database not found");
  EXPECT_EQ(seenText, "Do you want to create a new database?");
  EXPECT_TRUE(seenIcon) << "the question's picture";
  EXPECT_EQ(seenButtons, (std::vector<QString>{"&Yes", "&No"}));
}

// Return presses the default button and a letter presses its button without Alt. Escape takes
// Cancel where there is one, No in a Yes and No box, and OK when that is the only button.
TEST(QtMessageBoxes, AnswerKeysAsTheClassicBoxesDid) {
  struct Case {
    unsigned style;
    Qt::Key key;
    int expected;
  } cases[] = {
      {MB_YESNO | MB_DEFBUTTON2, Qt::Key_Return, IDNO},  // the default button
      {MB_YESNO, Qt::Key_Y, IDYES},                      // a button's letter alone
      {MB_YESNOCANCEL, Qt::Key_N, IDNO},
      {MB_YESNOCANCEL, Qt::Key_Escape, IDCANCEL},
      {MB_YESNO, Qt::Key_Escape, IDNO},
      {MB_OK, Qt::Key_Escape, IDOK},
      {MB_RETRYCANCEL, Qt::Key_R, IDRETRY},
  };
  for (const Case& c : cases) {
    // Keys go to the widget with the focus, as real typing would, or to the dialog itself when
    // nothing has it.
    whenModal([&](QWidget* dialog) { QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, c.key); });
    EXPECT_EQ(MessageBox(nullptr, "Go on?", "Konferra", c.style), c.expected) << c.style << " key " << c.key;
  }
  // Escape cannot answer a box with neither Cancel nor No.
  whenModal([](QWidget* dialog) {
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_I);
  });
  EXPECT_EQ(MessageBox(nullptr, "Disk full.", "Konferra", MB_ABORTRETRYIGNORE), IDIGNORE);
}

TEST(QtMessageBoxes, WrapLongTextInsideTheScreen) {
  // A name of 300 letters without a blank, then a sentence after a line end.
  std::string text = std::string(300, 'W') + " is too long.\r\nPlease choose another.";
  int width = 0, height = 0, screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
  whenModal([&](QWidget* dialog) {
    // The size has to be taken while the dialog is open, before Return closes it.
    width = dialog->width();
    height = dialog->height();
    dialog->grab().save(KONFERRA_SHOTS_DIR "/messagebox-long.png");
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  EXPECT_EQ(MessageBox(nullptr, text, "Konferra", MB_OK | MB_ICONEXCLAMATION), IDOK);
  EXPECT_LE(width, screenWidth) << "the box fits on the screen";
  QFontMetrics metrics(QApplication::font());
  // The height is that of the whole dialog, so the button and margins count towards the four font
  // heights as well.
  EXPECT_GE(height, 4 * metrics.height()) << "the long word is broken over several lines";
}

}  // namespace
