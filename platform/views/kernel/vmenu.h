// Menus: pop-up menus whose items are bound to member functions, and the
// frame's menu bar. Before a menu opens its opening handler runs, so that
// the frame can set the items' enabled, checked and text states.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/views/kernel/vcallback.h"
#include "platform/views/core/vstring.h"

class QAction;
class QMenu;
class QMenuBar;
class VPopupMenu;

class VMenuItem {
 public:
  ~VMenuItem();
  VMenuItem(const VMenuItem&) = delete;
  VMenuItem& operator=(const VMenuItem&) = delete;

  // The text; a tab separates the shown key name, '&' marks the mnemonic.
  const VString& text() const { return text_; }
  void setText(const VString& text);
  void enable(bool on);
  bool isEnabled() const;
  void check(bool on);
  bool isChecked() const;
  void bind(VCallback action) { action_ = std::move(action); }
  // The command number the item stands for; 0 for none.
  void setCommand(int number) { command_ = number; }
  int command() const { return command_; }
  bool isSeparator() const { return separator_; }
  VPopupMenu* subMenu() const { return sub_; }
  // Runs the item as choosing it would: nothing when it is greyed.
  void choose();

  QAction* action() const { return qaction_; }

 private:
  friend class VPopupMenu;
  VMenuItem(QAction* action, const VString& text, VCallback action_, VPopupMenu* sub, bool separator);
  QAction* qaction_;
  VString text_;
  VCallback action_;
  VPopupMenu* sub_;
  bool separator_;
  int command_ = 0;
};

class VPopupMenu {
 public:
  explicit VPopupMenu(const VString& title);
  ~VPopupMenu();
  VPopupMenu(const VPopupMenu&) = delete;
  VPopupMenu& operator=(const VPopupMenu&) = delete;

  const VString& title() const { return title_; }
  void setTitle(const VString& title);
  VMenuItem* add(const VString& text, VCallback action = {});
  void addSeparator();
  // A sub-menu; it stays the caller's.
  VMenuItem* addSubMenu(VPopupMenu* menu);
  VMenuItem* insertSubMenu(int position, VPopupMenu* menu);
  // Puts an item at the position (clamped to the end).
  VMenuItem* insert(int position, const VString& text, VCallback action = {});
  void remove(int position);
  // Removes the items from the position to the end.
  void truncate(int count);
  int count() const { return static_cast<int>(items_.size()); }
  VMenuItem* at(int position) const;

  // The menu's own preparation before it opens (the Window menu lists the
  // children with it).
  void setOpeningHandler(std::function<void(VPopupMenu*)> handler) { opening_ = std::move(handler); }
  // The owner's notification before the menu opens; a sub-menu without
  // one uses its parent's.
  void setNotification(std::function<void(VPopupMenu*)> handler) { notify_ = std::move(handler); }
  // Runs the notification and the preparation, as opening the menu would.
  void aboutToOpen();

  QMenu* menu() const { return menu_.get(); }

 private:
  VMenuItem* place(int position, QAction* action, const VString& text, VCallback callback, VPopupMenu* sub,
                   bool separator);
  VString title_;
  std::unique_ptr<QMenu> menu_;
  std::vector<std::unique_ptr<VMenuItem>> items_;
  std::function<void(VPopupMenu*)> opening_;
  std::function<void(VPopupMenu*)> notify_;
  VPopupMenu* parent_ = nullptr;
};

// The menus along the top of a frame; it does not own them.
class VMenuBar {
 public:
  explicit VMenuBar(QMenuBar* bar);
  void add(VPopupMenu* menu) { insert(count(), menu); }
  void insert(int position, VPopupMenu* menu);
  void remove(VPopupMenu* menu);
  int count() const { return static_cast<int>(menus_.size()); }
  VPopupMenu* at(int position) const;
  // Every menu added later notifies this handler before it opens.
  void setNotification(std::function<void(VPopupMenu*)> handler) { notify_ = std::move(handler); }
  // Shows the menus in place of the bar's own until showOwn; they stay
  // their lenders', and count and at go on answering for the bar's own.
  void showInstead(const std::vector<VPopupMenu*>& menus);
  void showOwn();
  bool showsOwn() const { return !lending_; }
  // What the bar shows now, from the left.
  std::vector<VPopupMenu*> shown() const { return lending_ ? lent_ : menus_; }

 private:
  void detach(const std::vector<VPopupMenu*>& menus);
  void attach(const std::vector<VPopupMenu*>& menus);

  QMenuBar* bar_;
  std::vector<VPopupMenu*> menus_;
  std::vector<VPopupMenu*> lent_;
  bool lending_ = false;
  std::function<void(VPopupMenu*)> notify_;
};
