// Verifies whole scripts as the program runs them: each text runs against a
// recording host and leaves variables and error-log entries behind. The
// tables cover assignments and the argument collector, expressions with
// every operator, IF, WHILE, GOTO and labels, SUBs, CALL and INTERPRETCALL
// into the same text and into script files, and the messages of each.
#include <gtest/gtest.h>

#include <utility>

#include "tests/script/recordinghost.h"
#include "script/funcs/tbasicfuncs.h"

namespace {

// One script and what it must leave behind. In values a variable name is paired with its text as
// valueOf gives it, so "(none)" demands that the variable does not exist.
struct Case {
  const char* name;
  const char* script;
  std::vector<std::pair<std::string, std::string>> values;
  // The whole error log in order, without the time stamps. An empty list demands a run without any
  // entry.
  std::vector<std::string> entries;
  // The built-in functions without the conference commands, where EXIT
  // ends the run.
  bool functionsOnly = false;
};

// Runs each case with a host and an interpreter of its own, so that variables, log entries and
// boxes do not carry over. The host is declared first and is therefore destroyed after the
// interpreter that was given its address.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    std::unique_ptr<TBasic> basic;
    // This interpreter also lacks the test keywords, so a script marked functionsOnly cannot use
    // ECHO$, LATER or SECRET$.
    if (c.functionsOnly) {
      basic = std::make_unique<TBasicFuncs>(&host);
    } else {
      basic = std::make_unique<ProbeInterpreter>(&host);
    }
    basic->setText(c.script);
    int stop = basic->runMain();
    for (const auto& [name, value] : c.values) EXPECT_EQ(valueOf(*basic, name), value) << name;
    EXPECT_EQ(host.entries(), c.entries);
    // The run counts as stopped exactly when the last entry is a statement error. A missing script
    // file or a numeric variable in a string expression is logged as well, but the run goes on and
    // the result is 0, as it is after EXIT.
    EXPECT_EQ(stop != 0, !c.entries.empty() && c.entries.back().rfind("Error in statement:  ", 0) == 0);
    // Every entry was announced by the warning box.
    EXPECT_EQ(host.boxes.size(), host.log.size());
  }
}

