// Verifies the built-in functions as a table of calls and their results,
// run through the interpreter against a recording host: the string
// functions with their position and count rules, numbers, the date and
// time forms, files named relative to the user's script directory, the
// current directory reported whole, profile keys, programs, message boxes
// with their type bits and answers, the Open File dialog and the permanent
// values that are never attached.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QFileDialog>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/views/core/varchiver.h"
#include "script/funcs/numericv.h"
#include "tests/platform/print/printfixture.h"
#include "tests/script/recordinghost.h"
#include "tests/support/modal.h"

namespace {

namespace fs = std::filesystem;

// One row of a table: an expression in script source and the text its result must have.
struct Call {
  const char* expression;  // a string function when its name ends in "$"
  std::string result;
};

// Each call's result as text: r$ = call, or r = call in "%g" form.
void runCalls(const std::vector<Call>& calls, RecordingHost& host) {
  // Each call gets its own interpreter but shares the host, so variables start afresh while files
  // written by one row can be read by the next.
  for (const Call& c : calls) {
    std::string expression = c.expression;
    // Looks at the character before the first "(". LEN(GETPROFILESTRING$(...)) thus counts as a
    // number, because the outer name decides. The variable needs the matching "$".
    bool text = expression.substr(0, expression.find('(')).back() == '$';
    std::string name = text ? "r$" : "r";
    ProbeInterpreter basic(&host);
    basic.setText(name + " = " + expression);
    EXPECT_EQ(basic.runMain(), 0) << c.expression;
    EXPECT_EQ(valueOf(basic, name), c.result) << c.expression;
  }
  // The calls may leave no entry with the host, so a function that reported an error there would
  // fail even if its result were right.
  EXPECT_EQ(host.entries(), std::vector<std::string>());
}

// For calls that need no prepared files: the host lives for one table.
void runCalls(const std::vector<Call>& calls) {
  RecordingHost host;
  runCalls(calls, host);
}

// Lengths and positions count characters and not UTF-8 bytes: "café" has 4. Codes are those of a
// signed byte, so é, 233, comes back from ASC as 233 - 256 = -23, and CHR$ takes either form.
// Larger codes wrap round: 321.9 is cut to 321, and 321 - 256 = 65 is "A".
TEST(Functions, Strings) {
  // INSTR's fourth argument is a sum: 1 ignores case, 2 finds the last match at or after the
  // start. TRANSLATE$ applies its pairs in turn, so "abba" becomes "bbbb" by the first and "aaaa"
  // by the second. WORDSPACES averages the gaps between words within a line: gaps of 2 and 1 give
  // 1.5, while blanks at a line's start or end do not count.
  runCalls({
      {"LEN(\"abc\")", "3"},
      {"LEN(\"\")", "0"},
      {"LEN(\"caf\xC3\xA9\")", "4"},
      {"ASC(\"A\")", "65"},
      {"ASC(\"\")", "-1"},
      {"ASC(\"\xC3\xA9t\xC3\xA9\")", "-23"},
      {"CHR$(65)", "A"},
      {"CHR$(233)", "\xC3\xA9"},
      {"CHR$(-23)", "\xC3\xA9"},
      {"CHR$(321.9)", "A"},
      {"LCASE$(\"AbC \xC3\x96\")", "abc \xC3\xB6"},
      {"UCASE$(\"abc \xC3\xB6\")", "ABC \xC3\x96"},
      {"LEFT$(\"hello\", 2.9)", "he"},
      {"LEFT$(\"hi\", 10)", "hi"},
      {"LEFT$(\"hi\", 0)", ""},
      {"LEFT$(\"\", 3)", ""},
      {"RIGHT$(\"hello\", 3)", "llo"},
      {"RIGHT$(\"hi\", 5)", "hi"},
      {"RIGHT$(\"hi\", 0)", ""},
      {"RIGHT$(\"hi\", -1)", ""},
      {"MID$(\"hello\", 2)", "ello"},
      {"MID$(\"hello\", 2, 3)", "ell"},
      {"MID$(\"hello\", 5)", "o"},
      {"MID$(\"hello\", 6)", ""},
      {"MID$(\"hello\", 0, 2)", "he"},
      {"MID$(\"hello\", -1)", ""},
      {"MID$(\"hello\", 2, 0)", ""},
      {"MID$(\"h\xC3\xA9llo\", 2, 2)", "\xC3\xA9l"},
      {"INSTR(1, \"abcabc\", \"bc\")", "2"},
      {"INSTR(3, \"abcabc\", \"bc\")", "5"},
      {"INSTR(1, \"abcabc\", \"bc\", 2)", "5"},
      {"INSTR(6, \"abcabc\", \"bc\", 2)", "0"},
      {"INSTR(1, \"ABC\", \"bc\")", "0"},
      {"INSTR(1, \"ABC\", \"bc\", 1)", "2"},
      {"INSTR(1, \"xAbAb\", \"ab\", 3)", "4"},
      {"INSTR(9, \"abc\", \"a\")", "0"},
      {"INSTR(2, \"abc\", \"\")", "2"},
      {"INSTR(0, \"abc\", \"a\")", "1"},
      {"INSTR(1, \"\xC3\xA9\x61\", \"a\")", "2"},
      {"COMPARE(\"a\", \"B\")", "-1"},
      {"COMPARE(\"abc\", \"ABC\")", "0"},
      {"COMPARE(\"a\", \"A\", 1)", "1"},
      {"COMPARE(\"A\", \"a\", 1)", "-1"},
      {"COMPARE(\"x\", \"x\", 1)", "0"},
      {"STRIP$(\" \t hi \" + CHR$(13) + CHR$(10))", "hi"},
      {"STRIP$(\"\xC3\xA9 hi \xC3\xA8\")", "hi"},
      {"STRIP$(\"--a--\", \"L\", \"-\")", "a--"},
      {"STRIP$(\"--a--\", \"t\", \"-\")", "--a"},
      {"STRIP$(\"--a--\", \"Both\", \"-\")", "a"},
      {"STRIP$(\" a \", \"Left\")", "a "},
      {"STRIP$(\"  a  \", \"X\")", "  a  "},
      {"STRIP$(\"   \")", ""},
      {"TRANSLATE$(\"abba\", \"ab\", \"ba\")", "aaaa"},
      {"TRANSLATE$(\"a-b-c\", \"-\", \"\")", "abc"},
      {"TRANSLATE$(\"abc\", \"\", \"x\")", ""},
      {"TRANSLATE$(\"abc\", \"abc\", \"xyz\")", "xyz"},
      {"TRANSLATE$(\"h\xC3\xA9llo\", \"\xC3\xA9\", \"e\")", "hello"},
      {"STR$(1.5)", "1.5"},
      {"STR$(1000000)", "1e+06"},
      {"VAL(\"3+4\")", "3"},
      {"VAL(\"3+4\", 1)", "7"},
      {"VAL(\"  -2.5e1x\")", "-25"},
      {"VAL(\"abc\")", "0"},
      {"VAL(\"0x10\")", "0"},
      {"VAL(\"inf\")", "0"},
      {"WORDSPACES(\"a  b c\")", "1.5"},
      {"WORDSPACES(\"a b\" + CHR$(13) + CHR$(10) + \"  c   \")", "1"},
      {"WORDSPACES(\"  a\")", "0"},
      {"WORDSPACES(\"a\t\tb\")", "2"},
      {"WORDSPACES(\"\")", "0"},
  });
}

TEST(Functions, NumbersDateAndTime) {
  // INT cuts towards zero, so -2.9 gives -2, and wraps at 32 bits: 3000000000 - 4294967296 =
  // -1294967296, which "%g" shows as -1.29497e+09.
  runCalls({
      {"ABS(-3.5)", "3.5"},
      {"SGN(-2)", "-1"},
      {"SGN(0)", "0"},
      {"SGN(0.1)", "1"},
      {"INT(2.9)", "2"},
      {"INT(-2.9)", "-2"},
      {"INT(3000000000)", "-1.29497e+09"},
  });
  RecordingHost host;
  ProbeInterpreter basic(&host);
  basic.setText("d$ = DATE$\nt$ = TIME$");
  basic.runMain();
  // The clock moves on, so just the form is checked: three pairs of digits for the date, and a
  // time within 00:00:00 and 23:59:59.
  EXPECT_TRUE(std::regex_match(valueOf(basic, "d$"), std::regex(R"(\d\d/\d\d/\d\d)"))) << valueOf(basic, "d$");
  EXPECT_TRUE(std::regex_match(valueOf(basic, "t$"), std::regex(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d)")))
      << valueOf(basic, "t$");
}

// The generator's number is written as the digits after "0.", not divided by a range: 12345 gives
// 0.12345, while 5 and 50 both give 0.5.
TEST(Functions, RndWritesTheGeneratorsValueAfterAPoint) {
  std::srand(7);
  std::vector<double> expected;
  for (int i = 0; i < 20; ++i)
    expected.push_back(std::strtod(("0." + std::to_string(std::rand() % 32768)).c_str(), nullptr));
  // The same seed again, so that RND draws the numbers already used for the expected list. Any
  // other draw from rand in between would shift the sequence.
  std::srand(7);
  RecordingHost host;
  ProbeInterpreter basic(&host);
  for (double e : expected) {
    basic.setText("r = RND");
    basic.runMain();
    // Reads the double itself, since the text form would round away digits and hide a difference.
    double r = basic.variable("r")->number;
    EXPECT_EQ(r, e);
    EXPECT_TRUE(r >= 0 && r < 1);
  }
}

TEST(Functions, FilesStandInTheScriptDirectory) {
  RecordingHost host;
  fs::path dir = host.directory();
  // The file ends with the byte 0x1A. Appending has to drop that mark first, so that reading gives
  // "start more" with nothing in between.
  std::ofstream(dir / "marked.txt", std::ios::binary) << "start\x1A";
  fs::create_directory(dir / "folder");
  std::string absolute = (dir / "abs.txt").string();
  // The rows depend on their order. WRITEFILE appends, so "one" and "two" read back as "onetwo".
  // KILL gives 1 for a file it deleted and 0 for a folder or a name already gone.
  runCalls(
      {
          {"FILEEXISTS(\"notes.txt\")", "0"},
          {"WRITEFILE(\"notes.txt\", \"one\")", "0"},
          {"WRITEFILE(\"notes.txt\", \"two\")", "0"},
          {"READFILE$(\"notes.txt\")", "onetwo"},
          {"FILEEXISTS(\"notes.txt\")", "1"},
          {"WRITEFILE(\"marked.txt\", \" more\")", "0"},
          {"READFILE$(\"marked.txt\")", "start more"},
          {"FILEEXISTS(\"folder\")", "1"},
          {"KILL(\"folder\")", "0"},
          {"KILL(\"notes.txt\")", "1"},
          {"KILL(\"notes.txt\")", "0"},
          {"FILEEXISTS(\"notes.txt\")", "0"},
          {"READFILE$(\"notes.txt\")", ""},
          {"FILEEXISTS(\"\")", "0"},
      },
      host);
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  ProbeInterpreter basic(&host);
  basic.setText("x = WRITEFILE(\"" + absolute + "\", \"abs\")\nr$ = READFILE$(\"" + absolute + "\")");
  basic.runMain();
  EXPECT_EQ(valueOf(basic, "r$"), "abs") << "an absolute path is used as it is";
  EXPECT_FALSE(fs::exists(fs::current_path() / "notes.txt")) << "never the current directory";
}

// The current directory as it is: letters in both cases and a name far
// beyond 200 characters come back unchanged.
TEST(Functions, CurrentPathIsWholeAndAsItIs) {
  TempDir base("CurrentPath");
  // Two names of 120 characters make the path longer than 200 while each stays within the usual
  // limit for one name.
  fs::path deep = base.path() / "Mixed.Case" / std::string(120, 'A') / std::string(120, 'b');
  fs::create_directories(deep);
  fs::path before = fs::current_path();
  fs::current_path(deep);
  RecordingHost host;
  ProbeInterpreter basic(&host);
  basic.setText("r$ = CURRENTPATH$");
  basic.runMain();
  // The current directory belongs to the whole process, so it is put back before the checks and
  // before the temporary folder goes out of scope.
  fs::current_path(before);
  EXPECT_EQ(valueOf(basic, "r$"), deep.string());
  EXPECT_GT(valueOf(basic, "r$").size(), 200u);
}

TEST(Functions, ProfileKeysOfWinIniAndPrivateFiles) {
  UserDirs dirs("profilefuncs");
  dirs.writeWinIni("[Konferra]\nName=Acme\nCount=12\nNegative=-2\nLong=" + std::string(600, 'x') + "\n");
  std::string own = dirs.file("own.ini");
  std::ofstream(own) << "[Mine]\nKey=private\nNumber=70000\n";
  // Names match in either case. Integers are cut to 16 bits without a sign: -2 gives 65534, -1
  // gives 65535, and 70000 - 65536 = 4464. A string ends at 511 characters. A private file
  // replaces the general one, so "Konferra" is not found in it. The strings behind c_str() last
  // until runCalls returns, because they belong to the same full expression.
  runCalls({
      {"GETPROFILESTRING$(\"konferra\", \"NAME\", \"none\")", "Acme"},
      {"GETPROFILESTRING$(\"Konferra\", \"Missing\", \"none\")", "none"},
      {"LEN(GETPROFILESTRING$(\"Konferra\", \"Long\", \"\"))", "511"},
      {"GETPROFILEINT(\"Konferra\", \"Count\", 0)", "12"},
      {"GETPROFILEINT(\"Konferra\", \"Missing\", 7.8)", "7"},
      {"GETPROFILEINT(\"Konferra\", \"Negative\", 0)", "65534"},
      {"GETPROFILEINT(\"Konferra\", \"Missing\", -1)", "65535"},
      {("GETPROFILESTRING$(\"mine\", \"key\", \"none\", \"" + own + "\")").c_str(), "private"},
      {("GETPROFILEINT(\"Mine\", \"Number\", 0, \"" + own + "\")").c_str(), "4464"},
      {("GETPROFILESTRING$(\"Konferra\", \"Name\", \"none\", \"" + own + "\")").c_str(), "none"},
  });
}

TEST(Functions, ShellBeepAndThePermanentValues) {
  ScriptedMessageBoxes boxes;
  // SHELL gives 33 for a program that was started and 2 for one that cannot be found. PERMANENT
  // gives 0 and PERMANENTEXISTS stays 0 even after a value was passed.
  runCalls({
      {"SHELL(\"true\")", "33"},
      {"SHELL(\"true --ignored\", 0)", "33"},
      {"SHELL(\"/no/such/program\")", "2"},
      {"PERMANENT(\"x\", 5)", "0"},
      {"PERMANENT(\"x\")", "0"},
      {"PERMANENT$(\"x\", \"v\")", ""},
      {"PERMANENTEXISTS(\"x\")", "0"},
  });
  RecordingHost host;
  ProbeInterpreter basic(&host);
  // Both spellings, with and without parentheses, have to sound one beep of type 0 each.
  basic.setText("BEEP\nBEEP()");
  EXPECT_EQ(basic.runMain(), 0);
  EXPECT_EQ(boxes.beeps, (std::vector<unsigned>{0, 0}));
}

TEST(Functions, MessageBoxTypesAndAnswers) {
  struct Case {
    const char* call;
    // The answer is what the host's box hands back, and result is the number the script sees: OK
    // and Yes give -1, No gives 0 and Cancel gives 1.
    int answer;
    unsigned style;
    std::string caption;
    int result;
  };
  // Bits that do not fit are put right: 7 shows the box of 3, 1 shows a plain OK box and 112 the
  // icon of 64. A default button applies only if the box has it, so 4 + 512 and 256 alone set
  // none, while 3 + 768 picks the second button.
  const Case cases[] = {
      {"MSGBOX(\"Hi\")", IDOK, MB_OK, "", -1},
      {"MSGBOX(\"Hi\", \"Title\", 4)", IDNO, MB_YESNO, "Title", 0},
      {"MSGBOX(\"Hi\", \"T\", 4)", IDYES, MB_YESNO, "T", -1},
      {"MSGBOX(\"Hi\", \"T\", 3)", IDCANCEL, MB_YESNOCANCEL, "T", 1},
      {"MSGBOX(\"Hi\", \"T\", 7)", IDCANCEL, MB_YESNOCANCEL, "T", 1},
      {"MSGBOX(\"Hi\", \"T\", 1)", IDOK, MB_OK, "T", -1},
      {"MSGBOX(\"Hi\", \"T\", 64)", IDOK, MB_ICONASTERISK, "T", -1},
      {"MSGBOX(\"Hi\", \"T\", 112)", IDOK, MB_ICONASTERISK, "T", -1},
      {"MSGBOX(\"Hi\", \"T\", 48)", IDOK, MB_ICONEXCLAMATION, "T", -1},
      {"MSGBOX(\"Hi\", \"T\", 32 + 4)", IDYES, MB_ICONQUESTION | MB_YESNO, "T", -1},
      {"MSGBOX(\"Hi\", \"T\", 16)", IDOK, MB_ICONSTOP, "T", -1},
      {"MSGBOX(\"Hi\", \"T\", 3 + 256)", IDNO, MB_YESNOCANCEL | MB_DEFBUTTON2, "T", 0},
      {"MSGBOX(\"Hi\", \"T\", 3 + 512)", IDCANCEL, MB_YESNOCANCEL | MB_DEFBUTTON3, "T", 1},
      {"MSGBOX(\"Hi\", \"T\", 3 + 768)", IDYES, MB_YESNOCANCEL | MB_DEFBUTTON2, "T", -1},
      {"MSGBOX(\"Hi\", \"T\", 4 + 512)", IDYES, MB_YESNO, "T", -1},
      {"MSGBOX(\"Hi\", \"T\", 256)", IDOK, MB_OK, "T", -1},
  };
  for (const Case& c : cases) {
    // A new host for each case holds exactly one answer, so the box count of 1 belongs to that
    // case.
    RecordingHost host;
    host.answers = {c.answer};
    ProbeInterpreter basic(&host);
    basic.setText(std::string("r = ") + c.call);
    EXPECT_EQ(basic.runMain(), 0) << c.call;
    EXPECT_EQ(valueOf(basic, "r"), std::to_string(c.result)) << c.call;
    ASSERT_EQ(host.boxes.size(), 1u) << c.call;
    EXPECT_EQ(host.boxes[0].text, "Hi") << c.call;
    EXPECT_EQ(host.boxes[0].caption, c.caption) << c.call;
    EXPECT_EQ(host.boxes[0].style, c.style) << c.call;
  }
}

TEST(Functions, FileSelectThroughTheOpenFileDialog) {
  RecordingHost host;
  // The file has to exist before the dialog opens, as the test picks it there and expects its full
  // path back.
  std::ofstream(host.directory() / "pick.txt") << "x";
  std::string dir = host.directory().string();
  whenModal([dir](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Choose");
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), dir) << "it starts in the script directory";
    EXPECT_EQ(dialog->nameFilters(), QStringList{"*.txt (*.txt)"});
    EXPECT_EQ(dialog->selectedFiles(), QStringList{QString::fromStdString(dir + "/pick.txt")}) << "the initial name";
    dialog->selectFile(QString::fromStdString(dir + "/pick.txt"));
    // accept is protected in QFileDialog, so it is invoked by name through Qt's meta-object
    // system.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  ProbeInterpreter basic(&host);
  basic.setText("r$ = FILESELECT$(\"Choose\", \"pick.txt\", \"*.txt\")");
  basic.runMain();
  EXPECT_EQ(valueOf(basic, "r$"), dir + "/pick.txt");
  // Noted before the second dialog and compared after it, to show that using the dialog leaves the
  // current directory alone.
  fs::path before = fs::current_path();
  whenModal([](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"All files (*)"}) << "*.* takes names without a period too";
    QMetaObject::invokeMethod(dialog, "reject");
  });
  // Without a pattern the filter covers all files, and rejecting the dialog gives an empty string.
  basic.setText("r$ = FILESELECT$(\"Choose\", \"\")");
  basic.runMain();
  EXPECT_EQ(valueOf(basic, "r$"), "");
  EXPECT_EQ(fs::current_path(), before);
}

// PRINT among the functions prints the text on the default printer (a PDF
// file here); an empty text prints nothing. The program's interpreter
// finds the conference command of that name first.
TEST(Functions, PrintPrintsTheTextAndNothingForAnEmptyOne) {
  // Has to stand before the script runs, as it makes the PDF file the default printer.
  print_test::PdfPrinterSetting setting("scriptprint");
  RecordingHost host;
  TBasicFuncs basic(&host);
  basic.setText("x = PRINT(\"\")\ny = PRINT(\"hello from a script\", \"Notes\")");
  EXPECT_EQ(basic.runMain(), 0);
  EXPECT_EQ(valueOf(basic, "x"), "0");
  EXPECT_EQ(valueOf(basic, "y"), "1");
  std::string words;
  for (const auto& page : pdfread::words(setting.pdf())) {
    // Each word is followed by a blank, which explains the one at the end of the expected text.
    // The title "Notes" must not appear among the printed words.
    for (const pdfread::Word& w : page) words += w.text + " ";
  }
  EXPECT_EQ(words, "hello from a script ");
  EXPECT_EQ(host.entries(), std::vector<std::string>());
}

TEST(Functions, ANumericValueIsArchivedAsItsDouble) {
  VArchiver archive;
  NumericV value(-2.75);
  archive.putObject(&value);
  // Reading starts where writing stopped, so the archive is rewound first. The object that comes
  // back is new and owned by the caller.
  archive.rewind();
  std::unique_ptr<VObject> back(archive.getObject());
  // The cast proves that the archive restored the class and not just a base object. -2.75 is exact
  // in binary, so it can be compared for equality.
  auto* number = dynamic_cast<NumericV*>(back.get());
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->value, -2.75);
  EXPECT_EQ(NumericV().value, 0);
}

}  // namespace
