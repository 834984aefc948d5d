// Message boxes and beeps in the Windows styles the program uses, behind one
// service: the Qt one when a GUI application exists, a fallback on standard
// error otherwise, or a scripted answerer that a test installs.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

class VWindow;

enum : unsigned {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_ABORTRETRYIGNORE = 0x0002,
  MB_YESNOCANCEL = 0x0003,
  MB_YESNO = 0x0004,
  MB_RETRYCANCEL = 0x0005,
  MB_TYPEMASK = 0x000F,
  MB_ICONHAND = 0x0010,
  MB_ICONSTOP = MB_ICONHAND,
  MB_ICONQUESTION = 0x0020,
  MB_ICONEXCLAMATION = 0x0030,
  MB_ICONASTERISK = 0x0040,
  MB_ICONINFORMATION = MB_ICONASTERISK,
  MB_ICONMASK = 0x00F0,
  MB_DEFBUTTON1 = 0x0000,
  MB_DEFBUTTON2 = 0x0100,
  MB_DEFBUTTON3 = 0x0200,
  MB_DEFMASK = 0x0F00,
  MB_APPLMODAL = 0x0000,
  MB_SYSTEMMODAL = 0x1000,
  MB_TASKMODAL = 0x2000,
};

enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The buttons a style offers, in order, and the one its default names.
std::vector<int> messageBoxButtons(unsigned style);
int messageBoxDefault(unsigned style);

class MessageBoxService {
 public:
  virtual ~MessageBoxService();
  // Shows a modal box over the owner's window (null: over nothing); the
  // button pressed.
  virtual int show(VWindow* owner, const std::string& text, const std::string& caption, unsigned style) = 0;
  virtual void beep(unsigned sound) = 0;
};

// Installs a service (null: back to the built-in choice); returns the old.
MessageBoxService* setMessageBoxService(MessageBoxService* service);

// The owner is a window of the class library, so that nothing else can be
// handed to the toolkit as one.
int MessageBox(VWindow* owner, const std::string& text, const std::string& caption, unsigned style);
void MessageBeep(unsigned sound);

// Records every box and beep and answers from a script; with the script
// empty, each box takes its default button.
class ScriptedMessageBoxes : public MessageBoxService {
 public:
  struct Box {
    std::string caption, text;
    unsigned style;
    int answer;
    VWindow* owner;
  };
  ScriptedMessageBoxes();
  ~ScriptedMessageBoxes() override;
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  void answer(int button) { answers_.push_back(button); }
  int show(VWindow* owner, const std::string& text, const std::string& caption, unsigned style) override;
  void beep(unsigned sound) override { beeps.push_back(sound); }

  std::vector<Box> boxes;
  std::vector<unsigned> beeps;

 private:
  std::deque<int> answers_;
  MessageBoxService* previous_;
};