// ECHO$ takes one to three arguments, the second a number, so (1 + 2) * 2 arrives as 6 while the
// quoted comma and parentheses stay part of the first string. A failing statement logs the cause
// first and itself last, and its target variable is not created.
TEST(Scripts, AssignmentsAndTheArgumentCollector) {
  // The two EXIT cases run the same text. With the conference commands EXIT finds the command, and
  // the run goes on to x = 2; with the functions only it finds the function that ends the run, and
  // x stays 1.
  runCases({
      {"LET and a bare assignment alike", "LET x = 5\ny = 6\nz=7", {{"x", "5"}, {"y", "6"}, {"z", "7"}}, {}},
      {"keywords in any case", "let x = 2\nLeT y$ = \"a\"", {{"x", "2"}, {"y$", "a"}}, {}},
      {"a label does nothing", "start:\nx = 1", {{"x", "1"}}, {}},
      {"REM takes its line unread", "REM x = LEN()\nx = 1", {{"x", "1"}}, {}},
      {"names ignore case", "Total = 1\ntotal = TOTAL + 1", {{"total", "2"}}, {}},
      {"the collector's quotes, commas and parentheses",
       "a$ = ECHO$(\"x, (y)\", (1 + 2) * 2, \"say \\\"hi\\\"\")",
       {{"a$", "x, (y)|6|say \"hi\""}},
       {}},
      {"arguments beyond the maximum are read by the expression",
       "a$ = ECHO$(\"a\", 1, \"b\", \"c\")",
       {{"a$", "(none)"}},
       {"Invalid function:  )", "Error in statement:  a$ = ECHO$(\"a\", 1, \"b\", \"c\")"}},
      {"an empty argument ends the list",
       "a$ = ECHO$(\"a\", , \"b\")",
       {{"a$", "(none)"}},
       {"Invalid function:  , \"b\")", "Error in statement:  a$ = ECHO$(\"a\", , \"b\")"}},
      {"empty parentheses give no argument",
       "x = TRACE()\ny = LEN()",
       {{"x", "0"}, {"y", "(none)"}},
       {"Too few arguments in function LEN", "Unknown token in expression:  LEN()", "Error in statement:  y = LEN()"}},
      {"a function never runs short of its arguments",
       "a$ = MID$(\"abc\", )",
       {},
       {"Too few arguments in function MID$", "Invalid function:  MID$(\"abc\", )",
        "Error in statement:  a$ = MID$(\"abc\", )"}},
      {"an argument beyond the maximum is left to the expression",
       "x = TRACE(0, 5)",
       {{"x", "(none)"}},
       {"Found two adjacent operands?", "Error in statement:  x = TRACE(0, 5)"}},
      {"an empty argument is too few",
       "a$ = ECHO$()\n",
       {},
       {"Too few arguments in function ECHO$", "Invalid function:  ECHO$()", "Error in statement:  a$ = ECHO$()"}},
      {"a keyword that has no handler",
       "x = 1\nLATER\nx = 2",
       {{"x", "1"}},
       {"Keyword not available:  LATER", "Error in statement:  LATER"}},
      {"a conference command hides the function of its name", "x = 1\nEXIT\nx = 2", {{"x", "2"}}, {}},
      {"EXIT of the functions ends the run", "x = 1\nEXIT\nx = 2", {{"x", "1"}}, {}, true},
      {"no keyword at all", "FOO BAR", {}, {"Error in statement:  FOO BAR"}},
      {"text after a statement is ignored", "TRACE(0) and more\ny = 2", {{"y", "2"}}, {}},
      {"a second assignment on the line joins the first one's expression",
       "x = 1: y = 2",
       {{"x", "(none)"}},
       {"Unrecognized function:  x = 1: y = 2", "Unknown token in expression:  : y = 2",
        "Error in statement:  x = 1: y = 2"}},
      {"a digit ends a name",
       "counter1 = 5",
       {},
       {"Invalid format for assignment:  counter1 = 5", "Error in statement:  counter1 = 5"}},
      {"nothing after the equals sign",
       "x =   \ny = 1",
       {{"y", "(none)"}},
       {"Invalid format for assignment:  x =   ", "Error in statement:  x =   "}},
      {"no name to assign to", "LET = 5", {}, {"Unrecognized function:  LET = 5", "Error in statement:  LET = 5"}},
  });
}

// Kept apart from runCases because the question about the name is a box without a log entry, which
// the count of boxes there would reject.
TEST(Scripts, SuspiciousNamesAskInsteadOfAssigning) {
  RecordingHost host;
  ProbeInterpreter basic(&host);
  basic.setText("myStr = 5\nmystr = 6");
  // The host has no answers queued and replies IDOK, and the run then continues with the second
  // line instead of stopping.
  EXPECT_EQ(basic.runMain(), 0);
  EXPECT_EQ(valueOf(basic, "myStr"), "6") << "the lower-case name is another spelling of the same variable";
  // Two lines name the variable but there is one box, so the lower-case spelling raises no
  // question. The assertion also guards the access to boxes[0] below.
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "Suspicious variable name:  myStr");
  EXPECT_EQ(host.boxes[0].style, static_cast<unsigned>(MB_OK));
  EXPECT_TRUE(host.log.empty());
}

