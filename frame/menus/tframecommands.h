// The frame's commands, one row each: the menu that shows it and where,
// its accelerator, and the rules that grey and check it. The menu
// builder, the accelerators, the state before a menu opens and the guard
// every command runs behind all read this one table, so a command greyed
// in its menu is refused however it is reached.
#pragma once

#include <cstdint>
#include <span>

#include "frame/window/ctopview.h"

// What the rules look at, taken from the frame when a menu opens or a
// command is asked for.
struct TMenuState {
  enum class Window : std::uint8_t { kNone, kRoot, kTopic };
  // The active topic window: none, one without a conversation (the root
  // topic's or any topic of subtopics only), one with its conversation.
  Window window = Window::kNone;
  bool inPlace = false;  // an object is active in place
  bool suspended = false;
  bool shuttingDown = false;
  bool supervisor = false;
  bool moderator = false;                             // of the active topic
  bool mayCreateTopics = false;                       // the supervisor, or the manager allows it
  bool joined = false, held = false, unread = false;  // the active topic
  // The current editor, when it is a comment editor.
  bool richEditor = false, editorFocused = false, readOnly = false, hasSelection = false, canPaste = false;
  // An edit line has the focus instead.
  bool lineEdit = false, lineEmpty = true;
  bool mail = false, mailbox = false, postMasterOn = false;
  // The user's record, for the View menus' checks.
  bool record = false, toolbarShown = false, stickersShown = false, statusBarShown = false, joinedOnly = false,
       picturesOff = false;
  int pictureStyle = CUserData::kPanels;

  bool conversation() const { return window == Window::kTopic; }
};

enum class TFrameMenu : std::uint8_t {
  kNone,  // reached by its key or a script only
  kTopic,
  kEdit,
  kSearch,
  kView,
  kEnvironment,
  kOptions,
  kModerator,
  kSupervisor,
  kUtilities,
  kHelp,
};

struct TFrameCommand {
  using Rule = bool (*)(const TMenuState&);
  CTopView::Command method;  // null: a separator
  TFrameMenu menu;
  std::uint16_t text;  // the item's text; 0 for a separator or no item
  int key;             // the accelerator's key code, 0 for none
  Rule enabled;        // null: always on
  Rule checked;        // null: never checked
  // The item the editor fills for the object it holds; no rule of ours.
  bool editorFills = false;
};

// Every row in menu order, separators included.
std::span<const TFrameCommand> frameCommands();
// The first row of the method; null for a method that is no command.
const TFrameCommand* findFrameCommand(CTopView::Command method);
// Whether the row's item is on in the state: its rule, and nothing but
// Exit while the program shuts down.
bool commandEnabled(const TFrameCommand& row, const TMenuState& state);
bool commandChecked(const TFrameCommand& row, const TMenuState& state);
