// The Insert Object, Paste Special and Convert dialogs in the program's
// look: each checks its request, runs modally over the owner window and
// writes the user's choice back into the request. A Help button sends the
// registered help message to the owner and leaves the dialog up.
#include <QDir>
#include <QWidget>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/ole2/detail/olebuiltin.h"
#include "platform/ole2/olekinds.h"
#include "platform/ole2/oledata.h"
#include "platform/ole2/oleui.h"
#include "platform/views/kernel/vdialog.h"
#include "platform/views/kernel/vfileselect.h"
#include "platform/views/kernel/vlistbox.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winmessage.h"
#include "platform/win/winstring.h"

namespace {

namespace fs = std::filesystem;

// The dialogs' texts in the string table.
enum : unsigned {
  // These numbers go to LoadString as they stand, so each must match its entry in the string
  // table.
  kTextOk = 5012,
  kTextCancel = 5011,
  kTextHelp = 5013,
  kInsertTitle = 8701,
  kCreateNew = 8702,
  kCreateFromFile = 8703,
  kObjectType = 8704,
  kFileLabel = 8705,
  kBrowse = 8706,
  kLink = 8707,
  kDisplayAsIcon = 8708,
  kResult = 8709,
  kResultNew = 8710,
  kResultFile = 8711,
  kResultLinkFile = 8712,
  kBrowseTitle = 8713,
  kAllFiles = 8714,
  kPasteTitle = 8715,
  kSource = 8716,
  kPaste = 8717,
  kPasteLink = 8718,
  kAs = 8719,
  kResultPaste = 8720,
  kResultPasteLink = 8721,
  kConvertTitle = 8722,
  kCurrentType = 8723,
  kConvertTo = 8724,
  kActivateAs = 8725,
  kResultConvert = 8727,
  kResultActivate = 8728,
  kResultIcon = 8729,
  kSomeObject = 8730,
  kUnknownSource = 8731,
  kResultSame = 8732,
};

std::string uiText(unsigned id) {
  std::string out;
  LoadString(id, out, 512);
  return out;
}

VString vtext(unsigned id) { return VString(uiText(id)); }

// Without an owner Help does nothing. The owner must register the same message name to recognise
// the message, and tells the dialogs apart by the number passed as its last value.
void sendHelp(HWND owner, std::intptr_t dialog) {
  if (owner) SendMessage(owner, RegisterWindowMessage(SZOLEUI_MSG_HELP), 0, dialog);
}

// Puts a copy of the icon into the request's field, freeing what was there.
void replaceIcon(char*& field, const char* icon) {
  // The old string is freed before the new one is copied, so the icon passed in must not be the
  // field's own string. A null icon leaves the field null.
  OleUIMetafilePictIconFree(field);
  field = icon ? oleStrDup(icon) : nullptr;
}

// The shared frame of the three dialogs: OK, Cancel and (when asked) Help
// down the right side, Display as Icon with the icon under them, and the
// Result box along the bottom.
class OleUIDialog : public VDialog {
 public:
  // The buttons end at 352 + 96 = 448 and the Result box at 176 + 62 = 238, inside the 460 by 246
  // client area. The dialogs' own controls keep to the left of 336 and above 166, clear of both.
  static constexpr int kClientWidth = 460, kClientHeight = 246;
  static constexpr int kButtonsX = 352, kButtonWidth = 96, kButtonHeight = 26;
  static constexpr int kIconX = 376, kIconY = 146;