// Comparisons bind tighter than and/or, and mod truncates its operands and keeps the sign of the
// left one: 7.9 mod 3 is 7 mod 3 = 1, and -7 mod 3 is -1. A string's code fits the weights 1, 96,
// 191 on its bytes: "ab" is 97 + 98 * 96 = 9505, and "aca" and "bab" both give 28128.
TEST(Scripts, NumericExpressions) {
  struct Expression {
    const char* text;
    const char* value;
  } expressions[] = {
      {"10 - 2 + 3", "11"},  // "+" and "-" bind alike, left to right
      {"1 + (2) * 3", "7"},  // ")" closes only its own "("
      {"2 * (3 + 4)", "14"},
      {"(2 + 3) * 4", "20"},
      {"8 / 2 * 2", "8"},
      {"2 * 3 - 4 / 2", "4"},
      {"20 - 4 - 3 - 2", "11"},
      {"((1 + 2) * (3 + 4)) - 1", "20"},
      {"7 mod 3", "1"},
      {"-7 MOD 3", "-1"},
      {"7.9 mod 3", "1"},
      {"-(2 + 3)", "-5"},
      {"2 * -3", "-6"},
      {"2 - -3", "5"},
      {"not 0", "1"},
      {"NOT 5", "0"},
      {"3 > 2", "1"},
      {"2 >= 2", "1"},
      {"2 <= 1", "0"},
      {"1 <> 1", "0"},
      {"1 < 2", "1"},
      {"1 = 1 and 2 = 3", "0"},
      {"1 = 1 or 2 = 3", "1"},
      {".5 + 1.25e1", "13"},
      {"1e400 > 1", "1"},
      {"\"ab\" = \"ab\"", "1"},
      {"\"aca\" = \"bab\"", "0"},  // the same code, different strings
      {"\"aca\" <> \"bab\"", "1"},
      {"\"aca\" = 28128", "1"},  // a string against a number: by code
      {"\"ab\" < \"b\"", "1"},   // byte order, not the codes
      {"\"ba\" > \"ab\"", "1"},
      {"\"a\" + 0", "97"},
      {"\"ab\" * 1", "9505"},
      {"s$ = \"q\"", "1"},
      {"n + 1", "4"},
      {"", "0"},
  };
  for (const Expression& e : expressions) {
    SCOPED_TRACE(e.text);
    RecordingHost host;
    ProbeInterpreter basic(&host);
    // The first two lines supply the variables that some expressions use. The comment behind the
    // expression must not be read as part of it. It also makes the empty expression valid with the
    // value 0, whereas an equals sign with only blanks after it is refused as an assignment.
    basic.setText(std::string("s$ = \"q\"\nn = 3\nx = ") + e.text + " ' the rest is a comment");
    EXPECT_EQ(basic.runMain(), 0);
    EXPECT_EQ(valueOf(basic, "x"), e.value);
    EXPECT_EQ(host.entries(), std::vector<std::string>{});
  }
}

// A failed expression leaves its target as it was: after 1 / (2 - 2) x still holds the 1 of the
// line before. The numeric variable in a string is the milder case: it is reported and left out,
// the rest is joined to "xy" and the run goes on. In the last case x becomes 0 because 3 = 2 is
// false.
TEST(Scripts, StringExpressionsAndExpressionErrors) {
  runCases({
      {"literals and variables, with or without plus",
       "a$ = \"x\" \"y\"\nb$ = a$ + \"\\\"q\\\"\" + a$",
       {{"a$", "xy"}, {"b$", "xy\"q\"xy"}},
       {}},
      {"an apostrophe inside quotes is no comment", "a$ = \"it's\" ' but this is", {{"a$", "it's"}}, {}},
      {"a numeric variable in a string expression",
       "n = 1\na$ = \"x\" + n + \"y\"",
       {{"a$", "xy"}},
       {"Numeric variable invalid in string expression:  n + \"y\""}},
      {"no such function in a string",
       "a$ = \"x\" + @",
       {{"a$", "(none)"}},
       {"Invalid function:  @", "Error in statement:  a$ = \"x\" + @"}},
      {"no such token in a number",
       "x = 1 + @",
       {{"x", "(none)"}},
       {"Unknown token in expression:  @", "Error in statement:  x = 1 + @"}},
      {"a digit after a name",
       "counter = 1\nx = counter1 + 1",
       {{"x", "(none)"}},
       {"Found two adjacent operands?", "Error in statement:  x = counter1 + 1"}},
      {"division by zero",
       "x = 1\nx = 1 / (2 - 2)",
       {{"x", "1"}},
       {"Division by zero", "Error in statement:  x = 1 / (2 - 2)"}},
      {"mod by what truncates to zero",
       "x = 5 mod 0.5",
       {{"x", "(none)"}},
       {"Division by zero", "Error in statement:  x = 5 mod 0.5"}},
      // y is made by the assignment its name begins; then x = (1 + y) = 2.
      {"an unknown name followed by an equals sign is assigned", "x = 1 + y = 2", {{"y", "2"}, {"x", "0"}}, {}},
  });
}

