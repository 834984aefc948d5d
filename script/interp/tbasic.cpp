// The interpreter object, the statement loop and the control statements.
#include "script/interp/tbasic.h"

#include <cstring>

#include "foundation/tstring.h"
#include "platform/win/winstring.h"
#include "script/host/tscripthost.h"
#include "script/interp/scripttext.h"

using namespace scripttext;

// Steps through a text line by line: runSub marks the current line with statementStart_, moves
// next_ to the line below and then executes, so a handler jumps by changing next_. Open blocks
// nest through top_, the innermost record, with the enclosing ones on the running frame's
// controlStack. The loop ends once stop_ (a failure) or end_ (a finished run) is set. setText
// clears neither, so a further run needs reset first.
TBasic::TBasic(TScriptHost* host) : host_(host) { reset(); }

TBasic::TBasic() : TBasic(nullptr) {}

// Frames and records still stacked when a run ended early go with their
// unique pointers; parameters are only aliases, so the order is free.
TBasic::~TBasic() = default;

void TBasic::reset() {
  stringResult_.clear();
  numericResult_ = 0;
  frameStack_.clear();
  traceWindow_.reset();
  mainText_.clear();
  text_ = nullptr;
  traceIndent_ = stop_ = traceLevel_ = end_ = 0;
  statementStart_ = next_ = tracedOffset_ = 0;
  fileDepth_ = callDepth_ = sinceAsked_ = 0;
  tooComplex_ = false;
  // The tables of derived classes, registered by their constructors, stay.
  if (tables_.empty()) addTable(statements, static_cast<int>(std::size(statements)));
  top_ = std::make_unique<ControlRecord>();
  top_->flags = ControlRecord::kTextBase;
  frame_ = std::make_unique<ScriptFrame>();
  frame_->global = frame_->caller = frame_.get();
}

void TBasic::setText(std::string_view text) {
  mainText_.assign(text.data(), text.size());
  useText(mainText_.c_str());
}

void TBasic::useText(const char* text) {
  // The frame keeps the pointer too, since callFile takes text_ back from the caller's frame after
  // a file's run.
  text_ = frame_->text = text;
  statementStart_ = next_ = firstStatement(0);
}

// NUL is no filler, so the scan halts at the end of the text.
long TBasic::firstStatement(long offset) const {
  while (isFiller(text_[offset])) ++offset;
  return offset;
}

void TBasic::nextLine() {
  for (;;) {
    while (!isLineEnd(text_[next_])) ++next_;
    // Line ends are filler as well, so one step passes blank lines and the next line's indent.
    next_ = firstStatement(next_);
    if (text_[next_] != '\'') return;
  }
}

int TBasic::runMain() { return runSub("MAIN"); }

int TBasic::runSub(const std::string& name) {
  long subOffset = 0;
  bool found = text_ && findSub(name, subOffset);
  if (!text_ || (!found && lstrcmpi(name, "MAIN") != 0)) {
    reportError("Subroutine not found ", name);
    return stop_;
  }
  bool entered = false;
  // A SUB line reached by a statement's jump (CALL) is that SUB's start;
  // only one reached from the line above ends the text's leading part.
  bool jumpedTo = false;
  while (!end_ && !stop_ && text_[statementStart_] != '\0') {
    if (++sinceAsked_ >= kAskEvery && interrupted()) break;
    tracedOffset_ = statementStart_;
    const char* line = text_ + statementStart_;
    // The text's leading lines run first; the first SUB line below them is swapped for the
    // requested SUB. With x = 1 above SUB A and SUB MAIN, a run of MAIN does x = 1, then goes to
    // SUB MAIN.
    if (!entered && !jumpedTo && startsWithNoCase(line, "SUB") && (line[3] == ' ' || line[3] == '\t')) {
      if (!found) break;
      entered = true;
      statementStart_ = next_ = tracedOffset_ = subOffset;
    }
    if (traceLevel_ > 0) {
      traceIndent_ = 0;
      while (tracedOffset_ - traceIndent_ > 0 && text_[tracedOffset_ - traceIndent_ - 1] == ' ') ++traceIndent_;
      traceLine("", text_ + statementStart_);
    }
    // Must come before the execution: CALL stores next_ as its return point, and IF and WHILE
    // start skipping from it.
    nextLine();
    long following = next_;
    const char* position = text_ + statementStart_;
    if (executeStatement(position)) reportError("Error in statement:  ", text_ + statementStart_);
    jumpedTo = next_ != following;
    statementStart_ = next_;
  }
  return stop_;
}

bool TBasic::interrupted() {
  sinceAsked_ = 0;
  if (!host_) return false;
  TScriptHost::Interruption why = host_->interruption();
  if (why == TScriptHost::Interruption::kNone) return false;
  // The statement that would have run next shows where the run was.
  reportError(resString(why == TScriptHost::Interruption::kBreak ? 8130 : 8131), text_ + statementStart_);
  stop_ = 1;
  return true;
}

// ---- IF, ELSEIF, ELSE, END IF

void TBasic::openRecord(std::uint8_t flags) {
  frame_->controlStack.push_back(std::move(top_));
  top_ = std::make_unique<ControlRecord>();
  top_->flags = flags;
}

void TBasic::closeRecord() {
  // With nothing stacked, top_ is the frame's base record, which must stay.
  if (frame_->controlStack.empty()) return;
  top_ = std::move(frame_->controlStack.back());
  frame_->controlStack.pop_back();
}

