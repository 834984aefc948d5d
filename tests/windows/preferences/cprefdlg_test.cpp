// Verifies the preferences dialog: the sound and icon lines for each stored
// value and back, the interval refused unless it is 1 to 32767 (never
// wrapped into 16 bits), the show-next-update box, a password set through
// its dialog staying set after Cancel; and the font dialog: points and
// device heights converted both ways, bold only at weight 700, the
// dialog's choice going into the format or, after Cancel, nothing, and its
// sample drawn in the chosen colour.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <string>

#include "foundation/tedittextformat.h"
#include "foundation/terrormgr.h"
#include "platform/win/winmsgbox.h"
#include "store/records/cuserdata.h"
#include "tests/support/modal.h"
#include "tests/windows/windowshots.h"
#include "windows/preferences/cprefdlg.h"
#include "windows/preferences/tfontselect.h"

namespace {

// A line picked as the user picks it.
void pick(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  // setCurrentIndex changes the line but does not emit activated, which Qt keeps for a choice by
  // the user, so the signal is sent by hand for whatever the dialog ties to it.
  emit box->activated(index);
}

using namespace windows_test;

QComboBox* combo(VDialog& d, const char* name) { return d.widget()->findChild<QComboBox*>(name); }

// Empties the line and types the text key by key, so the dialog sees the same edits as from a
// keyboard. The name must be that of an existing line, as the pointer is used unchecked.
void retype(VDialog& d, const char* name, const std::string& text) {
  auto* edit = d.widget()->findChild<QLineEdit*>(name);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, QString::fromStdString(text));
}

TEST(Preferences, TheSoundAndIconLinesByValue) {
  struct Case {
    std::int16_t sound;
    const char* soundLine;
    std::int16_t icon;
    const char* iconLine;
  };
  for (Case c :
       {Case{CUserData::kSoundBeep, "Beep", 0, "Shimmer"}, Case{CUserData::kSoundChime, "Chime", 1, "Red Background"},
        Case{CUserData::kSoundNone, "None", 0, "Shimmer"}}) {
    CUserData record;
    record.setNotifySound(c.sound);
    record.setUpdatesIcon(c.icon);
    // Starts at neither answer, so the 0 expected after construction shows that the dialog writes
    // it by itself before any button is pressed.
    int ok = -1;
    CPrefDlg dialog(VString("BOB"), &record, nullptr, &ok, VDialog::kBuildOnly);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(combo(dialog, "sound")->currentText().toStdString(), c.soundLine);
    EXPECT_EQ(combo(dialog, "icon")->currentText().toStdString(), c.iconLine);
    EXPECT_EQ(dialog.widget()->windowTitle().toStdString(), "Preferences - BOB");
  }
  // The way back, from a line's index to the stored value, in the order Beep, Chime, None.
  EXPECT_EQ(CPrefDlg::soundOfLine(0), CUserData::kSoundBeep);
  EXPECT_EQ(CPrefDlg::soundOfLine(1), CUserData::kSoundChime);
  EXPECT_EQ(CPrefDlg::soundOfLine(2), CUserData::kSoundNone);
}