  // A null caption falls back to the title from the string table, while an empty one is kept. The
  // constructor does not call changed(), which is still pure virtual here; each derived
  // constructor calls it, directly or through its mode handler, once its own controls exist.
  OleUIDialog(HWND owner, const char* caption, unsigned title, std::intptr_t id, bool help)
      : VDialog(static_cast<VWindow*>(owner), VString(caption ? std::string(caption) : uiText(title)), 0, 0,
                kClientWidth, kClientHeight),
        owner_(owner),
        id_(id) {
    centre();
    addOkButton(vtext(kTextOk), kButtonsX, 10, kButtonWidth, kButtonHeight);
    addCancelButton(vtext(kTextCancel), kButtonsX, 42, kButtonWidth, kButtonHeight);
    addButton("help", vtext(kTextHelp), kButtonsX, 74, kButtonWidth, kButtonHeight,
              VCallback(this, &OleUIDialog::help));
    // The Help button is made in either case and only hidden when not wanted, so its name still
    // finds a control.
    showControl("help", help);
    VCheckBox* icon = addCheckBox("displayAsIcon", vtext(kDisplayAsIcon), false, kButtonsX, 112, kButtonWidth + 8, 22);
    icon->setAction(VCallback(this, &OleUIDialog::changed));
    addGroupBox("resultBox", vtext(kResult), 10, 176, 440, 62);
    addLabel("result", VString(), 20, 194, 420, 40, kWordBreak | kNoPrefix);
  }

  void paint(VPort& port) override {
    // The icon's name is kept even while the box is unchecked; it is this test that hides the
    // picture, so checking the box needs no more than a repaint.
    if (!isChecked("displayAsIcon") || icon_.empty()) return;
    VBitMap picture(icon_.c_str());
    port.copyBitmap(picture, kIconX, kIconY);
  }

 protected:
  // The controls changed: the result text and the icon follow.
  virtual void changed() = 0;
  void showIcon(const std::string& icon) {
    icon_ = icon;
    update();
  }
  void help() { sendHelp(owner_, id_); }
  // Tab goes through the dialog's own controls first, then the shared
  // ones down the right side, as they read.
  void orderTabs(std::initializer_list<const char*> own) {
    std::vector<QWidget*> order;
    for (const char* name : own) order.push_back(widget()->findChild<QWidget*>(name));
    for (const char* name : {"ok", "cancel", "help", "displayAsIcon"})
      order.push_back(widget()->findChild<QWidget*>(name));
    // The order is set pair by pair. A name that finds no control drops both pairs it belongs to,
    // so its neighbours are not linked across the gap.
    for (std::size_t i = 1; i < order.size(); ++i)
      if (order[i - 1] && order[i]) QWidget::setTabOrder(order[i - 1], order[i]);
  }

 private:
  HWND owner_;
  std::intptr_t id_;
  std::string icon_;
};

// A list box that selects one line.
class SingleList : public VMultiListBox {
 public:
  // The list is created in this class's own constructor body, where virtual calls already reach
  // the windowStyle below; from a base constructor they would not.
  SingleList(const VFrame& frame, VWindow* parent) { create(frame, parent, kBorder); }