// The leading lines run first and then SUB MAIN if there is one; the run ends with it, so lines
// behind the SUBs are not reached. In the second SUB case x goes from 1 to 2 and never becomes 7.
// Closing lines without an opener are ignored, which lets a GOTO leave a loop and pass a later
// WEND.
TEST(Scripts, ControlFlow) {
  runCases({
      {"a text without SUB runs top to bottom", "x = 1\ny = x + 1", {{"x", "1"}, {"y", "2"}}, {}},
      {"without SUB MAIN the leading lines run up to the first SUB",
       "x = 1\nSUB FOO\nx = 2\nEND SUB\nx = 3",
       {{"x", "1"}},
       {}},
      {"the leading lines, then SUB MAIN",
       "x = 1\nSUB OTHER\nx = 9\nEND SUB\nSUB MAIN\nx = x + 1\nEND SUB\nx = 7",
       {{"x", "2"}},
       {}},
      {"IF with THEN in any case", "IF 1 = 1 tHeN\nx = 1\nEND IF", {{"x", "1"}}, {}},
      {"an IF without THEN is false", "IF 1\nx = 1\nELSE\nx = 2\nEND IF", {{"x", "2"}}, {}},
      {"parentheses around a condition", "IF (1 < 2) and (2 < 3) THEN\nx = 1\nEND IF", {{"x", "1"}}, {}},
      {"ELSEIF chain, first branch",
       "n = 1\nIF n = 1 THEN\nr = 1\nELSEIF n = 2 THEN\nr = 2\nELSE\nr = 3\nEND IF",
       {{"r", "1"}},
       {}},
      {"ELSEIF chain, second branch",
       "n = 2\nIF n = 1 THEN\nr = 1\nELSEIF n = 2 THEN\nr = 2\nELSE\nr = 3\nEND IF",
       {{"r", "2"}},
       {}},
      {"ELSEIF chain, else branch",
       "n = 3\nIF n = 1 THEN\nr = 1\nELSEIF n = 2 THEN\nr = 2\nELSE\nr = 3\nEND IF",
       {{"r", "3"}},
       {}},
      {"nested blocks in a skipped branch are skipped whole",
       "IF 0 THEN\n  IF 1 THEN\n    x = 1\n  ELSE\n    x = 2\n  END IF\n  x = 3\nELSE\n  x = 4\nEND IF\ny = 5",
       {{"x", "4"}, {"y", "5"}},
       {}},
      {"WHILE runs its body three times",
       "i = 0\nn = 0\nWHILE i < 3\n  n = n + 1\n  i = i + 1\nWEND\ndone = 1",
       {{"n", "3"}, {"done", "1"}},
       {}},
      {"a WHILE false at first continues after its WEND",
       "i = 5\nWHILE i < 3\n  i = i + 1\nWEND\ndone = 1",
       {{"i", "5"}, {"done", "1"}},
       {}},
      {"nested loops",
       "t = 0\ni = 0\nWHILE i < 3\n  j = 0\n  WHILE j < 2\n    t = t + 1\n    j = j + 1\n  WEND\n  i = i + 1\nWEND",
       {{"t", "6"}},
       {}},
      {"GOTO forward", "x = 0\nGOTO skip\nx = 1\n  skip:\ny = 2", {{"x", "0"}, {"y", "2"}}, {}},
      {"GOTO back out of an IF block",
       "i = 0\nagain:\ni = i + 1\nIF i < 5 THEN\n  GOTO again\nEND IF",
       {{"i", "5"}},
       {}},
      {"GOTO out of a loop leaves it, a later WEND is ignored",
       "i = 0\nWHILE 1\n  i = i + 1\n  IF i = 3 THEN\n    GOTO out\n  END IF\nWEND\nout:\nWEND\nr = i",
       {{"r", "3"}},
       {}},
      {"GOTO to no label",
       "GOTO nowhere\nx = 1",
       {{"x", "(none)"}},
       {"\nGoto label could not be found nowhere ", "Error in statement:  GOTO nowhere"}},
      {"comments and blank lines",
       "' a comment\nx = 1 ' trailing\n   \n  ' indented\ny = 2",
       {{"x", "1"}, {"y", "2"}},
       {}},
      {"openers missing: WEND, ELSE and END IF are ignored", "WEND\nELSE\nEND IF\nx = 1", {{"x", "1"}}, {}},
      {"EXIT inside a SUB ends the run", "x = 0\nSUB MAIN\nx = 1\nEXIT\nx = 2\nEND SUB", {{"x", "1"}}, {}, true},
  });
}

