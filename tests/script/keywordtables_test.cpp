// Verifies the three keyword tables against their argument lists as the
// language defines them (n a number, s a string, [ the optional ones after
// it; raw: the rest of the line is handed over, standing for the arguments
// that follow), their byte order, and the keyword lookup:
// its search order, the LET and label fallbacks and where it leaves the
// position.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "tests/script/recordinghost.h"
#include "script/funcs/tbasicfuncs.h"

namespace {

// One expected table row. The letters in arguments follow the notation of the opening comment, and
// kind holds the flags, which the letters cannot express except for raw.
struct Row {
  const char* name;
  const char* arguments;
  std::uint8_t kind;
};

// The arguments' letters as min, max and numeric mask.
void expectRow(const TKeywordEntry& entry, const Row& row) {
  SCOPED_TRACE(row.name);
  EXPECT_STREQ(entry.name, row.name);
  EXPECT_EQ(entry.kind, row.kind);
  // Traced for "sn[n" of MID$: s makes min 1 and max 1, n sets bit 1 and makes both 2, the bracket
  // ends the counting of min, and the last n sets bit 2. The result is min 2, max 3, mask 0x6. The
  // word "raw" holds neither n nor s, so it adds no argument.
  std::string_view a = row.arguments;
  int min = 0, max = 0;
  std::uint32_t mask = 0;
  bool optional = false;
  EXPECT_EQ(entry.isRaw(), a.rfind("raw", 0) == 0);
  for (char c : a) {
    if (c == '[') optional = true;
    if (c != 'n' && c != 's') continue;
    // The bit is the argument's position counted from zero, so it has to be set before max is
    // raised.
    if (c == 'n') mask |= 1u << max;
    ++max;
    if (!optional) ++min;
  }
  EXPECT_EQ(entry.minimumArguments, min);
  EXPECT_EQ(entry.maximumArguments, max);
  EXPECT_EQ(entry.numericMask, mask);
}

// Takes the array by reference so that its length is deduced. The comparison is strict, so a name
// listed twice fails as well. In byte order a name comes before its longer forms and "$" before
// the letters: PERMANENT, PERMANENT$, PERMANENTEXISTS.
template <std::size_t N>
void expectSorted(const TKeywordEntry (&rows)[N]) {
  for (std::size_t i = 1; i < N; ++i) EXPECT_LT(std::strcmp(rows[i - 1].name, rows[i].name), 0) << rows[i].name;
}

constexpr std::uint8_t N = kwNumeric, S = kwString, V = kwStatement, R = kwStatement | kwRawLine;

TEST(KeywordTables, StatementsAndFunctionsTakeTheirArguments) {
  const Row statements[] = {
      {"CALL", "raw", R}, {"ELSE", "", V},           {"ELSEIF", "raw n", R}, {"END", "raw s", R}, {"GOTO", "raw s", R},
      {"IF", "raw n", R}, {"INTERPRETCALL", "s", V}, {"SUB", "raw s", R},    {"WEND", "", V},     {"WHILE", "n", V},
  };
  // Compared with the table index by index, so these rows must stand in the table's own order. A
  // function added to the table needs its row at the same place here.
  const Row functions[] = {
      {"ABS", "n", N},
      {"ASC", "s", N},
      {"BEEP", "", V},
      {"CHECKBOXES$", "s[sss", S},
      {"CHR$", "n", S},
      {"COMPARE", "ss[n", N},
      {"CURRENTPATH$", "", S},
      {"DATE$", "", S},
      {"EXIT", "", V},
      {"FILEEXISTS", "s", N},
      {"FILESELECT$", "ss[s", S},
      {"GETPROFILEINT", "ssn[s", N},
      {"GETPROFILESTRING$", "sss[s", S},
      {"INPUTBOX$", "s[sss", S},
      {"INPUTBOXES$", "nssss[nssnssnssns", S},
      {"INPUTLISTBOX$", "nssss[ssssss", S},
      {"INPUTMULTILISTBOX$", "nssss[ssssss", S},
      {"INSTR", "nss[n", N},
      {"INT", "n", N},
      {"KILL", "s", N},
      {"LCASE$", "s", S},
      {"LEFT$", "sn", S},
      {"LEN", "s", N},
      {"LET", "raw s", R},
      {"LISTBOX$", "s[sssnn", S},
      {"MID$", "sn[n", S},
      {"MSGBOX", "s[sn", N},
      {"MULTILISTBOX$", "s[ssnsssssss", S},
      {"PERMANENT", "s[n", N},
      {"PERMANENT$", "s[s", S},
      {"PERMANENTEXISTS", "s", N},
      {"PRINT", "s[s", N},
      {"READFILE$", "s", S},
      {"REM", "raw [s", R},
      {"RIGHT$", "sn", S},
      {"RND", "", N},
      {"SGN", "n", N},
      {"SHELL", "s[n", N},
      {"STR$", "n", S},
      {"STRIP$", "s[ss", S},
      {"TIME$", "", S},
      {"TRACE", "[n", N},
      {"TRANSLATE$", "sss", S},
      {"UCASE$", "s", S},
      {"VAL", "s[n", N},
      {"WORDSPACES", "s", N},
      {"WRITEFILE", "ss", N},
  };
  // An assertion that ends the test, because the loop below indexes both arrays with one counter
  // and would run past the shorter one.
  ASSERT_EQ(std::size(functions), std::size(TBasicFuncs::functions));
  for (std::size_t i = 0; i < std::size(functions); ++i) expectRow(TBasicFuncs::functions[i], functions[i]);
  expectSorted(TBasicFuncs::functions);

  // The statement table is private; its rows are read back by lookup.
  TBasic basic;
  // findKeyword moves the pointer it is given past the keyword, so it gets a copy and row.name
  // stays whole for the comparison.
  for (const Row& row : statements) {
    const char* p = row.name;
    const TKeywordEntry* entry = basic.findKeyword(p);
    ASSERT_NE(entry, nullptr) << row.name;
    expectRow(*entry, row);
  }
  // LET is a row of the functions table, which a plain TBasic does not have, so the fallback for a
  // bare assignment has no row to return.
  const char* assignment = "x = 1";
  EXPECT_EQ(basic.findKeyword(assignment), nullptr) << "no LET without the functions";
}

TEST(KeywordTables, ConferenceCommandsTakeNothingButOpenTopic) {
  // In table order, as the loop below pairs names and commands by index.
  const char* names[] = {"ACTIVITYLOG",
                         "CHECKMAIL",
                         "CLOSE",
                         "CLOSEALL",
                         "COPY",
                         "CUT",
                         "DELETE",
                         "DELETEEXPIREDAPPENDS",
                         "EXIT",
                         "FONT",
                         "HELP",
                         "HELPCONTEXT",
                         "HOLDTOPIC",
                         "INFO",
                         "INSERTOBJECT",
                         "MEMBERS",
                         "NEW",
                         "NEWAPPEND",
                         "NEXTUPDATE",
                         "OPEN",
                         "OPENTOPIC",
                         "PASTE",
                         "PREFERENCES",
                         "PRINT",
                         "RELEASETOPIC",
                         "RENAME",
                         "SEARCH",
                         "SEND",
                         "SENDCLOSE",
                         "SENDMAIL",
                         "SUPERVISOROPTIONS",
                         "TOOLBAR",
                         "UPDATES",
                         "USERINFO",
                         "USERLIST",
                         "VALIDATESTATUS",
                         "VIEWGALLERY",
                         "VIEWPANELS"};
  ASSERT_EQ(std::size(names), std::size(TBConfFuncs::commands));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // OPENTOPIC alone takes a string and yields a number; the other commands are plain statements
    // without arguments.
    bool open = std::string_view(names[i]) == "OPENTOPIC";
    expectRow(TBConfFuncs::commands[i], {names[i], open ? "s" : "", open ? N : V});
    EXPECT_NE(TBConfFuncs::commands[i].handler, nullptr) << names[i];
  }
  expectSorted(TBConfFuncs::commands);
}

