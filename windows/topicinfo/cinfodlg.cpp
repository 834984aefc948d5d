// The topic information dialog.
#include "windows/topicinfo/cinfodlg.h"

#include <cstdlib>
#include <string>

#include "foundation/pictures/tbitmap.h"
#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/kernel/vcombobox.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vradiobutton.h"
#include "platform/views/kernel/vscrollbar.h"
#include "platform/views/kernel/vtexteditor.h"
#include "platform/views/pictures/vport.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/controls/typednames.h"
#include "windows/picturechooser/tbitmapselect.h"

namespace {

// Builds and runs a dialog with two results: the topic's shared information, written if the dialog
// is editable, and the user's own colour and picture, stored on OK in either case. build() loads
// working copies into info_ and the picture members, and the colour and picture handlers change
// just those, the flags and the controls. ok() checks the input, writes to the topic and then
// calls storeUserLook() for the user's record. The topic is fetched through topic_ wherever it is
// needed, since it can be replaced or vanish while the dialog runs. paint() reads the current
// picture and scroll bars, so a handler calls update() after changing them.
constexpr VColorRef kBlack = vRgb(0, 0, 0);
constexpr int kSwatchHeight = 40;
// The anonymous policies in the list's order.
constexpr std::uint16_t kPolicyTexts[] = {415, 416, 418, 419};

struct Box {
  int x, y, width, height;
};

// A null result means either no source or a failed copy. build() treats both alike and goes on to
// the topic's picture.
std::unique_ptr<TBitMap> copyOf(const TBitMap* picture) {
  if (!picture) return nullptr;
  auto copy = std::make_unique<TBitMap>();
  if (!copy->copyFrom(picture)) return nullptr;
  return copy;
}

}  // namespace

V_REGISTER(CInfoDlg, "CInfoDlg", nullptr, &VDialog::classRecord());

// The work of building is delegated, so the modal loop starts when every member is set and the
// controls exist.
CInfoDlg::CInfoDlg(CTopView& frame, Conference* topic, VWindow* owner, bool editable, int* ok, bool newTopic,
                   MembersAction members)
    : CInfoDlg(frame, topic, owner, editable, ok, newTopic, std::move(members), kBuildOnly) {
  runModal();
}

CInfoDlg::CInfoDlg(CTopView& frame, Conference* topic, VWindow* owner, bool editable, int* ok, bool newTopic,
                   MembersAction members, BuildOnly)
    : VDialog(owner, VString(), Units{12, 25, 250, 177}),
      frame_(frame),
      topic_(frame, topic),
      editable_(editable),
      okFlag_(ok),
      newTopic_(newTopic),
      membersAction_(std::move(members)) {
  // Cleared before anything else, so each way out except a completed OK leaves the caller with 0.
  if (okFlag_) *okFlag_ = 0;
  build();
}

CInfoDlg::~CInfoDlg() = default;

