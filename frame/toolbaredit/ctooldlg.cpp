// The Customize Toolbar dialog: the palette of every button, the frame's
// toolbar on loan as the working copy, the description of the selected
// button and the two style boxes.
#include "frame/toolbaredit/ctooldlg.h"

#include "foundation/tstring.h"
#include "frame/toolbaredit/detail/tedbndlg.h"
#include "frame/window/ctopview.h"
#include "platform/views/core/vowned.h"
#include "platform/views/kernel/vsunken.h"
#include "store/records/cuserdata.h"
#include "store/topics/conference.h"

// Lends a toolbar that belongs to the frame to a modal dialog and gives it back. build() swaps the
// toolbar's list for copies of its buttons, fills the palette and saves the frame's window and
// drop methods before attachToolbar() puts the dialog's in their place. A drag then runs through
// acceptButton, removeDragged and dropButton, which share dragged_, while selectButton keeps
// selected_, the description and the edit control in step. ok() moves the working list into the
// user's record, cancel() puts the record's list back on the toolbar, and the destructor rebinds
// the buttons to the frame.
V_REGISTER(CToolDlg, "CToolDlg", nullptr, &VDialog::classRecord());

namespace {
constexpr VColorRef kBlue = vRgb(0, 0, 255);

// Takes each button out before deleting it, last first, so the list ends up empty and holds no
// pointer to a deleted button.
void deleteButtons(VOrdCollect& buttons) {
  while (buttons.count() > 0) delete buttons.removeAt(buttons.count() - 1);
}

// Text with pictures gives 2, text alone 1. Without text the result is 0 whatever the picture box
// says, so clearing both boxes gives the same style as pictures alone.
int styleOf(bool text, bool pictures) { return text ? (pictures ? 2 : 1) : 0; }

// The sunken frames round the instruction, the palette, the description
// and the style boxes, in percent of the client area.
struct Area {
  double x, y, width, height;
};
// Each frame ends above the next: 4.7 + 12.0 = 16.7 before 21.3, 21.3 + 42.7 = 64.0 before 68.7,
// 68.7 + 14.7 = 83.4 before 88.0. build() places the labels from the same numbers, but the check
// boxes have an x of their own and would not follow a kShow moved sideways.
constexpr Area kInstruction{3.4, 4.7, 53.6, 12.0};
constexpr Area kPalette{3.4, 21.3, 74.5, 42.7};
constexpr Area kDescription{3.4, 68.7, 74.5, 14.7};
constexpr Area kShow{3.4, 88.0, 74.5, 8.0};
}  // namespace

CToolDlg::CToolDlg(CTopView& frame, CUserData& user, TToolbar& toolbar, BuildOnly)
    : VDialog(frame.client() ? static_cast<VWindow*>(frame.client()) : &frame, VString(resString(177)),
              Units{30, 58, 239, 150}),
      frame_(frame),
      user_(user),
      toolbar_(toolbar),
      descriptionFont_("Helv", 11, true) {
  build();
}

CToolDlg::CToolDlg(CTopView& frame, CUserData& user, int& ok, TToolbar& toolbar)
    : CToolDlg(frame, user, toolbar, kBuildOnly) {
  ok = runModal() == kOk ? 1 : 0;
}

// The marks the dialog set on the buttons are undone before the frame binds them. After ok()
// working_ is already empty; after cancel() the toolbar shows the stored list again, so the copies
// freed at the end are no longer on it.
CToolDlg::~CToolDlg() {
  detachToolbar();
  // The toolbar works for the frame again, on the list it now shows.
  if (VOrdCollect* buttons = toolbar_.buttons()) {
    for (VObject* object : *buttons) {
      auto* button = dynamic_cast<TGraphicButton*>(object);
      if (!button) continue;
      button->setFixed(true);
      button->setSelected(false);
    }
    frame_.bindButtons(buttons);
  }
  toolbar_.setButtons(toolbar_.buttons());
  // The palette goes before its buttons, since it points at them without owning them. removed_
  // holds the buttons dragged off and not dropped back, which have left the working list and would
  // otherwise leak.
  palette_.reset();
  deleteButtons(paletteButtons_);
  deleteButtons(removed_);
  // A working list that OK did not hand on goes with its copies.
  freeWithContents(working_.release());
}

