// The routing information dialog.
#include "mail/dialogs/croutdlg.h"

#include <vector>

#include "foundation/terrormgr.h"
#include "foundation/thandle.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "platform/views/core/vcollect.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winstring.h"
#include "store/manager/confmanager.h"
#include "store/topics/conference.h"
#include "windows/controls/tmultilistbox.h"
#include "windows/prompts/cinput.h"
#include "windows/topiclists/cconfdlg.h"

// No creator is given, since the dialog can only be built with its frame, manager and tree.
V_REGISTER(CRoutDlg, "CRoutDlg", nullptr, &VDialog::classRecord());

namespace {

bool sameAddress(const VString& a, const VString& b) {
  const std::string &x = a.str(), &y = b.str();
  // Besides being quick, this keeps y[i] in range in the loop below.
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(y[i]))) return false;
  }
  return true;
}

// Takes every entry of the address out of the table, whatever its case:
// the gateway compares addresses so, and two entries would route one
// sender twice.
void removeAddress(VDictionary& table, const VString& address) {
  // Counting down keeps the indexes still to visit valid when a pair is taken out. `address` must
  // not be a key of the table itself, because it is compared again after a matching key has been
  // deleted.
  for (std::size_t i = table.count(); i-- > 0;) {
    VAssoc* pair = table.pairAt(i);
    auto* key = static_cast<VString*>(pair->key);
    if (!sameAddress(*key, address)) continue;
    // The pair comes out still holding its key and value, so all three are deleted here, and the
    // key only after its last use.
    VAssoc* taken = table.removeKey(key);
    delete taken->key;
    delete taken->value;
    delete taken;
  }
}

}  // namespace

// The dialog is built completely by the other constructor and then run, so this one returns only
// when the user has closed it.
CRoutDlg::CRoutDlg(CTopView& frame, ConfManager* manager, Tree* tree) : CRoutDlg(frame, manager, tree, kBuildOnly) {
  runModal();
}

CRoutDlg::CRoutDlg(CTopView& frame, ConfManager* manager, Tree* tree, BuildOnly)
    : VDialog(&frame, VString(resString(571)), Units{0, 0, 243, 110}), frame_(frame), manager_(manager), tree_(tree) {
  // Without a manager, or when it gives no table, an empty one stands in, so the other methods can
  // use table_ without a test.
  if (manager_) table_ = manager_->mailRouting();
  if (!table_) table_ = std::make_unique<VDictionary>();
  centre();
  addGroupBox("addresses", VString(resString(569)), vPercent(3.29), vPercent(4.55), vPercent(93.42), vPercent(67.27));
  int gx = 0, gy = 0, gw = 0, gh = 0;
  controlRect("addresses", gx, gy, gw, gh);
  // Places inside the group box are percentages of the box, not of the dialog, moved by its
  // corner. The box must therefore exist before controlRect is asked for it.
  auto in = [&](double x, double y, double w, double h) {
    return VFrame{gx + vDialogUnits(vPercent(x), gw), gy + vDialogUnits(vPercent(y), gh), vDialogUnits(vPercent(w), gw),
                  vDialogUnits(vPercent(h), gh)};
  };
  auto button = [&](const char* name, std::uint16_t text, double y, std::function<void()> action) {
    VFrame place = in(78.85, y, 18.06, 17.81);
    addButton(name, VString(resString(text)), place.x, place.y, place.width, place.height,
              VCallback(std::move(action)));
  };
  button("add", 562, 16.44, [this] { add(); });
  button("remove", 563, 42.47, [this] { remove(); });
  button("topic", 570, 68.49, [this] { topic(); });
  VFrame place = in(3.96, 19.18, 71.81, 71.23);
  list_ = std::make_unique<TMultiListBox>(place, this, TMultiListBox::kBorder | TMultiListBox::kSingleSelection);
  list_->setSelectionAction(VCallback(std::function<void()>([this] { updateButtons(); })));
  list_->setDoubleClickAction(VCallback(std::function<void()>([this] { topic(); })));
  addControl("list", *list_, place.x, place.y, place.width, place.height);
  addOkButton(VString(resString(5012)), vPercent(26.34), vPercent(80.00), vPercent(18.52), vPercent(12.73), false);
  addCancelButton(VString(resString(5011)), vPercent(54.73), vPercent(80.00), vPercent(18.52), vPercent(12.73));
  fill();
  updateButtons();
  focusControl("list");
}