 protected:
  Record windowStyle(const Record& record) const override { return {record.style, kSingle}; }
};

// --- Insert Object --------------------------------------------------------------

class InsertObjectDialog final : public OleUIDialog {
 public:
  // The controls of both pages are made first, then filled and set from the request, and changed()
  // comes last because it reads them all. The request is held by reference and must outlive the
  // dialog.
  explicit InsertObjectDialog(OLEUIINSERTOBJECT& request)
      : OleUIDialog(request.hWndOwner, request.lpszCaption, kInsertTitle, IDD_INSERTOBJECT,
                    request.dwFlags & IOF_SHOWHELP),
        request_(request),
        types_({130, 26, 206, 140}, this) {
    addRadioButton("createNew", vtext(kCreateNew), 1, true, 10, 30, 116, 22)
        ->setAction(VCallback(this, &InsertObjectDialog::changed));
    addRadioButton("createFromFile", vtext(kCreateFromFile), 1, false, 10, 58, 116, 22)
        ->setAction(VCallback(this, &InsertObjectDialog::changed));
    addLabel("typeLabel", vtext(kObjectType), 130, 8, 206, 16);
    addControl("types", types_, 130, 26, 206, 140);
    types_.setSelectionAction(VCallback(this, &InsertObjectDialog::changed));
    types_.setDoubleClickAction(VCallback(this, &InsertObjectDialog::ok));
    for (const OleKind& kind : oleKinds()) {
      if (!kind.insertable || excluded(kind.clsid)) continue;
      int line = types_.addString(VString(kind.fullName));
      kinds_.insert(kinds_.begin() + line, kind.clsid);
    }
    // The first kind is selected so that OK works at once. When every kind is excluded nothing is
    // selected, and ok() refuses to create a new object.
    if (types_.count() > 0) types_.setCurSel(0);
    addLabel("fileLabel", vtext(kFileLabel), 130, 8, 206, 16);
    addEdit("file", VString(request.lpszFile ? request.lpszFile : ""), 130, 26, 206, 22);
    addButton("browse", vtext(kBrowse), 130, 56, 80, kButtonHeight, VCallback(this, &InsertObjectDialog::browse));
    addCheckBox("link", vtext(kLink), request.dwFlags & IOF_CHECKLINK, 222, 58, 114, 22)
        ->setAction(VCallback(this, &InsertObjectDialog::changed));
    enableControl("link", !(request.dwFlags & IOF_DISABLELINK));
    enableControl("displayAsIcon", !(request.dwFlags & IOF_DISABLEDISPLAYASICON));
    setChecked("displayAsIcon", request.dwFlags & IOF_CHECKDISPLAYASICON);
    // Only the from-file flag is looked at: with neither flag set, or with both absent from the
    // caller's mind, Create New is the default.
    bool fromFile = request.dwFlags & IOF_SELECTCREATEFROMFILE;
    setChecked(fromFile ? "createFromFile" : "createNew", true);
    // The two pages lie over each other in the same area, and this call hides the one not in use.
    changed();
    orderTabs({"createNew", "createFromFile", "types", "file", "browse", "link"});
    focusControl(fromFile ? "file" : "types");
  }

  // A choice that cannot be carried out keeps the dialog up with the focus on the control to
  // correct. Nothing is written to the request until all the checks have passed, so cancelling
  // after a refused OK leaves it as it came.
  void ok() override {
    bool fromFile = isChecked("createFromFile");
    std::string file = text("file").str();
    if (fromFile && file.empty()) {
      focusControl("file");
      return;
    }
    if (!fromFile && types_.curSel() < 0) {
      focusControl("types");
      return;
    }
    // The size counts the closing NUL: a buffer of 260 bytes takes a path of 259, and one of 260
    // is refused rather than cut.
    if (fromFile && file.size() + 1 > request_.cchFile) {
      focusControl("file");
      return;
    }
    // The choice bits are cleared and set afresh, and the others pass through. A request with
    // 0x0003 (Help, Create New) that ends as a linked file comes back as 0x0001 | 0x0004 | 0x0008
    // = 0x000D.
    DWORD flags =
        request_.dwFlags & ~(IOF_SELECTCREATENEW | IOF_SELECTCREATEFROMFILE | IOF_CHECKLINK | IOF_CHECKDISPLAYASICON);
    flags |= fromFile ? IOF_SELECTCREATEFROMFILE : IOF_SELECTCREATENEW;
    if (fromFile && isChecked("link")) flags |= IOF_CHECKLINK;
    bool icon = isChecked("displayAsIcon");
    if (icon) flags |= IOF_CHECKDISPLAYASICON;
    request_.dwFlags = flags;
    // Only the chosen page's output is written: a file leaves the class as it was, and a new
    // object leaves the file buffer alone.
    if (fromFile) {
      std::memcpy(request_.lpszFile, file.c_str(), file.size() + 1);
    } else {
      request_.clsid = kinds_[static_cast<std::size_t>(types_.curSel())];
    }
    // The icon that came in is freed even when none is wanted now, so the field ends up null or
    // holding a new string that the caller must free.
    OleUIMetafilePictIconFree(request_.hMetaPict);
    request_.hMetaPict = icon ? oleStrDup(iconName()) : nullptr;
    end(kOk);
  }

