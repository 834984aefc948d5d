/*
 * Connects a text editor window to the OLE objects embedded in its text. The constructor makes a
 * document under the application document and the destructor releases it after the objects are
 * gone. Insert and paste turn a dialog choice or clipboard data into items in the text, and the
 * Edit menu builder turns the selected object's verbs into commands that come back to that object.
 * The inherited showSelection_ flag ties the focus methods together: it records that the in-place
 * object already has the frame, so setFocus hands it over once and deactivate takes it back. Drop
 * feedback remembers its last client point so that the bar can be erased where it was drawn.
 */
#include "ole/toleeditor.h"

#include <memory>

#include "editor/model/teditblock.h"
#include "editor/model/teditdocument.h"
#include "foundation/tapp.h"
#include "foundation/tstring.h"
#include "ole/toleapp.h"
#include "ole/toledocument.h"
#include "ole/toleobject.h"
#include "platform/ole2/oledata.h"
#include "platform/ole2/oleui.h"
#include "platform/views/drag/vmouseview.h"
#include "platform/views/kernel/vmenu.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/win/winmessage.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winstring.h"

namespace {

// One block of numbers: base to base + 4 for the verbs and base + 5 for Convert, so this must stay
// kVerbCommands + 1.
constexpr int kObjectCommands = 6;
constexpr int kVerbCommands = 5;

// The verb pop-up the Edit menu shows, kept until the menu is built again,
// and the editor whose object it names; its items do nothing once that
// editor is gone.
std::unique_ptr<VPopupMenu> gVerbMenu;
const TOleEditor* gMenuEditor = nullptr;
// Entry n is the number of verb n + kVerbCommands. The list only grows, so rebuilding the menu
// reuses numbers instead of taking new ones.
std::vector<int> gLaterVerbCommands;

}  // namespace

TOleEditor::TOleEditor() = default;

TOleEditor::TOleEditor(VWindow* parent, int x, int y, int width, int height, const VString& statusText,
                       std::int32_t helpContext, bool readOnly, unsigned style)
    : TWinEditor(parent, x, y, width, height, statusText, helpContext, readOnly, style) {
  helpMessage_ = RegisterWindowMessage(SZOLEUI_MSG_HELP);
  document_ = new TOleDocument(this, gOleApp ? gOleApp->appDocument() : nullptr);
  // Clicks into an object's own window reach the editor through its hook.
  VNotifier::instance().setMessageHookMode(true);
}

TOleEditor::~TOleEditor() {
  if (gMenuEditor == this) gMenuEditor = nullptr;
  // The default constructor leaves document_ null, and then there is nothing to release.
  if (!document_) return;
  // The objects go before their document: each lets go of its storage.
  clearDocument(false);
  oleLog("TOleEditor releasing child storage", true);
  // The extra reference keeps the document alive while its drop target is revoked. The two Release
  // calls below give back this reference and the editor's own.
  document_->AddRef();
  document_->revokeDropTarget();
  document_->Release();
  document_->Release();
  document_ = nullptr;
  oleLogCloseLevel();
}

TOleObject* TOleEditor::selectedOleObject() const { return dynamic_cast<TOleObject*>(selectedObject()); }

// ---- closing

int TOleEditor::quitRequest() {
  TEditDocument& blocks = TEditor::document();
  for (std::size_t i = 0; i < blocks.count(); ++i) {
    TEditBlock* block = blocks.element(i);
    if (!block || block->isGap()) continue;
    for (std::size_t j = 0; j < block->itemCount(); ++j) {
      auto* object = dynamic_cast<TOleObject*>(block->at(j));
      if (!object) continue;
      // Deactivation comes before closing. The first refusal ends the walk, and objects closed
      // before it are not reopened.
      object->deactivate();
      if (!object->closeObject()) return 1;
    }
  }
  return 0;
}

// ---- focus, activation and size

void TOleEditor::resized(int width, int height) {
  TEditor::resized(width, height);
  if (document_) document_->docResized(RECT{0, 0, width, height});
}

