// TApp: the application interface through which windows, editors and
// embedded objects reach the main frame without knowing its class. The
// frame implements it; the help requests and status texts live here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/views/core/vstring.h"

class OleSharedMenu;

// The part of the frame's status bar that shows messages.
class TStatusMessages {
 public:
  virtual ~TStatusMessages();
  virtual void showMessage(const VString& text) = 0;
  virtual void clearMessage() = 0;
};

struct TRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The border widths an object active in place asks of the frame, with the
// record's mode and spare word.
struct TBorderWidths {
  int left = 0, top = 0, right = 0, bottom = 0;
  int mode = 0, spare = 0;
};

class TApp {
 public:
  TApp();
  virtual ~TApp();
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;

  virtual void activateApp(bool active) { active_ = active; }
  virtual void setActiveItem(void* item);
  // Shows the text in the status bar's message box.
  virtual void setStatusText(const VString& text);
  // Forgets the window when it is the current editor: 1, else 0.
  virtual int releaseCurrent(void* window);
  virtual void enableModeless(bool enable);
  virtual void* containerMenus() { return nullptr; }
  virtual void* fileMenu() { return nullptr; }
  virtual void* windowMenu() { return nullptr; }
  virtual void* menuBar() { return nullptr; }
  // The menu bar shows the pop-ups an object active in place shares with
  // the frame; null: the frame's own bar again.
  virtual void showSharedMenu(const OleSharedMenu* menu);
  // The rectangle of the border (getBorder) left inside an object's tools:
  // the frame places its client there. Null changes nothing.
  virtual void setBorderSpace(const TBorderWidths* area);
  virtual void* windowHandle() { return nullptr; }
  virtual void getBorder(TRect& rectangle);
  // `layOut`: the frame lays itself out again for the change.
  virtual void setObjectUIActive(bool active, bool layOut);
  virtual void* mdiClient() { return nullptr; }
  // A text replaces the frame's title; null clears it.
  virtual void setTitle(const VString* text);

  void setHelpFile(void* window, const std::string& name);
  void setHelpContext(std::int32_t context) { helpContext_ = context; }
  std::int32_t helpContext() const { return helpContext_; }
  void showContextHelp();
  void helpKey(const std::string& keyword);
  void helpSearch();
  void helpOnHelp();
  void quitHelp();
  void clearHelpContext() { helpContext_ = 0; }
  void* currentEditor() const { return currentEditor_; }
  void setCurrentEditor(void* editor) { currentEditor_ = editor; }
  void setStatusBar(TStatusMessages* bar) { statusBar_ = bar; }
  void clearStatusText();
  bool isActive() const { return active_; }
  const std::string& helpFile() const { return helpFile_; }
  // Whether the window that windowHandle gives (a VWindow) is maximised.
  bool isZoomed();
  std::uint32_t windowsVersion() const { return windowsVersion_; }
  void* mainWindow() const { return mainWindow_; }
  TStatusMessages* statusBar() const { return statusBar_; }

  // A mixin without an object root: registered by name, without a factory.
  static const VClass& classRecord();

 private:
  std::uint32_t windowsVersion_;
  std::string helpFile_;
  void* mainWindow_ = nullptr;
  std::int32_t helpContext_ = 0;
  bool active_ = false;
  void* currentEditor_ = nullptr;
  TStatusMessages* statusBar_ = nullptr;
};

// The frame's application interface; null until the frame exists.
extern TApp* gApp;
