/*
 * Turns the command table into menu items and keys, and remembers for every item it makes which
 * row it stands for. That list of bindings drives the state update: an item found in it follows
 * its row's rules, and one that is not belongs to someone else. The bindings hold plain pointers
 * to items, so they have to be removed whenever an item or its menu goes. The bar must be built
 * before the Supervisor menu is added or any state is updated.
 */
#include "frame/menus/tframemenus.h"

#include <algorithm>

#include "foundation/tstring.h"
#include "platform/views/kernel/vmenu.h"
#include "platform/views/kernel/vnotifier.h"

namespace {

std::size_t slot(TFrameMenu which) { return static_cast<std::size_t>(which); }

VString textOf(std::uint16_t id) { return VString(resString(id)); }

}  // namespace

TFrameMenus::TFrameMenus(CTopView& frame) : frame_(frame) {}

TFrameMenus::~TFrameMenus() = default;

// Captures the frame and not this object, so an item or key goes straight to the frame's
// runCommand, where the guard sits. The frame is also handed over as the callback's first
// argument, and dropAccelerators names the same frame.
VCallback TFrameMenus::commandCallback(CTopView::Command method) {
  CTopView* frame = &frame_;
  return VCallback(frame, [frame, method] { frame->runCommand(method); });
}

// The menu must already be in its slot, since it is dereferenced without a test.
void TFrameMenus::fill(TFrameMenu which) {
  VPopupMenu& menu = *menus_[slot(which)];
  for (const TFrameCommand& row : frameCommands()) {
    if (row.menu != which) continue;
    if (!row.method) {
      menu.addSeparator();
      continue;
    }
    bound_.push_back({menu.add(textOf(row.text), commandCallback(row.method)), &row});
  }
}

void TFrameMenus::build(VMenuBar& bar, VPopupMenu* windowMenu) {
  static const struct {
    TFrameMenu menu;
    std::uint16_t title;
  } kMenus[] = {{TFrameMenu::kTopic, 356},     {TFrameMenu::kEdit, 364},        {TFrameMenu::kSearch, 365},
                {TFrameMenu::kView, 362},      {TFrameMenu::kEnvironment, 390}, {TFrameMenu::kOptions, 366},
                {TFrameMenu::kModerator, 354}, {TFrameMenu::kHelp, 363}};
  for (const auto& m : kMenus) {
    menus_[slot(m.menu)] = std::make_unique<VPopupMenu>(textOf(m.title));
    fill(m.menu);
  }
  // Environment gets no place of its own on the bar; it is appended to View after the rows and so
  // follows View's last separator.
  menu(TFrameMenu::kView)->addSubMenu(menu(TFrameMenu::kEnvironment));
  for (TFrameMenu m : {TFrameMenu::kTopic, TFrameMenu::kEdit, TFrameMenu::kSearch, TFrameMenu::kView,
                       TFrameMenu::kOptions, TFrameMenu::kModerator}) {
    bar.add(menu(m));
  }
  if (windowMenu) bar.add(windowMenu);
  bar.add(menu(TFrameMenu::kHelp));
}

void TFrameMenus::addSupervisor(VMenuBar& bar) {
  if (menu(TFrameMenu::kSupervisor)) return;
  menus_[slot(TFrameMenu::kSupervisor)] = std::make_unique<VPopupMenu>(textOf(355));
  menus_[slot(TFrameMenu::kUtilities)] = std::make_unique<VPopupMenu>(textOf(405));
  fill(TFrameMenu::kUtilities);
  // Attached before the Supervisor rows are filled in, so Utilities comes first in the menu.
  menu(TFrameMenu::kSupervisor)->addSubMenu(menu(TFrameMenu::kUtilities));
  fill(TFrameMenu::kSupervisor);
  // After Moderator, before Window.
  bar.insert(6, menu(TFrameMenu::kSupervisor));
}

void TFrameMenus::unbind(const VPopupMenu& menu) {
  for (int i = 0; i < menu.count(); ++i) {
    const VMenuItem* item = menu.at(i);
    std::erase_if(bound_, [item](const Bound& bound) { return bound.item == item; });
  }
}

void TFrameMenus::removeSupervisor(VMenuBar& bar) {
  VPopupMenu* supervisor = menu(TFrameMenu::kSupervisor);
  if (!supervisor) return;
  bar.remove(supervisor);
  // Both menus are unbound while they still exist, because unbind walks their items. Bindings left
  // behind would point to freed items, and a later item at the same address could be taken for the
  // old one.
  unbind(*supervisor);
  unbind(*menu(TFrameMenu::kUtilities));
  menus_[slot(TFrameMenu::kSupervisor)].reset();
  menus_[slot(TFrameMenu::kUtilities)].reset();
}

void TFrameMenus::bindAccelerators() {
  VNotifier& notifier = VNotifier::instance();
  for (const TFrameCommand& row : frameCommands()) {
    if (row.key) notifier.addAccelerator(row.key, commandCallback(row.method));
  }
}

void TFrameMenus::dropAccelerators() { VNotifier::instance().removeAccelerators(&frame_); }

const TFrameCommand* TFrameMenus::rowOf(const VMenuItem* item) const {
  for (const Bound& bound : bound_) {
    if (bound.item == item) return bound.row;
  }
  return nullptr;
}

// Counts separators too, as fill adds an item for each. With the present table cut is 0, the first
// separator 4, insertObject 5 and the object item 6.
int TFrameMenus::objectPosition() const {
  int position = 0;
  for (const TFrameCommand& row : frameCommands()) {
    if (row.menu != TFrameMenu::kEdit) continue;
    if (row.editorFills) return position;
    ++position;
  }
  return -1;
}

void TFrameMenus::update(VPopupMenu* menu, const TMenuState& state) {
  if (!menu) return;
  if (menu == this->menu(TFrameMenu::kEdit)) {
    int at = objectPosition();
    const TFrameCommand* object = nullptr;
    for (const TFrameCommand& row : frameCommands()) {
      if (row.editorFills) object = &row;
    }
    // The old item's binding goes before the item does; the fresh one put in the same place
    // carries none of what the editor added to the old.
    if (VMenuItem* old = menu->at(at)) {
      std::erase_if(bound_, [old](const Bound& bound) { return bound.item == old; });
      menu->remove(at);
    }
    bound_.push_back({menu->insert(at, textOf(object->text), commandCallback(object->method)), object});
  }
  const TFrameCommand* hold = findFrameCommand(&CTopView::holdTopic);
  const TFrameCommand* release = findFrameCommand(&CTopView::releaseTopic);
  for (int i = 0; i < menu->count(); ++i) {
    VMenuItem* item = menu->at(i);
    if (item->isSeparator()) continue;
    auto bound = std::find_if(bound_.begin(), bound_.end(), [item](const Bound& b) { return b.item == item; });
    if (bound == bound_.end()) {
      // A sub-menu's item, or one of the Window menu's.
      if (state.shuttingDown) item->enable(false);
      continue;
    }
    if (bound->row == hold || bound->row == release) {
      // One item serves both commands. When a joined topic is held, its row, text and callback
      // change to Release together, and back to Hold otherwise; the rules below then use the new
      // row.
      const TFrameCommand* now = state.joined && state.held ? release : hold;
      if (now != bound->row) {
        bound->row = now;
        item->setText(textOf(now->text));
        item->bind(commandCallback(now->method));
      }
    }
    item->enable(commandEnabled(*bound->row, state));
    // Items without a check rule are left alone instead of being unchecked.
    if (bound->row->checked) item->check(commandChecked(*bound->row, state));
  }
}
