// Menus over QMenu and QAction.
#include "platform/views/kernel/vmenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "platform/views/kernel/vqstring.h"

// Keeps menus twice, once as Qt's actions and once as lists of its own, in the same order, so that
// a position means the same in both. New items pass through one placing step, which also ties a
// plain item's trigger to its callback. When Qt is about to show a menu, the owner's notification
// runs first and the menu's own preparation second. Sub-menus and the bar's menus are held by
// plain pointer and stay their makers'.
VMenuItem::VMenuItem(QAction* action, const VString& text, VCallback callback, VPopupMenu* sub, bool separator)
    : qaction_(action), text_(text), action_(std::move(callback)), sub_(sub), separator_(separator) {}

VMenuItem::~VMenuItem() = default;

void VMenuItem::setText(const VString& text) {
  text_ = text;
  qaction_->setText(vQString(text));
}
void VMenuItem::enable(bool on) { qaction_->setEnabled(on); }
bool VMenuItem::isEnabled() const { return qaction_->isEnabled(); }
void VMenuItem::check(bool on) {
  // Clearing the mark of an item that never had one leaves it a plain item; once checked, it stays
  // checkable.
  qaction_->setCheckable(on || qaction_->isCheckable());
  qaction_->setChecked(on);
}
bool VMenuItem::isChecked() const { return qaction_->isChecked(); }
void VMenuItem::choose() {
  if (!separator_ && !sub_ && qaction_->isEnabled()) {
    // A copy: the action may rebuild the menu and delete this item.
    VCallback action = action_;
    action();
  }
}

VPopupMenu::VPopupMenu(const VString& title) : title_(title), menu_(std::make_unique<QMenu>(vQString(title))) {
  QObject::connect(menu_.get(), &QMenu::aboutToShow, [this] { aboutToOpen(); });
}

VPopupMenu::~VPopupMenu() {
  // Deleting the QMenu takes its entry out of the parent's menu; the
  // parent's item must go too.
  if (parent_) {
    auto& siblings = parent_->items_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](auto& item) { return item->sub_ == this; }),
                   siblings.end());
  }
  // The sub-menus may outlive this menu, so their way up is cut. One that has since been put under
  // another menu keeps that parent.
  for (auto& item : items_) {
    if (item->sub_ && item->sub_->parent_ == this) item->sub_->parent_ = nullptr;
  }
}

VMenuItem* VPopupMenu::place(int position, QAction* action, const VString& text, VCallback callback, VPopupMenu* sub,
                             bool separator) {
  // With 3 items, position 9 becomes 3 and has no action before it, which makes Qt append; -1
  // becomes 0.
  position = std::clamp(position, 0, count());
  QAction* before = position < count() ? items_[static_cast<std::size_t>(position)]->qaction_ : nullptr;
  menu_->insertAction(before, action);
  auto item = std::unique_ptr<VMenuItem>(new VMenuItem(action, text, std::move(callback), sub, separator));
  VMenuItem* raw = item.get();
  // The raw pointer holds while the list grows or shifts, since only the owning pointers move, not
  // the item.
  if (!separator && !sub) QObject::connect(action, &QAction::triggered, [raw] { raw->choose(); });
  items_.insert(items_.begin() + position, std::move(item));
  return raw;
}

void VPopupMenu::setTitle(const VString& title) {
  title_ = title;
  menu_->setTitle(vQString(title));
}

VMenuItem* VPopupMenu::add(const VString& text, VCallback action) { return insert(count(), text, std::move(action)); }

VMenuItem* VPopupMenu::insert(int position, const VString& text, VCallback action) {
  // The QMenu is the action's parent, so actions still in place go with the menu.
  return place(position, new QAction(vQString(text), menu_.get()), text, std::move(action), nullptr, false);
}

void VPopupMenu::addSeparator() {
  auto* action = new QAction(menu_.get());
  action->setSeparator(true);
  place(count(), action, VString(), {}, nullptr, true);
}

VMenuItem* VPopupMenu::addSubMenu(VPopupMenu* sub) { return insertSubMenu(count(), sub); }

VMenuItem* VPopupMenu::insertSubMenu(int position, VPopupMenu* sub) {
  if (!sub) return nullptr;
  sub->parent_ = this;
  return place(position, sub->menu_->menuAction(), sub->title_, {}, sub, false);
}

void VPopupMenu::remove(int position) {
  if (position < 0 || position >= count()) return;
  auto& item = items_[static_cast<std::size_t>(position)];
  menu_->removeAction(item->qaction_);
  if (item->sub_) {
    item->sub_->parent_ = nullptr;
  } else {
    // Only a plain item's or separator's action is deleted; a sub-menu's belongs to its own QMenu,
    // which lives on.
    delete item->qaction_;
  }
  // Last, because the item used above is a reference into this list.
  items_.erase(items_.begin() + position);
}

void VPopupMenu::truncate(int keep) {
  while (count() > std::max(keep, 0)) remove(count() - 1);
}

VMenuItem* VPopupMenu::at(int position) const {
  return position >= 0 && position < count() ? items_[static_cast<std::size_t>(position)].get() : nullptr;
}

void VPopupMenu::aboutToOpen() {
  // Climbs to the nearest menu with a notification and runs that one alone, passing the menu that
  // opens, not the one that held the handler.
  for (VPopupMenu* menu = this; menu; menu = menu->parent_) {
    if (menu->notify_) {
      auto notify = menu->notify_;
      notify(this);
      break;
    }
  }
  if (opening_) {
    auto prepare = opening_;
    prepare(this);
  }
}

VMenuBar::VMenuBar(QMenuBar* bar) : bar_(bar) {}

void VMenuBar::insert(int position, VPopupMenu* menu) {
  if (!menu) return;
  position = std::clamp(position, 0, count());
  // While other menus are lent in, the bar's own change out of sight.
  QAction* before = position < count() ? menus_[static_cast<std::size_t>(position)]->menu()->menuAction() : nullptr;
  // A menu put in at 1 between A and B while others are lent appears there once showOwn attaches
  // the whole list again.
  if (!lending_) bar_->insertMenu(before, menu->menu());
  if (notify_) menu->setNotification(notify_);
  menus_.insert(menus_.begin() + position, menu);
}

void VMenuBar::remove(VPopupMenu* menu) {
  auto it = std::find(menus_.begin(), menus_.end(), menu);
  if (it == menus_.end()) return;
  if (!lending_) bar_->removeAction(menu->menu()->menuAction());
  menus_.erase(it);
}

void VMenuBar::detach(const std::vector<VPopupMenu*>& menus) {
  for (VPopupMenu* menu : menus) bar_->removeAction(menu->menu()->menuAction());
}

void VMenuBar::attach(const std::vector<VPopupMenu*>& menus) {
  for (VPopupMenu* menu : menus) bar_->addMenu(menu->menu());
}

void VMenuBar::showInstead(const std::vector<VPopupMenu*>& menus) {
  // On a second call in a row the bar's own menus are already off, so the earlier lent ones are
  // taken down.
  detach(lending_ ? lent_ : menus_);
  lent_.clear();
  for (VPopupMenu* menu : menus) {
    if (menu) lent_.push_back(menu);
  }
  lending_ = true;
  attach(lent_);
}

void VMenuBar::showOwn() {
  if (!lending_) return;
  detach(lent_);
  lent_.clear();
  lending_ = false;
  attach(menus_);
}

VPopupMenu* VMenuBar::at(int position) const {
  return position >= 0 && position < count() ? menus_[static_cast<std::size_t>(position)] : nullptr;
}
