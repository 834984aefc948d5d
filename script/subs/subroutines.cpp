// SUBs, CALL and INTERPRETCALL, parameters bound by reference, the return
// at END SUB and the running of script files.
#include <cstring>

#include "script/host/tscripthost.h"
#include "script/interp/scripttext.h"
#include "script/interp/tbasic.h"
#include "script/subs/tscriptfiles.h"

using namespace scripttext;

int TBasic::callExternal(const std::string&, const std::string&) { return 0; }

void TBasic::pushFrame() {
  frame_->controlStack.push_back(std::move(top_));
  top_ = std::make_unique<ControlRecord>();
  auto frame = std::make_unique<ScriptFrame>();
  frame->text = frame_->text;
  frame->global = frame_->global;
  frame->caller = frame_->global;
  frameStack_.push_back(std::move(frame_));
  frame_ = std::move(frame);
}

bool TBasic::popFrame() {
  if (frameStack_.empty()) return false;
  frame_ = std::move(frameStack_.back());
  frameStack_.pop_back();
  if (frame_->controlStack.empty()) {
    top_ = std::make_unique<ControlRecord>();
    return false;
  }
  top_ = std::move(frame_->controlStack.back());
  frame_->controlStack.pop_back();
  return true;
}

bool TBasic::findSub(const std::string& name, long& offset) {
  long saved = next_;
  bool found = false;
  next_ = firstStatement(0);
  while (text_[next_] != '\0') {
    const char* p = text_ + next_;
    const TKeywordEntry* row = findKeyword(p);
    // Only the whole name: CALL FOO never runs SUB FOOBAR.
    if (row && std::strcmp(row->name, "SUB") == 0 && startsWithNoCase(p, name)) {
      char after = p[name.size()];
      if (isBlank(after) || isLineEnd(after) || after == '(') {
        offset = next_;
        found = true;
        break;
      }
    }
    nextLine();
  }
  next_ = saved;
  return found;
}

void TBasic::doCall(TArgList& arguments) { call(arguments.position); }

void TBasic::doInterpretCall(TArgList& arguments) {
  std::string text = arguments.count() > 0 ? arguments.string(1).text : std::string();
  call(text.c_str());
}

void TBasic::call(const char* text) {
  const char* p = text;
  std::string name = readWord(p);
  // A copy up to the statement's end: the text of INTERPRETCALL goes when
  // the statement ends, and names on later lines are no arguments.
  std::string arguments(p, statementLength(p));
  frame_->callArguments = arguments;
  long offset = 0;
  if (findSub(name, offset)) {
    if (traceLevel_ >= 3) traceLine("   >>>  Calling internal subroutine:  ", name);
    if (traceLevel_ > 0) traceAppend("\r\n");
    top_->resume = next_;
    next_ = offset;
    frame_->caller = frame_.get();
    return;
  }
  if (traceLevel_ >= 3) traceLine("   >>>  Calling external subroutine:  ", name);
  if (traceLevel_ > 0) traceAppend("\r\n");
  if (callExternal(name, arguments)) return;
  // LIB.FOO is SUB FOO of LIB.mac; LIB is SUB MAIN (or the whole file) of
  // LIB.mac, for names of up to eight characters.
  std::string fileName, subName;
  auto period = name.find('.');
  if (period != std::string::npos) {
    fileName = name.substr(0, period) + ".mac";
    subName = name.substr(period + 1);
  } else if (name.size() <= 8) {
    fileName = name + ".mac";
    subName = "MAIN";
  }
  callFile(name, fileName, subName);
}

