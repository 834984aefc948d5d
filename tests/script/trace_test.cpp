// Verifies the trace: the lines each of the five levels adds, their indent,
// prefix and cuts, TRACE switching it on and off, masked answers shown as
// asterisks wherever they reach a line, and which window the lines go to.
#include <gtest/gtest.h>

#include "tests/script/recordinghost.h"

namespace {

// Shows the line ends, so that a failure reads line by line.
std::string lines(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Only the carriage return is spelled out; the line feed stays. A traced "x\r\n" becomes x, a
    // visible \r and a real line break, which is why the expected texts hold "\\r\n".
    if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// Runs the script in an interpreter that lives only for this call, while the caller's host keeps
// its windows and entries for later checks. The result of runMain is dropped, so a run that fails
// still returns what it traced.
std::string traceOf(const std::string& script, RecordingHost& host) {
  ProbeInterpreter basic(&host);
  basic.setText(script);
  basic.runMain();
  return lines(host.traced());
}

// A statement is traced before it runs and a result after it. So at level 1 the TRACE(-1) that
// switches tracing on leaves no line, while TRACE(-2) already shows its own result, and TRACE(2)
// is still listed as a statement but gives no result line.
TEST(Trace, EachLevelAddsItsLines) {
  struct Case {
    const char* name;
    const char* script;
    const char* trace;
  } cases[] = {
      {"1: statements with their indent, an empty line at CALL and END SUB",
       "x = TRACE(-1)\nx = 1\n  y = 2\nSUB MAIN\n  CALL A\nEND SUB\nSUB A\nEND SUB",
       " x = 1\\r\n"
       "   y = 2\\r\n"
       " SUB MAIN\\r\n"
       "   CALL A\\r\n"
       "\\r\n"
       " SUB A\\r\n"
       " END SUB\\r\n"
       "\\r\n"
       " END SUB\\r\n"
       "\\r\n"},
      {"2: the results of keywords that yield a value; TRACE(2) ends it",
       "TRACE(-2)\nx = 1 + TRACE(-2)\na$ = ECHO$(\"p\", 2)  \nTRACE(2)\ny = 1",
       "   >>>  TRACE(-2)  ==>  2 \\r\n"
       " x = 1 + TRACE(-2)\\r\n"
       "   >>>  TRACE(-2)  ==>  2 \\r\n"
       " a$ = ECHO$(\"p\", 2)  \\r\n"
       "   >>>  ECHO$(\"p\", 2)  ==>  \"p|2\" \\r\n"
       " TRACE(2)\\r\n"},
      {"3: expressions and calls of SUBs, none of the results of level 2",
       "TRACE(-3)\nx = 1 + 2\na$ = \"a\" + \"b\"\nSUB MAIN\nCALL A\nCALL LIB(x)\nEND SUB\nSUB A\nEND SUB",
       " x = 1 + 2\\r\n"
       "   >>>  1 + 2  ==>  3 \\r\n"
       " a$ = \"a\" + \"b\"\\r\n"
       "   >>>  \"a\" + \"b\"  ==>  \"ab\" \\r\n"
       " SUB MAIN\\r\n"
       " CALL A\\r\n"
       "   >>>  Calling internal subroutine:  A\\r\n"
       "\\r\n"
       " SUB A\\r\n"
       " END SUB\\r\n"
       "\\r\n"
       " CALL LIB(x)\\r\n"
       "   >>>  Calling external subroutine:  LIB\\r\n"
       "\\r\n"
       " SUB MAIN(x)\\r\n"
       "   x = 42\\r\n"
       "     >>>  42  ==>  42 \\r\n"
       " END SUB\\r\n"
       "\\r\n"
       "   >>>  Returning from external subroutine:  LIB\\r\n"
       " END SUB\\r\n"
       "\\r\n"},
      {"4: the rest of the expression before each token", "TRACE(-4)\nx = 1 + 2\na$ = \"a\"",
       " x = 1 + 2\\r\n"
       "   >>>  Analyzing:  1 + 2\\r\n"
       "   >>>  Analyzing:  + 2\\r\n"
       "   >>>  Analyzing:  2\\r\n"
       "   >>>  1 + 2  ==>  3 \\r\n"
       " a$ = \"a\"\\r\n"
       "   >>>  Analyzing:  \"a\"\\r\n"
       "   >>>  \"a\"  ==>  \"a\" \\r\n"},
      {"5: each operand", "TRACE(-5)\nn = 2\nx = n * 3\na$ = \"q\"",
       " n = 2\\r\n"
       "   >>>  Analyzing:  2\\r\n"
       "           >>>  Operand:  2\\r\n"
       "   >>>  2  ==>  2 \\r\n"
       " x = n * 3\\r\n"
       "   >>>  Analyzing:  n * 3\\r\n"
       "           >>>  Operand:  2\\r\n"
       "   >>>  Analyzing:  * 3\\r\n"
       "   >>>  Analyzing:  3\\r\n"
       "           >>>  Operand:  3\\r\n"
       "   >>>  n * 3  ==>  6 \\r\n"
       " a$ = \"q\"\\r\n"
       "   >>>  Analyzing:  \"q\"\\r\n"
       "           >>>  Operand:  \"q\"\\r\n"
       "   >>>  \"q\"  ==>  \"q\" \\r\n"},
      {"a statement is cut to 79 characters",
       "TRACE(-1)\nx = 1 + 3456789012345678901234567890123456789012345678901234567890123456789012345678901234567890",
       " x = 1 + 34567890123456789012345678901234567890123456789012345678901234567890123\\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case keeps windows and entries of one script out of the next comparison.
    RecordingHost host;
    EXPECT_EQ(traceOf(c.script, host), c.trace);
    // The trace alone would not reveal a failed run, since traceOf ignores the return value.
    EXPECT_TRUE(host.log.empty());
  }
}

TEST(Trace, ALongResultLineIsReplaced) {
  RecordingHost host;
  std::string text(150, 'w');
  // The two long lines are treated differently. The statement is cut to 79 characters after its
  // leading space: 13 characters up to the quote, then 67 of the 150 w's, 80 in all. The result
  // line is not cut but replaced whole by the fixed text.
  EXPECT_EQ(traceOf("TRACE(-2)\na$ = ECHO$(\"" + text + "\")", host), "   >>>  TRACE(-2)  ==>  2 \\r\n" +
                                                                          (" a$ = ECHO$(\"" + text).substr(0, 80) +
                                                                          "\\r\n"
                                                                          "1st message too long;  \\r\n");
}

// The mask keeps the length: "hunter2" gives 7 asterisks, and with "<" and ">" joined to it 9. The
// script moves from level 5 to 2 and then 3, so the mark has to survive a change of level.
TEST(Trace, MaskedAnswersAreAsterisksAtEveryLevel) {
  RecordingHost host;
  std::string trace = traceOf(
      "TRACE(-5)\np$ = SECRET$\nq$ = \"<\" + p$ + \">\"\nIF p$ <> \"x\" THEN\n  ok$ = q$\nEND IF\n"
      "TRACE(-2)\nr$ = SECRET$\nTRACE(-3)\ns$ = ok$\nn = p$ + 0",
      host);
  EXPECT_EQ(trace.find("hunter2"), std::string::npos) << trace;
  EXPECT_NE(trace.find("   >>>  SECRET$  ==>  \"*******\" \\r\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("           >>>  Operand:  \"*******\"\\r\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("   >>>  \"<\" + p$ + \">\"  ==>  \"*********\" \\r\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("   >>>  p$ <> \"x\"  ==>  1 \\r\n"), std::string::npos)
      << "a comparison is no answer: " << trace;
  // The statement is indented inside the IF and its result line with it; the search still matches
  // because the three leading spaces are part of any deeper indent.
  EXPECT_NE(trace.find("   >>>  q$  ==>  \"*********\" \\r\n"), std::string::npos)
      << "assignment keeps the mark: " << trace;
  EXPECT_NE(trace.find("   >>>  ok$  ==>  \"*********\" \\r\n"), std::string::npos) << trace;
  // A masked number has no quotes, unlike a masked string. The search stops after six asterisks,
  // so a longer mask passes too.
  EXPECT_NE(trace.find("   >>>  p$ + 0  ==>  ******"), std::string::npos) << "nor its code: " << trace;

  ProbeInterpreter basic(&host);
  basic.setText("p$ = SECRET$\nq$ = p$");
  basic.runMain();
  EXPECT_EQ(valueOf(basic, "q$"), "hunter2") << "the value itself is whole";
}

// The mark has to follow the answer through functions, arithmetic and numeric variables. For
// "hunter2", ASC gives 104 and LEN gives 7, so m becomes 104000 or 7000, and either would give the
// answer's code or length away.
TEST(Trace, WhatIsMadeFromAMaskedAnswerStaysMasked) {
  struct Case {
    const char* name;
    const char* answer;
    const char* body;
    // Statement lines show the script's own text, so a forbidden text must not occur in the body.
    // That is why the zero case looks for "=>  0": a bare 0 stands in "m = n + 0".
    std::vector<const char*> clear;  // texts that no line and no entry may hold
    bool logs;
  } cases[] = {
      {"VAL of the digits", "1234", "n = VAL(p$)", {"1234"}, false},
      {"ASC and a number made from it", "hunter2", "n = ASC(p$)\nm = n * 1000", {"104"}, false},
      {"a numeric variable passes the mark on", "hunter2", "n = LEN(p$)\nm = n * 1000\nk = m", {"7000"}, false},
      {"a number from it as an argument",
       "hunter2",
       "c$ = CHR$(ASC(p$))\nd = LEN(c$) + ASC(p$)",
       {"\"h\"", "104", "105"},
       false},
      {"VAL of an expression", "12 + 34", "n = VAL(p$, 1)", {"12", "34", "46"}, false},
      {"a zero is a number too", "0", "n = VAL(p$)\nm = n + 0", {"=>  0"}, false},
      {"VAL of a bad expression writes its entry", "hunter2 x", "n = VAL(p$, 1)", {"hunter2"}, true},
  };
  for (const Case& c : cases) {
    // Levels 4 and 5 add the Analyzing and Operand lines, further places where a value could show.
    for (int level = 3; level <= 5; ++level) {
      SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
      RecordingHost host;
      host.maskedAnswer = c.answer;
      std::string trace = traceOf("TRACE(-" + std::to_string(level) + ")\np$ = SECRET$\n" + c.body, host);
      if (!c.logs) {
        // Without this check, a trace with no results at all would pass the searches below.
        EXPECT_NE(trace.find("==>  *"), std::string::npos) << "a masked number: " << trace;
      }
      EXPECT_EQ(host.entries().empty(), !c.logs);
      for (const char* clear : c.clear) {
        EXPECT_EQ(trace.find(clear), std::string::npos) << trace;
        // Error entries are searched as well, since a failing VAL writes one while it handles the
        // masked text.
        for (const std::string& entry : host.entries()) EXPECT_EQ(entry.find(clear), std::string::npos) << entry;
      }
    }
  }
}

TEST(Trace, LinesGoToTheRunsOwnWindow) {
  RecordingHost host;
  traceOf("TRACE(-1)\nx = 1\nTRACE(-1)\ny = 1", host);
  ASSERT_EQ(host.windows.size(), 1u) << "one window for the run";
  traceOf("TRACE(-1)\nz = 1", host);
  ASSERT_EQ(host.windows.size(), 2u) << "the next run opens its own; the first stays";
  // The second TRACE(-1) is listed because tracing was already on when it was reached. The later
  // run has added nothing here.
  EXPECT_EQ(lines(host.windows[0]->text), " x = 1\\r\n TRACE(-1)\\r\n y = 1\\r\n");
  EXPECT_EQ(lines(host.windows[1]->text), " z = 1\\r\n");

  // A window closed while the run goes on (here while the masked field
  // is asked for) is not written to; asking for a trace again opens another.
  RecordingHost closing;
  closing.whenAsked = [&closing] { closing.windows.clear(); };
  ProbeInterpreter basic(&closing);
  basic.setText("TRACE(-1)\nx = 1\ny$ = SECRET$\nz = 1\nTRACE(-1)\nw = 1");
  EXPECT_EQ(basic.runMain(), 0);
  ASSERT_EQ(closing.windows.size(), 1u);
  // The lines for x and y$ went with the closed window. z = 1 and the second TRACE(-1) come before
  // a new window exists, so w = 1 is the first line it receives.
  EXPECT_EQ(lines(closing.windows[0]->text), " w = 1\\r\n");
}

}  // namespace
