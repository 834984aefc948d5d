// Verifies the script input dialogs through their functions, answered
// offscreen by simulated input: each dialog's controls, sizes and the rule
// by which it forms its answer; the list-file reader; the "Missing File"
// box; masked "$PW$" answers at every trace level. Screenshots of each
// dialog go beside the tests.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <fstream>
#include <functional>

#include "tests/script/recordinghost.h"
#include "tests/support/modal.h"
#include "tests/windows/windowshots.h"
#include "script/dialogs/tcheckboxes.h"
#include "windows/controls/tmultilistbox.h"

namespace {

using namespace windows_test;

// Runs `r$ = call` while the action answers the dialog that comes up.
std::string answer(RecordingHost& host, const std::string& call, std::function<void(QWidget*)> action) {
  // Records that a dialog came up at all. A call that returned without asking would otherwise fail
  // only on its answer, or pass unnoticed where "" is expected.
  bool asked = false;
  // The handler is set before the script runs, because the dialog has to be answered while runMain
  // is still busy with the statement.
  whenModal([&](QWidget* dialog) {
    asked = true;
    action(dialog);
    // An action cut short by a failed assertion leaves the dialog open.
    if (auto* open = dynamic_cast<VDialog*>(VWindow::fromWidget(dialog)); open && dialog->isVisible()) {
      // The failure is reported first, then the dialog is ended as cancelled, so that runMain can
      // return and the remaining checks still run.
      ADD_FAILURE() << "the dialog was left open: " << call;
      open->end(VDialog::kCancel);
    }
  });
  // A new interpreter for each call, so r$ cannot hold the answer of an earlier dialog. The call
  // is pasted in as source text, which is why the tests escape the quotes of its string arguments.
  ProbeInterpreter basic(&host);
  basic.setText("r$ = " + call);
  EXPECT_EQ(basic.runMain(), 0) << call;
  EXPECT_TRUE(asked) << call;
  return valueOf(basic, "r$");
}

// The file goes into the host's script directory, where the calls look up a bare name. Binary mode
// keeps the mix of "\r\n" and "\n" as written, and the temporary stream closes at the end of the
// statement, so the text is on disk before a dialog reads it.
void writeList(RecordingHost& host, const std::string& name, const std::string& text) {
  std::ofstream(host.directory() / name, std::ios::binary) << text;
}

// Matches the object name and the Qt class together, so a control of the right name but another
// type counts as missing. The names ("edit", "button1", "field2") are therefore part of what the
// dialogs must keep.
template <typename T>
T* child(QWidget* dialog, const char* name) {
  T* found = dialog->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// Selects the old text first so that the keys replace it: typing "12" into a field holding "7"
// gives "12" and not "712".
void type(QWidget* dialog, const char* edit, const char* text) {
  QLineEdit* line = child<QLineEdit>(dialog, edit);
  line->selectAll();
  QTest::keyClicks(line, text);
}

// Rows count from 0 here, while the line numbers passed in script calls count from 1.
// visualItemRect gives viewport coordinates, so the mouse events go to the viewport and not to the
// list itself.
void clickLine(QListWidget* list, int row, bool twice = false) {
  QPoint at = list->visualItemRect(list->item(row)).center();
  if (twice) {
    // As the mouse gives it: a click, then the second press as a double
    // click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  } else {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  }
}

// ASSERT_NE needs a function returning void and leaves just this helper, so the caller goes on
// with its own steps. The widget is shown and exposed before its framed picture is taken.
void saveShot(QWidget* widget, const std::string& name) {
  auto* dialog = dynamic_cast<VDialog*>(VWindow::fromWidget(widget));
  ASSERT_NE(dialog, nullptr);
  showExposed(widget);
  EXPECT_TRUE(save(framed(*dialog), name));
}

// The geometry is relative to the control's parent, so places can be compared with one another and
// with fractions of the dialog's width and height.
QRect placeOf(QWidget* dialog, const char* name) { return child<QWidget>(dialog, name)->geometry(); }

// Covers the ways out of the box: Return gives the field's text, the extra button gives its own
// label, and Escape gives an empty string.
TEST(InputBox, TheFieldTheButtonsAndTheAnswers) {
  RecordingHost host;
  EXPECT_EQ(answer(host, "INPUTBOX$(\"Your name?\", \"Ask\", \"Bob\", \"&Later\")",
                   [](QWidget* d) {
                     EXPECT_EQ(d->windowTitle(), "Ask");
                     auto* edit = child<QLineEdit>(d, "edit");
                     EXPECT_EQ(edit->text(), "Bob");
                     EXPECT_EQ(edit->selectedText(), "Bob") << "the default is selected";
                     EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
                     EXPECT_EQ(child<QPushButton>(d, "button")->text(), "&Later");
                     EXPECT_EQ(child<QPushButton>(d, "ok")->text(), "OK");
                     EXPECT_TRUE(child<QPushButton>(d, "ok")->isDefault());
                     EXPECT_EQ(child<QPushButton>(d, "cancel")->text(), "Cancel");
                     auto* dialog = dynamic_cast<VDialog*>(VWindow::fromWidget(d));
                     // The expected sizes are those of the window and are stated in dialog units,
                     // converted by the same function for width and height.
                     EXPECT_EQ(dialog->windowWidth(), VDialog::units(200));
                     EXPECT_EQ(dialog->windowHeight(), VDialog::units(65));
                     saveShot(d, "inputa.png");
                     // Focus has to be on the field with "Bob" still selected after the picture is
                     // taken, since the keys that follow are meant to replace the default and give
                     // "Ann".
                     EXPECT_EQ(d->focusWidget(), edit);
                     QTest::keyClicks(edit, "Ann");
                     QTest::keyClick(edit, Qt::Key_Return);
                   }),
            "Ann");
  // The answer is the label exactly as passed, ampersand included, and the default "Bob" in the
  // field is ignored. A script has to compare with "&Later".
  EXPECT_EQ(answer(host, "INPUTBOX$(\"Your name?\", \"Ask\", \"Bob\", \"&Later\")",
                   [](QWidget* d) { clickButton(d, "button"); }),
            "&Later");
  // With just a prompt, the title is empty and no extra button is made. Text typed before Escape
  // is dropped.
  EXPECT_EQ(answer(host, "INPUTBOX$(\"Your name?\")",
                   [](QWidget* d) {
                     EXPECT_EQ(d->windowTitle(), "");
                     EXPECT_EQ(d->findChild<QPushButton*>("button"), nullptr) << "no extra button";
                     type(d, "edit", "typed");
                     QTest::keyClick(child<QLineEdit>(d, "edit"), Qt::Key_Escape);
                   }),
            "");
}

// Compares the prompt's top edge for three lengths, since a taller prompt has to start higher. The
// second prompt has 63 characters. The third has 200, with blanks at 30, 60 and 90, so it breaks
// into runs of 30, 29, 29 and 109 characters.
TEST(InputBox, ALongPromptTakesTwoOrThreeLines) {
  RecordingHost host;
  std::vector<int> tops;
  for (std::string prompt :
       {std::string("Short"), std::string("Please type the name of the topic that the comment should go to"),
        std::string(200, 'x').replace(30, 1, " ").replace(60, 1, " ").replace(90, 1, " ")}) {
    answer(host, "INPUTBOX$(\"" + prompt + "\")", [&](QWidget* d) {
      // The place is noted before Cancel closes the dialog. The size of tops also tells which
      // prompt is up, so the picture is taken of the third one.
      tops.push_back(placeOf(d, "prompt").y());
      if (tops.size() == 3) saveShot(d, "inputa-long.png");
      clickButton(d, "cancel");
    });
  }
  // Stops the test if a dialog did not come up, because the lines below index all three entries.
  ASSERT_EQ(tops.size(), 3u);
  EXPECT_GT(tops[0], tops[1]) << "two lines start higher";
  EXPECT_GT(tops[1], tops[2]) << "three lines start higher still";
}

// The password default: an empty masked field whose answer comes back
// whole and never shows in the trace, whatever its level.
TEST(InputBox, APasswordIsMaskedAtEveryTraceLevel) {
  for (int level = 1; level <= 5; ++level) {
    // A new host for each level keeps the trace of one level from being searched again under the
    // next.
    RecordingHost host;
    // Set directly instead of through answer(), since the script below has several statements and
    // more than one variable to check.
    whenModal([](QWidget* d) {
      auto* edit = child<QLineEdit>(d, "edit");
      EXPECT_EQ(edit->text(), "") << "the field starts empty";
      EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
      QTest::keyClicks(edit, "s3cret");
      clickButton(d, "ok");
    });
    ProbeInterpreter basic(&host);
    // The password is passed on through an assignment, LEFT$, LEN, a comparison and WRITEFILE, so
    // that the trace has many places where it could show.
    basic.setText("TRACE(-" + std::to_string(level) +
                  ")\np$ = INPUTBOX$(\"Password\", \"Log in\", \"$PW$\")\nq$ = LEFT$(p$, 3) + \"!\"\nn = LEN(p$)\n"
                  "IF LEN(p$) = 6 THEN\n  ok = 1\nEND IF\nx = WRITEFILE(\"out.txt\", p$)");
    EXPECT_EQ(basic.runMain(), 0);
    EXPECT_EQ(valueOf(basic, "p$"), "s3cret") << level;
    EXPECT_EQ(valueOf(basic, "q$"), "s3c!") << level;
    EXPECT_EQ(valueOf(basic, "ok"), "1") << level;
    std::string trace = host.traced();
    // Searches for "s3c", the first three letters, which finds the whole password as well as the
    // derived q$, "s3c!". Searching for "s3cret" would miss the part cut out by LEFT$.
    EXPECT_EQ(trace.find("s3c"), std::string::npos) << "level " << level << ":\n" << trace;
    // At this level the form of the masked lines is checked too: six stars within quotes for the
    // six letters, and a star in place of the length 6. The prompt, the title and "$PW$" itself
    // stay readable.
    if (level == 2) {
      EXPECT_NE(trace.find(">>>  INPUTBOX$(\"Password\", \"Log in\", \"$PW$\")  ==>  \"******\""), std::string::npos)
          << trace;
      EXPECT_NE(trace.find(">>>  LEN(p$)  ==>  *"), std::string::npos) << trace;
    }
  }
}

TEST(InputBoxes, FieldsInRowsAndTheAnswers) {
  RecordingHost host;
  // The arguments are the fields per row, the title, the extra button's label and the separator,
  // then a group of label, width and default text for each field.
  EXPECT_EQ(answer(host, "INPUTBOXES$(2, \"Address\", \"\", \",\", \"Street\", 0.5, \"Main\", \"Number\", 0.3, \"7\")",
                   [](QWidget* d) {
                     EXPECT_EQ(d->windowTitle(), "Address");
                     EXPECT_EQ(child<QLabel>(d, "label1")->text(), "Street");
                     EXPECT_EQ(child<QLineEdit>(d, "field1")->text(), "Main");
                     EXPECT_EQ(child<QLineEdit>(d, "field1")->selectedText(), "Main");
                     EXPECT_EQ(d->focusWidget(), child<QLineEdit>(d, "field1"));
                     EXPECT_EQ(child<QLineEdit>(d, "field2")->text(), "7");
                     EXPECT_EQ(placeOf(d, "field1").y(), placeOf(d, "field2").y()) << "one row";
                     EXPECT_LT(placeOf(d, "field1").right(), placeOf(d, "field2").x()) << "left to right";
                     // A field's width argument is a fraction of the dialog's width, so 0.5 and
                     // 0.3 leave a fifth for the gaps. The tolerance of 2 pixels allows for
                     // rounding.
                     EXPECT_NEAR(placeOf(d, "field1").width(), 0.5 * d->width(), 2);
                     EXPECT_NEAR(placeOf(d, "field2").width(), 0.3 * d->width(), 2);
                     EXPECT_EQ(d->findChild<QPushButton*>("button"), nullptr) << "an empty label: no button";
                     auto* dialog = dynamic_cast<VDialog*>(VWindow::fromWidget(d));
                     EXPECT_EQ(dialog->windowHeight(), VDialog::units(65));
                     type(d, "field2", "12");
                     clickButton(d, "ok");
                   }),
            "Main,12");
  // Four fields at two per row fill two rows. The separator is passed as "/|" but the answer is
  // "a/b/c/d", so its first character alone is used.
  EXPECT_EQ(answer(host,
                   "INPUTBOXES$(2, \"Who\", \"&Skip\", \"/|\", \"First\", 0.4, \"a\", \"Second\", 0.4, \"b\", "
                   "\"Third\", 0.4, \"c\", \"Fourth\", 0.4, \"d\")",
                   [](QWidget* d) {
                     auto* dialog = dynamic_cast<VDialog*>(VWindow::fromWidget(d));
                     // The second row adds 50 units to the 65 of a single row. The sum is taken
                     // before the conversion to pixels, so rounding is done once.
                     EXPECT_EQ(dialog->windowHeight(), VDialog::units(65 + 50)) << "a second row";
                     EXPECT_GT(placeOf(d, "field3").y(), placeOf(d, "field2").bottom());
                     EXPECT_EQ(placeOf(d, "field3").y(), placeOf(d, "field4").y());
                     EXPECT_EQ(placeOf(d, "field1").x(), placeOf(d, "field3").x());
                     saveShot(d, "inputboxes.png");
                     clickButton(d, "ok");
                   }),
            "a/b/c/d");
  // The last group may stop after its label, leaving out the width and the default. The button
  // answers with its label and no field text is added.
  EXPECT_EQ(answer(host, "INPUTBOXES$(2, \"Who\", \"&Skip\", \",\", \"First\")",
                   [](QWidget* d) { clickButton(d, "button"); }),
            "&Skip");
  // With one field per row the width argument is overridden: 0.2 is passed, yet the field takes
  // 0.9 of the dialog. Cancel drops the typed "x".
  EXPECT_EQ(answer(host, "INPUTBOXES$(1, \"Who\", \"\", \",\", \"Only\", 0.2)",
                   [](QWidget* d) {
                     EXPECT_NEAR(placeOf(d, "field1").width(), 0.9 * d->width(), 2) << "alone: 0.9 of the width";
                     EXPECT_EQ(d->findChild<QLineEdit*>("field2"), nullptr);
                     type(d, "field1", "x");
                     clickButton(d, "cancel");
                   }),
            "");
}

// A list file: long lines cut to 511 characters, blanks and control
// characters trimmed from the end (letters beyond ASCII kept), empty
// lines skipped, "label\value" lines showing their label and long lines
// shown cut to 79 characters.
const std::string kLongLine = std::string(100, 'L');

// Eight lines on disk become six choices, at rows 0 to 5: Apple, Banana, Café, the 100 letters L,
// the letters M and Kiwi. The empty line and the line of blanks drop out, and the last line counts
// although no line break ends it. The tests below rely on these row numbers.
void writeChoices(RecordingHost& host) {
  writeList(host, "fruit.lst",
            "Apple\\ red fruit\r\n\r\n   \r\nBanana\r\nCaf\xC3\xA9 \t\r\n" + kLongLine + "\n" + std::string(600, 'M') +
                "\nKiwi\\k");
}

TEST(ListFile, LinesAsTheDialogsReadAndShowThem) {
  RecordingHost host;
  writeChoices(host);
  // Calls the reader directly, without a dialog, so the stored text can be checked apart from the
  // shortened text a list shows.
  TBasicFuncs basic(&host);
  std::vector<std::string> lines = basic.readListFile("fruit.lst");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Apple\\ red fruit");
  EXPECT_EQ(lines[1], "Banana");
  EXPECT_EQ(lines[2], "Caf\xC3\xA9") << "an accented letter ends a choice";
  EXPECT_EQ(lines[3], kLongLine);
  // Of the 600 letters 511 are kept and the other 89 are thrown away. They do not become a choice
  // of their own, since Kiwi follows directly as the sixth entry.
  EXPECT_EQ(lines[4], std::string(511, 'M'));
  EXPECT_EQ(lines[5], "Kiwi\\k");
  // A file that cannot be found gives an empty list, the same as a file without usable lines.
  // Telling the user is left to the caller.
  EXPECT_TRUE(basic.readListFile("none.lst").empty());
}

TEST(ListBox, OneChoiceReturnedWhole) {
  RecordingHost host;
  writeChoices(host);
  // The last argument, 2, is the line that starts selected. It counts the choices kept and not the
  // lines on disk: Banana is the second choice, though it stands on the file's fourth line.
  EXPECT_EQ(answer(host, "LISTBOX$(\"fruit.lst\", \"Fruit\", \"&More\", \"&Less\", 0, 2)",
                   [](QWidget* d) {
                     EXPECT_EQ(d->windowTitle(), "Fruit");
                     auto* list = child<QListWidget>(d, "list");
                     ASSERT_EQ(list->count(), 6);
                     EXPECT_EQ(list->item(0)->text(), "Apple") << "the label only";
                     // The item shows 79 of the 100 letters. The answer therefore has to come from
                     // the lines as read and not from the item's text.
                     EXPECT_EQ(list->item(3)->text().toStdString(), std::string(79, 'L'));
                     EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
                     ASSERT_EQ(list->selectedItems().size(), 1);
                     EXPECT_EQ(list->selectedItems()[0]->text(), "Banana") << "line 2 starts selected";
                     EXPECT_EQ(child<QPushButton>(d, "button1")->text(), "&More");
                     EXPECT_EQ(child<QPushButton>(d, "button2")->text(), "&Less");
                     // The extra buttons take a row from the list: its height is 0.70 of the
                     // dialog's with them and 0.81 without, as the next call checks.
                     EXPECT_NEAR(placeOf(d, "list").height(), 0.70 * d->height(), 2);
                     auto* dialog = dynamic_cast<VDialog*>(VWindow::fromWidget(d));
                     EXPECT_EQ(dialog->windowWidth(), VDialog::units(200));
                     EXPECT_EQ(dialog->windowHeight(), VDialog::units(140));
                     saveShot(d, "tlistselect.png");
                     // Moves the selection from Banana to the first line. The answer is that line
                     // with its backslash and value, although the item shows "Apple" alone.
                     clickLine(list, 0);
                     clickButton(d, "ok");
                   }),
            "Apple\\ red fruit");
  EXPECT_EQ(answer(host, "LISTBOX$(\"fruit.lst\")",
                   [](QWidget* d) {
                     auto* list = child<QListWidget>(d, "list");
                     EXPECT_TRUE(list->selectedItems().empty());
                     EXPECT_NEAR(placeOf(d, "list").height(), 0.81 * d->height(), 2);
                     EXPECT_EQ(d->findChild<QPushButton*>("button1"), nullptr);
                     // No button is clicked afterwards, so the second press itself has to end the
                     // dialog. If it did not, answer() would report the dialog as left open.
                     clickLine(list, 3, true);
                   }),
            kLongLine)
      << "a double click is OK, and the long line comes back whole";
  EXPECT_EQ(answer(host, "LISTBOX$(\"fruit.lst\", \"\", \"&More\", \"&Less\", 0, 1)",
                   [](QWidget* d) { clickButton(d, "button2"); }),
            "&Less");
  EXPECT_EQ(
      answer(host, "LISTBOX$(\"fruit.lst\", \"\", \"\", \"\", 0, 1)", [](QWidget* d) { clickButton(d, "cancel"); }),
      "");
  EXPECT_EQ(answer(host, "LISTBOX$(\"fruit.lst\")", [](QWidget* d) { clickButton(d, "ok"); }), "") << "nothing chosen";
  EXPECT_TRUE(host.boxes.empty());
}

TEST(ListBox, TheLargeDialogTheFixedFontAndAMissingFile) {
  RecordingHost host;
  writeChoices(host);
  answer(host, "LISTBOX$(\"fruit.lst\", \"Wide\", \"\", \"\", 3)", [](QWidget* d) {
    auto* dialog = dynamic_cast<VDialog*>(VWindow::fromWidget(d));
    // The large dialog is measured in plain pixels, 500 by 350, and not in dialog units like the
    // small one.
    EXPECT_EQ(dialog->windowWidth(), 500);
    EXPECT_EQ(dialog->windowHeight(), 350);
    auto* list = child<QListWidget>(d, "list");
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_LT(list->width(), TMultiListBox::kExtent) << "lines scroll sideways";
    // QFontInfo describes the font in use after matching, whereas the QFont would repeat what was
    // asked for.
    EXPECT_TRUE(QFontInfo(list->font()).fixedPitch());
    EXPECT_EQ(d->findChild<QPushButton*>("button1"), nullptr) << "empty labels hold places only";
    saveShot(d, "tlistselect-large.png");
    clickButton(d, "cancel");
  });
  // No modal handler is set, because a missing file has to bring up a message through the host and
  // no dialog. The final x = 1 proves that the script runs on after both calls.
  ProbeInterpreter basic(&host);
  basic.setText("r$ = LISTBOX$(\"gone.lst\")\nm$ = MULTILISTBOX$(\"gone.lst\")\nx = 1");
  EXPECT_EQ(basic.runMain(), 0);
  EXPECT_EQ(valueOf(basic, "r$"), "");
  EXPECT_EQ(valueOf(basic, "m$"), "");
  EXPECT_EQ(valueOf(basic, "x"), "1");
  // One box for each call. The size is asserted first, since the loop below would pass without a
  // check if no box had been recorded.
  ASSERT_EQ(host.boxes.size(), 2u);
  for (const auto& box : host.boxes) {
    EXPECT_EQ(box.caption, "Missing File");
    EXPECT_EQ(box.text, "File \"gone.lst\" could not be found");
    EXPECT_EQ(box.style, MB_OK | MB_ICONINFORMATION);
  }
}

TEST(MultiListBox, ManyChoicesEachFollowedByTheSeparator) {
  RecordingHost host;
  writeChoices(host);
  // The initial choices are a string whose character codes are line numbers from 1: CHR$(1) +
  // CHR$(3) selects rows 0 and 2. The separator is left empty here and ";" is used. It follows
  // each choice, the last one included.
  EXPECT_EQ(answer(host, "MULTILISTBOX$(\"fruit.lst\", \"Pick\", \"\", 0, CHR$(1) + CHR$(3))",
                   [](QWidget* d) {
                     auto* list = child<QListWidget>(d, "list");
                     EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
                     ASSERT_EQ(list->selectedItems().size(), 2);
                     EXPECT_TRUE(list->item(0)->isSelected());
                     EXPECT_TRUE(list->item(2)->isSelected());
                     auto* dialog = dynamic_cast<VDialog*>(VWindow::fromWidget(d));
                     EXPECT_EQ(dialog->windowWidth(), VDialog::units(200));
                     saveShot(d, "tmultiselect.png");
                     clickButton(d, "ok");
                   }),
            "Apple\\ red fruit;Caf\xC3\xA9;");
  // Up to five button labels follow the initial choices. An empty label still uses up its number,
  // so "&Drop", the fifth label, is button5 although just two buttons exist. The answer puts the
  // button's label first, then the separator, then the selected line: "&Drop,Kiwi\k,".
  EXPECT_EQ(
      answer(host, "MULTILISTBOX$(\"fruit.lst\", \"Pick\", \",\", 0, CHR$(6), \"&Add\", \"\", \"\", \"\", \"&Drop\")",
             [](QWidget* d) {
               auto* dialog = dynamic_cast<VDialog*>(VWindow::fromWidget(d));
               EXPECT_EQ(dialog->windowWidth(), 500) << "extra buttons make it large";
               EXPECT_EQ(child<QPushButton>(d, "button1")->text(), "&Add");
               EXPECT_EQ(child<QPushButton>(d, "button5")->text(), "&Drop");
               EXPECT_EQ(d->findChild<QPushButton*>("button2"), nullptr) << "an empty label: no button";
               EXPECT_EQ(placeOf(d, "button5").y(), placeOf(d, "cancel").y()) << "the second row";
               saveShot(d, "tmultiselect-buttons.png");
               clickButton(d, "button5");
             }),
      "&Drop,Kiwi\\k,");
  EXPECT_EQ(answer(host, "MULTILISTBOX$(\"fruit.lst\")", [](QWidget* d) { clickButton(d, "ok"); }), "")
      << "none chosen";
  EXPECT_EQ(answer(host, "MULTILISTBOX$(\"fruit.lst\", \"\", \"\", 0, CHR$(2))",
                   [](QWidget* d) { clickButton(d, "cancel"); }),
            "");
}

TEST(InputListBox, TheChosenValueGoesIntoTheField) {
  RecordingHost host;
  writeChoices(host);
  // The arguments are the field's width, the title, the list file, the labels of list and field,
  // and the field's first text. A width of 1 stands for 0.9 of the dialog.
  EXPECT_EQ(answer(host, "INPUTLISTBOX$(1, \"Order\", \"fruit.lst\", \"&Fruit\", \"&Item\", \"none\")",
                   [](QWidget* d) {
                     EXPECT_EQ(d->windowTitle(), "Order");
                     EXPECT_EQ(child<QLabel>(d, "listlabel")->text(), "&Fruit");
                     EXPECT_EQ(child<QLabel>(d, "fieldlabel")->text(), "&Item");
                     EXPECT_EQ(child<QLineEdit>(d, "field")->text(), "none");
                     EXPECT_NEAR(placeOf(d, "field").width(), 0.9 * d->width(), 2);
                     EXPECT_EQ(d->findChild<QLineEdit*>("second"), nullptr);
                     auto* dialog = dynamic_cast<VDialog*>(VWindow::fromWidget(d));
                     EXPECT_EQ(dialog->windowWidth(), VDialog::units(210));
                     EXPECT_EQ(dialog->windowHeight(), VDialog::units(195));
                     auto* list = child<QListWidget>(d, "list");
                     clickLine(list, 0);
                     EXPECT_EQ(child<QLineEdit>(d, "field")->text(), "red fruit") << "the value, blanks skipped";
                     clickLine(list, 1);
                     EXPECT_EQ(child<QLineEdit>(d, "field")->text(), "Banana") << "a plain line whole";
                     saveShot(d, "tinputlistbox.png");
                     clickButton(d, "ok");
                   }),
            "Banana");
  EXPECT_EQ(answer(host, "INPUTLISTBOX$(1, \"\", \"fruit.lst\", \"L\", \"F\")",
                   [](QWidget* d) { clickLine(child<QListWidget>(d, "list"), 5, true); }),
            "k")
      << "a double click chooses and acts as OK";
  // The empty arguments after "F" hold the places of the first text, the second field's label and
  // text, and the separator. The two button labels follow them, and the empty one makes no button.
  EXPECT_EQ(answer(host, "INPUTLISTBOX$(1, \"\", \"fruit.lst\", \"L\", \"F\", \"\", \"\", \"\", \"\", \"&Back\", \"\")",
                   [](QWidget* d) {
                     EXPECT_EQ(d->findChild<QPushButton*>("button2"), nullptr);
                     EXPECT_GT(placeOf(d, "ok").x(), 0.6 * d->width()) << "OK moves right of the extra button";
                     clickButton(d, "button1");
                   }),
            "&Back");
}

TEST(InputListBox, TheSecondFieldTheKeptValueAndManyChoices) {
  RecordingHost host;
  writeChoices(host);
  EXPECT_EQ(answer(host, "INPUTLISTBOX$(0.6, \"\", \"fruit.lst\", \"L\", \"Main\", \"m\", \"Other\", \"o\")",
                   [](QWidget* d) {
                     // With two fields the width is a share of 0.87 of the dialog: 0.87 * 0.6 =
                     // 0.522. The second field starts after the 0.05 margin, the first field and a
                     // gap of 0.08, at 0.652.
                     EXPECT_NEAR(placeOf(d, "field").width(), 0.87 * 0.6 * d->width(), 2);
                     EXPECT_EQ(placeOf(d, "second").y(), placeOf(d, "field").y());
                     EXPECT_NEAR(placeOf(d, "second").x(), (0.05 + 0.87 * 0.6 + 0.08) * d->width(), 2);
                     // QRect::right() is x + width - 1, so 1 is added to get the true edge at 0.95
                     // of the dialog. No separator is passed, and the answer joins both fields
                     // with a backslash.
                     EXPECT_NEAR(placeOf(d, "second").right() + 1, 0.95 * d->width(), 2);
                     EXPECT_EQ(child<QLineEdit>(d, "second")->text(), "o");
                     clickButton(d, "ok");
                   }),
            "m\\o");
  // At full width the sum 0.05 + 0.87 + 0.08 would put the second field at the dialog's edge. It
  // is placed at 0.80 instead and the first field ends before it.
  EXPECT_EQ(answer(host, "INPUTLISTBOX$(1, \"\", \"fruit.lst\", \"L\", \"Main\", \"\", \"Other\", \"\", \"+\")",
                   [](QWidget* d) {
                     EXPECT_NEAR(placeOf(d, "second").x(), 0.80 * d->width(), 2) << "the whole width leaves it room";
                     EXPECT_LT(placeOf(d, "field").right(), placeOf(d, "second").x());
                     clickButton(d, "ok");
                   }),
            "")
      << "only the separator left: empty";
  // A width above 1 switches to keeping the chosen value apart, and its fraction is the real
  // width: 1.6 gives 0.6, here 0.9 * 0.6 = 0.54 of the dialog. The click leaves the field alone,
  // and OK appends the value after a backslash: "kept\k".
  EXPECT_EQ(answer(host, "INPUTLISTBOX$(1.6, \"\", \"fruit.lst\", \"L\", \"Main\", \"kept\")",
                   [](QWidget* d) {
                     EXPECT_NEAR(placeOf(d, "field").width(), 0.9 * 0.6 * d->width(), 2);
                     clickLine(child<QListWidget>(d, "list"), 5);
                     EXPECT_EQ(child<QLineEdit>(d, "field")->text(), "kept") << "the value is kept aside";
                     clickButton(d, "ok");
                   }),
            "kept\\k");
  EXPECT_EQ(answer(host, "INPUTLISTBOX$(1.6, \"\", \"fruit.lst\", \"L\", \"Main\", \"\", \"Other\", \"\", \"/\")",
                   [](QWidget* d) { clickButton(d, "ok"); }),
            "/")
      << "the value-keeping mode keeps a lone separator";
  EXPECT_EQ(answer(host, "INPUTMULTILISTBOX$(1, \"Many\", \"fruit.lst\", \"L\", \"F\")",
                   [](QWidget* d) {
                     auto* list = child<QListWidget>(d, "list");
                     EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
                     clickLine(list, 0);
                     QPoint at = list->visualItemRect(list->item(5)).center();
                     // Control adds the row to the selection. A plain click would replace the
                     // first choice, and the field would hold "k" alone instead of both values
                     // joined by a blank.
                     QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
                     EXPECT_EQ(child<QLineEdit>(d, "field")->text(), "red fruit k");
                     saveShot(d, "tinputlistbox-multi.png");
                     clickButton(d, "ok");
                   }),
            "red fruit k");
  // Unlike the plain lists, this dialog still opens when the file is missing, and the field can be
  // used without a list. The check of host.boxes at the end confirms that no message was shown.
  EXPECT_EQ(answer(host, "INPUTLISTBOX$(1, \"\", \"none.lst\", \"L\", \"F\", \"typed\")",
                   [](QWidget* d) {
                     EXPECT_EQ(child<QListWidget>(d, "list")->count(), 0) << "a missing file: an empty list";
                     clickButton(d, "ok");
                   }),
            "typed");
  EXPECT_EQ(answer(host, "INPUTLISTBOX$(1, \"\", \"fruit.lst\", \"L\", \"F\", \"x\")",
                   [](QWidget* d) { clickButton(d, "cancel"); }),
            "");
  EXPECT_TRUE(host.boxes.empty());
}

TEST(CheckBoxes, BoxesStartFromTheInitialStringAndAnswerInFileOrder) {
  RecordingHost host;
  writeList(host, "colours.lst", "Red\\r\nGreen\\g\nBlue\n");
  // The initial string is split at the separator and matched with each line's value: "r" checks
  // "Red\r", while "Blue" has no value part and is matched by its whole text.
  EXPECT_EQ(answer(host, "CHECKBOXES$(\"colours.lst\", \"Colours\", \",\", \"r,Blue\")",
                   [](QWidget* d) {
                     EXPECT_EQ(d->windowTitle(), "Colours");
                     auto* red = child<QCheckBox>(d, "box1");
                     auto* green = child<QCheckBox>(d, "box2");
                     auto* blue = child<QCheckBox>(d, "box3");
                     EXPECT_EQ(red->text(), "Red");
                     EXPECT_TRUE(red->isChecked());
                     EXPECT_FALSE(green->isChecked());
                     EXPECT_TRUE(blue->isChecked());
                     auto* dialog = dynamic_cast<VDialog*>(VWindow::fromWidget(d));
                     // The longest label, "Green", has 5 characters, yet the width is reckoned for
                     // 18: 9 * 18 + 50 = 212 pixels. The height is 30 pixels for each box plus
                     // 105, here 195.
                     EXPECT_EQ(dialog->windowWidth(), 9 * 18 + 50);
                     EXPECT_EQ(dialog->windowHeight(), 30 * 3 + 105);
                     EXPECT_EQ(placeOf(d, "box1").topLeft(), QPoint(25, 20));
                     EXPECT_EQ(placeOf(d, "box2").y() - placeOf(d, "box1").y(), 30);
                     EXPECT_EQ(placeOf(d, "ok").y(), 30 * 3 + 30);
                     saveShot(d, "tcheckboxes.png");
                     // Green is clicked last but comes second in the answer, because the boxes are
                     // read in file order. Separators stand between the values and none follows
                     // the last, unlike the multiple-choice list.
                     green->click();
                     clickButton(d, "ok");
                   }),
            "r,g,Blue");
  // The click clears the one box that was checked at the start, so OK returns nothing and does not
  // fall back to the initial string.
  EXPECT_EQ(answer(host, "CHECKBOXES$(\"colours.lst\", \"\", \"\", \"g\")",
                   [](QWidget* d) {
                     child<QCheckBox>(d, "box2")->click();
                     clickButton(d, "ok");
                   }),
            "")
      << "nothing checked";
  // Cancel returns the initial "r", where the other dialogs return an empty string. The box
  // checked meanwhile is ignored, so a script cannot tell Cancel from an unchanged OK.
  EXPECT_EQ(answer(host, "CHECKBOXES$(\"colours.lst\", \"\", \"\", \"r\")",
                   [](QWidget* d) {
                     child<QCheckBox>(d, "box3")->click();
                     clickButton(d, "cancel");
                   }),
            "r")
      << "Cancel keeps the initial string";
  // Without a file there are no boxes, and OK forms its answer from the boxes alone, so the
  // initial string is lost.
  EXPECT_EQ(answer(host, "CHECKBOXES$(\"gone.lst\", \"\", \";\", \"as it was\")",
                   [](QWidget* d) {
                     EXPECT_TRUE(d->findChildren<QCheckBox*>().empty());
                     clickButton(d, "ok");
                   }),
            "");
  EXPECT_TRUE(host.boxes.empty()) << "no Missing File box for check boxes";
}

TEST(CheckBoxes, EightLinesOrMoreTakeTwoColumns) {
  RecordingHost host;
  std::string lines;
  // One-digit numbers keep the nine labels equally long. The value after the backslash is not part
  // of the label and does not count in the widths below.
  for (int i = 1; i <= 9; ++i)
    lines += "Choice number " + std::to_string(i) + " with a long label\\" + std::to_string(i) + "\n";
  writeList(host, "many.lst", lines);
  EXPECT_EQ(answer(host, "CHECKBOXES$(\"many.lst\", \"Many\", \"+\")",
                   [](QWidget* d) {
                     int longest = static_cast<int>(std::string("Choice number 1 with a long label").size());
                     auto* dialog = dynamic_cast<VDialog*>(VWindow::fromWidget(d));
                     // The label has 33 characters, so each column is 9 * 33 = 297 pixels wide and
                     // the window 18 * 33 + 75 = 669. Nine boxes make five rows, 30 * 5 + 105 =
                     // 255 pixels high.
                     EXPECT_EQ(dialog->windowWidth(), 18 * longest + 75);
                     EXPECT_EQ(dialog->windowHeight(), 30 * 5 + 105);
                     // The columns are filled downwards: boxes 1 to 5 stand in the first, and box
                     // 6 starts the second at 297 + 50 = 347, level with box 1.
                     EXPECT_EQ(placeOf(d, "box6").x(), 9 * longest + 50) << "the second column";
                     EXPECT_EQ(placeOf(d, "box6").y(), placeOf(d, "box1").y());
                     EXPECT_EQ(placeOf(d, "box1").width(), 9 * longest);
                     saveShot(d, "tcheckboxes-columns.png");
                     child<QCheckBox>(d, "box2")->click();
                     child<QCheckBox>(d, "box9")->click();
                     clickButton(d, "ok");
                   }),
            "2+9");
}

}  // namespace