// LOOP.mac calls itself: the 33rd file is refused, and the 32 files and
// the main text each report their CALL on the way out.
std::vector<std::string> loopEntries() {
  // The refusal is logged first, by the innermost call. The entries after it are alike because the
  // main text and the file use the same CALL line, which makes 34 entries in total.
  std::vector<std::string> entries = {"Script files nested too deeply:  LOOP"};
  entries.insert(entries.end(), 33, "Error in statement:  CALL LOOP");
  return entries;
}

// Parameters are bound to the caller's variables, so an argument must be a variable of the
// matching type. Swapping a = 1 and b = 2: t takes 1, x = y makes a 2, and SETTO writes t through
// y into b. A variable first assigned inside a SUB goes away at END SUB, while one from the
// leading lines keeps its new value.
TEST(Scripts, Subroutines) {
  // Parameter errors are reported for the SUB line, not for the CALL, and inside one text they
  // give a single statement entry. A failure in a script file adds the caller's CALL as a further
  // entry, as with SEE. The files named here come from the fixtures that the host copies into its
  // script directory.
  runCases({
      {"a parameter is the caller's variable",
       "a = 1\nSUB MAIN\n  CALL INC(a)\nEND SUB\nSUB INC(n)\n  n = n + 1\nEND SUB",
       {{"a", "2"}},
       {}},
      {"a SUB sees the variables of the text's leading lines",
       "r = 0\ng = 5\nSUB MAIN\n  CALL READG\nEND SUB\nSUB READG\n  r = g\nEND SUB",
       {{"r", "5"}},
       {}},
      {"string parameters",
       "s$ = \"x\"\nSUB MAIN\n  CALL ADD(s$)\nEND SUB\nSUB ADD(t$)\n  t$ = t$ + \"y\"\nEND SUB",
       {{"s$", "xy"}},
       {}},
      {"two parameters, the second passed on",
       "a = 1\nb = 2\nSUB MAIN\n  CALL SWAP(a, b)\nEND SUB\n"
       "SUB SWAP(x, y)\n  t = x\n  x = y\n  CALL SETTO(y, t)\nEND SUB\nSUB SETTO(target, value)\n  target = value\nEND "
       "SUB",
       {{"a", "2"}, {"b", "1"}, {"t", "(none)"}},
       {}},
      {"a literal is no variable",
       "SUB MAIN\n  CALL INC(5)\nEND SUB\nSUB INC(n)\nEND SUB",
       {},
       {"Not enough parameters were found", "Error in statement:  SUB INC(n)"}},
      {"an expression is no variable",
       "a = 1\nSUB MAIN\n  CALL INC(a + 1)\nEND SUB\nSUB INC(n)\nn = 7\nEND SUB",
       {{"a", "1"}},
       {"Not enough parameters were found", "Error in statement:  SUB INC(n)"}},
      {"a string for a number",
       "s$ = \"x\"\nSUB MAIN\n  CALL INC(s$)\nEND SUB\nSUB INC(n)\nEND SUB",
       {},
       {"Conflicting parameter types", "Error in statement:  SUB INC(n)"}},
      {"parameters but no call",
       "SUB MAIN(x)\nEND SUB",
       {},
       {"No parameters were found", "Error in statement:  SUB MAIN(x)"}},
      {"empty parentheses take no parameters", "x = 0\nSUB MAIN()\n  x = 1\nEND SUB", {{"x", "1"}}, {}},
      {"CALL FOO does not run SUB FOOBAR",
       "r = 0\nSUB MAIN\n  CALL FOO\nEND SUB\nSUB FOOBAR\n  r = 1\nEND SUB\nSUB FOO\n  r = 2\nEND SUB",
       {{"r", "2"}},
       {}},
      {"a CALL at the top level ends the run when the SUB returns",
       "x = 0\nCALL SETX\ny = 1\nSUB SETX\n  x = 5\nEND SUB",
       {{"x", "5"}, {"y", "(none)"}},
       {}},
      {"a CALL inside an IF block returns",
       "IF 1 THEN\n  CALL SETX\nEND IF\ny = 1\nSUB SETX\n  x = 5\nEND SUB",
       {{"x", "(none)"}, {"y", "1"}},
       {}},
      {"a SUB's own variables vanish at END SUB",
       "SUB MAIN\n  CALL MAKE\nEND SUB\nSUB MAKE\n  z = 1\nEND SUB",
       {{"z", "(none)"}},
       {}},
      {"END SUB inside an IF block",
       "SUB MAIN\n  IF 1 THEN\nEND SUB",
       {},
       {"Premature 'End Sub'; missing 'End If'", "Error in statement:  END SUB"}},
      {"END SUB inside a loop",
       "SUB MAIN\n  WHILE 1\nEND SUB",
       {},
       {"Premature 'End Sub'; missing 'Wend'", "Error in statement:  END SUB"}},
      {"INTERPRETCALL with a name built at run time",
       "v = 0\nname$ = \"SET\"\nSUB MAIN\n  INTERPRETCALL name$ + \"X(v)\"\nEND SUB\nSUB SETX(n)\n  n = 7\nEND SUB",
       {{"v", "7"}},
       {}},
      {"a script file's SUB MAIN", "r = 0\nSUB MAIN\n  CALL LIB(r)\nEND SUB", {{"r", "42"}}, {}},
      {"a SUB of a script file, found without regard to case",
       "r = 3\nSUB MAIN\n  CALL TOOLS.TWICE(r)\n  r = r + 1\nEND SUB",
       {{"r", "13"}},
       {}},
      {"nine characters name no file",
       "r = 0\nCALL LONGNAME9(r)\ny = 1",
       {{"r", "0"}, {"y", "1"}},
       {"Subroutine not found:  LONGNAME9"}},
      {"no such file: the run goes on", "CALL NOSUCH\ny = 1", {{"y", "1"}}, {"Subroutine not found:  NOSUCH"}},
      {"a script file does not see the caller's variables",
       "g = 1\nr = 0\nSUB MAIN\n  CALL SEE(r)\nEND SUB",
       {{"r", "0"}},
       {"Unknown token in expression:  g", "Error in statement:  out = g", "Error in statement:  CALL SEE(r)"}},
      {"a file without SUB lines runs whole and returns", "CALL PLAIN\ny = 1", {{"y", "1"}, {"a", "(none)"}}, {}},
      {"a script file that calls itself stops the run", "CALL LOOP\ny = 1", {{"y", "(none)"}}, loopEntries()},
      {"EXIT inside a script file ends the whole run",
       "r = 0\nSUB MAIN\n  CALL STOP(r)\n  r = 5\nEND SUB",
       {{"r", "1"}},
       {},
       true},
  });
}