// Without an in-place object the text takes the focus. Otherwise the first call gives the object
// the frame and sets showSelection_, and later calls only pass the keyboard focus on.
void TOleEditor::setFocus() {
  TOleObject* object = selectedOleObject();
  if (!object || !object->isInPlaceActive()) {
    TEditor::setFocus();
    return;
  }
  if (!showSelection_) {
    if (gApp) gApp->setActiveItem(static_cast<VObject*>(this));
    if (gOleApp) gOleApp->setObjectUIActive(true);
    if (document_) document_->docActivated(true);
    object->setFrameActive(true);
    showSelection_ = true;
  } else {
    object->setFocus();
  }
}

// The text itself has the focus now, so the frame's menu and active object are taken back from
// whatever object held them.
int TOleEditor::gotFocus() {
  TWinEditor::gotFocus();
  if (gOleApp) {
    gOleApp->SetMenu(nullptr, nullptr, nullptr);
    gOleApp->setObjectUIActive(false);
    gOleApp->SetActiveObject(nullptr, nullptr);
  }
  return 0;
}

void TOleEditor::deactivate() {
  // An activation still under way must not be undone halfway, and with showSelection_ false there
  // is nothing to take back.
  if ((flags_ & kActivating) || !showSelection_) return;
  TOleObject* object = selectedOleObject();
  if (!object || !object->isInPlaceActive()) {
    TWinEditor::deactivate();
    return;
  }
  // When the whole program lost the activation the object stays UI-active
  // for its return.
  if (gApp && gApp->isActive()) {
    TWinEditor::deactivate();
    if (document_) document_->docActivated(false);
  }
}

long TOleEditor::systemMessage(const VEvent& event) {
  if (event.kind != VEvent::kChildMouseDown || isCurrentEditor()) return TWinEditor::systemMessage(event);
  if (!VNotifier::instance().isApplicationActive()) VWindow::setFocus();
  // Whatever focus that gave, the object of an editor that was not current
  // is made UI-active again.
  showSelection_ = false;
  setFocus();
  // The base version is named on purpose: this class's own gotFocus would clear the frame's menu
  // and active object that setFocus has just handed over.
  TEditor::gotFocus();
  TWindow::activate();
  return 1;
}

void TOleEditor::userMessage(unsigned message, std::intptr_t value) {
  // A failed registration leaves helpMessage_ at 0, which must not match a message numbered 0.
  if (helpMessage_ != 0 && message == helpMessage_) {
    if (gApp) {
      gApp->setHelpContext(19);
      gApp->showContextHelp();
    }
    return;
  }
  TEditor::userMessage(message, value);
}

// ---- making objects

bool TOleEditor::insertObject() {
  if (isReadOnly()) {
    MessageBeep(MB_ICONEXCLAMATION);
    return false;
  }
  auto item = std::make_unique<TOleObject>(this, TOleObject::kInsertObject, document_);
  if (!item->hasContainer()) return false;
  // Taken before the move, which empties item; the object is still needed for selection and
  // activation.
  TOleObject* object = item.get();
  insertItems(std::move(item));
  selectObject(object);
  prevPosition(caret_);
  updateClient();
  VNotifier::instance().yield();
  if (!object->isNewObject()) return true;
  // Storing the result lets a later setFocus know whether the object already has the frame.
  showSelection_ = object->activate(true);
  return showSelection_;
}

bool TOleEditor::pasteSpecial(bool special) {
  if (isReadOnly()) {
    MessageBeep(MB_ICONEXCLAMATION);
    return false;
  }
  TOleDocument* application = gOleApp ? gOleApp->appDocument() : nullptr;
  std::unique_ptr<VObject> items;
  // Only a plain paste makes several objects; Paste Special goes through the single-object path
  // even when several files are offered.
  if (!special && offersSeveralFiles()) {
    // Files copied in a file manager make one object each, in order.
    IDataObject* data = nullptr;
    if (succeeded(OleGetClipboard(&data)) && data) {
      VWaitCursor wait;
      TEditItems made = TOleObject::itemsFromData(this, data, false, application);
      if (made && made->count() > 0) items.reset(made.release());
      OleStdRelease(data);
    }
  } else {
    auto item =
        std::make_unique<TOleObject>(this, special ? TOleObject::kPasteSpecial : TOleObject::kPaste, application);
    // Without a container the paste may still have produced static items, which are inserted in
    // its place.
    if (item->hasContainer()) items = std::move(item);
    else items = item->takeStaticItems();
  }
  // Checked before deleteSel, so a cancelled or failed paste leaves the selected text alone.
  if (!items) return false;
  {
    VWaitCursor wait;
    deleteSel(true);
    insertItems(std::move(items));
  }
  updateClient();
  return true;
}