TEST(Preferences, WhatOkStores) {
  struct Case {
    const char* name;
    std::string interval;
    int soundLine, iconLine;
    bool nextUpdate;
    bool taken;
    std::int16_t seconds, sound, icon;
  };
  // Each refused case also picks None, Red Background and the show-next-update box, none of which
  // the record holds at first, so a refusal that stored just a part of the choices would be
  // noticed. 65546 less 65536 is 10, the very interval already stored; there the seconds could not
  // tell a wrapped number from a refused one, and the flag, sound, icon and message box decide.
  const Case cases[] = {
      {"a beep chosen as None", "5", 2, 0, false, true, 5, CUserData::kSoundNone, 0},
      {"chime, red background, 30 seconds, next update", "30", 1, 1, true, true, 30, CUserData::kSoundChime, 1},
      {"the largest interval", "32767", 0, 0, false, true, 32767, CUserData::kSoundBeep, 0},
      {"zero seconds", "0", 2, 1, true, false, 10, CUserData::kSoundBeep, 0},
      {"no number", "often", 2, 1, true, false, 10, CUserData::kSoundBeep, 0},
      {"negative", "-4", 2, 1, true, false, 10, CUserData::kSoundBeep, 0},
      {"one past 16 bits' largest", "32768", 2, 1, true, false, 10, CUserData::kSoundBeep, 0},
      {"65546 would wrap to 10", "65546", 2, 1, true, false, 10, CUserData::kSoundBeep, 0},
  };
  for (const Case& c : cases) {
    CUserData record;
    record.setPollSeconds(10);
    record.setNotifySound(CUserData::kSoundBeep);
    record.setUpdatesIcon(0);
    record.setShowNextUpdate(false);
    // Made anew for each case, so the count of boxes below belongs to this case alone.
    ScriptedMessageBoxes boxes;
    int ok = -1;
    CPrefDlg dialog(VString("BOB"), &record, nullptr, &ok, VDialog::kBuildOnly);
    showExposed(dialog.widget());
    retype(dialog, "interval", c.interval);
    pick(combo(dialog, "sound"), c.soundLine);
    pick(combo(dialog, "icon"), c.iconLine);
    // The record starts with the box off, so a single click turns it on.
    if (c.nextUpdate) dialog.widget()->findChild<QCheckBox*>("nextUpdate")->click();
    ASSERT_TRUE(dialog.press("ok")) << c.name;
    EXPECT_EQ(ok, c.taken ? 1 : 0) << c.name;
    EXPECT_EQ(record.pollSeconds(), c.seconds) << c.name;
    EXPECT_EQ(record.notifySound(), c.sound) << c.name;
    EXPECT_EQ(record.updatesIcon(), c.icon) << c.name;
    // The box counts only when OK was taken: the case with zero seconds ticks it and still expects
    // false.
    EXPECT_EQ(record.getShowNextUpdate(), c.taken && c.nextUpdate) << c.name;
    EXPECT_EQ(boxes.boxes.size(), c.taken ? 0u : 1u) << c.name;
    // A refusal leaves its error code with the error manager and puts the focus on the interval,
    // ready to be corrected.
    if (!c.taken) {
      EXPECT_EQ(gErrorMgr->lastCode(), 2508) << c.name;
      EXPECT_EQ(dialog.focusedControl(), "interval") << c.name;
    }
  }
}

TEST(Preferences, APasswordSetStaysSetAfterCancel) {
  CUserData record;
  ASSERT_TRUE(record.setPassword("OLD"));
  int ok = -1;
  CPrefDlg dialog(VString("BOB"), &record, nullptr, &ok, VDialog::kBuildOnly);
  showExposed(dialog.widget());
  save(framed(dialog), "cprefdlg.png");
  // The new-password dialog asks twice.
  whenModal([](QWidget* box) {
    QTest::keyClicks(box->findChild<QLineEdit*>("password"), "tide");
    clickButton(box, "ok");
    whenModal([](QWidget* again) {
      QTest::keyClicks(again->findChild<QLineEdit*>("password"), "TIDE");
      clickButton(again, "ok");
    });
  });
  dialog.password();
  EXPECT_EQ(dialog.focusedControl(), "ok");
  ASSERT_TRUE(dialog.press("cancel"));
  // Cancel reports 0 for the preferences, yet the password already went into the record when its
  // own dialog was confirmed, so the new one matches and OLD no longer does.
  EXPECT_EQ(ok, 0);
  EXPECT_TRUE(record.passwordMatches("TIDE"));
  EXPECT_FALSE(record.passwordMatches("OLD"));
}

TEST(FontChoice, PointsAndDeviceHeights) {
  struct Case {
    int points, dpi, height;
  };
  // The height is points times dpi over 72, rounded to the nearest and made negative, which in a
  // Windows font means the height of the characters and not of the cell. 10 points at 96 dpi are
  // 13.33, so -13; 8 points are 10.67, so -11. Back again, 13 times 72 over 96 is 9.75, so 10, and
  // 11 gives 8.25, so 8: the rounding loses no point size listed here.
  for (Case c : {Case{12, 96, -16}, Case{10, 96, -13}, Case{8, 96, -11}, Case{9, 96, -12}, Case{12, 120, -20},
                 Case{72, 96, -96}, Case{12, 72, -12}}) {
    EXPECT_EQ(TFontSelect::heightOfPoints(c.points, c.dpi), c.height) << c.points << " at " << c.dpi;
    EXPECT_EQ(TFontSelect::pointsOfHeight(c.height, c.dpi), c.points) << c.points << " at " << c.dpi;
  }
}