void CToolDlg::build() {
  auto action = [this](void (CToolDlg::*m)()) { return VCallback(std::function<void()>([this, m] { (this->*m)(); })); };
  addOkButton(VString(resString(5012)), vPercent(80.7), vPercent(6), vPercent(16.7), vPercent(10));
  addCancelButton(VString(resString(5011)), vPercent(80.7), vPercent(22), vPercent(16.7), vPercent(10));
  addButton("default", VString(resString(276)), vPercent(80.7), vPercent(38), vPercent(16.7), vPercent(10),
            action(&CToolDlg::restoreDefault));
  addButton("editbutton", VString(resString(277)), vPercent(80.7), vPercent(54), vPercent(16.7), vPercent(10),
            action(&CToolDlg::editButton));
  enableControl("editbutton", false);
  addLabel("instruction", VString(resString(274)), vPercent(kInstruction.x + 1), vPercent(kInstruction.y + 0.5),
           vPercent(kInstruction.width - 2), vPercent(kInstruction.height - 1), kNoPrefix);
  addLabel("descriptionlabel", VString(resString(275)), vPercent(kDescription.x + 1), vPercent(kDescription.y + 1),
           vPercent(30), vPercent(6), kNoPrefix);
  addLabel("description", VString("(description)"), vPercent(kDescription.x + 1), vPercent(kDescription.y + 7),
           vPercent(kDescription.width - 2), vPercent(7), kNoPrefix);
  setControlFont("description", descriptionFont_);
  setTextColour("description", kBlue);
  addLabel("showlabel", VString(resString(278)), vPercent(kShow.x + 1), vPercent(kShow.y + 1), vPercent(38),
           vPercent(6), kNoPrefix);
  addCheckBox("text", VString(resString(279)), user_.getToolbarText(), vPercent(42.3), vPercent(kShow.y + 1),
              vPercent(13), vPercent(6))
      ->setAction(action(&CToolDlg::styleChanged));
  addCheckBox("picture", VString(resString(280)), user_.getToolbarPictures(), vPercent(56.5), vPercent(kShow.y + 1),
              vPercent(16), vPercent(6))
      ->setAction(action(&CToolDlg::styleChanged));
  for (const char* name : {"default", "editbutton", "text", "picture"}) bindPlainMnemonic(name);

  // The working copy: the record keeps the stored list meanwhile.
  working_ = std::make_unique<VOrdCollect>();
  // Dragging and editing work on copies, so cancel() can bring the stored buttons back. Anything
  // in the list that is not a TGraphicButton is not copied.
  if (VOrdCollect* stored = toolbar_.buttons()) {
    for (VObject* object : *stored) {
      if (auto* button = dynamic_cast<TGraphicButton*>(object)) working_->add(new TGraphicButton(*button));
    }
  }
  toolbar_.setButtons(working_.get());

  auto select = std::bind_front(&CToolDlg::selectButton, this);
  for (int n = 0; n < TGraphicButton::kStandardCount; ++n) {
    paletteButtons_.add(new TGraphicButton(this, n, nullptr, nullptr, nullptr, select, 0, false));
  }
  paletteButtons_.add(new TGraphicButton(this, std::make_unique<TBitMap>("confbutton_empty"), nullptr, nullptr, nullptr,
                                         select, VString(resString(281)), VString(resString(282)),
                                         VString(kTopicPlaceholder), 0, 0, false));
  auto* gap = new TGraphicButton(this, false);
  gap->setActions(nullptr, nullptr, nullptr, select);
  paletteButtons_.add(gap);
  int x = vDialogUnits(vPercent(kPalette.x), clientWidth()), y = vDialogUnits(vPercent(kPalette.y), clientHeight());
  int w = vDialogUnits(vPercent(kPalette.width), clientWidth());
  int h = vDialogUnits(vPercent(kPalette.height), clientHeight());
  // The four rows are taller than the palette's place at two pixels a
  // dialog unit: the palette scrolls them rather than grow over the
  // description below it.
  palette_ = std::make_unique<TToolbar>(x, y, w, h, this, TGraphicButton::kPicturesAndLabels, TToolbar::DropMethods{},
                                        kPaletteRows, false, TToolbar::kVerticalScrollBar);
  addControl("palette", *palette_, x, y, w, h);
  palette_->setButtons(&paletteButtons_);
  palette_->show();

  // Saved before attachToolbar() overwrites them, as detachToolbar() has no other source to
  // restore them from.
  frameParent_ = toolbar_.parentWindow();
  frameMethods_ = toolbar_.dropMethods();
  attachToolbar();
  focusControl("ok");
}

