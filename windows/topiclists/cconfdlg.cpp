// The topic picker.
#include "windows/topiclists/cconfdlg.h"

#include "foundation/tstring.h"
#include "windows/topiclists/detail/topiclistpart.h"

namespace {

// Shows a topic list with a filter and hands the chosen handles to the caller. The list, its
// settings and its painting belong to TopicListPart, to which the dialog forwards. OK first
// applies a changed filter, and a further OK collects the selection and calls accept(), which
// derived dialogs override.
VString resText(std::uint16_t id) { return VString(resString(id)); }

const ListAttributes kAttributes{
    {3.39, 65.00, 93.00, 31.00},        {{39.83, 65.87, 28.39, 5.39}, 193},  {{7.20, 73.05, 17.37, 5.99}, 186},
    {6.36, 79.64, 27.54, 5.99},         {{37.29, 71.86, 26.27, 22.75}, 187}, {{6.45, 29.73, 87.10, 29.73}, 188},
    {{6.45, 62.16, 87.10, 29.73}, 189}, {{66.95, 71.86, 27.54, 22.75}, 190}, {{6.15, 29.73, 92.31, 29.73}, 191},
    {{6.15, 62.16, 92.31, 29.73}, 192},
};

}  // namespace

V_REGISTER(CConfDlg, "CConfDlg", nullptr, &VDialog::classRecord());

CConfDlg::CConfDlg(VWindow* parent, const VString& title, Tree* tree, VString& filter, std::vector<CHandle>& chosen)
    : CConfDlg(parent, title, tree, filter, chosen, kBuildOnly) {
  runModal();
}

// Both the filter and the vector belong to the caller and are used by reference, so they must
// outlive the dialog.
CConfDlg::CConfDlg(VWindow* parent, const VString& title, Tree* tree, VString& filter, std::vector<CHandle>& chosen,
                   BuildOnly)
    : VDialog(parent, title, Units{6, 35, 236, 167}), chosen_(chosen) {
  part_ = std::make_unique<TopicListPart>(*this, kAttributes, ListAttributes::Place{3.39, 5.99, 70.76, 52.10}, &filter,
                                          43, 15);
  addOkButton(resText(5012), vPercent(80.51), vPercent(5.99), vPercent(15.25), vPercent(9.58));
  addCancelButton(resText(5011), vPercent(80.51), vPercent(22.75), vPercent(15.25), vPercent(9.58));
  part_->list().setDoubleClickAction(VCallback(std::function<void()>([this] { ok(); })));
  // Set up without a tree, sorted by name and not limited to joined topics. The tree follows in
  // setTree(), so the list is filled with these settings in place.
  part_->setUp(nullptr, true, false);
  setTree(tree);
  focusControl("topics");
}

CConfDlg::~CConfDlg() = default;

ConfTreeBox& CConfDlg::list() { return part_->list(); }

void CConfDlg::setTree(Tree* tree) { part_->list().setTree(tree); }

void CConfDlg::paint(VPort& port) { part_->paint(port); }

void CConfDlg::ok() {
  if (part_->applyChangedFilter()) return;
  // Handles are appended and the vector is not cleared first. With nothing selected it stays as it
  // was and accept() still runs.
  for (const CHandle& handle : list().selectedHandles()) chosen_.push_back(handle);
  accept();
}

void CConfDlg::accept() { end(kOk); }
