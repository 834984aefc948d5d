// The Directory.
#include "windows/topiclists/detail/clistdlg.h"

#include "foundation/tstring.h"
#include "platform/views/kernel/vkeys.h"
#include "windows/topiclists/detail/topiclistpart.h"

namespace {

// Shows the Directory's topic list and returns the topics to open, along with the list settings
// the user switched. The settings go straight into the caller's variables, while the chosen
// handles are written in openChosen() at the end. The Open button and a double click lead there
// directly; Enter goes through ok(), which lets a changed filter take effect first.
VString resText(std::uint16_t id) { return VString(resString(id)); }

const ListAttributes kAttributes{
    {4.30, 66.00, 91.90, 32.00},        {{35.94, 67.65, 30.08, 5.29}, 219},  {{7.81, 74.71, 10.55, 5.88}, 211},
    {7.03, 81.18, 25.39, 5.88},         {{37.11, 73.53, 24.22, 22.35}, 212}, {{6.45, 29.73, 82.26, 29.73}, 213},
    {{6.45, 62.16, 83.87, 29.73}, 215}, {{64.84, 73.53, 27.34, 22.35}, 216}, {{5.71, 29.73, 74.29, 29.73}, 217},
    {{5.71, 62.16, 88.57, 29.73}, 218},
};

}  // namespace

V_REGISTER(CListDlg, "CListDlg", nullptr, &VDialog::classRecord());

CListDlg::CListDlg(VWindow* parent, Tree* tree, Chosen& chosen, bool& alphabetical, bool& joinedOnly, VString& filter)
    : CListDlg(parent, tree, chosen, alphabetical, joinedOnly, filter, kBuildOnly) {
  runModal();
}

CListDlg::CListDlg(VWindow* parent, Tree* tree, Chosen& chosen, bool& alphabetical, bool& joinedOnly, VString& filter,
                   BuildOnly)
    : VDialog(parent, resText(158), Units{27, 20, 256, 170}), chosen_(chosen) {
  // Emptied at the start, so after Cancel the caller finds no handles from an earlier run.
  chosen_.reset();
  part_ = std::make_unique<TopicListPart>(*this, kAttributes, ListAttributes::Place{4.30, 6.47, 72.27, 59.41}, &filter,
                                          43, 15);
  addButton("open", resText(5015), vPercent(80.47), vPercent(6.47), vPercent(16.02), vPercent(11.76),
            VCallback(this, &CListDlg::openChosen));
  addCancelButton(resText(5011), vPercent(80.47), vPercent(22.94), vPercent(16.02), vPercent(11.76));
  // No default button: Enter runs the OK action.
  addKey(VK_RETURN, VCallback(std::function<void()>([this] { ok(); })));
  // The caller's flags are captured by reference and change at the moment of the switch, so they
  // keep the new setting even after Cancel. They must live as long as the dialog.
  part_->typeChosen = [&alphabetical](bool on) { alphabetical = on; };
  part_->includeChosen = [&joinedOnly](bool on) { joinedOnly = on; };
  part_->list().setDoubleClickAction(VCallback(this, &CListDlg::openChosen));
  part_->setUp(tree, alphabetical, joinedOnly);
  focusControl("topics");
}

CListDlg::~CListDlg() = default;

ConfTreeBox& CListDlg::list() { return part_->list(); }

void CListDlg::paint(VPort& port) { part_->paint(port); }

// When the filter text has changed, Enter rebuilds the list and stays; pressing it again opens the
// selection.
void CListDlg::ok() {
  if (part_->applyChangedFilter()) return;
  openChosen();
}

void CListDlg::openChosen() {
  std::vector<CHandle> handles = list().selectedHandles();
  // Left null rather than pointing to an empty vector, so the caller must test it even when the
  // dialog ended with OK.
  if (!handles.empty()) chosen_ = std::make_unique<std::vector<CHandle>>(std::move(handles));
  end(kOk);
}