 private:
  // A null list excludes nothing, even if its count is not zero.
  bool excluded(const CLSID& clsid) const {
    for (std::uint32_t i = 0; i < request_.cClsidExclude; ++i)
      if (request_.lpClsidExclude && request_.lpClsidExclude[i] == clsid) return true;
    return false;
  }
  // The icon of what the choice makes: the kind chosen, a file link, or
  // the kind a file's contents become.
  std::string iconName() const {
    // The package is the fallback, for a file that is no picture and for a list with no selection.
    // The link box is tested before the file, so a linked picture shows the file link's icon and
    // not the picture's.
    CLSID clsid = CLSID_KonferraPackage;
    if (!isChecked("createFromFile")) {
      if (types_.curSel() >= 0) clsid = kinds_[static_cast<std::size_t>(types_.curSel())];
    } else if (isChecked("link")) {
      clsid = CLSID_KonferraFileLink;
    } else if (!text("file").str().empty() && isPictureFile(text("file").str())) {
      clsid = CLSID_KonferraPicture;
    }
    const OleKind* kind = oleKindOf(clsid);
    return kind ? kind->iconName : std::string();
  }
  void changed() override {
    bool fromFile = isChecked("createFromFile");
    for (const char* name : {"typeLabel", "types"}) showControl(name, !fromFile);
    for (const char* name : {"fileLabel", "file", "browse", "link"}) showControl(name, fromFile);
    std::string result;
    if (!fromFile) {
      // With no line selected the name is empty, so the list is never asked for line -1.
      int line = types_.curSel();
      result = wsprintf(512, uiText(kResultNew), line >= 0 ? types_.text(line).str() : std::string());
    } else {
      result = uiText(isChecked("link") ? kResultLinkFile : kResultFile);
    }
    if (isChecked("displayAsIcon")) result += " " + uiText(kResultIcon);
    setText("result", VString(result));
    showIcon(iconName());
  }
  // Starts where the typed file is, else in the user's home: the current
  // directory is the database's, never where the user keeps files.
  void browse() {
    fs::path typed(text("file").str());
    // The error_code form keeps a bad path from throwing. A typed path whose folder exists opens
    // there; a bare name or a missing folder opens at home, with the typed file name still
    // offered.
    std::error_code error;
    fs::path where = typed.has_parent_path() && fs::is_directory(typed.parent_path(), error)
                         ? typed.parent_path()
                         : fs::path(QDir::homePath().toStdString());
    std::unique_ptr<VString> chosen = VFileSelect::open(this, vtext(kBrowseTitle), {{uiText(kAllFiles), "*"}},
                                                        where.string(), typed.filename().string());
    if (chosen) setText("file", *chosen);
    // The file edit has no action of its own, so the icon is brought up to date here. ok() works
    // it out again, which covers a name typed by hand.
    changed();
  }