// Creates the controls first and fills in their states afterwards. The information is loaded
// before both, as labels and edits take their text from it.
void CInfoDlg::build() {
  Conference* topic = topic_.get();
  info_ = topic ? topic->getInfo() : nullptr;
  // Without a topic or a stored record, a default CInfo stands in, so the code below can read
  // info_ without a null test.
  if (!info_) info_ = std::make_unique<CInfo>();
  if (topic) name_ = topic->name();
  setTitle(filledText(157, name_));
  int w = clientWidth(), h = clientHeight();
  auto px = [w](double percent) { return vDialogUnits(vPercent(percent), w); };
  auto py = [h](double percent) { return vDialogUnits(vPercent(percent), h); };

  addLabel("moderatorLabel", VString(resString(195)), vPercent(2.40), vPercent(3.39), vPercent(14.00), vPercent(5.08));
  if (editable_) {
    // The edit exists in an editable dialog alone; otherwise moderator_ stays null and a label
    // takes the same name and place. days_ follows the same pattern, so both may be used only
    // under editable_.
    moderator_ = addEdit("moderator", info_->name, vPercent(2.40), vPercent(10.17), vPercent(38.80), vPercent(6.21));
  } else {
    addLabel("moderator", info_->name, vPercent(2.40), vPercent(10.17), vPercent(38.80), vPercent(6.21), kNoPrefix);
  }
  addGroupBox("typeGroup", VString(resString(196)), vPercent(4.00), vPercent(20.34), vPercent(21.60), vPercent(22.03));
  Box group{px(4.00), py(20.34), px(21.60), py(22.03)};
  // Places are percentages of the group box, not of the window, so the radio buttons move and
  // scale with the group.
  auto inGroup = [&](double x, double y, double width) {
    return VFrame{group.x + vDialogUnits(vPercent(x), group.width), group.y + vDialogUnits(vPercent(y), group.height),
                  vDialogUnits(vPercent(width), group.width), vDialogUnits(vPercent(31.58), group.height)};
  };
  VFrame pub = inGroup(14.81, 26.32, 64.81), priv = inGroup(14.81, 57.89, 66.67);
  public_ = std::make_unique<VRadioButton>(pub, this, VString(resString(197)), 1);
  addControl("public", *public_, pub.x, pub.y, pub.width, pub.height);
  private_ = std::make_unique<VRadioButton>(priv, this, VString(resString(198)), 1);
  addControl("private", *private_, priv.x, priv.y, priv.width, priv.height);
  addLabel("anonymousLabel", VString(resString(199)), vPercent(4.80), vPercent(44.63), vPercent(28.80), vPercent(5.08));
  VFrame list{vPercent(12.40), vPercent(50.28), vPercent(27.20), vPercent(25.42)};
  anonymous_ = std::make_unique<VComboBox>(list, this, false);
  // A drop-down list shows one line closed; the height is the open list's.
  addControl("anonymous", *anonymous_, list.x, list.y, list.width, vPercent(7.34));

  addLabel("pictureLabel", VString(resString(200)), vPercent(47.20), vPercent(5.08), vPercent(11.60), vPercent(5.08),
           kCentred);
  addButton("new", VString(resString(201)), vPercent(45.60), vPercent(24.29), vPercent(14.80), vPercent(7.91),
            VCallback(std::function<void()>([this] { newPicture(); })));
  addLabel("colourLabel", VString(resString(202)), vPercent(75.60), vPercent(5.08), vPercent(8.40), vPercent(5.08),
           kCentred);
  // Addresses of the three members, so that one loop creates them. Their order must match the
  // names and tops below. The range 0 to 255 makes each position directly one byte of the colour.
  std::unique_ptr<VScrollBar>* bars[] = {&red_, &green_, &blue_};
  const char* names[] = {"red", "green", "blue"};
  double tops[] = {24.29, 29.94, 35.59};
  for (int i = 0; i < 3; ++i) {
    VFrame place{vPercent(64.00), vPercent(tops[i]), vPercent(32.00), vPercent(5.08)};
    *bars[i] = std::make_unique<VScrollBar>(place, this, true);
    (*bars[i])->setRange(0, 255);
    (*bars[i])->setAction(VCallback(std::function<void()>([this] { colourMoved(); })));
    addControl(names[i], **bars[i], place.x, place.y, place.width, place.height);
  }
  addButton("useDefaults", VString(resString(203)), vPercent(49.60), vPercent(43.50), vPercent(19.60), vPercent(7.91),
            VCallback(std::function<void()>([this] { useDefaults(); })));
  addButton("setDefaults", VString(resString(204)), vPercent(72.00), vPercent(43.50), vPercent(19.60), vPercent(7.91),
            VCallback(std::function<void()>([this] { setDefaults(); })));

  expire_ = addCheckBox("expire", VString(resString(205)), false, vPercent(45.60), vPercent(58.76), vPercent(25.20),
                        vPercent(6.21));
  expire_->setAction(VCallback(std::function<void()>([this] { expiryToggled(); })));
  addLabel("afterLabel", VString(resString(206)), vPercent(71.20), vPercent(59.89), vPercent(6.80), vPercent(5.65));
  // Values below 1 mean no expiry. A stored -1 therefore shows as 9999 in a disabled field, and
  // ticking the box without typing takes 9999 as the days.
  bool expires = info_->expireDays >= 1;
  VString days(expires ? std::to_string(info_->expireDays) : std::to_string(kNeverDays));
  if (editable_) {
    days_ = addEdit("days", days, vPercent(78.80), vPercent(58.19), vPercent(8.80), vPercent(7.34));
  } else {
    // A static text draws from its top where an edit centres its line:
    // on the line of "after" and "days" its digits stand where the edit's do.
    addLabel("days", days, vPercent(78.80), vPercent(59.89), vPercent(8.80), vPercent(5.65), kNoPrefix);
  }
  addLabel("daysLabel", VString(resString(207)), vPercent(88.00), vPercent(59.89), vPercent(9.20), vPercent(5.65));
  addLabel("descriptionLabel", VString(resString(208)), vPercent(2.40), vPercent(63.28), vPercent(15.60),
           vPercent(5.08));
  descriptionEdit_ = std::make_unique<VTextEditor>(this, px(2.40), py(70.06), px(95.20), py(14.69), 0);
  addControl("description", *descriptionEdit_, vPercent(2.40), vPercent(70.06), vPercent(95.20), vPercent(14.69));
  descriptionEdit_->setText(info_->description);
  // Read back from the editor rather than taken from info_, so that ok() compares the editor's
  // text with the editor's text and an untouched description is not rewritten.
  description_ = descriptionEdit_->text();

  addOkButton(VString(resString(5012)), vPercent(7.60), vPercent(88.14), vPercent(17.60), vPercent(8.47));
  addButton("members", VString(resString(194)), vPercent(30.00), vPercent(88.14), vPercent(17.60), vPercent(8.47),
            VCallback(std::function<void()>([this] { members(); })));
  addCancelButton(VString(resString(5011)), vPercent(52.40), vPercent(88.14), vPercent(17.60), vPercent(8.47));
  addButton("help", VString(resString(5013)), vPercent(74.80), vPercent(88.14), vPercent(17.60), vPercent(8.47),
            VCallback(std::function<void()>([this] { help(); })));
  addKey(VK_F1, VCallback(std::function<void()>([this] { press("help"); })));

  // Expiry.
  expire_->setChecked(expires);
  // A static label in a dialog that is not editable stays disabled as well.
  enableControl("days", editable_ && expires);
  // Anonymous policy.
  ConfManager* manager = topic ? topic->manager() : nullptr;
  if (manager && manager->allowAnonymous()) {
    // The position in the list is the value stored: select() takes info_->type() as index and ok()
    // stores the selected index as type. Reordering kPolicyTexts would change the meaning of
    // stored topics.
    for (std::uint16_t text : kPolicyTexts) anonymous_->insertString(VString(resString(text)), -1);
    anonymous_->select(info_->type());
  } else {
    // Where the manager does not allow anonymity, the first text is shown for display only; ok()
    // then leaves the stored type alone.
    anonymous_->insertString(VString(resString(kPolicyTexts[0])), -1);
    anonymous_->select(0);
    anonymous_->enable(false);
  }
  // Type: a chat topic (kind 3) selects neither button and keeps its kind.
  if (info_->kind > CInfo::kRoot) {
    public_->setChecked(info_->kind == CInfo::kPublic);
    private_->setChecked(info_->kind == CInfo::kPrivate);
  } else {
    public_->setChecked(true);
    // Remembered so that ok() does not turn the root's kind into public, although the public
    // button is shown as chosen.
    root_ = true;
    public_->enable(false);
    private_->enable(false);
  }
  // The user's own colour and picture.
  std::uint32_t colour = info_->colour;
  std::unique_ptr<ConfData> record = topic ? frame_.getConfUserRec(topic->handle(), true) : nullptr;
  if (!record || record->colour == ConfData::kNoColour) {
    // Without a colour of the user's own, the bars show the topic's colour, and an OK without
    // moving them stores kNoColour. The user thus keeps following later changes of the topic's
    // colour.
    useDefaults_ = true;
  } else {
    colour = record->colour;
  }
  // Stays true for a picture of the user's or the topic's and turns false for the stock "topic"
  // picture, which setDefaults() must not store as the topic's own.
  realPicture_ = true;
  if (record && record->picture()) current_ = copyOf(record->picture());
  if (!current_ && topic) current_ = topic->getPicture();
  if (!current_) {
    current_ = std::make_unique<TBitMap>("topic");
    realPicture_ = false;
  }
  setColour(colour);
  // The colour bars, New and the default button stay usable here, because they concern just the
  // user's own look.
  if (!editable_) {
    for (const char* control : {"setDefaults", "expire", "description"}) enableControl(control, false);
    anonymous_->enable(false);
    public_->enable(false);
    private_->enable(false);
  }
  enableControl("members", static_cast<bool>(membersAction_));
  focusControl(editable_ ? "moderator" : "ok");
}

