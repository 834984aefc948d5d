// The windows folder's dialogs behind the frame's interface.
#include "konferra/programdialogs.h"

#include <cstdint>

#include "frame/window/ctopview.h"
#include "windows/login/clgindlg.h"
#include "windows/progress/cprogdlg.h"
#include "windows/prompts/cinput.h"
#include "windows/startup/cinitview.h"
#include "windows/stickers/cstikdlg.h"
#include "windows/supervisor/cdelxdlg.h"
#include "windows/topiclists/cconfdlg.h"
#include "windows/supervisor/csuprdlg.h"

namespace {

class StartupBox : public TStartupView {
 public:
  explicit StartupBox(VWindow* owner) : view_(owner, nullptr, false) {}
  void showServer(Server& server) override { view_.showServer(&server); }

 private:
  CInitView view_;
};

// The box's Stop button sets a flag of its own, handed on to the caller's.
class ProgressBox : public TProgressBox {
 public:
  // With a null stop the dialog gets no flag at all, so flag_ stays 0 and stopped() answers false
  // to the end. flag_ is declared before dialog_ and so is set up before the dialog receives its
  // address; keep that order.
  ProgressBox(VWindow* owner, const VString& text, bool* stop, bool withPercent)
      : stop_(stop), dialog_(owner, text, stop ? &flag_ : nullptr, withPercent) {}
  void setPercent(int percent) override { dialog_.setPercent(percent); }
  void setText(const VString& text) override { dialog_.setText(text); }
  bool stopped() override {
    // The caller's bool changes only here, so the caller has to poll stopped() to see the button;
    // it is set to true and never put back to false.
    if (stop_ && flag_) *stop_ = true;
    return flag_ != 0;
  }
  void activate() override {
    dialog_.show();
    dialog_.setFocus();
  }

 private:
  std::int16_t flag_ = 0;
  bool* stop_;
  CProgDlg dialog_;
};

class StickersBox : public TStickersWindow {
 public:
  StickersBox(CTopView& frame, CUserData& user) : dialog_(&frame, &user) {}
  void show(bool on) override {
    if (on) dialog_.show();
    else dialog_.hide();
  }
  void enable(bool on) override { dialog_.enable(on); }

 private:
  CStikDlg dialog_;
};

}  // namespace

// The constructor does the whole exchange: nothing is called on the dialog afterwards, and ok, 0
// until the dialog changes it, is read straight after it.
bool ProgramDialogs::login(VWindow* owner, VString& name, VString& password) {
  int ok = 0;
  CLginDlg dialog(owner, name, password, ok);
  return ok != 0;
}

std::unique_ptr<VString> ProgramDialogs::ask(const VString& initial, const VString& title, VWindow* owner,
                                             const VString& prompt) {
  // The prompt goes in as the argument of a fixed "%s", so a percent sign in it is printed as it
  // stands instead of being read as a format.
  return CInput::ask(&initial, title.str().c_str(), owner, "%s", prompt.str());
}

bool ProgramDialogs::supervisorOptions(VWindow* owner, Server& server, ConfManager& manager) {
  CSuprDlg dialog(owner, &server, &manager);
  return dialog.result() == VDialog::kOk;
}

void ProgramDialogs::about(VWindow* owner, Server* server) { CInitView box(owner, server, true); }

void ProgramDialogs::deleteExpired(VWindow* owner, ConfManager& manager) { CDelXDlg dialog(owner, &manager); }

std::unique_ptr<TStartupView> ProgramDialogs::startupView(VWindow* owner) {
  return std::make_unique<StartupBox>(owner);
}

std::unique_ptr<TProgressBox> ProgramDialogs::progressBox(VWindow* owner, const VString& text, bool* stop,
                                                          bool withPercent) {
  return std::make_unique<ProgressBox>(owner, text, stop, withPercent);
}

std::unique_ptr<TStickersWindow> ProgramDialogs::stickers(CTopView& frame, CUserData& user) {
  return std::make_unique<StickersBox>(frame, user);
}

std::vector<CHandle> ProgramTopicPicker::pickTopics(CTopView& frame, VWindow* owner, const VString& title,
                                                    const VString& filter) {
  std::vector<CHandle> chosen;
  // The dialog works on a copy of the filter, so the caller's text can't change; chosen starts
  // empty, and a vector left untouched means that nothing was picked.
  VString typed = filter;
  CConfDlg dialog(owner, title, frame.topicTree(), typed, chosen);
  return chosen;
}
