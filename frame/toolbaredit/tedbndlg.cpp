// The Edit Button dialog: two text fields in sunken groups, and in the
// status group's place, shown only through Ctrl+Alt+E, the button's script
// command.
#include "frame/toolbaredit/detail/tedbndlg.h"

#include "foundation/tstring.h"
#include "frame/toolbar/tgraphicbutton.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vsunken.h"
#include "platform/views/kernel/vtexteditor.h"

// Edits one button through a modal dialog. build() fills the fields from the button,
// toggleCommand() swaps the status controls for the command ones, and paint() asks which of them
// are shown to size the lower frame. The button is written to only in ok(), so Cancel leaves it as
// it was.
V_REGISTER(TEdBnDlg, "TEdBnDlg", nullptr, &VDialog::classRecord());

TEdBnDlg::TEdBnDlg(VWindow* owner, TGraphicButton& button, BuildOnly)
    : VDialog(owner, VString(resString(5016)), Units{18, 18, 181, 98}), button_(button) {
  build();
}

// The modal loop runs inside the constructor, so the button has its final texts by the time the
// caller gets the object.
TEdBnDlg::TEdBnDlg(VWindow* owner, TGraphicButton& button) : TEdBnDlg(owner, button, kBuildOnly) { runModal(); }

// Defined here because the header only declares VTextEditor, and the unique_ptr needs the whole
// type to delete it.
TEdBnDlg::~TEdBnDlg() = default;

void TEdBnDlg::build() {
  addLabel("labeltext", VString(resString(5017)), vPercent(7), vPercent(12), vPercent(86), vPercent(9));
  addEdit("label", button_.label(), vPercent(7), vPercent(22), vPercent(86), vPercent(10));
  addLabel("statustext", VString(resString(5018)), vPercent(7), vPercent(49), vPercent(86), vPercent(9));
  addEdit("status", button_.statusText(), vPercent(7), vPercent(59), vPercent(86), vPercent(10));
  // The command group's texts are the dialog's own, not the table's.
  addLabel("commandtext", VString("Button commands"), vPercent(7), vPercent(41), vPercent(86), vPercent(8), kNoPrefix);
  command_ = std::make_unique<VTextEditor>(this, 0, 0, 1, 1, VTextEditor::kBorder);
  addControl("command", *command_, vPercent(7), vPercent(50), vPercent(86), vPercent(26));
  command_->setText(button_.command());
  // Filling the field must not count as an edit, as ok() stores the command only when the editor
  // says it was modified.
  command_->clearModified();
  addButton("edit", VString("Edit"), vPercent(30), vPercent(80.6), vPercent(20), vPercent(14),
            VCallback(std::function<void()>([this] { toggleCommand(); })));
  addOkButton(VString(resString(5012)), vPercent(53), vPercent(80.6), vPercent(20), vPercent(14));
  addCancelButton(VString(resString(5011)), vPercent(76), vPercent(80.6), vPercent(20), vPercent(14));
  for (const char* name : {"commandtext", "command", "edit"}) showControl(name, false);
  addKey(K_Ctrl | K_Alt | 'E', VCallback(std::function<void()>([this] { toggleCommand(); })));
  focusControl("label");
}

// Reads the state once, before either loop changes it. With the status group shown the value is
// true: status is hidden and command shown; the next call reads false and swaps them back. The
// update() matters because the lower frame changes size too.
void TEdBnDlg::toggleCommand() {
  bool statusShown = isControlShown("status");
  for (const char* name : {"statustext", "status"}) showControl(name, !statusShown);
  for (const char* name : {"commandtext", "command"}) showControl(name, statusShown);
  update();
}

void TEdBnDlg::ok() {
  // From now on the button carries and stores its own texts.
  button_.setNumber(-1);
  button_.setStatusText(text("status"));
  button_.setLabel(text("label"));
  // An edited command is stored even if its field has been hidden again, since only the modified
  // state is asked for.
  if (command_->isModified()) button_.setCommand(command_->text());
  end(kOk);
}

void TEdBnDlg::paint(VPort& port) {
  // The groups, in percent of the client area.
  constexpr double kLeft = 4, kWidth = 92;
  // Each pair encloses the controls build() places: the status ones span 49 to 69 inside 46 to 71,
  // the command ones 41 to 76 inside 39 to 78. Both stay below the label frame's 35 and above the
  // push buttons at 80.6.
  constexpr double kLabelTop = 9, kLabelBottom = 35;
  constexpr double kStatusTop = 46, kStatusBottom = 71;
  constexpr double kCommandTop = 39, kCommandBottom = 78;
  int w = clientWidth(), h = clientHeight();
  bool status = isControlShown("status");
  const double groups[2][2] = {{kLabelTop, kLabelBottom},
                               {status ? kStatusTop : kCommandTop, status ? kStatusBottom : kCommandBottom}};
  // Each entry is top and bottom, so the height is their difference: in a client area 200 high the
  // status frame starts at 92 and is 50 high, the command frame starts at 78 and is 78 high.
  for (const auto& g : groups) {
    sunkenEdge(port, static_cast<int>(w * kLeft / 100), static_cast<int>(h * g[0] / 100),
               static_cast<int>(w * kWidth / 100), static_cast<int>(h * (g[1] - g[0]) / 100));
  }
}
