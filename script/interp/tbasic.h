// TBasic: the interpreter of the script language. A text runs statement by
// statement, one a line, with IF blocks, WHILE loops, GOTO and labels, SUBs
// whose parameters are the callers' variables, calls into script files,
// numeric and string expressions, error entries and a trace of five levels.
// Everything outside the interpreter is reached through its host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/views/core/vobject.h"
#include "script/expr/tscriptvalue.h"
#include "script/interp/scriptframe.h"
#include "script/tables/tkeywordentry.h"

class TScriptHost;
class TTraceOutput;
struct TExprOperand;

class TBasic : public VObject {
  V_CLASS(TBasic);

  // Boxes, the error log, the trace window and script files go through
  // the host; without one, errors only stop the run.
  explicit TBasic(TScriptHost* host);
  TBasic();
  ~TBasic() override;
  TBasic(const TBasic&) = delete;
  TBasic& operator=(const TBasic&) = delete;

  // The start state: no text, flags, offsets and the trace level 0, a
  // text base record and a first frame that is its own global frame; the
  // statement table is registered the first time.
  void reset() override;
  // Makes (a copy of) the text the script to run, from its first
  // non-blank character.
  void setText(std::string_view text);
  // Runs SUB MAIN, or the text from its top when it has none; the stop
  // flag (non-zero: an error ended the run, reported already).
  int runMain();
  int runSub(const std::string& name);

  // The row of the keyword at the position, which a direct hit moves past
  // the keyword and its blanks; an assignment gives LET's row and a label
  // REM's, the position staying. Null when the text is neither.
  const TKeywordEntry* findKeyword(const char*& position) const;
  // Parses and runs one statement or function call at the position, which
  // is moved past what was parsed; the stop flag.
  virtual int executeStatement(const char*& position);
  // Offered every call of a SUB outside the text before script files are
  // searched; non-zero when it took the call. No class takes one.
  virtual int callExternal(const std::string& name, const std::string& arguments);

  // What a run leaves behind.
  bool stopped() const { return stop_ != 0; }
  int traceLevel() const { return traceLevel_; }
  // A variable as the current frame sees it, or null.
  const TScriptValue* variable(std::string_view name) const;
  double numericResult() const { return numericResult_; }
  const TScriptString& stringResult() const { return stringResult_; }

 protected:
  // Registers a table of rows sorted by name; later tables are searched
  // first.
  void addTable(const TKeywordEntry* rows, int count);
  TScriptHost* host() const { return host_; }

  // Errors: an entry of the message and the offending text (cut at its
  // line end and to 79 characters), or an entry of its own; each is
  // appended to the error log and announced by the warning box. Neither
  // sets the stop flag.
  void reportError(std::string_view message, std::string_view offending);
  void logError(std::string_view entry);
  void setStop() { stop_ = 1; }
  void setEnd() { end_ = 1; }

  // Trace: a line of the indent, the prefix and the text; raw text at the
  // end of the window; TRACE(-n) sets level n and opens a window when this
  // run has none open, any other n switches tracing off.
  void traceLine(std::string_view prefix, std::string_view text);
  void traceAppend(const std::string& text);
  void setTrace(int n);

  // Expressions over a span of text.
  // `masked`, when given, tells whether the number was made from a masked
  // text.
  double evaluateNumber(const char* position, std::size_t length, bool* masked = nullptr);
  void evaluateString(const char* position, std::size_t length, TScriptString& target);
  // Characters up to CR, LF, NUL or an apostrophe outside double quotes.
  static std::size_t statementLength(const char* position);

  // LET: also every line that the lookup takes for an assignment.
  void doLet(TArgList& arguments);

  // The result registers that handlers write.
  double numericResult_ = 0;
  TScriptString stringResult_;
  // The numeric result was made from a masked text: the trace hides it.
  bool numericMasked_ = false;
  // Above zero while a masked text is evaluated as an expression (VAL):
  // its trace lines and error entries show asterisks for its text.
  int maskedSource_ = 0;
  std::string hideMasked(std::string_view text) const;

