// Verifies the message box service: the styles' buttons and defaults, the
// scripted answerer, and the real Qt box answered by a click.
#include "platform/win/winmsgbox.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>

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
    EXPECT_EQ(messageBoxDefault(c.style), c.expectedDefault) << c.style;
    EXPECT_EQ(messageBoxButtons(c.style).size(), c.buttons) << c.style;
  }
}

TEST(ScriptedMessageBoxes, RecordsBoxesAndBeepsAndAnswersFromTheScript) {
  ScriptedMessageBoxes boxes;
  boxes.answer(IDNO);
  MessageBeep(MB_ICONHAND);
  EXPECT_EQ(MessageBox(nullptr, "Keep going?", "Konferra", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Again?", "Konferra", MB_YESNO | MB_DEFBUTTON2), IDNO) << "the default when unscripted";
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, "Keep going?");
  EXPECT_EQ(boxes.boxes[0].caption, "Konferra");
  EXPECT_EQ(boxes.boxes[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(boxes.beeps, std::vector<unsigned>{MB_ICONHAND});
}

TEST(QtMessageBoxes, ShowsTheTextAndReturnsTheButtonClicked) {
  QString seenText, seenTitle;
  whenModal([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    seenText = box->text();
    seenTitle = box->windowTitle();
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(MessageBox(nullptr, "Do you want to create a new database?", "Database not found",
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDNO);
  EXPECT_EQ(seenText, "Do you want to create a new database?");
  EXPECT_EQ(seenTitle, "Database not found");

  whenModal([](QWidget* dialog) { qobject_cast<QMessageBox*>(dialog)->defaultButton()->click(); });
  EXPECT_EQ(MessageBox(nullptr, "Keep trying?", "Database Lock Error", MB_YESNO | MB_ICONEXCLAMATION), IDYES);
}

}  // namespace
