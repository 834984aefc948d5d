// The conference command table.
#include "script/funcs/tbconffuncs.h"

// Sorted by name in byte order: the lookup is a binary search.
const TKeywordEntry TBConfFuncs::commands[38] = {
    {"ACTIVITYLOG", nullptr, 0, 0, 0x0, kwStatement},
    {"CHECKMAIL", nullptr, 0, 0, 0x0, kwStatement},
    {"CLOSE", nullptr, 0, 0, 0x0, kwStatement},
    {"CLOSEALL", nullptr, 0, 0, 0x0, kwStatement},
    {"COPY", nullptr, 0, 0, 0x0, kwStatement},
    {"CUT", nullptr, 0, 0, 0x0, kwStatement},
    {"DELETE", nullptr, 0, 0, 0x0, kwStatement},
    {"DELETEEXPIREDAPPENDS", nullptr, 0, 0, 0x0, kwStatement},
    {"EXIT", nullptr, 0, 0, 0x0, kwStatement},
    {"FONT", nullptr, 0, 0, 0x0, kwStatement},
    {"HELP", nullptr, 0, 0, 0x0, kwStatement},
    {"HELPCONTEXT", nullptr, 0, 0, 0x0, kwStatement},
    {"HOLDTOPIC", nullptr, 0, 0, 0x0, kwStatement},
    {"INFO", nullptr, 0, 0, 0x0, kwStatement},
    {"INSERTOBJECT", nullptr, 0, 0, 0x0, kwStatement},
    {"MEMBERS", nullptr, 0, 0, 0x0, kwStatement},
    {"NEW", nullptr, 0, 0, 0x0, kwStatement},
    {"NEWAPPEND", nullptr, 0, 0, 0x0, kwStatement},
    {"NEXTUPDATE", nullptr, 0, 0, 0x0, kwStatement},
    {"OPEN", nullptr, 0, 0, 0x0, kwStatement},
    {"OPENTOPIC", nullptr, 1, 1, 0x0, kwNumeric},
    {"PASTE", nullptr, 0, 0, 0x0, kwStatement},
    {"PREFERENCES", nullptr, 0, 0, 0x0, kwStatement},
    {"PRINT", nullptr, 0, 0, 0x0, kwStatement},
    {"RELEASETOPIC", nullptr, 0, 0, 0x0, kwStatement},
    {"RENAME", nullptr, 0, 0, 0x0, kwStatement},
    {"SEARCH", nullptr, 0, 0, 0x0, kwStatement},
    {"SEND", nullptr, 0, 0, 0x0, kwStatement},
    {"SENDCLOSE", nullptr, 0, 0, 0x0, kwStatement},
    {"SENDMAIL", nullptr, 0, 0, 0x0, kwStatement},
    {"SUPERVISOROPTIONS", nullptr, 0, 0, 0x0, kwStatement},
    {"TOOLBAR", nullptr, 0, 0, 0x0, kwStatement},
    {"UPDATES", nullptr, 0, 0, 0x0, kwStatement},
    {"USERINFO", nullptr, 0, 0, 0x0, kwStatement},
    {"USERLIST", nullptr, 0, 0, 0x0, kwStatement},
    {"VALIDATESTATUS", nullptr, 0, 0, 0x0, kwStatement},
    {"VIEWGALLERY", nullptr, 0, 0, 0x0, kwStatement},
    {"VIEWPANELS", nullptr, 0, 0, 0x0, kwStatement},
};

TBConfFuncs::TBConfFuncs(TScriptHost* host) : TBasicFuncs(host) { addCommands(); }

TBConfFuncs::TBConfFuncs() : TBConfFuncs(nullptr) {}

TBConfFuncs::~TBConfFuncs() = default;

void TBConfFuncs::addCommands() { addTable(commands, static_cast<int>(std::size(commands))); }

V_REGISTER(TBConfFuncs, "TBConfFuncs", vCreate<TBConfFuncs>, &TBasicFuncs::classRecord());