TEST(FontChoice, BoldOnlyAtWeightSevenHundred) {
  struct Case {
    int weight;
    bool bold;
  };
  // Weights above 700 are not bold either: the comparison is for equality, not for a minimum.
  for (Case c : {Case{400, false}, Case{600, false}, Case{700, true}, Case{800, false}, Case{900, false}}) {
    TEditTextFormat format;
    // Bold is set beforehand, so the other weights must clear it and not merely leave it unset.
    // The editor's flag is no part of a font choice and has to survive.
    format.style = TEditTextFormat::kBold | TEditTextFormat::kEditorDefault;
    TFontSelect::LogFont font;
    font.face = "Arial";
    font.height = -16;
    font.weight = c.weight;
    font.italic = true;
    // The last argument is the dpi: a height of -16 at 96 dpi gives the 12 points expected below.
    TFontSelect::takeChoice(font, 0x0000FF, format, 96);
    EXPECT_EQ((format.style & TEditTextFormat::kBold) != 0, c.bold) << c.weight;
    EXPECT_TRUE(format.style & TEditTextFormat::kItalic) << c.weight;
    EXPECT_TRUE(format.style & TEditTextFormat::kEditorDefault) << "other flags stay: " << c.weight;
    EXPECT_EQ(format.size, 12) << c.weight;
    EXPECT_EQ(format.face.str(), "Arial");
    EXPECT_EQ(format.textColour, 0x0000FF);
  }
}

TEST(FontChoice, TheDialogEditsTheFormatOnOkOnly) {
  TEditTextFormat format;
  format.face = VString("Arial");
  format.size = 12;
  format.style = TEditTextFormat::kBold | TEditTextFormat::kItalic;
  format.textColour = 0x000080;
  for (bool confirm : {false, true}) {
    // Each pass edits its own copy, so both begin with 12 points, bold and italic, whatever the
    // pass before stored.
    TEditTextFormat edited(format);
    int ok = -1;
    TFontSelect dialog(false, edited, nullptr, &ok, VDialog::kBuildOnly);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(combo(dialog, "face")->currentText().toStdString(), "Arial");
    EXPECT_EQ(combo(dialog, "style")->currentText().toStdString(), "Bold Italic");
    EXPECT_EQ(combo(dialog, "size")->currentText().toStdString(), "12");
    // The colour has red in its lowest byte, so 0x000080 is red 128 with no green or blue, which
    // is Maroon and not Navy.
    EXPECT_EQ(combo(dialog, "colour")->currentText().toStdString(), "Maroon");
    showExposed(dialog.widget());
    if (confirm) save(framed(dialog), "tfontselect.png");
    pick(combo(dialog, "size"), combo(dialog, "size")->findText("14"));
    pick(combo(dialog, "style"), 1);
    dialog.widget()->findChild<QCheckBox*>("underline")->click();
    ASSERT_TRUE(dialog.press(confirm ? "ok" : "cancel"));
    EXPECT_EQ(ok, confirm ? 1 : 0);
    EXPECT_EQ(edited.size, confirm ? 14 : 12);
    EXPECT_EQ((edited.style & TEditTextFormat::kBold) != 0, !confirm);
    EXPECT_TRUE(edited.style & TEditTextFormat::kItalic);
    EXPECT_EQ((edited.style & TEditTextFormat::kUnderline) != 0, confirm);
    // No colour was picked, so the stored one must come through OK unchanged as well.
    EXPECT_EQ(edited.textColour, 0x000080);
  }
}

TEST(FontChoice, TheSampleShowsTheChosenColour) {
  TEditTextFormat format;
  format.face = VString("Arial");
  format.size = 14;
  format.textColour = 0x000080;
  int ok = -1;
  TFontSelect dialog(false, format, nullptr, &ok, VDialog::kBuildOnly);
  showExposed(dialog.widget());
  struct Case {
    const char* colour;
    QColor shown;
  } cases[] = {{"Maroon", QColor(128, 0, 0)}, {"Navy", QColor(0, 0, 128)}, {"Black", QColor(0, 0, 0)}};
  for (const Case& c : cases) {
    pick(combo(dialog, "colour"), combo(dialog, "colour")->findText(c.colour));
    // Grabbed after each pick with the dialog still open, so the sample has to follow the choice
    // without OK.
    QImage sample = shot(dialog.widget()->findChild<QWidget*>("sample"));
    if (c.shown == QColor(128, 0, 0)) save(framed(dialog), "tfontselect-maroon.png");
    int ink = 0, other = 0;
    for (int y = 0; y < sample.height(); ++y) {
      for (int x = 0; x < sample.width(); ++x) {
        QColor p = pixel(sample, x, y);
        // Light grey is the sample's background and counts as neither ink nor another colour.
        if (p == QColor(192, 192, 192)) continue;
        // The conditional yields the variable itself, so the increment goes to one of the two
        // counters.
        ++(p == c.shown ? ink : other);
      }
    }
    EXPECT_GT(ink, 20) << c.colour << " draws the sample";
    // Even one blended pixel at the edge of a letter would count here, so the text must be drawn
    // without smoothing.
    EXPECT_EQ(other, 0) << c.colour << " is the sample's only colour";
  }
}

}  // namespace