 private:
  static const TKeywordEntry statements[10];

  // Dispatch.
  static std::string readWord(const char*& position);
  const TKeywordEntry* lookup(const std::string& word) const;
  void traceResult(const TKeywordEntry& row, const char* from, const char* to);

  // The statement loop.
  void useText(const char* text);
  void nextLine();
  long firstStatement(long offset) const;

  // Control statements.
  void doIf(TArgList& arguments);
  void doElseIf(TArgList& arguments);
  void doElse(TArgList& arguments);
  void doEnd(TArgList& arguments);
  void doWhile(TArgList& arguments);
  void doWend(TArgList& arguments);
  void doGoto(TArgList& arguments);
  void openRecord(std::uint8_t flags);
  void closeRecord();
  // Moves the next-statement offset past the lines of an IF block (to its
  // END IF, or with `branches` to its next ELSEIF or ELSE) or of a loop (to
  // its WEND), over nested ones; a line without a keyword ends the scan.
  void skipBlock(bool loop, bool branches);

  // Subroutines and script files.
  void doSub(TArgList& arguments);
  void doCall(TArgList& arguments);
  void doInterpretCall(TArgList& arguments);
  void call(const char* text);
  void callFile(const std::string& name, const std::string& fileName, const std::string& subName);
  void endSub();
  bool findSub(const std::string& name, long& offset);
  void pushFrame();
  bool popFrame();
  void bindParameters(const char* formals, ScriptFrame& caller);

  // Variables.
  static bool readName(const char*& position, std::string& name, int& kind, const char** nameEnd = nullptr);
  TScriptValue* findVariable(const char*& position, int& kind) const;
  static TScriptValue* lookupVariable(const ScriptFrame& frame, std::string_view name);
  void defineVariable(const std::string& name, const TScriptValue& value, int kind);
  // An operand of an expression that names no variable: a function call,
  // or an assignment made there that names it. False after an error.
  bool callOperand(const char*& position, const char* message, TExprOperand& operand);

  TScriptHost* host_ = nullptr;
  std::weak_ptr<TTraceOutput> traceWindow_;
  std::vector<std::unique_ptr<ScriptFrame>> frameStack_;
  std::unique_ptr<ControlRecord> top_;
  std::unique_ptr<ScriptFrame> frame_;
  std::string mainText_;
  const char* text_ = nullptr;
  int traceIndent_ = 0;
  int stop_ = 0;
  int traceLevel_ = 0;
  long statementStart_ = 0;
  int end_ = 0;
  std::vector<std::pair<int, const TKeywordEntry*>> tables_;
  long next_ = 0;
  long tracedOffset_ = 0;
  // Script files running one inside another.
  int fileDepth_ = 0;
  static constexpr int kMaxFileDepth = 32;
  // SUBs (and script files) running one inside another: their frames.
  static constexpr std::size_t kMaxSubDepth = 256;
  // Function calls nested inside one another within expressions; the
  // limit keeps the stack small even where frames are large.
  int callDepth_ = 0;
  static constexpr int kMaxCallDepth = 500;
  // An expression went past that limit: the run is stopping, and the calls
  // it unwinds through report nothing more.
  bool tooComplex_ = false;
  // Statements run since the host was last asked whether to stop; asking
  // only now and then keeps loops fast.
  int sinceAsked_ = 0;
  static constexpr int kAskEvery = 256;
  // Asks the host; on a stop, reports why at the statement and sets the
  // stop flag.
  bool interrupted();
};

// Toward zero into 16 bits, wrapping as the integers of the language do:
// how operators and handlers take a count or a position.
std::int16_t toInt16(double value);
// Number formatting as "%g" does it, whatever the locale.
std::string formatG(double value);
// The string's numeric code: the sum over its characters c(i) of
// (1 + 95 i) (c(i) AND 0x7F).
double stringCode(std::string_view text);