// After a keyword the position skips the blanks but stops at a line end: "print", five letters and
// three blanks, leaves it at 8. The LET and label fallbacks leave it at 0, because the text there
// starts with the name itself and not with a keyword.
TEST(KeywordTables, LookupOrderFallbacksAndPosition) {
  TBConfFuncs program;
  TBasicFuncs functions;
  struct Case {
    const char* text;
    const TBasic* interpreter;
    const char* row;    // null: none
    std::size_t moved;  // where the position is left
  } cases[] = {
      {"EXIT", &program, "EXIT", 4},
      {"print   \"x\"", &program, "PRINT", 8},
      {"Exit\r\nx = 1", &functions, "EXIT", 4},  // not past the line end
      {"if x then", &program, "IF", 3},
      {"LEN(a$)", &program, "LEN", 3},
      {"x = 1", &program, "LET", 0},
      {"x=1", &program, "LET", 0},
      {"total:", &program, "REM", 0},
      {"a$ = \"b\" ' c = d", &program, "LET", 0},
      {"x ' y = 1", &program, nullptr, 0},                  // the equals sign is in a comment
      {"x\r\ny = 1", &program, nullptr, 0},                 // or on the next line
      {"DELETEEXPIREDAPPENDSXXXXX", &program, nullptr, 0},  // 25 characters
      {"FOO", &program, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* p = c.text;
    const TKeywordEntry* row = c.interpreter->findKeyword(p);
    // A failed lookup must leave the position alone too, which the check after this branch covers
    // with moved at 0.
    if (!c.row) {
      EXPECT_EQ(row, nullptr);
    } else {
      ASSERT_NE(row, nullptr);
      EXPECT_STREQ(row->name, c.row);
    }
    EXPECT_EQ(static_cast<std::size_t>(p - c.text), c.moved);
  }
  // The conference commands hide the functions of the same names.
  for (const char* name : {"EXIT", "PRINT"}) {
    const char* p = name;
    const TKeywordEntry* command = program.findKeyword(p);
    // The first lookup has moved p past the name, so it starts again for the second interpreter.
    p = name;
    const TKeywordEntry* function = functions.findKeyword(p);
    ASSERT_TRUE(command && function) << name;
    EXPECT_NE(command, function) << name;
    // The lookup returns the address of the row inside the table, so a pointer within the bounds
    // of commands proves which table answered. The name alone could not tell, as both tables have
    // it.
    EXPECT_GE(command, std::begin(TBConfFuncs::commands)) << name;
    EXPECT_LT(command, std::end(TBConfFuncs::commands)) << name;
  }
}

}  // namespace