  OLEUIINSERTOBJECT& request_;
  SingleList types_;
  std::vector<CLSID> kinds_;
};

// --- Paste Special ----------------------------------------------------------------

class PasteSpecialDialog final : public OleUIDialog {
 public:
  // The entries are sorted into pasteable and linkable ones once, here; switching modes afterwards
  // only refills the list. The request and its data object are used for as long as the dialog is
  // up.
  explicit PasteSpecialDialog(OLEUIPASTESPECIAL& request)
      : OleUIDialog(request.hWndOwner, request.lpszCaption, kPasteTitle, IDD_PASTESPECIAL,
                    request.dwFlags & PSF_SHOWHELP),
        request_(request),
        formats_({130, 44, 206, 122}, this) {
    addLabel("sourceLabel", vtext(kSource), 10, 8, 60, 16);
    // The offer's object descriptor names the object's type and where it
    // comes from, when it has one.
    std::string type, source;
    // Without a descriptor, or with an empty type in it, objectType_ stays empty and named() puts
    // a general word in its place.
    if (OleStdReadObjectDescriptor(request.lpSrcDataObj, &type, &source)) {
      if (!type.empty()) objectType_ = type;
    }
    addLabel("source", source.empty() ? vtext(kUnknownSource) : VString(source), 74, 8, 262, 16, kNoPrefix);
    addRadioButton("paste", vtext(kPaste), 1, true, 10, 48, 116, 22)
        ->setAction(VCallback(this, &PasteSpecialDialog::modeChanged));
    addRadioButton("pasteLink", vtext(kPasteLink), 1, false, 10, 76, 116, 22)
        ->setAction(VCallback(this, &PasteSpecialDialog::modeChanged));
    addLabel("asLabel", vtext(kAs), 130, 26, 206, 16);
    addControl("formats", formats_, 130, 44, 206, 122);
    formats_.setSelectionAction(VCallback(this, &PasteSpecialDialog::changed));
    formats_.setDoubleClickAction(VCallback(this, &PasteSpecialDialog::ok));
    for (int i = 0; i < request.cPasteEntries; ++i) {
      const OLEUIPASTEENTRY& entry = request.arrPasteEntries[i];
      if (offersPaste(entry)) pasteable_.push_back(i);
      if (offersLink(entry)) linkable_.push_back(i);
    }
    enableControl("paste", !pasteable_.empty());
    enableControl("pasteLink", !linkable_.empty());
    // Paste Link is taken when asked for or when nothing can be pasted, but not when nothing can
    // be linked. With neither possible it falls to Paste, with an empty list and OK disabled.
    bool link = (request.dwFlags & PSF_SELECTPASTELINK) || pasteable_.empty();
    if (link && linkable_.empty()) link = false;
    setChecked(link ? "pasteLink" : "paste", true);
    setChecked("displayAsIcon", request.dwFlags & PSF_CHECKDISPLAYASICON);
    modeChanged();
    orderTabs({"paste", "pasteLink", "formats"});
    focusControl("formats");
  }

  void ok() override {
    int line = formats_.curSel();
    const std::vector<int>& shown = isChecked("pasteLink") ? linkable_ : pasteable_;
    // A double click comes here too, without passing through the OK button, so the selection is
    // checked again.
    if (line < 0 || line >= static_cast<int>(shown.size())) return;
    int index = shown[static_cast<std::size_t>(line)];
    DWORD flags = request_.dwFlags & ~(PSF_SELECTPASTE | PSF_SELECTPASTELINK | PSF_CHECKDISPLAYASICON);
    request_.fLink = isChecked("pasteLink") ? TRUE : FALSE;
    flags |= request_.fLink ? PSF_SELECTPASTELINK : PSF_SELECTPASTE;
    // The box can stay checked while it is disabled for an entry that allows no icon, so its state
    // alone is not enough.
    bool icon = iconAllowed() && isChecked("displayAsIcon");
    if (icon) flags |= PSF_CHECKDISPLAYASICON;
    request_.dwFlags = flags;
    // The caller gets the index in its own array, not the line in the list.
    request_.nSelectedIndex = index;
    replaceIcon(request_.hMetaPict, icon ? kObjectIcon : nullptr);
    end(kOk);
  }

 private:
  // The icon of an object whose kind the data does not name.
  static constexpr const char* kObjectIcon = "olepackage";

