// The login dialog. The password typed is cleared from its edit line as
// soon as the dialog ends, whatever the answer.
#include "windows/login/clgindlg.h"

#include "foundation/tstring.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vport.h"

namespace {

// Shows a modal box that collects a name and a password and hands them back through references
// owned by the caller. The public constructor delegates to the one that builds the controls, then
// runs the dialog, so the answer is ready once construction ends. The strings and the flag must
// outlive the dialog, since ok() and cancel() write straight into them. Both endings empty the
// password line before calling end().
VString trimmed(const VString& text) {
  TString copy(text);
  copy.trim(TString::kBoth);
  return VString(copy);
}

}  // namespace

V_REGISTER(CLginDlg, "CLginDlg", nullptr, &VDialog::classRecord());

CLginDlg::CLginDlg(VWindow* owner, VString& name, VString& password, int& ok)
    : CLginDlg(owner, name, password, ok, kBuildOnly) {
  runModal();
}

CLginDlg::CLginDlg(VWindow* owner, VString& name, VString& password, int& ok, BuildOnly)
    : VDialog(owner, VString(resString(151)), Units{78, 58, 141, 88}),
      name_(name),
      password_(password),
      ok_(ok),
      faces_("faces") {
  // Set before the dialog runs, so the caller reads 0 unless ok() was reached.
  ok_ = 0;
  centre();
  addLabel("nameLabel", VString(resString(210)), vPercent(48.23), vPercent(12.50), vPercent(27.66), vPercent(10.23));
  addEdit("name", name, vPercent(47.52), vPercent(22.73), vPercent(46.81), vPercent(14.77));
  addLabel("passwordLabel", VString(resString(209)), vPercent(48.23), vPercent(42.05), vPercent(27.66),
           vPercent(10.23));
  VFrame place{vPercent(47.52), vPercent(52.27), vPercent(46.81), vPercent(14.77)};
  passwordEdit_ = std::make_unique<TEditPassword>(place, this, VEditLine::kBorder);
  passwordEdit_->setText(password);
  addControl("password", *passwordEdit_, place.x, place.y, place.width, place.height);
  addOkButton(VString(resString(5012)), vPercent(18.44), vPercent(77.27), vPercent(24.82), vPercent(15.91));
  addCancelButton(VString(resString(5011)), vPercent(56.03), vPercent(77.27), vPercent(24.82), vPercent(15.91));
  // With a name already filled in, only the password is left to type, so the focus starts there.
  focusControl(name.length() > 0 ? "password" : "name");
}

CLginDlg::~CLginDlg() = default;

void CLginDlg::paint(VPort& port) {
  int w = clientWidth(), h = clientHeight();
  // Multiplying before dividing keeps the fraction in integer arithmetic: a client width of 200
  // gives 200 * 41 / 1000 = 8.
  int x = w * 41 / 1000, y = h * 98 / 1000;
  vBevel(port, x, y, w * 925 / 1000, h * 60 / 100, true, vRgb(255, 255, 255), vRgb(127, 127, 127), vRgb(192, 192, 192),
         1);
  port.copyBitmap(faces_, x + 10, y + 5);
}

void CLginDlg::ok() {
  // Copied before end(), while the edit lines still hold their text.
  name_ = trimmed(text("name"));
  password_ = trimmed(passwordEdit_->text());
  passwordEdit_->setText(VString());
  ok_ = 1;
  end(kOk);
}

void CLginDlg::cancel() {
  passwordEdit_->setText(VString());
  ok_ = 0;
  end(kCancel);
}