// Goes through whatever list the toolbar shows now, so restoreDefault() can swap in a new list and
// call this again. The over method stays empty: the dialog does nothing while a picture merely
// moves across the bar.
void CToolDlg::attachToolbar() {
  TToolbar::DropMethods methods;
  methods.accept = std::bind_front(&CToolDlg::acceptButton, this);
  methods.leave = std::bind_front(&CToolDlg::removeDragged, this);
  methods.drop = std::bind_front(&CToolDlg::dropButton, this);
  toolbar_.setParentWindow(this, methods);
  if (VOrdCollect* buttons = toolbar_.buttons()) {
    for (VObject* object : *buttons) {
      auto* button = dynamic_cast<TGraphicButton*>(object);
      if (!button) continue;
      button->setClient(this);
      button->setActions(nullptr, nullptr, nullptr, std::bind_front(&CToolDlg::selectButton, this));
      button->setFixed(false);
    }
  }
  toolbar_.setButtons(toolbar_.buttons());
}

// Restores the window and the drop methods only; the buttons keep the dialog's press method until
// the destructor rebinds them.
void CToolDlg::detachToolbar() { toolbar_.setParentWindow(frameParent_, frameMethods_); }

// Clears the old mark but does not set the new one, which acceptButton and dropButton do
// themselves. A button found in neither bar, such as one just dragged off, counts as no selection.
void CToolDlg::selectButton(TGraphicButton* button) {
  TToolbar* holder = nullptr;
  if (button && toolbar_.indexOfButton(button) >= 0) holder = &toolbar_;
  else if (button && palette_ && palette_->indexOfButton(button) >= 0) holder = palette_.get();
  if (selected_ && selected_ != button) {
    selected_->setSelected(false);
    if (toolbar_.indexOfButton(selected_) >= 0) toolbar_.repaintButton(selected_);
    else if (palette_ && palette_->indexOfButton(selected_) >= 0) palette_->repaintButton(selected_);
  }
  selected_ = holder ? button : nullptr;
  // holder can be the toolbar only when button is not null, so the first test guards the isGap()
  // call.
  enableControl("editbutton", holder == &toolbar_ && !button->isGap());
  showDescription();
}

void CToolDlg::showDescription() { setText("description", selected_ ? selected_->statusText() : VString()); }

int CToolDlg::acceptButton(TMoveableGraphic* graphic) {
  // Buttons are dragged as themselves; any other picture is refused.
  auto* button = dynamic_cast<TGraphicButton*>(graphic);
  if (!button) return 0;
  // Remembered because the leave method gets no argument. Only a TGraphicButton is stored here,
  // which is what lets removeDragged and dropButton cast it back statically.
  dragged_ = button;
  selectButton(button);
  button->setSelected(true);
  return 1;
}

// A palette button that leaves the bar is not in its list and is only unselected. One of the
// toolbar's own is parked in removed_ rather than deleted, since the same drag may still bring
// that object back.
void CToolDlg::removeDragged() {
  auto* button = static_cast<TGraphicButton*>(dragged_);
  if (button && toolbar_.indexOfButton(button) >= 0) {
    toolbar_.removeButton(button);
    removed_.add(button);
    button->setVisible(false);
  }
  selectButton(nullptr);
  dragged_ = nullptr;
}

int CToolDlg::dropButton(TMoveableGraphic* graphic, int x, int y) {
  if (!acceptButton(graphic)) return 0;
  auto* button = static_cast<TGraphicButton*>(dragged_);
  int index = toolbar_.indexAtPoint(x, y);
  int from = toolbar_.indexOfButton(button);
  if (from < 0) {
    // A button carried off the bar and back waits in removed_ and is used again; one from the
    // palette is copied, so the palette keeps its own.
    if (!removed_.removeSame(button)) button = new TGraphicButton(*button);
    button->setSelected(true);
    button->setFlag(TMoveableGraphic::kDragging, false);
    button->setVisible(true);
    // The placeholder in the palette stays; the copy made of it goes, and a button for the chosen
    // topic takes its place.
    if (button->command().view() == kTopicPlaceholder) {
      delete button;
      button = pickTopicButton();
    }
    if (button) toolbar_.insertButton(button, index, true);
  } else {
    toolbar_.moveButton(from, index);
  }
  dragged_ = nullptr;
  // Must follow the insertion, because selectButton looks the button up in the toolbar and would
  // otherwise find it in neither bar. With no topic chosen, button is null and the selection is
  // cleared.
  selectButton(button);
  return 1;
}

