/*
 * Holds one constant table that ties each frame method to its menu, text, key and rules, together
 * with the small predicates those rules are made of. The predicates read nothing but the state
 * snapshot they are given, so an answer is as fresh as that snapshot. Callers walk the rows in
 * order to lay out menus, or look a row up by its method and pass it on with a state to learn
 * whether the command is on or checked.
 */
#include "frame/menus/tframecommands.h"

#include "platform/views/kernel/vkeys.h"

namespace {

using S = TMenuState;
using M = TFrameMenu;

// The comment editor has the focus; otherwise an edit line may have it.
bool richFocus(const S& s) { return s.richEditor && s.editorFocused; }
// The comment editor wins when both flags are set, so the editing rules below see one target at a
// time.
bool lineFocus(const S& s) { return !richFocus(s) && s.lineEdit; }
bool writable(const S& s) { return richFocus(s) && !s.readOnly; }

bool conversation(const S& s) { return s.conversation(); }
// Stricter than conversation: an object active in place turns Send, Send and Close, and Save off,
// while Close stays on.
bool sendable(const S& s) { return s.conversation() && !s.inPlace; }
bool anyWindow(const S& s) { return s.window != S::Window::kNone; }
// Becomes false as soon as the topic is held, so holdable and releasable are never true for the
// same state.
bool holdable(const S& s) { return s.conversation() && s.joined && !s.held && s.unread; }
// A held topic can always be released, also once its new comments are
// gone; only holding needs new comments.
bool releasable(const S& s) { return s.conversation() && s.joined && s.held; }
bool printable(const S& s) { return s.richEditor; }
bool mailable(const S& s) { return !s.inPlace && s.mail && s.mailbox; }
// In the comment editor a selection is needed, but in an edit line any text is enough, selected or
// not. A read-only comment with a selection therefore refuses Cut and still allows Copy.
bool cuttable(const S& s) { return (writable(s) && s.hasSelection) || (lineFocus(s) && !s.lineEmpty); }
bool copyable(const S& s) { return (richFocus(s) && s.hasSelection) || (lineFocus(s) && !s.lineEmpty); }
// The clipboard is looked at for the comment editor alone; an edit line with the focus offers
// Paste whatever canPaste says.
bool pastable(const S& s) { return (writable(s) && s.canPaste) || lineFocus(s); }
bool specialPastable(const S& s) { return writable(s) && s.canPaste; }
bool selectable(const S& s) { return richFocus(s) || lineFocus(s); }
// Serves the row the editor fills: by the table's own rule that item is always grey, and only the
// editor can make it usable.
bool never(const S&) { return false; }
bool searchable(const S& s) { return !s.suspended; }
bool postMaster(const S& s) { return s.mail && (s.supervisor || s.postMasterOn); }
// The rights: New needs the supervisor or a manager that lets users make
// topics; the Moderator menu needs the active topic's moderator or the
// supervisor, and on a window without conversation it offers the
// supervisor's Rename alone; the Supervisor menu is the supervisor's.
bool mayCreate(const S& s) { return s.mayCreateTopics; }
bool moderates(const S& s) { return s.conversation() && (s.moderator || s.supervisor); }
// The root window fails moderates because it has no conversation, so the supervisor's right there
// is asked for separately; a moderator flag alone does not help.
bool mayRename(const S& s) { return moderates(s) || (s.window == S::Window::kRoot && s.supervisor); }
bool supervises(const S& s) { return s.supervisor; }

bool toolbarShown(const S& s) { return s.record && s.toolbarShown; }
bool stickersShown(const S& s) { return s.record && s.stickersShown; }
bool statusBarShown(const S& s) { return s.record && s.statusBarShown; }
// Tests the record too, instead of just negating joinedOnly, so that without a record neither of
// the two topic choices is checked.
bool allTopics(const S& s) { return s.record && !s.joinedOnly; }
bool joinedOnly(const S& s) { return s.record && s.joinedOnly; }
bool textOnly(const S& s) { return s.record && s.picturesOff; }
// Without a record the style counts as panels. As textOnly is then false, Panels is the one View
// choice still checked when nobody's record is loaded.
int pictureStyle(const S& s) { return s.record ? s.pictureStyle : int{CUserData::kPanels}; }
// Pictures off takes precedence over the stored style, so at most one of gallery, panels and
// textOnly is true for a state.
bool gallery(const S& s) { return !textOnly(s) && pictureStyle(s) == CUserData::kGallery; }
bool panels(const S& s) { return !textOnly(s) && pictureStyle(s) == CUserData::kPanels; }

// The null method is what marks a separator; the menu and its place in the table decide where the
// line is drawn.
constexpr TFrameCommand kSeparator(M menu) { return {nullptr, menu, 0, 0, nullptr, nullptr}; }

// Order matters twice. Rows of one menu appear in it as they stand here, and a lookup by method
// stops at the first match. pasteSpecial has two rows: 383 with the real rule must stay before
// 387, or the lookup would find the rule that is never true and refuse the command. releaseTopic
// belongs to no menu, since the Hold item takes over its text and method. A new Edit row before
// 387 also moves the position at which the object item is rebuilt.
const TFrameCommand kCommands[] = {
    {&CTopView::newTopic, M::kTopic, 357, 0, mayCreate, nullptr},
    {&CTopView::open, M::kTopic, 367, K_Ctrl | 'O', nullptr, nullptr},
    {&CTopView::closeTopic, M::kTopic, 371, 0, conversation, nullptr},
    {&CTopView::closeAll, M::kTopic, 372, 0, nullptr, nullptr},
    {&CTopView::send, M::kTopic, 368, K_Ctrl | 'D', sendable, nullptr},
    {&CTopView::sendClose, M::kTopic, 369, K_Ctrl | 'E', sendable, nullptr},
    {&CTopView::save, M::kTopic, 370, K_Ctrl | 'S', sendable, nullptr},
    kSeparator(M::kTopic),
    {&CTopView::updates, M::kTopic, 378, K_Ctrl | 'U', nullptr, nullptr},
    {&CTopView::nextUpdate, M::kTopic, 359, K_Ctrl | 'T', nullptr, nullptr},
    // One item: it reads Release and runs it while the topic is held.
    {&CTopView::holdTopic, M::kTopic, 360, 0, holdable, nullptr},
    {&CTopView::releaseTopic, M::kNone, 361, 0, releasable, nullptr},
    kSeparator(M::kTopic),
    {&CTopView::members, M::kTopic, 350, K_Ctrl | 'M', anyWindow, nullptr},
    {&CTopView::info, M::kTopic, 358, 0, anyWindow, nullptr},
    kSeparator(M::kTopic),
    {&CTopView::print, M::kTopic, 373, K_Ctrl | 'P', printable, nullptr},
    {&CTopView::printSetup, M::kTopic, 374, 0, nullptr, nullptr},
    kSeparator(M::kTopic),
    {&CTopView::sendMail, M::kTopic, 375, 0, mailable, nullptr},
    kSeparator(M::kTopic),
    {&CTopView::exit, M::kTopic, 376, 0, nullptr, nullptr},

    {&CTopView::cut, M::kEdit, 380, 0, cuttable, nullptr},
    {&CTopView::copy, M::kEdit, 381, 0, copyable, nullptr},
    {&CTopView::paste, M::kEdit, 382, 0, pastable, nullptr},
    {&CTopView::pasteSpecial, M::kEdit, 383, 0, specialPastable, nullptr},
    kSeparator(M::kEdit),
    {&CTopView::insertObject, M::kEdit, 384, 0, writable, nullptr},
    {&CTopView::pasteSpecial, M::kEdit, 387, 0, never, nullptr, true},
    kSeparator(M::kEdit),
    {&CTopView::selectAll, M::kEdit, 385, 0, selectable, nullptr},

    {&CTopView::search, M::kSearch, 389, 0, searchable, nullptr},

    {&CTopView::viewToolbar, M::kView, 398, 0, nullptr, toolbarShown},
    {&CTopView::viewStickers, M::kView, 400, 0, nullptr, stickersShown},
    {&CTopView::viewStatusBar, M::kView, 474, 0, nullptr, statusBarShown},
    kSeparator(M::kView),
    {&CTopView::viewAllTopics, M::kView, 395, 0, nullptr, allTopics},
    {&CTopView::viewJoinedOnly, M::kView, 394, 0, nullptr, joinedOnly},
    kSeparator(M::kView),
    {&CTopView::viewGallery, M::kEnvironment, 391, 0, nullptr, gallery},
    {&CTopView::viewPanels, M::kEnvironment, 392, 0, nullptr, panels},
    {&CTopView::viewTextOnly, M::kEnvironment, 393, 0, nullptr, textOnly},

    {&CTopView::preferences, M::kOptions, 397, 0, nullptr, nullptr},
    {&CTopView::userInfo, M::kOptions, 396, 0, nullptr, nullptr},
    {&CTopView::toolbar, M::kOptions, 399, 0, nullptr, nullptr},
    {&CTopView::font, M::kOptions, 377, 0, nullptr, nullptr},
    kSeparator(M::kOptions),
    {&CTopView::userList, M::kOptions, 414, 0, nullptr, nullptr},
    {&CTopView::validateStatusCommand, M::kOptions, 514, 0, nullptr, nullptr},
    {&CTopView::postMasterOptions, M::kOptions, 545, 0, postMaster, nullptr},

    {&CTopView::moveTopic, M::kModerator, 401, 0, moderates, nullptr},
    {&CTopView::rename, M::kModerator, 402, 0, mayRename, nullptr},
    {&CTopView::deleteTopic, M::kModerator, 403, 0, moderates, nullptr},
    {&CTopView::deleteAppends, M::kModerator, 404, 0, moderates, nullptr},

    {&CTopView::activityLog, M::kUtilities, 406, 0, supervises, nullptr},
    {&CTopView::deleteExpiredAppends, M::kUtilities, 407, 0, supervises, nullptr},
    {&CTopView::supervisorOptions, M::kSupervisor, 408, 0, supervises, nullptr},

    {&CTopView::help, M::kHelp, 409, 0, nullptr, nullptr},
    {&CTopView::helpSearch, M::kHelp, 410, 0, nullptr, nullptr},
    {&CTopView::helpOnHelp, M::kHelp, 411, 0, nullptr, nullptr},
    kSeparator(M::kHelp),
    {&CTopView::about, M::kHelp, 412, 0, nullptr, nullptr},

    {&CTopView::showNetworkData, M::kNone, 0, K_Ctrl | K_Alt | 'N', nullptr, nullptr},
    {&CTopView::toggleOleLog, M::kNone, 0, K_Ctrl | K_Alt | 'O', nullptr, nullptr},
    {static_cast<CTopView::Command>(&CTopViewSub::togglePollCaption), M::kNone, 0, K_Ctrl | K_Alt | 'P', nullptr,
     nullptr},
    {&CTopView::traceSettings, M::kNone, 0, K_Ctrl | K_Alt | 'T', nullptr, nullptr},
    {&CTopView::helpContext, M::kNone, 0, VK_F1, nullptr, nullptr},
    {&CTopView::newAppend, M::kNone, 0, 0, nullptr, nullptr},
};

}  // namespace

// The rows are static, so pointers to them stay valid and can be compared by address, as the menus
// do with the rows of their items.
std::span<const TFrameCommand> frameCommands() { return kCommands; }

// Null is turned away first because separators carry a null method, and the search would otherwise
// return the first of them as a command.
const TFrameCommand* findFrameCommand(CTopView::Command method) {
  if (!method) return nullptr;
  for (const TFrameCommand& row : kCommands) {
    if (row.method == method) return &row;
  }
  return nullptr;
}

// The tests go from strongest to weakest: a separator is never on, shutdown then overrides the
// row's own rule, and a row without a rule is on. During shutdown Print is off even with an editor
// open, while Exit is on.
bool commandEnabled(const TFrameCommand& row, const TMenuState& state) {
  if (!row.method) return false;
  if (state.shuttingDown) return row.method == &CTopView::exit;
  return !row.enabled || row.enabled(state);
}

// Shutdown plays no part here, so a greyed item keeps its check mark.
bool commandChecked(const TFrameCommand& row, const TMenuState& state) { return row.checked && row.checked(state); }