  // The low eight bits name link types. Flags of 0 offer a plain paste, 0x001 only a link, and
  // 0x201 both, since it carries OLEUIPASTE_PASTE as well.
  bool offersPaste(const OLEUIPASTEENTRY& entry) const {
    // Entries that name link types only are for Paste Link.
    if ((entry.flags & 0xFF) != 0 && !(entry.flags & OLEUIPASTE_PASTE)) return false;
    // The query takes a pointer it could write through, so it gets a copy and the caller's entry
    // stays as it is.
    FORMATETC format = entry.fmtetc;
    return request_.lpSrcDataObj->QueryGetData(&format) == S_OK;
  }
  bool offersLink(const OLEUIPASTEENTRY& entry) const {
    // Bit t of the flags stands for arrLinkTypes[t]: 0x202 asks for the second link type. The
    // limit of 8 keeps the loop off the higher bits, which hold options such as OLEUIPASTE_PASTE.
    // One link type on offer is enough.
    for (int t = 0; t < request_.cLinkTypes && t < 8; ++t) {
      if (!(entry.flags & (1u << t))) continue;
      FORMATETC format;
      format.cfFormat = request_.arrLinkTypes[t];
      format.tymed = TYMED_ISTREAM;
      if (request_.lpSrcDataObj->QueryGetData(&format) == S_OK) return true;
    }
    return false;
  }
  // Null when nothing is selected; the callers rely on that to disable OK and the icon box.
  const OLEUIPASTEENTRY* selected() const {
    const std::vector<int>& shown = isChecked("pasteLink") ? linkable_ : pasteable_;
    int line = formats_.curSel();
    if (line < 0 || line >= static_cast<int>(shown.size())) return nullptr;
    return &request_.arrPasteEntries[shown[static_cast<std::size_t>(line)]];
  }
  bool iconAllowed() const {
    const OLEUIPASTEENTRY* entry = selected();
    return entry && (entry->flags & OLEUIPASTE_ENABLEICON) && !(request_.dwFlags & PSF_DISABLEDISPLAYASICON);
  }
  // The entries' "%s" stands for the object's type.
  std::string named(const std::string& pattern) const {
    return wsprintf(512, pattern, objectType_.empty() ? uiText(kSomeObject) : objectType_);
  }
  void modeChanged() {
    // The lines are refilled from the vector of the current mode, and selected() and ok() read a
    // line as an index into that same vector. The two must therefore keep the same order and
    // change together.
    formats_.clear();
    for (int index : isChecked("pasteLink") ? linkable_ : pasteable_)
      formats_.addString(VString(named(request_.arrPasteEntries[index].formatName)));
    if (formats_.count() > 0) formats_.setCurSel(0);
    changed();
  }
  void changed() override {
    enableControl("displayAsIcon", iconAllowed());
    const OLEUIPASTEENTRY* entry = selected();
    // Whether OK can be used follows the selection, so an empty list leaves only Cancel and Help.
    enableControl("ok", entry != nullptr);
    std::string result;
    if (entry) {
      // The text is filled in twice: the object's type goes into the entry's result text, and the
      // outcome into the general sentence. The link sentence takes no entry text.
      result = isChecked("pasteLink") ? uiText(kResultPasteLink)
                                      : wsprintf(512, uiText(kResultPaste), named(entry->resultText));
      if (iconAllowed() && isChecked("displayAsIcon")) result += " " + uiText(kResultIcon);
    }
    setText("result", VString(result));
    // The icon's name is set whenever the entry allows one, checked or not; paint() looks at the
    // box.
    showIcon(iconAllowed() ? kObjectIcon : "");
  }

