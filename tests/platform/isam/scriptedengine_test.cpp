// Verifies the scripted engine: injected failures answer as scripted and in
// script order, every call is recorded with its arguments, and unscripted
// calls reach the engine behind it.
#include "platform/isam/scriptedengine.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

// One row of the table below: a failure to script, the call that meets it and what that call
// returns. The return value is kept apart from the error because some calls signal failure
// differently: openFile returns -1 for error 50 and recordCount returns 0 for error 36, so the
// code itself is only in report().
struct Injection {
  const char* operation;
  int error;
  // The file the report must name, which may differ from the one called: getRecord on file 4
  // reports file 3.
  int file;
  std::function<std::int32_t(IsamEngine&)> call;
  std::int32_t expected;
};

TEST(ScriptedEngine, InjectedErrorsAnswerAndReport) {
  std::array<char, 16> buffer{};
  const Injection cases[] = {
      {"openDatabase", 12, 0, [](IsamEngine& e) { return e.openDatabase("/db/QORVCT.CFG"); }, 12},
      {"openDatabase", 12, 14, [](IsamEngine& e) { return e.openDatabase("/db/QORVCT.CFG"); }, 12},
      {"openDatabase", 102, -1, [](IsamEngine& e) { return e.openDatabase("/x"); }, 102},
      {"getRecord", 42, 3, [&](IsamEngine& e) { return e.getRecord(4, "key", buffer); }, 42},
      {"getRecord", 36, 3, [&](IsamEngine& e) { return e.getRecord(4, "key", buffer); }, 36},
      {"nextInSet", 101, 9, [&](IsamEngine& e) { return e.nextInSet(10, buffer); }, 101},
      {"openFile", 50, -1, [](IsamEngine& e) { return e.openFile(-1, "B5.ctd", 0); }, -1},
      {"readAtPosition", 30, 11, [&](IsamEngine& e) { return e.readAtPosition(11, 990, buffer); }, 30},
      {"recordCount", 36, 11, [](IsamEngine& e) { return e.recordCount(11); }, 0},
  };
  for (const auto& c : cases) {
    // A new engine for each row, so that no script or report carries over from the row before.
    ScriptedEngine engine;
    engine.fail(c.operation, c.error, c.file);
    EXPECT_EQ(c.call(engine), c.expected) << c.operation << " " << c.error;
    EXPECT_EQ(engine.report().error, c.error) << c.operation;
    EXPECT_EQ(engine.report().file, c.file) << c.operation;
    EXPECT_EQ(engine.pending(), 0u) << c.operation;
    // The next call of the same operation is not scripted: plain success.
    c.call(engine);
    // A success replaces the earlier report, so the old error does not linger.
    EXPECT_EQ(engine.report().error, 0) << c.operation;
  }
}

TEST(ScriptedEngine, AnswersWaitForTheirOperationInScriptOrder) {
  ScriptedEngine engine;
  std::array<char, 8> buffer{};
  // The last argument is how often the failure answers: two getRecord calls get 42, and the third
  // gets the answer scripted next.
  engine.fail("getRecord", 42, 3, 2);
  IsamAnswer found;
  found.operation = "getRecord";
  found.data = "0123456789";
  engine.script(found);
  engine.fail("lockMode", 36);

  // Scripted last but called first: a call takes the earliest answer for its own operation, and
  // those waiting for getRecord stay in place.
  EXPECT_EQ(engine.lockMode(3), 36);
  EXPECT_EQ(engine.getRecord(4, "k", buffer), 42);
  EXPECT_EQ(engine.varLength(3), 0);  // unscripted
  EXPECT_EQ(engine.getRecord(4, "k", buffer), 42);
  EXPECT_EQ(engine.getRecord(4, "k", buffer), 0);
  EXPECT_EQ(std::string(buffer.data(), buffer.size()), "01234567");  // cut to the buffer
  EXPECT_EQ(engine.pending(), 0u);

  // A count of -1 does not run out: after three calls the entry is still pending.
  engine.fail("addVRecord", 2, 3, -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(engine.addVRecord(3, "r"), 2);
  EXPECT_EQ(engine.pending(), 1u);
}

TEST(ScriptedEngine, RecordsCallsWithTheirArguments) {
  ScriptedEngine engine;
  std::array<char, 200> buffer{};
  engine.selectInstance(engine.newInstance());
  // The explicit length 5 keeps the NUL inside the key. In the recorded text the NUL, 0xFF and the
  // quote appear as hex escapes, and the buffer only as its size, 200.
  engine.getRecord(2, std::string_view("AB\0\xFF\"", 5), buffer);
  engine.firstInSet(10, "abc", buffer, 2);
  engine.setLockEntry(20, 7, 2);
  // Making and selecting the instance are recorded too, so getRecord is at index 2.
  ASSERT_EQ(engine.calls().size(), 5u);
  EXPECT_EQ(engine.calls()[2].text(), R"(getRecord(2, "AB\x00\xFF\x22", 200))");
  EXPECT_EQ(engine.calls()[3].text(), R"(firstInSet(10, "abc", 200, 2))");
  EXPECT_EQ(engine.calls()[4].text(), "setLockEntry(20, 7, 2)");
  EXPECT_EQ(engine.calls()[4].instance, 1);
  EXPECT_EQ(engine.operations(),
            (std::vector<std::string>{"newInstance", "selectInstance", "getRecord", "firstInSet", "setLockEntry"}));
}

TEST(ScriptedEngine, PassesUnscriptedCallsToTheEngineBehind) {
  ScriptedEngine behind;
  behind.fail("deleteRecord", 100, 5);
  ScriptedEngine engine(&behind);
  engine.fail("addVRecord", 37, 5);

  // The front engine answers this itself; the call list of the engine behind, checked below, holds
  // only deleteRecord.
  EXPECT_EQ(engine.addVRecord(5, "x"), 37);
  EXPECT_EQ(engine.deleteRecord(5), 100);
  EXPECT_EQ(engine.report().error, 100);  // the behind engine's report
  EXPECT_EQ(engine.report().file, 5);
  EXPECT_EQ(behind.operations(), std::vector<std::string>{"deleteRecord"});

  // An error set in front must show in the reports of both engines.
  engine.setError(906);
  EXPECT_EQ(engine.report().error, 906);
  EXPECT_EQ(behind.report().error, 906);
}

}  // namespace