// Red is the lowest byte, then green, then blue: positions 255, 128 and 0 give 0x0080FF.
std::uint32_t CInfoDlg::chosenColour() const {
  return static_cast<std::uint32_t>(red_->position()) | static_cast<std::uint32_t>(green_->position()) << 8 |
         static_cast<std::uint32_t>(blue_->position()) << 16;
}

// The reverse of chosenColour(); bits above the lowest 24 are ignored. It leaves useDefaults_
// alone, so the caller decides whose colour this is.
void CInfoDlg::setColour(std::uint32_t colour) {
  red_->setPosition(static_cast<int>(colour & 0xFF));
  green_->setPosition(static_cast<int>((colour >> 8) & 0xFF));
  blue_->setPosition(static_cast<int>((colour >> 16) & 0xFF));
  update();
}

void CInfoDlg::colourMoved() {
  // Moving a bar makes the colour the user's own, even if it ends on the topic's colour again.
  useDefaults_ = false;
  update();
}

void CInfoDlg::expiryToggled() {
  if (editable_) enableControl("days", expire_->isChecked());
}

// The picture chosen as the topic's default comes first, then the user's new one, then the one
// loaded from the record, the topic or the stock.
const TBitMap* CInfoDlg::shownPicture() const {
  if (pendingDefault_) return pendingDefault_.get();
  if (new_) return new_.get();
  return current_.get();
}