// A statement of n calls nested inside one another around the innermost
// operand: open n times, the operand, close n times.
std::string nested(const std::string& target, const std::string& open, const std::string& operand,
                   const std::string& close, int n) {
  // For example nested("x", "ABS(", "-1", ")", 2) gives "x = ABS(ABS(-1))".
  std::string text = target + " = ";
  for (int i = 0; i < n; ++i) text += open;
  text += operand;
  for (int i = 0; i < n; ++i) text += close;
  return text;
}

// 500 calls may nest in an expression; deeper ones stop the script with one
// report (and the statement's), never the program with its stack.
TEST(Scripts, ExpressionsNestedTooDeeplyStopTheScript) {
  // The script is an owned string here, since the texts are built at run time and must outlive the
  // initialization of the table.
  struct Nesting {
    const char* name;
    std::string script;
    const char* variable;
    const char* value;  // null: too complex
  } cases[] = {
      {"numeric calls at the limit", nested("x", "ABS(", "-1", ")", 500), "x", "1"},
      {"numeric calls past it", nested("x", "ABS(", "-1", ")", 501), "x", nullptr},
      {"string calls at the limit", nested("a$", "UCASE$(", "\"a\"", ")", 500), "a$", "A"},
      {"string calls past it", nested("a$", "UCASE$(", "\"a\"", ")", 501), "a$", nullptr},
      {"twenty thousand calls", nested("x", "ABS(", "-1", ")", 20000), "x", nullptr},
      {"assignments inside one another", nested("x", "ABS(y = ", "1", ")", 20000), "x", nullptr},
      {"a text that evaluates itself", "a$ = \"VAL(a$, 1)\"\nx = VAL(a$, 1)", "x", nullptr},
  };
  // The limit is tested from both sides, at 500 and 501. The 20000 levels show that the depth is
  // checked while descending, before the stack is used up. In the last script the text in a$
  // evaluates a$ again, so the depth has to be counted across VAL and not just within one text.
  for (const Nesting& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    ProbeInterpreter basic(&host);
    basic.setText(c.script);
    int stop = basic.runMain();
    if (c.value) {
      EXPECT_EQ(stop, 0);
      EXPECT_EQ(valueOf(basic, c.variable), c.value);
      EXPECT_EQ(host.entries(), std::vector<std::string>{});
      continue;
    }
    EXPECT_NE(stop, 0);
    // The outermost assignment never gets a value, so its variable is not created.
    EXPECT_EQ(valueOf(basic, c.variable), "(none)");
    // The statement is the last line of the script. Without a line feed rfind returns npos, and
    // npos + 1 wraps to 0, so the whole script is taken. For the self-evaluating text the result
    // is "x = VAL(a$, 1)".
    std::string statement = c.script.substr(c.script.rfind('\n') + 1);
    EXPECT_EQ(host.entries(),
              (std::vector<std::string>{"Expression too complex", "Error in statement:  " + statement.substr(0, 79)}));
    // One box for the cause and one for the statement: the levels that are unwound on the way out
    // add no reports of their own.
    EXPECT_EQ(host.boxes.size(), 2u);
  }
}