namespace {

// The last place at or before `from` where the word begins (case ignored)
// with all of it inside the first `length` characters; -1 when none.
long lastWord(const char* text, long length, long from, std::string_view word) {
  auto n = static_cast<long>(word.size());
  for (long at = std::min(from, length - n); at >= 0; --at) {
    if (startsWithNoCase(text + at, word)) return at;
  }
  return -1;
}

}  // namespace

void TBasic::doIf(TArgList& arguments) {
  // Opened even when the condition proves false, so END IF finds a record to close.
  openRecord(ControlRecord::kIfBlock);
  top_->resume = next_;
  const char* condition = arguments.position;
  auto length = static_cast<long>(statementLength(condition));
  // In "x > 1 then", 10 characters long, the word is found at 5 and the first 5 characters are
  // evaluated. Without THEN the condition counts as false.
  long then = lastWord(condition, length, std::max(length - 4, 0L), " then");
  if (then > 0 && evaluateNumber(condition, static_cast<std::size_t>(then)) != 0) {
    top_->flags |= ControlRecord::kTaken;
  } else if (!stop_) {
    skipBlock(false, true);
  }
}

void TBasic::doElseIf(TArgList& arguments) {
  // Reached with a branch taken, this line ends that branch and the scan goes to END IF; otherwise
  // the earlier conditions failed and this one is tried.
  if (top_->is(ControlRecord::kTaken)) {
    skipBlock(false, false);
    return;
  }
  const char* condition = arguments.position;
  auto length = static_cast<long>(statementLength(condition));
  long then = std::max(lastWord(condition, length, length, "then"), 0L);
  if (evaluateNumber(condition, static_cast<std::size_t>(then)) != 0) {
    top_->flags |= ControlRecord::kTaken;
  } else if (!stop_) {
    skipBlock(false, true);
  }
}

void TBasic::doElse(TArgList&) {
  if (top_->is(ControlRecord::kTaken)) skipBlock(false, false);
}

void TBasic::doEnd(TArgList& arguments) {
  const char* what = arguments.position;
  if (top_->is(ControlRecord::kIfBlock) && startsWithNoCase(what, "If")) {
    closeRecord();
  } else if (startsWithNoCase(what, "Sub")) {
    endSub();
  }
}

// The closing line is left as next_, not passed, so END IF or WEND still runs and closes its
// record. depth counts inner blocks: an ELSE stops the scan only at depth 0, so one belonging to
// an inner IF is passed over.
void TBasic::skipBlock(bool loop, bool branches) {
  int depth = 0;
  while (text_[next_] != '\0') {
    const char* p = text_ + next_;
    const TKeywordEntry* row = findKeyword(p);
    if (!row) return;
    std::string_view name = row->name;
    bool closes = loop ? name == "WEND" : name == "END" && startsWithNoCase(p, "If");
    if (name == (loop ? "WHILE" : "IF")) {
      ++depth;
    } else if (!loop && branches && depth == 0 && (name == "ELSEIF" || name == "ELSE")) {
      return;
    } else if (closes) {
      if (depth == 0) return;
      --depth;
    }
    nextLine();
  }
}

// ---- WHILE and WEND

void TBasic::doWhile(TArgList& arguments) {
  // WEND jumps back here with the loop's record on top, so an equal offset means another pass; a
  // new record's -1 matches no line.
  if (top_->loopStart != statementStart_) {
    openRecord(ControlRecord::kWhileLoop);
    top_->loopStart = statementStart_;
    top_->loopEnd = 0;
  }
  if (arguments.count() > 0) {
    if (arguments.number(1) != 0) {
      top_->flags |= ControlRecord::kTaken;
      return;
    }
    top_->flags &= static_cast<std::uint8_t>(~ControlRecord::kTaken);
    // Known after one full pass, this offset saves scanning for WEND again.
    if (top_->loopEnd != 0) {
      next_ = top_->loopEnd;
      return;
    }
  }
  skipBlock(true, false);
}

void TBasic::doWend(TArgList&) {
  if (!top_->is(ControlRecord::kWhileLoop)) return;
  if (top_->is(ControlRecord::kTaken)) {
    // With WHILE at offset 10 and WEND at 40, a pass stores 40 and returns to 10; once the
    // condition fails, WHILE jumps to 40 and WEND, finding kTaken cleared, closes the record.
    top_->loopEnd = statementStart_;
    next_ = top_->loopStart;
  } else {
    closeRecord();
  }
}

// ---- GOTO

void TBasic::doGoto(TArgList& arguments) {
  const char* p = arguments.position;
  const char* end = p;
  while (*end && !isBlank(*end)) ++end;
  // The colon keeps GOTO done from stopping at a label done2:.
  std::string label = std::string(p, end) + ":";
  long saved = next_;
  next_ = firstStatement(0);
  while (text_[next_] != '\0') {
    if (startsWithNoCase(text_ + next_, label)) {
      nextLine();
      // GOTO leaves every block and loop of the running SUB.
      while (!top_->is(ControlRecord::kSubBase) && !top_->is(ControlRecord::kTextBase) && !frame_->controlStack.empty())
        closeRecord();
      return;
    }
    nextLine();
  }
  reportError("\nGoto label could not be found ", std::string(p, end) + " ");
  next_ = saved;
  stop_ = 1;
}

V_REGISTER(TBasic, "TBasic", vCreate<TBasic>, &VObject::classRecord());