void CInfoDlg::newPicture() {
  std::unique_ptr<TBitMap> picture = TBitMapSelect::choosePicture(this, 38, 38, 4, 4);
  // No picture returned leaves the present choice as it was.
  if (picture) takeNewPicture(std::move(picture));
  focusControl("ok");
}

void CInfoDlg::takeNewPicture(std::unique_ptr<TBitMap> picture) {
  if (!picture) return;
  new_ = std::move(picture);
  // Tells storeUserLook() to replace the picture in the user's record; without it the stored one
  // stays.
  pictureChanged_ = true;
  update();
}

void CInfoDlg::useDefaults() {
  Conference* topic = topic_.get();
  // Read anew, because setDefaults() may already have put another colour into info_. That colour
  // serves only when the topic gives no information.
  std::unique_ptr<CInfo> fresh = topic ? topic->getInfo() : nullptr;
  setColour(fresh ? fresh->colour : info_->colour);
  useDefaults_ = true;
  new_.reset();
  current_ = topic ? topic->getPicture() : nullptr;
  realPicture_ = current_ != nullptr;
  if (!current_) current_ = std::make_unique<TBitMap>("topic");
  // With new_ empty and this flag set, storeUserLook() removes the user's picture from the record.
  pictureChanged_ = true;
  update();
}

void CInfoDlg::setDefaults() {
  if (!editable_) return;
  // An explicit press counts as the choice of defaults, so ok() does not repeat it for a new topic
  // with whatever is shown later.
  newTopic_ = false;
  if (new_) {
    // The topic takes the picture; the user keeps none of their own.
    pendingDefault_ = std::move(new_);
  } else if (!pendingDefault_ && realPicture_) {
    // A copy, because current_ remains the user's picture. A picture already waiting is kept, so a
    // second press does not replace it with current_.
    pendingDefault_ = copyOf(current_.get());
  }
  // Changes the working copy; the topic receives it when ok() calls putInfo().
  info_->colour = chosenColour();
  update();
}

void CInfoDlg::members() {
  if (!membersAction_) return;
  // The action may have replaced the topic object, so the reference moves to the new one. Null
  // leaves topic_ as it is, and ok() looks again.
  if (Conference* fresh = membersAction_()) topic_.reset(fresh);
}

void CInfoDlg::help() {
  frame_.setHelpContext(kHelpContext);
  frame_.showContextHelp();
}

