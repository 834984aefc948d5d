// The frame's menus as the command table lays them out: the pop-up menus
// of the menu bar, the Supervisor menu the supervisor's login adds, the
// accelerators, and each menu's state before it opens. Every item and key
// runs its command through the frame's guard.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "frame/menus/tframecommands.h"

class VMenuBar;
class VMenuItem;
class VPopupMenu;

class TFrameMenus {
 public:
  explicit TFrameMenus(CTopView& frame);
  ~TFrameMenus();
  TFrameMenus(const TFrameMenus&) = delete;
  TFrameMenus& operator=(const TFrameMenus&) = delete;

  // The menus of the bar, in order, the Window menu before Help.
  void build(VMenuBar& bar, VPopupMenu* windowMenu);
  // The Supervisor menu, after Moderator; once until it is taken away.
  void addSupervisor(VMenuBar& bar);
  void removeSupervisor(VMenuBar& bar);
  void bindAccelerators();
  void dropAccelerators();
  // The items' enabled, checked and text states by their rules. The Edit
  // menu's Object item is made afresh for the editor to fill.
  void update(VPopupMenu* menu, const TMenuState& state);
  // Where the Edit menu's Object item is.
  int objectPosition() const;

  VPopupMenu* menu(TFrameMenu which) const { return menus_[static_cast<std::size_t>(which)].get(); }
  // The row of a bound item; null for one the menus did not make.
  const TFrameCommand* rowOf(const VMenuItem* item) const;

 private:
  struct Bound {
    VMenuItem* item;
    const TFrameCommand* row;
  };
  VCallback commandCallback(CTopView::Command method);
  void fill(TFrameMenu which);
  void unbind(const VPopupMenu& menu);

  CTopView& frame_;
  std::array<std::unique_ptr<VPopupMenu>, static_cast<std::size_t>(TFrameMenu::kHelp) + 1> menus_;
  std::vector<Bound> bound_;
};