bool TOleEditor::offersSeveralFiles() const {
  IDataObject* data = nullptr;
  if (failed(OleGetClipboard(&data)) || !data) return false;
  bool several = oleOfferedFiles(data).size() > 1;
  OleStdRelease(data);
  return several;
}

int TOleEditor::paste() { return pasteSpecial(false) ? 1 : 0; }

bool TOleEditor::canPaste() {
  IDataObject* data = nullptr;
  if (!gOleApp || failed(OleGetClipboard(&data)) || !data) return false;
  const std::vector<OLEUIPASTEENTRY>& entries = gOleApp->pasteEntries();
  // The call returns the index of the first entry the data offers, or a negative number; index 0
  // therefore counts as a match.
  bool offered = OleStdGetPriorityClipboardFormat(data, entries.data(), static_cast<int>(entries.size())) >= 0;
  OleStdRelease(data);
  return offered;
}

// ---- the object menu

int TOleEditor::objectMenuBase() {
  static int base = VNotifier::instance().takeCommandNumbers(kObjectCommands);
  return base;
}

int TOleEditor::laterVerbCommand(int index) {
  // Fills the list up to the index: asking for index 2 of an empty list takes three numbers, and
  // asking again takes none.
  while (static_cast<int>(gLaterVerbCommands.size()) <= index) {
    gLaterVerbCommands.push_back(VNotifier::instance().takeCommandNumbers(1));
  }
  return gLaterVerbCommands[static_cast<std::size_t>(index)];
}

void TOleEditor::updateObjectMenu(void* menu, int position) {
  int base = objectMenuBase();
  TOleObject* object = selectedOleObject();
  IOleObject* ole = object ? object->getOleObject() : nullptr;
  bool link = object && object->isLink();
  addOleVerbMenu(ole, nullptr, static_cast<VPopupMenu*>(menu), position, base, true, base + kVerbCommands, link);
}

void TOleEditor::runSelectedVerb(LONG verb) {
  if (gMenuEditor != this) return;
  if (TOleObject* object = selectedOleObject()) object->runVerb(verb);
}

void TOleEditor::convertSelected() {
  if (gMenuEditor != this) return;
  if (TOleObject* object = selectedOleObject()) object->convert();
}