// A chain of n SUBs, MAIN the first, the last of which sets r.
std::string subChain(int n) {
  // Needs n of at least 2, as MAIN calls S1 in any case. subChain(3) makes MAIN call S1, S1 call
  // S2 and S2 set r. The leading r = 0 creates the variable outside the SUBs, so the value set by
  // the last one is still there after the run.
  std::string text = "r = 0\nSUB MAIN\n  CALL S1\nEND SUB\n";
  for (int i = 1; i < n; ++i) {
    // The last SUB is S(n - 1), because MAIN counts as the first of the n.
    std::string next = i + 1 < n ? "  CALL S" + std::to_string(i + 1) + "\n" : "  r = 1\n";
    text += "SUB S" + std::to_string(i) + "\n" + next + "END SUB\n";
  }
  return text;
}

// 256 SUBs may run one inside another; a SUB that calls itself stops there
// instead of stacking frames until memory runs out.
TEST(Scripts, SubsNestedTooDeeplyStopTheScript) {
  // The c_str() pointers refer to temporary strings that live until the end of this whole call, so
  // the table must stay inside it; stored in a variable first, it would hold dangling pointers.
  // MAIN takes one of the 256 places, so AGAIN runs its body 255 times and its next SUB line is
  // refused before n is raised. A SUB line reached by GOTO takes a place just as a CALL does.
  runCases({
      {"a chain at the limit", subChain(256).c_str(), {{"r", "1"}}, {}},
      {"a chain past it",
       subChain(257).c_str(),
       {{"r", "0"}},
       {"Subroutines nested too deeply:  S256", "Error in statement:  SUB S256"}},
      {"a SUB that calls itself",
       "n = 0\nSUB MAIN\n  CALL AGAIN\nEND SUB\nSUB AGAIN\n  n = n + 1\n  CALL AGAIN\nEND SUB",
       {{"n", "255"}},
       {"Subroutines nested too deeply:  AGAIN", "Error in statement:  SUB AGAIN"}},
      {"a SUB line run again by GOTO",
       "n = 0\nSUB MAIN\n  CALL AGAIN\nEND SUB\nback:\nSUB AGAIN\n  n = n + 1\n  GOTO back\nEND SUB",
       {{"n", "255"}},
       {"Subroutines nested too deeply:  AGAIN", "Error in statement:  SUB AGAIN"}},
  });
}