// table_ may already have been given away by ok(). After Cancel, or an OK without changes, the
// copy is still here and its entries are cleared.
CRoutDlg::~CRoutDlg() {
  if (table_) table_->clear(true);
}

// Rebuilds the list from the table's keys, in the table's order. It runs after each change to the
// table, so the list and the table always show the same addresses.
void CRoutDlg::fill() {
  list_->clear();
  for (std::size_t i = 0; i < table_->count(); ++i) {
    list_->insertString(*static_cast<VString*>(table_->pairAt(i)->key), -1);
  }
}

void CRoutDlg::updateButtons() {
  bool selected = list_->curSel() >= 0;
  enableControl("remove", selected);
  enableControl("topic", selected);
}

VString CRoutDlg::selectedAddress() const {
  int line = list_->curSel();
  return line >= 0 ? list_->text(line) : VString();
}

// A null answer ends the command quietly, an empty address only beeps. An address already in the
// table needs no check, since chooseTopic replaces its entry.
void CRoutDlg::add() {
  std::unique_ptr<VString> address = CInput::ask(nullptr, resString(572), this, resString(574));
  if (!address) return;
  if (address->length() == 0) {
    MessageBeep(MB_OK);
    return;
  }
  chooseTopic(*address);
}

void CRoutDlg::remove() {
  int line = list_->curSel();
  if (line < 0) return;
  VString address = list_->text(line);
  std::string question = wsprintf(1024, resString(576), address.str());
  // No is the default button, so a hasty Enter removes nothing.
  if (MessageBox(this, question, resString(322), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  removeAddress(*table_, address);
  changed_ = true;
  fill();
  updateButtons();
}

// Two questions guard a change: this one shows the present topic before the picker opens, and the
// one in chooseTopic shows the new topic. No to either leaves the table as it was.
void CRoutDlg::topic() {
  int line = list_->curSel();
  if (line < 0) return;
  VString address = list_->text(line);
  // The cast gives null when there is no value or it is not a handle. Text 578 then takes the
  // place of the topic's name, as it does when the frame finds no loaded topic for the handle.
  auto* handle = dynamic_cast<CHandle*>(table_->getValueAtKey(&address));
  Conference* current = handle ? frame_.findLoadedConf(*handle) : nullptr;
  std::string name = current ? current->name().str() : std::string(resString(578));
  std::string question = wsprintf(1024, resString(577), address.str(), name);
  if (MessageBox(this, question, resString(322), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  if (!chooseTopic(address)) return;
  // chooseTopic has rebuilt the list, so the line is looked up again by its text. An exact
  // comparison is enough here, because the new key is a copy of this very address.
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->text(i).str() == address.str()) list_->setCurSel(i);
  }
  updateButtons();
}

// Shared by add() and topic(). The picker does its work in its constructor and leaves the choice
// in `chosen`; an empty choice counts as cancelled, and only the first topic is used.
bool CRoutDlg::chooseTopic(const VString& address) {
  VString filter;
  std::vector<CHandle> chosen;
  CConfDlg picker(this, VString(wsprintf(1024, resString(573), address.str())), tree_, filter, chosen);
  if (chosen.empty()) return false;
  Conference* topic = frame_.findLoadedConf(chosen.front());
  std::string topicName = topic ? topic->name().str() : std::string(resString(578));
  std::string question = wsprintf(1024, resString(575), address.str(), topicName);
  if (MessageBox(this, question, resString(322), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return false;
  removeAddress(*table_, address);
  table_->atKeyPut(new VString(address), new CHandle(chosen.front()));
  changed_ = true;
  fill();
  return true;
}

void CRoutDlg::ok() {
  if (changed_ && manager_) {
    // The table moves to the manager, so table_ must not be used afterwards. A result other than 0
    // is reported, but the dialog closes with kOk all the same.
    int result = manager_->setMailRouting(std::move(table_));
    if (result != 0 && gErrorMgr) gErrorMgr->error(2562, static_cast<long>(result));
  }
  end(kOk);
}