  OLEUIPASTESPECIAL& request_;
  SingleList formats_;
  std::vector<int> pasteable_, linkable_;
  std::string objectType_;
};

// --- Convert ------------------------------------------------------------------------

class ConvertDialog final : public OleUIDialog {
 public:
  explicit ConvertDialog(OLEUICONVERT& request)
      : OleUIDialog(request.hWndOwner, request.lpszCaption, kConvertTitle, IDD_CONVERT,
                    request.dwFlags & CF_SHOWHELPBUTTON),
        request_(request),
        types_({130, 44, 206, 122}, this) {
    const OleKind* own = oleKindOf(request.clsid);
    // The user type stored with the object comes first, then the known kind's name, then a general
    // word. A null and an empty stored type are treated alike.
    std::string current = request.lpszUserType && *request.lpszUserType ? request.lpszUserType
                          : own                                         ? own->fullName
                                                                        : uiText(kSomeObject);
    addLabel("currentLabel", vtext(kCurrentType), 10, 8, 100, 16);
    addLabel("currentType", VString(current), 114, 8, 222, 16, kNoPrefix);
    addRadioButton("convertTo", vtext(kConvertTo), 1, true, 10, 48, 116, 22)
        ->setAction(VCallback(this, &ConvertDialog::changed));
    addRadioButton("activateAs", vtext(kActivateAs), 1, false, 10, 76, 116, 22)
        ->setAction(VCallback(this, &ConvertDialog::changed));
    addLabel("typeLabel", vtext(kObjectType), 130, 26, 206, 16);
    addControl("types", types_, 130, 44, 206, 122);
    types_.setSelectionAction(VCallback(this, &ConvertDialog::changed));
    types_.setDoubleClickAction(VCallback(this, &ConvertDialog::ok));
    // The object's own kind first: choosing it changes nothing.
    if (own) {
      kinds_.push_back(own->clsid);
      // Kinds that are not known are left out here, which is why the loop below can use the result
      // of oleKindOf without a null check.
      for (const CLSID& to : own->convertsTo)
        if (oleKindOf(to)) kinds_.push_back(to);
    }
    for (const CLSID& clsid : kinds_) types_.addString(VString(oleKindOf(clsid)->fullName));
    bool link = request.fIsLinkedObject;
    enableControl("convertTo", !link);
    enableControl("activateAs", !link && !(request.dwFlags & CF_DISABLEACTIVATEAS));
    enableControl("types", !link);
    enableControl("displayAsIcon", !(request.dwFlags & CF_DISABLEDISPLAYASICON));
    // Disabling Activate As outweighs a request to select it; the dialog then starts on Convert
    // To.
    bool activate = (request.dwFlags & CF_SELECTACTIVATEAS) && !(request.dwFlags & CF_DISABLEACTIVATEAS);
    setChecked(activate ? "activateAs" : "convertTo", true);
    const CLSID& wanted = activate ? request.clsidActivateDefault : request.clsidConvertDefault;
    // The object's own kind is the starting line, and a default found in the list replaces it. A
    // default that is not listed changes nothing, and an unknown object has an empty list and no
    // selection.
    types_.setCurSel(kinds_.empty() ? -1 : 0);
    for (std::size_t i = 0; i < kinds_.size(); ++i)
      if (kinds_[i] == wanted) types_.setCurSel(static_cast<int>(i));
    setChecked("displayAsIcon", request.dvAspect == DVASPECT_ICON);
    changed();
    orderTabs({"convertTo", "activateAs", "types"});
    // For a link the list is disabled, so the focus goes to the display box instead.
    focusControl(link ? "displayAsIcon" : "types");
  }

  void ok() override {
    DWORD flags = request_.dwFlags & ~(CF_SELECTCONVERTTO | CF_SELECTACTIVATEAS);
    flags |= isChecked("activateAs") ? CF_SELECTACTIVATEAS : CF_SELECTCONVERTTO;
    request_.dwFlags = flags;
    CLSID chosen = chosenKind();
    request_.clsidNew = chosen;
    DWORD aspect = isChecked("displayAsIcon") ? DVASPECT_ICON : DVASPECT_CONTENT;
    request_.dvAspect = aspect;
    // The flag is cleared first, so that it tells only of this run and not of what the caller left
    // in it.
    request_.fObjectsIconChanged = FALSE;
    // An icon shown from now on, or another kind's: the icon changes.
    if (aspect == DVASPECT_ICON && (!request_.hMetaPict || chosen != request_.clsid)) {
      // The new icon is fetched before the old one is freed: if the kind has none, the old icon
      // stays and the flag remains FALSE. Otherwise the string passes to the request, whose caller
      // frees it.
      char* icon = OleGetIconOfClass(chosen);
      if (icon) {
        OleUIMetafilePictIconFree(request_.hMetaPict);
        request_.hMetaPict = icon;
        request_.fObjectsIconChanged = TRUE;
      }
    }
    end(kOk);
  }