// The offending text is 4 + 90 = 94 characters and keeps 75 of the sevens. The statement is 8
// characters longer and keeps 67 of them. The fixed wording in front is not counted in the 79.
TEST(Scripts, ReportsCutTheOffendingTextToItsLineAnd79Characters) {
  RecordingHost host;
  ProbeInterpreter basic(&host);
  std::string tail(90, '7');
  basic.setText("x = 1 + @ + " + tail + "\r\ny = 1");
  EXPECT_NE(basic.runMain(), 0);
  std::string offending = "@ + " + tail;
  std::string statement = "x = 1 + " + offending;
  EXPECT_EQ(host.entries(), (std::vector<std::string>{"Unknown token in expression:  " + offending.substr(0, 79),
                                                      "Error in statement:  " + statement.substr(0, 79)}));
}

// The unknown keyword FOO leaves the interpreter stopped with x set, so both the stop and the
// variables have something to be cleared.
TEST(Scripts, ResetStartsOverWithTheSameTables) {
  RecordingHost host;
  ProbeInterpreter basic(&host);
  basic.setText("x = 1\nFOO");
  EXPECT_NE(basic.runMain(), 0);
  basic.reset();
  EXPECT_FALSE(basic.stopped());
  EXPECT_EQ(valueOf(basic, "x"), "(none)");
  // ECHO$ comes from the table that the constructor of ProbeInterpreter adds, so this line works
  // only if reset keeps the added tables.
  basic.setText("a$ = ECHO$(\"again\")");
  EXPECT_EQ(basic.runMain(), 0);
  EXPECT_EQ(valueOf(basic, "a$"), "again");
}

// Unlike runMain on a text with leading lines, runSub with an unknown name does not run those
// lines, so x is not created.
TEST(Scripts, AMissingEntrySubRunsNothing) {
  RecordingHost host;
  ProbeInterpreter basic(&host);
  basic.setText("x = 1\nSUB OTHER\nEND SUB");
  EXPECT_EQ(basic.runSub("FOO"), 0) << "reported, not a stop";
  EXPECT_EQ(valueOf(basic, "x"), "(none)");
  EXPECT_EQ(host.entries(), std::vector<std::string>{"Subroutine not found FOO"});

  // A second interpreter on the same host, so its report is appended to the log of the first and
  // is read from the end. With no text there are no leading lines to run in place of SUB MAIN, and
  // the missing SUB is reported, again without a stop.
  ProbeInterpreter empty(&host);
  EXPECT_EQ(empty.runMain(), 0);
  EXPECT_EQ(host.entries().back(), "Subroutine not found MAIN") << "no text at all";
}

}  // namespace
