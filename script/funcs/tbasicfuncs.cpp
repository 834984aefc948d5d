// The built-in function table and the handlers built so far.
#include "script/funcs/tbasicfuncs.h"

#include <cmath>

namespace {

// Ties the script's function names to their handlers and runs the handlers that steer the
// interpreter itself. A table row holds the name, the handler, the fewest and most arguments, a
// bit mask and the kind of result. The mask agrees with the positions that handlers read as
// numbers, the lowest bit being the first argument: SHELL has 0x2 and reads its second argument
// with number(). The constructor hands the table to TBasic, and the handlers then work through the
// interpreter's end flag, trace level and result registers.
constexpr std::uint8_t kNumber = kwNumeric;
constexpr std::uint8_t kText = kwString;
constexpr std::uint8_t kNone = kwStatement;
// Used by LET and REM, whose rows carry the raw-line flag beside the statement flag.
constexpr std::uint8_t kRaw = kwStatement | kwRawLine;

}  // namespace

// Sorted by name in byte order: the lookup is a binary search.
const TKeywordEntry TBasicFuncs::functions[47] = {
    {"ABS", keywordHandler(&TBasicFuncs::doAbs), 1, 1, 0x1, kNumber},
    {"ASC", keywordHandler(&TBasicFuncs::doAsc), 1, 1, 0x0, kNumber},
    {"BEEP", keywordHandler(&TBasicFuncs::doBeep), 0, 0, 0x0, kNone},
    {"CHECKBOXES$", keywordHandler(&TBasicFuncs::doCheckBoxes), 1, 4, 0x0, kText},
    {"CHR$", keywordHandler(&TBasicFuncs::doChr), 1, 1, 0x1, kText},
    {"COMPARE", keywordHandler(&TBasicFuncs::doCompare), 2, 3, 0x4, kNumber},
    {"CURRENTPATH$", keywordHandler(&TBasicFuncs::doCurrentPath), 0, 0, 0x0, kText},
    {"DATE$", keywordHandler(&TBasicFuncs::doDate), 0, 0, 0x0, kText},
    {"EXIT", keywordHandler(&TBasicFuncs::doExit), 0, 0, 0x0, kNone},
    {"FILEEXISTS", keywordHandler(&TBasicFuncs::doFileExists), 1, 1, 0x0, kNumber},
    {"FILESELECT$", keywordHandler(&TBasicFuncs::doFileSelect), 2, 3, 0x0, kText},
    {"GETPROFILEINT", keywordHandler(&TBasicFuncs::doGetProfileInt), 3, 4, 0x4, kNumber},
    {"GETPROFILESTRING$", keywordHandler(&TBasicFuncs::doGetProfileString), 3, 4, 0x0, kText},
    {"INPUTBOX$", keywordHandler(&TBasicFuncs::doInputBox), 1, 4, 0x0, kText},
    {"INPUTBOXES$", keywordHandler(&TBasicFuncs::doInputBoxes), 5, 16, 0x4921, kText},
    {"INPUTLISTBOX$", keywordHandler(&TBasicFuncs::doInputListBox), 5, 11, 0x1, kText},
    {"INPUTMULTILISTBOX$", keywordHandler(&TBasicFuncs::doInputMultiListBox), 5, 11, 0x1, kText},
    {"INSTR", keywordHandler(&TBasicFuncs::doInstr), 3, 4, 0x9, kNumber},
    {"INT", keywordHandler(&TBasicFuncs::doInt), 1, 1, 0x1, kNumber},
    {"KILL", keywordHandler(&TBasicFuncs::doKill), 1, 1, 0x0, kNumber},
    {"LCASE$", keywordHandler(&TBasicFuncs::doLCase), 1, 1, 0x0, kText},
    {"LEFT$", keywordHandler(&TBasicFuncs::doLeft), 2, 2, 0x2, kText},
    {"LEN", keywordHandler(&TBasicFuncs::doLen), 1, 1, 0x0, kNumber},
    {"LET", keywordHandler(&TBasicFuncs::doLet), 1, 1, 0x0, kRaw},
    {"LISTBOX$", keywordHandler(&TBasicFuncs::doListBox), 1, 6, 0x30, kText},
    {"MID$", keywordHandler(&TBasicFuncs::doMid), 2, 3, 0x6, kText},
    {"MSGBOX", keywordHandler(&TBasicFuncs::doMsgBox), 1, 3, 0x4, kNumber},
    {"MULTILISTBOX$", keywordHandler(&TBasicFuncs::doMultiListBox), 1, 11, 0x8, kText},
    {"PERMANENT", keywordHandler(&TBasicFuncs::doPermanent), 1, 2, 0x2, kNumber},
    {"PERMANENT$", keywordHandler(&TBasicFuncs::doPermanentString), 1, 2, 0x0, kText},
    {"PERMANENTEXISTS", keywordHandler(&TBasicFuncs::doPermanentExists), 1, 1, 0x0, kNumber},
    {"PRINT", keywordHandler(&TBasicFuncs::doPrint), 1, 2, 0x0, kNumber},
    {"READFILE$", keywordHandler(&TBasicFuncs::doReadFile), 1, 1, 0x0, kText},
    {"REM", keywordHandler(&TBasicFuncs::doRem), 0, 1, 0x0, kRaw},
    {"RIGHT$", keywordHandler(&TBasicFuncs::doRight), 2, 2, 0x2, kText},
    {"RND", keywordHandler(&TBasicFuncs::doRnd), 0, 0, 0x0, kNumber},
    {"SGN", keywordHandler(&TBasicFuncs::doSgn), 1, 1, 0x1, kNumber},
    {"SHELL", keywordHandler(&TBasicFuncs::doShell), 1, 2, 0x2, kNumber},
    {"STR$", keywordHandler(&TBasicFuncs::doStr), 1, 1, 0x1, kText},
    {"STRIP$", keywordHandler(&TBasicFuncs::doStrip), 1, 3, 0x0, kText},
    {"TIME$", keywordHandler(&TBasicFuncs::doTime), 0, 0, 0x0, kText},
    {"TRACE", keywordHandler(&TBasicFuncs::doTrace), 0, 1, 0x1, kNumber},
    {"TRANSLATE$", keywordHandler(&TBasicFuncs::doTranslate), 3, 3, 0x0, kText},
    {"UCASE$", keywordHandler(&TBasicFuncs::doUCase), 1, 1, 0x0, kText},
    {"VAL", keywordHandler(&TBasicFuncs::doVal), 1, 2, 0x2, kNumber},
    {"WORDSPACES", keywordHandler(&TBasicFuncs::doWordSpaces), 1, 1, 0x0, kNumber},
    {"WRITEFILE", keywordHandler(&TBasicFuncs::doWriteFile), 2, 2, 0x0, kNumber},
};