void TBasic::callFile(const std::string& name, const std::string& fileName, const std::string& subName) {
  std::string fileText;
  if (fileName.empty() || !host_ || !TScriptFiles(host_->scriptDirectory()).load(fileName, fileText)) {
    reportError("Subroutine not found:  ", name);
    return;
  }
  // Each file's run goes one level deeper into the program's stack: a file
  // that calls itself must stop the script, not the program.
  if (fileDepth_ >= kMaxFileDepth) {
    reportError("Script files nested too deeply:  ", name);
    stop_ = 1;
    return;
  }
  ScriptFrame* caller = frame_.get();
  const long statement = statementStart_, traced = tracedOffset_;
  const int indent = traceIndent_;
  const std::size_t depth = frameStack_.size();
  top_->resume = next_;
  pushFrame();
  top_->flags = ControlRecord::kTextBase;
  frame_->global = frame_.get();
  frame_->caller = caller;
  frame_->fileText = std::move(fileText);
  useText(frame_->fileText.c_str());
  ++fileDepth_;
  runSub(subName);
  --fileDepth_;
  // The file's run ended normally when it is back at its text base: the
  // caller goes on. After EXIT inside one of its SUBs the run ends.
  if (top_->is(ControlRecord::kTextBase)) end_ = 0;
  // Whatever the file's run left stacked (a SUB it stopped in) goes too.
  while (frameStack_.size() > depth) popFrame();
  text_ = frame_->text;
  next_ = top_->resume;
  statementStart_ = statement;
  tracedOffset_ = traced;
  traceIndent_ = indent;
  if (traceLevel_ >= 3) traceLine("   >>>  Returning from external subroutine:  ", name);
}

void TBasic::doSub(TArgList& arguments) {
  // A SUB that calls itself would stack frames until memory runs out.
  if (frameStack_.size() >= kMaxSubDepth) {
    const char* p = arguments.position;
    reportError("Subroutines nested too deeply:  ", readWord(p));
    stop_ = 1;
    return;
  }
  ScriptFrame* caller = frame_->caller;
  pushFrame();
  top_->flags = ControlRecord::kSubBase;
  top_->resume = next_;
  const char* p = arguments.position;
  readWord(p);
  // The formal names stand on the SUB line alone.
  bindParameters(std::string(p, statementLength(p)).c_str(), *caller);
}

void TBasic::bindParameters(const char* formals, ScriptFrame& caller) {
  std::string formal;
  int formalKind = 0;
  // A SUB line without names (also "SUB MAIN()") takes no parameters.
  if (!readName(formals, formal, formalKind)) return;
  if (!caller.callArguments) {
    reportError("No parameters were found", "");
    stop_ = 1;
    return;
  }
  const char* actuals = caller.callArguments->c_str();
  do {
    std::string actual;
    int actualKind = 0;
    const char* nameEnd = nullptr;
    TScriptValue* value = nullptr;
    if (readName(actuals, actual, actualKind, &nameEnd)) {
      // A name that goes on into an expression (x + 1) is no variable to
      // pass; the next argument begins after a comma.
      bool whole =
          *actuals == '\0' || *actuals == ')' || std::memchr(nameEnd, ',', static_cast<std::size_t>(actuals - nameEnd));
      if (whole) value = lookupVariable(caller, actual);
    }
    if (!value) {
      reportError("Not enough parameters were found", "");
      stop_ = 1;
      return;
    }
    if (actualKind != formalKind) {
      reportError("Conflicting parameter types", "");
      stop_ = 1;
      return;
    }
    frame_->bind(formal, value);
  } while (readName(formals, formal, formalKind));
}

void TBasic::endSub() {
  if (traceLevel_ > 0) traceAppend("\r\n");
  if (!top_->is(ControlRecord::kSubBase)) {
    logError(top_->is(ControlRecord::kIfBlock) ? "Premature 'End Sub'; missing 'End If'\r\n"
                                               : "Premature 'End Sub'; missing 'Wend'\r\n");
    stop_ = 1;
    return;
  }
  if (!popFrame()) {
    end_ = 1;
    return;
  }
  next_ = top_->resume;
  // Back at a text's base: that text's run is over.
  if (top_->flags == ControlRecord::kTextBase) end_ = 1;
}