void CInfoDlg::ok() {
  // Whatever ran while the dialog was open may have taken the topic away.
  Conference* topic = topic_.get();
  if (!topic) {
    if (gErrorMgr) gErrorMgr->error(2546, name_);
    end(kCancel);
    return;
  }
  if (editable_) {
    // Stands for no expiry, and remains if the box is not ticked.
    std::int16_t days = -1;
    if (expire_->isChecked()) {
      long typed = std::atol(days_->text().str().c_str());
      // Text that is no number gives 0 and is refused like 0 itself. The upper limit is the
      // largest value a 16-bit signed field holds. The dialog stays open with the entry selected.
      if (typed < 1 || typed > 32767) {
        if (gErrorMgr) gErrorMgr->error(2508, VString());
        days_->selectAll();
        days_->setFocus();
        return;
      }
      days = static_cast<std::int16_t>(typed);
    }
    // An unchanged moderator is not looked up, so other edits can be saved even if that name is no
    // longer in the directory.
    bool moderatorChanged = moderator_->isModified();
    VString moderator = upperText(trimmedText(moderator_->text()));
    if (moderatorChanged) {
      TDirectory* directory = frame_.server() ? frame_.server()->directory() : nullptr;
      std::unique_ptr<TUser> entry = directory ? directory->findEntry(moderator) : nullptr;
      // The moderator must be one person: unknown names and groups are refused. This is the last
      // check, so a refused entry has written nothing to the topic.
      if (!entry || entry->isKindOf(TUserGroup::classRecord())) {
        if (gErrorMgr) gErrorMgr->error(2543, trimmedText(moderator_->text()));
        moderator_->selectAll();
        moderator_->setFocus();
        return;
      }
      // A new moderator is made a member before the information naming them is stored.
      topic->addMember(*entry);
    }
    info_->expireDays = days;
    VString description = descriptionEdit_->text();
    if (description.view() != description_.view()) info_->description = description;
    if (moderatorChanged) info_->name = moderator;
    ConfManager* manager = topic->manager();
    if (manager && manager->allowAnonymous()) info_->setType(static_cast<std::int16_t>(anonymous_->selectedIndex()));
    // A kind with neither button chosen falls through both tests and is kept.
    if (!root_) {
      if (public_->isChecked()) info_->kind = CInfo::kPublic;
      else if (private_->isChecked()) info_->kind = CInfo::kPrivate;
    }
    // Must come before the picture and information are written, since it fills pendingDefault_ and
    // info_->colour.
    if (newTopic_) setDefaults();
    if (pendingDefault_) topic->putPicture(copyOf(pendingDefault_.get()));
    topic->putInfo(std::move(info_));
    // The move emptied info_. A fresh object keeps it non-null for later readers such as
    // useDefaults().
    info_ = std::make_unique<CInfo>();
  }
  storeUserLook();
  if (okFlag_) *okFlag_ = 1;
  end(kOk);
}

void CInfoDlg::storeUserLook() {
  std::unique_ptr<ConfData> record = frame_.getConfUserRec(topic_.handle(), true);
  if (!record) {
    Server* home = frame_.server();
    // A missing record can mean a failed read. Creating a blank one then could overwrite the
    // user's stored look, so an error is reported and nothing is stored.
    if (home && home->databaseStatus() != 0) {
      if (gErrorMgr) gErrorMgr->error(2548, VString());
      return;
    }
    record = std::make_unique<ConfData>(topic_.handle());
  }
  record->colour = useDefaults_ ? ConfData::kNoColour : chosenColour();
  // new_ is null after useDefaults(), or after setDefaults() took it, and the user's picture is
  // then cleared.
  if (pictureChanged_) record->setPicture(std::move(new_));
  frame_.putConfUserRec(*record);
}

void CInfoDlg::paint(VPort& port) {
  int w = clientWidth(), h = clientHeight();
  auto box = [w, h](double x, double y, double width, double height) {
    return Box{vDialogUnits(vPercent(x), w), vDialogUnits(vPercent(y), h), vDialogUnits(vPercent(width), w),
               vDialogUnits(vPercent(height), h)};
  };
  for (Box b : {box(2.40, 18.64, 38.80, 40.68), box(44.00, 3.39, 53.60, 49.72), box(44.00, 56.50, 53.60, 10.17)}) {
    // One pixel larger on each side, so the edge lies around the box and not on its contents.
    sunkenEdge(port, b.x - 1, b.y - 1, b.width + 2, b.height + 2);
  }
  for (const char* control : {"moderatorLabel", "moderator", "descriptionLabel", "description"}) {
    sunkenEdgeAround(port, *this, control);
  }
  // The picture frame and the swatch are 40 units high in the old units,
  // which were smaller than ours: 40 pixels keep them above the button and
  // the scroll bars below them.
  Box frame = box(48.80, 11.30, 0, 0);
  frame.width = frame.height = kSwatchHeight;
  vEdge(port, frame.x, frame.y, frame.width, frame.height, kBlack, kBlack);
  // drawFitted() is called on a non-const picture, while shownPicture() hands out a const one.
  // Inside the black edge 38 by 38 pixels remain.
  if (auto* picture = const_cast<TBitMap*>(shownPicture())) {
    picture->drawFitted(&port, frame.x + 1, frame.y + 1, frame.width - 2, frame.height - 2);
  }
  Box swatch = box(64.00, 11.30, 32.00, 0);
  swatch.height = kSwatchHeight;
  vEdge(port, swatch.x, swatch.y, swatch.width, swatch.height, kBlack, kBlack);
  vFillBox(port, swatch.x + 1, swatch.y + 1, swatch.width - 2, swatch.height - 2, chosenColour());
}
