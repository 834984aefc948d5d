// The supervisor's options.
#include "windows/supervisor/csuprdlg.h"

#include <memory>

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "platform/win/winmsgbox.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/controls/typednames.h"

// Fills a form from two stores, the server and the manager, and writes it back to them on OK. The
// building constructor lays out the controls from two small tables and loads the values only if
// both objects exist. ok() checks the two required texts before it writes anything, so a refused
// entry leaves both stores as they were. A database fault is reported on opening and again after
// writing, without keeping the dialog from going on.
V_REGISTER(CSuprDlg, "CSuprDlg", nullptr, &VDialog::classRecord());

CSuprDlg::CSuprDlg(VWindow* owner, Server* server, ConfManager* manager)
    : CSuprDlg(owner, server, manager, kBuildOnly) {
  runModal();
}

CSuprDlg::CSuprDlg(VWindow* owner, Server* server, ConfManager* manager, BuildOnly)
    : VDialog(owner, VString(resString(165)), Units{0, 0, 155, 176}), server_(server), manager_(manager) {
  centre();
  addGroupBox("frame", VString(), vPercent(3.87), vPercent(4.55), vPercent(91.61), vPercent(77.27));
  struct Field {
    const char* label;
    const char* edit;
    std::uint16_t text;
    double top, labelWidth;
    VEditLine** into;
  };
  // Each edit is stored through the address of its member and stands 5.68 percent below its label:
  // the company label at 6.82 puts the edit at 12.50.
  for (Field f : {Field{"companyLabel", "company", 241, 6.82, 85.81, &company_},
                  Field{"supervisorLabel", "supervisor", 240, 21.59, 85.81, &supervisor_},
                  Field{"postMasterLabel", "postMaster", 537, 36.36, 86.45, &postMaster_}}) {
    addLabel(f.label, VString(resString(f.text)), vPercent(7.10), vPercent(f.top), vPercent(f.labelWidth),
             vPercent(5.68));
    *f.into = addEdit(f.edit, VString(), vPercent(6.45), vPercent(f.top + 5.68), vPercent(86.45), vPercent(6.82));
  }
  struct Switch {
    const char* name;
    std::uint16_t text;
    double top;
    bool on;
  };
  // The switches are read only when both objects are there; the && keeps a null manager from being
  // dereferenced.
  bool known = server_ && manager_;
  for (Switch s : {Switch{"anonymous", 242, 51.70, known && manager_->allowAnonymous()},
                   Switch{"userCreation", 243, 61.36, known && manager_->allowUserCreation()},
                   Switch{"topicCreation", 536, 71.02, known && manager_->allowTopicCreation()}}) {
    addCheckBox(s.name, VString(resString(s.text)), s.on, vPercent(7.10), vPercent(s.top), vPercent(85.81),
                vPercent(6.82));
  }
  addOkButton(VString(resString(5012)), vPercent(12.90), vPercent(86.36), vPercent(30.32), vPercent(9.66));
  addCancelButton(VString(resString(5011)), vPercent(56.77), vPercent(86.36), vPercent(30.32), vPercent(9.66));
  if (known) {
    company_->setText(server_->companyName());
    supervisor_->setText(server_->supervisorId());
    std::unique_ptr<VString> postMaster = manager_->postMasterId();
    postMaster_->setText(postMaster ? *postMaster : VString());
  }
  focusControl("company");
  reportLostDatabase();
}

CSuprDlg::~CSuprDlg() = default;

void CSuprDlg::paint(VPort& port) { sunkenEdgeAround(port, *this, "frame"); }

void CSuprDlg::reportLostDatabase() {
  if (server_ && server_->databaseStatus() != 0 && gErrorMgr) gErrorMgr->error(2548, VString());
}

void CSuprDlg::ok() {
  // Without both objects there is nowhere to write, so OK does nothing and the dialog stays open.
  if (!server_ || !manager_) return;
  // Trimming makes an ID of blanks count as empty; the company name is checked and stored as
  // typed.
  VString supervisor = trimmedText(supervisor_->text());
  VString company = company_->text();
  // An ID longer than the server record holds would make every later start
  // fail: it is refused here, where it is typed.
  bool badSupervisor = supervisor.length() == 0 || supervisor.length() > Server::kMaxIdLength;
  if (badSupervisor) {
    supervisor_->setText(server_->supervisorId());
    supervisor_->setFocus();
  }
  // When both entries are refused, this second block moves the focus on, so it ends in the company
  // field.
  if (company.length() == 0) {
    company_->setText(server_->companyName());
    company_->setFocus();
  }
  if (badSupervisor || company.length() == 0) {
    MessageBeep(MB_ICONHAND);
    return;
  }
  // Untouched texts are not written, whereas the three switches below are written each time.
  if (supervisor_->isModified()) server_->setSupervisorId(upperText(supervisor));
  if (company_->isModified()) server_->setCompanyName(company);
  if (postMaster_->isModified()) manager_->setPostMasterId(upperText(trimmedText(postMaster_->text())));
  manager_->setAllowAnonymous(isChecked("anonymous"));
  manager_->setAllowUserCreation(isChecked("userCreation"));
  manager_->setAllowTopicCreation(isChecked("topicCreation"));
  reportLostDatabase();
  end(kOk);
}