// Replaces the item already at the position, so the caller's menu must have one there. The verbs
// are gathered into a pop-up first; their count then decides between a single item and the
// submenu.
bool TOleEditor::addOleVerbMenu(IOleObject* object, const char* shortType, VPopupMenu* menu, int position,
                                int firstCommand, bool addConvert, int convertCommand, bool link) {
  if (!menu) return false;
  addConvert = addConvert && convertCommand != 0;
  gMenuEditor = this;
  auto verbAction = [this](LONG verb) { return VCallback(this, [this, verb] { runSelectedVerb(verb); }); };
  menu->remove(position);
  if (!object) {
    VMenuItem* item = menu->insert(position, VString(resString(5002)), verbAction(0));
    item->setCommand(firstCommand);
    item->enable(false);
    return false;
  }
  auto popup = std::make_unique<VPopupMenu>(VString());
  char* askedType = nullptr;
  // The type name is asked for only when the caller gave none. askedType keeps that string apart,
  // because it alone is freed at the end.
  if (!shortType) {
    oleLog("TOleEditor::addOleVerbMenu calling IOleObject::GetUserType", true);
    if (failed(object->GetUserType(USERCLASSTYPE_SHORT, &askedType))) {
      oleLog("IOleObject::GetUserType failed");
      askedType = nullptr;
    }
    oleLogCloseLevel();
    shortType = askedType;
  }
  std::string type = shortType ? shortType : "";
  oleLog("TOleEditor::addOleVerbMenu calling IOleObject::EnumVerbs", true);
  IEnumOLEVERB* verbs = nullptr;
  if (failed(object->EnumVerbs(&verbs))) {
    oleLog("IOleObject::EnumVerbs failed");
    verbs = nullptr;
  }
  oleLogCloseLevel();

  int counted = 0;
  int verbItems = 0;
  std::string lastVerb;
  if (verbs) {
    OLEVERB verb;
    ULONG fetched = 0;
    LONG expected = 0;
    while (verbs->Next(1, &verb, &fetched) == S_OK) {
      // Negative verbs are skipped, and the rest must run 0, 1, 2 without a gap. Verbs 0, -1, 1, 3
      // give two items: -1 is passed over and 3 ends the loop because 2 was expected.
      if (verb.lVerb < 0) continue;
      if (verb.lVerb != expected) break;
      // Verbs past the five with handlers of their own run the primary
      // verb, under numbers nothing else uses.
      int i = static_cast<int>(expected);
      // With firstCommand 100, verbs 0 to 4 get 100 to 104, and verb 5 gets laterVerbCommand(0).
      int command = i < kVerbCommands ? firstCommand + i : laterVerbCommand(i - kVerbCommands);
      LONG runs = i < kVerbCommands ? verb.lVerb : 0;
      popup->add(VString(verb.name), verbAction(runs))->setCommand(command);
      lastVerb = verb.name;
      ++expected;
      ++counted;
      ++verbItems;
    }
  }
  if (addConvert) {
    if (verbItems > 0) popup->addSeparator();
    VMenuItem* convert = popup->add(VString(resString(5003)), VCallback(this, [this] { convertSelected(); }));
    convert->setCommand(convertCommand);
    ++counted;
  }
  // A lone verb can only be verb 0, since the numbering starts there, so the single item runs verb
  // 0 in both cases.
  if (counted == 0 || (verbItems == 1 && !addConvert)) {
    std::string verbName = counted == 0 ? resString(5001) : lastVerb;
    std::string text = wsprintf(256, resString(link ? 5005 : 5004), verbName.c_str(), type.c_str());
    menu->insert(position, VString(text), verbAction(0))->setCommand(firstCommand);
  } else {
    popup->setTitle(VString(wsprintf(256, resString(link ? 5074 : 5006), type.c_str())));
    menu->insertSubMenu(position, popup.get());
    // The menu was given a plain pointer, so the pop-up has to outlive this call. The assignment
    // destroys the one from the previous build.
    gVerbMenu = std::move(popup);
  }
  if (askedType) OleStdFreeString(askedType);
  // The count is only logged; a reference held elsewhere does not change the result.
  if (verbs && verbs->Release() != 0) oleLog("IEnumOleVerb NOT released");
  return true;
}

// ---- drops

void TOleEditor::startDropFeedback(int screenX, int screenY) {
  // Converts the point in place, so the saved coordinates are client ones, as dropFeedback takes
  // them when erasing.
  vScreenToClient(this, screenX, screenY);
  dropFeedback(screenX, screenY, kDropDraw);
  feedbackShown_ = true;
  feedbackX_ = screenX;
  feedbackY_ = screenY;
}

void TOleEditor::moveDropFeedback(int screenX, int screenY) {
  vScreenToClient(this, screenX, screenY);
  dropFeedback(screenX, screenY, kDropMove);
  feedbackShown_ = true;
  feedbackX_ = screenX;
  feedbackY_ = screenY;
}

void TOleEditor::endDropFeedback() {
  if (feedbackShown_) dropFeedback(feedbackX_, feedbackY_, kDropErase);
  feedbackShown_ = false;
}

void TOleEditor::dragScroll(int direction) {
  // The bar is erased before the text moves and drawn again at the same client point afterwards;
  // otherwise scrolling would carry its image along. feedbackShown_ stays as it was.
  bool shown = feedbackShown_;
  if (shown) dropFeedback(feedbackX_, feedbackY_, kDropErase);
  if (direction == kScrollUp) scrollLineUp(true);
  else if (direction == kScrollDown) scrollLineDown(true);
  if (shown) dropFeedback(feedbackX_, feedbackY_, kDropDraw);
}

V_REGISTER(TOleEditor, "TOleEditor", vCreate<TOleEditor>, &TWinEditor::classRecord());