 private:
  // A link, or a list with no selection, answers the object's own class, so that OK can change the
  // display without converting anything.
  CLSID chosenKind() const {
    int line = types_.curSel();
    if (request_.fIsLinkedObject || line < 0) return request_.clsid;
    return kinds_[static_cast<std::size_t>(line)];
  }
  void changed() override {
    CLSID chosen = chosenKind();
    const OleKind* from = oleKindOf(request_.clsid);
    const OleKind* to = oleKindOf(chosen);
    std::string fromName = from ? from->fullName : uiText(kSomeObject);
    // An unknown kind borrows the object's own name, so the sentence is never left with a gap.
    std::string toName = to ? to->fullName : fromName;
    std::string result;
    // Choosing the object's own kind reads as no change under both buttons, so this test comes
    // before the one for Activate As.
    if (chosen == request_.clsid) result = uiText(kResultSame);
    else if (isChecked("activateAs")) result = wsprintf(512, uiText(kResultActivate), fromName, toName);
    else result = wsprintf(512, uiText(kResultConvert), fromName, toName);
    if (isChecked("displayAsIcon")) result += " " + uiText(kResultIcon);
    setText("result", VString(result));
    showIcon(to ? to->iconName : std::string());
  }

  OLEUICONVERT& request_;
  SingleList types_;
  std::vector<CLSID> kinds_;
};

// The checks every request passes before its dialog shows.
template <class Request>
unsigned checkRequest(const Request* request) {
  if (!request) return OLEUI_ERR_STRUCTURENULL;
  // The size must match exactly. It starts as 0 in a new record, so a caller that does not set it
  // is turned away here.
  if (request->cbStruct != sizeof(Request)) return OLEUI_ERR_CBSTRUCTINCORRECT;
  return OLEUI_OK;
}

// Any end other than OK, such as closing the window, is reported as a cancel.
unsigned answer(VDialog& dialog) { return dialog.runModal() == VDialog::kOk ? OLEUI_OK : OLEUI_CANCEL; }

}  // namespace

unsigned OleUIInsertObject(OLEUIINSERTOBJECT* request) {
  if (unsigned bad = checkRequest(request); bad != OLEUI_OK) return bad;
  if (!request->lpszFile) return OLEUI_IOERR_LPSZFILEINVALID;
  // Only an empty buffer is refused up front; whether a path fits is known when OK is pressed, and
  // ok() checks it then. The null test above matters because ok() copies straight into the buffer.
  if (request->cchFile == 0) return OLEUI_IOERR_CCHFILEINVALID;
  InsertObjectDialog dialog(*request);
  return answer(dialog);
}

unsigned OleUIPasteSpecial(OLEUIPASTESPECIAL* request) {
  if (unsigned bad = checkRequest(request); bad != OLEUI_OK) return bad;
  // The dialog's constructor already queries the data object and walks the entries without testing
  // either pointer, so both are checked before it is built.
  if (!request->lpSrcDataObj) return OLEUI_IOERR_SRCDATAOBJECTINVALID;
  if (!request->arrPasteEntries || request->cPasteEntries <= 0) return OLEUI_IOERR_ARRPASTEENTRIESINVALID;
  PasteSpecialDialog dialog(*request);
  return answer(dialog);
}

unsigned OleUIConvert(OLEUICONVERT* request) {
  if (unsigned bad = checkRequest(request); bad != OLEUI_OK) return bad;
  // No further checks are needed: an unknown kind, a missing user type and a missing icon each
  // have a fallback in the dialog.
  ConvertDialog dialog(*request);
  return answer(dialog);
}
