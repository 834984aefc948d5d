// The built-in function table and the handlers built so far.
#include "script/funcs/tbasicfuncs.h"

#include <cmath>

namespace {

constexpr std::uint8_t kNumber = kwNumeric;
constexpr std::uint8_t kText = kwString;
constexpr std::uint8_t kNone = kwStatement;
constexpr std::uint8_t kRaw = kwStatement | kwRawLine;

}  // namespace

// Sorted by name in byte order: the lookup is a binary search.
const TKeywordEntry TBasicFuncs::functions[47] = {
    {"ABS", nullptr, 1, 1, 0x1, kNumber},
    {"ASC", nullptr, 1, 1, 0x0, kNumber},
    {"BEEP", nullptr, 0, 0, 0x0, kNone},
    {"CHECKBOXES$", nullptr, 1, 4, 0x0, kText},
    {"CHR$", nullptr, 1, 1, 0x1, kText},
    {"COMPARE", nullptr, 2, 3, 0x4, kNumber},
    {"CURRENTPATH$", nullptr, 0, 0, 0x0, kText},
    {"DATE$", nullptr, 0, 0, 0x0, kText},
    {"EXIT", keywordHandler(&TBasicFuncs::doExit), 0, 0, 0x0, kNone},
    {"FILEEXISTS", nullptr, 1, 1, 0x0, kNumber},
    {"FILESELECT$", nullptr, 2, 3, 0x0, kText},
    {"GETPROFILEINT", nullptr, 3, 4, 0x4, kNumber},
    {"GETPROFILESTRING$", nullptr, 3, 4, 0x0, kText},
    {"INPUTBOX$", nullptr, 1, 4, 0x0, kText},
    {"INPUTBOXES$", nullptr, 5, 16, 0x4921, kText},
    {"INPUTLISTBOX$", nullptr, 5, 11, 0x1, kText},
    {"INPUTMULTILISTBOX$", nullptr, 5, 11, 0x1, kText},
    {"INSTR", nullptr, 3, 4, 0x9, kNumber},
    {"INT", nullptr, 1, 1, 0x1, kNumber},
    {"KILL", nullptr, 1, 1, 0x0, kNumber},
    {"LCASE$", nullptr, 1, 1, 0x0, kText},
    {"LEFT$", nullptr, 2, 2, 0x2, kText},
    {"LEN", nullptr, 1, 1, 0x0, kNumber},
    {"LET", keywordHandler(&TBasicFuncs::doLet), 1, 1, 0x0, kRaw},
    {"LISTBOX$", nullptr, 1, 6, 0x30, kText},
    {"MID$", nullptr, 2, 3, 0x6, kText},
    {"MSGBOX", nullptr, 1, 3, 0x4, kNumber},
    {"MULTILISTBOX$", nullptr, 1, 11, 0x8, kText},
    {"PERMANENT", nullptr, 1, 2, 0x2, kNumber},
    {"PERMANENT$", nullptr, 1, 2, 0x0, kText},
    {"PERMANENTEXISTS", nullptr, 1, 1, 0x0, kNumber},
    {"PRINT", nullptr, 1, 2, 0x0, kNumber},
    {"READFILE$", nullptr, 1, 1, 0x0, kText},
    {"REM", keywordHandler(&TBasicFuncs::doRem), 0, 1, 0x0, kRaw},
    {"RIGHT$", nullptr, 2, 2, 0x2, kText},
    {"RND", nullptr, 0, 0, 0x0, kNumber},
    {"SGN", nullptr, 1, 1, 0x1, kNumber},
    {"SHELL", nullptr, 1, 2, 0x2, kNumber},
    {"STR$", nullptr, 1, 1, 0x1, kText},
    {"STRIP$", nullptr, 1, 3, 0x0, kText},
    {"TIME$", nullptr, 0, 0, 0x0, kText},
    {"TRACE", keywordHandler(&TBasicFuncs::doTrace), 0, 1, 0x1, kNumber},
    {"TRANSLATE$", nullptr, 3, 3, 0x0, kText},
    {"UCASE$", nullptr, 1, 1, 0x0, kText},
    {"VAL", nullptr, 1, 2, 0x2, kNumber},
    {"WORDSPACES", nullptr, 1, 1, 0x0, kNumber},
    {"WRITEFILE", nullptr, 2, 2, 0x0, kNumber},
};

TBasicFuncs::TBasicFuncs(TScriptHost* host) : TBasic(host) { addTable(functions, static_cast<int>(std::size(functions))); }

TBasicFuncs::TBasicFuncs() : TBasicFuncs(nullptr) {}

TBasicFuncs::~TBasicFuncs() = default;

void TBasicFuncs::doExit(TArgList&) { setEnd(); }

void TBasicFuncs::doRem(TArgList&) {}

void TBasicFuncs::doTrace(TArgList& arguments) {
  if (arguments.count() > 0) {
    double n = std::trunc(arguments.number(1));
    setTrace(std::isnan(n) ? 0 : n < -32768 ? -32768 : n > 32767 ? 32767 : static_cast<int>(n));
  }
  numericResult_ = traceLevel();
}

V_REGISTER(TBasicFuncs, "TBasicFuncs", vCreate<TBasicFuncs>, &TBasic::classRecord());