TGraphicButton* CToolDlg::pickTopicButton() {
  // Only the first chosen topic counts. A topic that is not loaded, or for which the frame makes
  // no button, also ends in null, and dropButton then inserts nothing.
  std::vector<CHandle> chosen = frame_.pickTopics(this, VString(resString(178)), VString());
  if (chosen.empty()) return nullptr;
  Conference* topic = frame_.findLoadedConf(chosen.front());
  std::unique_ptr<TGraphicButton> button = topic ? frame_.makeConfButton(*topic) : nullptr;
  if (!button) return nullptr;
  // attachToolbar() set up only the buttons listed when it ran, so a new one gets the same
  // treatment here.
  button->setClient(this);
  button->setActions(nullptr, nullptr, nullptr, std::bind_front(&CToolDlg::selectButton, this));
  button->setFixed(false);
  button->setSelected(true);
  return button.release();
}

// The toolbar is the frame's again while the style changes, so if the rows need another height it
// is the frame's resize handler that runs.
void CToolDlg::styleChanged() {
  detachToolbar();
  toolbar_.setStyle(styleOf(isChecked("text"), isChecked("picture")));
  attachToolbar();
}

void CToolDlg::restoreDefault() {
  // Done while the old buttons still exist, since selected_ and dragged_ may point into the list
  // freed below.
  selectButton(nullptr);
  dragged_ = nullptr;
  enableControl("editbutton", false);
  detachToolbar();
  // Kept alive until the toolbar shows the new list. The record is not touched, so Cancel still
  // undoes this.
  std::unique_ptr<VOrdCollect> old = std::move(working_);
  working_ = frame_.defaultToolbarButtons();
  toolbar_.setButtons(working_.get());
  freeWithContents(old.release());
  attachToolbar();
  focusControl("ok");
}

void CToolDlg::editButton() {
  if (selected_ && toolbar_.indexOfButton(selected_) >= 0) {
    // The constructor runs the dialog, so the lines below run once it has closed, after OK and
    // Cancel alike.
    TEdBnDlg dialog(this, *selected_);
    // A button made custom lost its methods: it still only selects here.
    selected_->setActions(nullptr, nullptr, nullptr, std::bind_front(&CToolDlg::selectButton, this));
    showDescription();
    toolbar_.repaintButton(selected_);
  }
  focusControl("ok");
}

void CToolDlg::ok() {
  user_.setToolbarPictures(isChecked("picture"));
  user_.setToolbarText(isChecked("text"));
  // The move empties working_, which keeps the destructor from freeing buttons the toolbar still
  // shows.
  user_.setToolbarButtons(std::move(working_));
  end(kOk);
}

void CToolDlg::cancel() {
  detachToolbar();
  bool text = user_.getToolbarText(), pictures = user_.getToolbarPictures();
  // If the boxes match the record again, the last styleChanged() already set this style.
  if (isChecked("text") != text || isChecked("picture") != pictures) toolbar_.setStyle(styleOf(text, pictures));
  toolbar_.setButtons(user_.getToolbarButtons());
  end(kCancel);
}

void CToolDlg::paint(VPort& port) {
  int w = clientWidth(), h = clientHeight();
  for (const Area& a : {kInstruction, kPalette, kDescription, kShow}) {
    // Grows the area by one pixel on every side. In a client area 400 wide the palette's 3.4% is
    // 13, drawn from 12, and its 74.5% is 298, drawn 300 wide.
    sunkenEdge(port, static_cast<int>(w * a.x / 100) - 1, static_cast<int>(h * a.y / 100) - 1,
               static_cast<int>(w * a.width / 100) + 2, static_cast<int>(h * a.height / 100) + 2);
  }
}