// A derived constructor body runs after this one, so TBConfFuncs adds its commands when these
// functions are already in place.
TBasicFuncs::TBasicFuncs(TScriptHost* host) : TBasic(host) {
  // The count comes from the array's declared bound. A new row needs a larger bound in the header
  // too; a bound larger than the rows would leave empty entries at the end, out of order for the
  // search.
  addTable(functions, static_cast<int>(std::size(functions)));
}

// Without a host, relative paths stay as given and MSGBOX returns without an answer.
TBasicFuncs::TBasicFuncs() : TBasicFuncs(nullptr) {}

TBasicFuncs::~TBasicFuncs() = default;

// Ends the script unconditionally, while the EXIT of TBConfFuncs first runs the frame's exit
// command and ends only on an answer of 0.
void TBasicFuncs::doExit(TArgList&) { setEnd(); }

void TBasicFuncs::doRem(TArgList&) {}

// Without an argument this only reports the level; with one it sets the level first and then
// reports it.
void TBasicFuncs::doTrace(TArgList& arguments) {
  if (arguments.count() > 0) {
    double n = std::trunc(arguments.number(1));
    // NaN is tested first because it would fail both comparisons and reach the cast. The limits
    // keep the cast in range: 40000 becomes 32767, and 2.9, already cut to 2, passes unchanged.
    setTrace(std::isnan(n) ? 0 : n < -32768 ? -32768 : n > 32767 ? 32767 : static_cast<int>(n));
  }
  // Read back from the interpreter, so the script gets the level in force rather than its own
  // argument.
  numericResult_ = traceLevel();
}

V_REGISTER(TBasicFuncs, "TBasicFuncs", vCreate<TBasicFuncs>, &TBasic::classRecord());
