// Note: its rich text (HTML) in the "Contents" stream, its presentation
// drawn from the text. Activation follows the in-place protocol: the site
// is asked and told (CanInPlaceActivate, OnInPlaceActivate, OnUIActivate,
// GetWindowContext), a text edit is put over the object's rectangle, the
// note's menu goes into the frame's shared menu and its tool bar into the
// border space the frame grants; deactivation undoes each step in reverse.
#include "platform/ole2/kinds/olenote.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <vector>

#include "platform/ole2/kinds/oleobjectbase.h"
#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vmenu.h"
#include "platform/views/kernel/vwindow.h"
#include "platform/views/pictures/vport.h"

namespace {

constexpr const char* kContentsStream = "Contents";
// Two inches by one: a new note's size.
constexpr SIZEL kNoteExtent{5080, 2540};
constexpr int kToolBarHeight = 26;
constexpr const char* kNoteName = "Note";

// The edit over the object's rectangle; Escape ends the editing and the
// menu's keys (Ctrl+B, Ctrl+I, Ctrl+U) go to the note.
class NoteEdit final : public QTextEdit {
 public:
  NoteEdit(QWidget* parent, std::function<void()> escape, std::function<void(int)> formatKey)
      : QTextEdit(parent), escape_(std::move(escape)), formatKey_(std::move(formatKey)) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      event->accept();
      escape_();
      return;
    }
    const int key = event->key();
    // Alt with a key belongs to the frame's menu bar, as it does over the
    // comment's own text: it never types a letter into the note.
    if ((event->modifiers() & Qt::AltModifier) && !(event->modifiers() & Qt::ControlModifier)) {
      event->ignore();
      return;
    }
    if (event->modifiers() == Qt::ControlModifier && (key == Qt::Key_B || key == Qt::Key_I || key == Qt::Key_U)) {
      event->accept();
      formatKey_(key);
      return;
    }
    QTextEdit::keyPressEvent(event);
  }

 private:
  std::function<void()> escape_;
  std::function<void(int)> formatKey_;
};

// A child window of the program's over a widget made for it.
class NoteWindow final : public VWindow {
 public:
  explicit NoteWindow(QWidget* widget) { attach(widget); }
};

QFont noteFont() { return vDialogFont(nullptr); }

// The note's text laid out in the width and drawn on white.
QImage renderText(const std::string& html, QSize size) {
  if (size.isEmpty()) return {};
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QTextDocument document;
  document.setDefaultFont(noteFont());
  document.setDocumentMargin(2);
  document.setHtml(QString::fromStdString(html));
  document.setTextWidth(size.width());
  QPainter painter(&image);
  document.drawContents(&painter, QRectF(0, 0, size.width(), size.height()));
  return image;
}

class Note final : public OleObjectBase, public IOleInPlaceObject, public IOleInPlaceActiveObject {
 public:
  Note() : OleObjectBase(CLSID_KonferraNote) {}
  // A site keeps the note alive while it is active, so this only tidies up
  // after a site that let it go; nobody is told any more.
  ~Note() override {
    destroying_ = true;
    InPlaceDeactivate();
  }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out && (iid == IID_IOleInPlaceObject || iid == IID_IOleWindow)) {
      *out = static_cast<IOleInPlaceObject*>(this);
    } else if (out && iid == IID_IOleInPlaceActiveObject) {
      *out = static_cast<IOleInPlaceActiveObject*>(this);
    } else {
      return OleObjectBase::QueryInterface(iid, out);
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return OleObjectBase::AddRef(); }
  ULONG Release() override { return OleObjectBase::Release(); }

  // Every activating verb edits in place; there is no window of its own.
  HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                 const RECT* position) override {
    if (verb == OLEIVERB_UIACTIVATE || verb == OLEIVERB_INPLACEACTIVATE) verb = OLEIVERB_PRIMARY;
    if (verb == OLEIVERB_HIDE) return InPlaceDeactivate();
    return OleObjectBase::DoVerb(verb, message, site, index, parent, position);
  }
  HRESULT GetMiscStatus(DWORD, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = OLEMISC_RECOMPOSEONRESIZE;
    return S_OK;
  }

  // IOleWindow
  HRESULT GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = edit_.get();
    return edit_ ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceObject
  HRESULT InPlaceDeactivate() override {
    if (!inPlaceSite_) return S_OK;
    UIDeactivate();
    takeText();
    edit_.reset();
    OleStdRelease(frame_);
    OleStdRelease(document_);
    IOleInPlaceSite* site = inPlaceSite_;
    inPlaceSite_ = nullptr;
    site->OnInPlaceDeactivate();
    site->Release();
    setRunning(false);
    return S_OK;
  }
  HRESULT UIDeactivate() override {
    if (!uiActive_) return S_OK;
    uiActive_ = false;
    if (frame_) frame_->SetActiveObject(nullptr, nullptr);
    if (document_) document_->SetActiveObject(nullptr, nullptr);
    removeMenus();
    if (toolBar_) {
      toolBar_.reset();
      // The border space goes back to the frame.
      BORDERWIDTHS none;
      if (frame_) frame_->SetBorderSpace(&none);
    }
    takeText();
    if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
    return S_OK;
  }
  HRESULT SetObjectRects(const RECT* position, const RECT*) override {
    if (!position) return E_INVALIDARG;
    position_ = *position;
    if (edit_) placeEdit();
    return S_OK;
  }
  HRESULT ReactivateAndUndo() override { return INPLACE_E_NOTUNDOABLE; }

  // IOleInPlaceActiveObject
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }
  HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
  // While another document window of the frame is active the note's menu
  // and tool bar leave the frame, and come back with its own window.
  HRESULT OnDocWindowActivate(BOOL active) override {
    if (!uiActive_ || !frame_) return S_OK;
    if (!active) {
      removeMenus();
      if (toolBar_) {
        toolBar_.reset();
        BORDERWIDTHS none;
        frame_->SetBorderSpace(&none);
      }
      return S_OK;
    }
    if (!shared_) insertMenus();
    BORDERWIDTHS wanted{0, kToolBarHeight, 0, 0};
    if (!toolBar_ && frame_->RequestBorderSpace(&wanted) == S_OK && frame_->SetBorderSpace(&wanted) == S_OK) {
      makeToolBar();
    }
    return S_OK;
  }
  HRESULT ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL frameWindow) override {
    if (frameWindow && toolBar_) placeToolBar();
    return S_OK;
  }
  HRESULT EnableModeless(BOOL) override { return S_OK; }

  // For tests and the frame: the edit while active, its tool bar and menu.
  QTextEdit* editor() const { return edit_ ? static_cast<QTextEdit*>(edit_->widget()) : nullptr; }

 protected:
  HRESULT loadContents(IStorage* storage) override {
    return readOleStream(storage, kContentsStream, &html_) ? S_OK : STG_E_FILENOTFOUND;
  }
  HRESULT saveContents(IStorage* storage) override {
    takeText();
    return writeOleStream(storage, kContentsStream, html_) ? S_OK : STG_E_WRITEFAULT;
  }
  QImage renderContent() const override {
    SIZEL extent = contentExtent();
    return renderText(html_, QSize(pixelsOfHimetric(extent.cx), pixelsOfHimetric(extent.cy)));
  }
  SIZEL naturalExtent() const override { return kNoteExtent; }
  bool drawContent(VPort* port, const RECT& bounds) const override {
    QImage image = renderText(html_, QSize(bounds.right - bounds.left, bounds.bottom - bounds.top));
    return !image.isNull() && port->drawImage(image, bounds.left, bounds.top);
  }
  HRESULT runVerb(LONG, HWND parent, const RECT* position) override { return activate(parent, position); }
  void closing() override { InPlaceDeactivate(); }

 private:
  enum class Format { bold, italic, underline };

  HRESULT activate(HWND parent, const RECT* position) {
    if (inPlaceSite_) {
      if (!uiActive_) uiActivate();
      if (edit_) edit_->setFocus();
      return S_OK;
    }
    auto* site = static_cast<IOleInPlaceSite*>(OleStdQueryInterface(clientSite(), IID_IOleInPlaceSite));
    if (!site) return OLEOBJ_S_CANNOT_DOVERB_NOW;
    if (site->CanInPlaceActivate() != S_OK) {
      site->Release();
      return OLEOBJ_S_CANNOT_DOVERB_NOW;
    }
    inPlaceSite_ = site;
    inPlaceSite_->OnInPlaceActivate();
    RECT clip;
    OLEINPLACEFRAMEINFO info;
    if (failed(inPlaceSite_->GetWindowContext(&frame_, &document_, &position_, &clip, &info))) {
      InPlaceDeactivate();
      return E_FAIL;
    }
    if (position) position_ = *position;
    frameWindow_ = static_cast<VWindow*>(info.hwndFrame);
    if (!parent) inPlaceSite_->GetWindow(&parent);
    auto* parentWindow = static_cast<VWindow*>(parent);
    if (!parentWindow || !parentWindow->childParent()) {
      InPlaceDeactivate();
      return E_FAIL;
    }
    makeEdit(parentWindow->childParent());
    setRunning(true);
    uiActivate();
    return S_OK;
  }

  void makeEdit(QWidget* parent) {
    auto* edit = new NoteEdit(
        parent, [this] { escapePressed(); },
        [this](int key) {
          toggle(key == Qt::Key_B ? Format::bold : key == Qt::Key_I ? Format::italic : Format::underline);
        });
    vClassicStyle(edit);
    edit->setFont(noteFont());
    edit->document()->setDocumentMargin(2);
    edit->setFrameStyle(QFrame::Box | QFrame::Plain);
    edit->setHtml(QString::fromStdString(html_));
    shownHtml_ = edit->toHtml().toStdString();
    edit_ = std::make_unique<NoteWindow>(edit);
    placeEdit();
    edit->show();
    edit->setFocus();
  }

  void placeEdit() {
    edit_->setGeometry(position_.left, position_.top, position_.right - position_.left,
                       position_.bottom - position_.top);
  }

  void uiActivate() {
    uiActive_ = true;
    inPlaceSite_->OnUIActivate();
    if (frame_) frame_->SetActiveObject(this, kNoteName);
    if (document_) document_->SetActiveObject(this, kNoteName);
    if (frame_) {
      insertMenus();
      BORDERWIDTHS wanted{0, kToolBarHeight, 0, 0};
      if (frame_->RequestBorderSpace(&wanted) == S_OK && frame_->SetBorderSpace(&wanted) == S_OK) makeToolBar();
    }
  }

  // The note's group is the object group: after the container's File,
  // Edit and Container groups, before its Window group.
  void insertMenus() {
    shared_ = std::make_unique<OleSharedMenu>();
    OLEMENUGROUPWIDTHS widths;
    if (failed(frame_->InsertMenus(shared_.get(), &widths))) {
      shared_.reset();
      return;
    }
    menu_ = std::make_unique<VPopupMenu>(VString("&Note"));
    bold_ = menu_->add(VString("&Bold\tCtrl+B"), VCallback(this, [this] { toggle(Format::bold); }));
    italic_ = menu_->add(VString("&Italic\tCtrl+I"), VCallback(this, [this] { toggle(Format::italic); }));
    underline_ = menu_->add(VString("&Underline\tCtrl+U"), VCallback(this, [this] { toggle(Format::underline); }));
    menu_->setOpeningHandler([this](VPopupMenu*) { showFormat(); });
    widths.width[1] = 0;
    widths.width[3] = 1;
    widths.width[5] = 0;
    shared_->insert(widths.width[0] + widths.width[1] + widths.width[2], menu_.get());
    descriptor_ = OleCreateMenuDescriptor(shared_.get(), &widths);
    frame_->SetMenu(shared_.get(), descriptor_, edit_.get());
  }

  void removeMenus() {
    if (!shared_) return;
    for (int i = shared_->count() - 1; i >= 0; --i)
      if (shared_->at(i) == menu_.get()) shared_->removeAt(i);
    if (frame_) frame_->RemoveMenus(shared_.get());
    OleDestroyMenuDescriptor(descriptor_);
    descriptor_ = nullptr;
    shared_.reset();
    bold_ = italic_ = underline_ = nullptr;
    menu_.reset();
  }

  void makeToolBar() {
    QWidget* frameWidget = frameWindow_ ? frameWindow_->childParent() : nullptr;
    if (!frameWidget) return;
    auto* bar = new QFrame(frameWidget);
    bar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bar->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(1);
    struct Button {
      const char* text;
      Format format;
    };
    std::vector<QToolButton*> buttons;
    for (Button b : {Button{"B", Format::bold}, Button{"I", Format::italic}, Button{"U", Format::underline}}) {
      auto* button = new QToolButton(bar);
      button->setText(QString::fromLatin1(b.text));
      QFont font = noteFont();
      font.setBold(b.format == Format::bold);
      font.setItalic(b.format == Format::italic);
      font.setUnderline(b.format == Format::underline);
      button->setFont(font);
      button->setFixedSize(kToolBarHeight - 2, kToolBarHeight - 2);
      button->setFocusPolicy(Qt::NoFocus);
      button->setCheckable(true);
      QObject::connect(button, &QToolButton::clicked, [this, f = b.format] { toggle(f); });
      row->addWidget(button);
      buttons.push_back(button);
    }
    // The buttons stay down while the caret is in text of their format.
    auto showButtons = [buttons](const QTextCharFormat& format) {
      buttons[0]->setChecked(format.fontWeight() > QFont::Normal);
      buttons[1]->setChecked(format.fontItalic());
      buttons[2]->setChecked(format.fontUnderline());
    };
    if (QTextEdit* edit = editor()) {
      QObject::connect(edit, &QTextEdit::currentCharFormatChanged, bar, showButtons);
      showButtons(edit->currentCharFormat());
    }
    row->addStretch();
    vClassicStyle(bar);
    bar->setPalette(vClassicPalette(bar->palette()));
    toolBar_ = std::make_unique<NoteWindow>(bar);
    placeToolBar();
    bar->show();
    bar->raise();
  }

  void placeToolBar() {
    RECT border;
    if (!frame_ || failed(frame_->GetBorder(&border))) return;
    toolBar_->setGeometry(border.left, border.top, border.right - border.left, kToolBarHeight);
  }

  void toggle(Format format) {
    QTextEdit* edit = editor();
    if (!edit) return;
    QTextCharFormat change;
    QTextCharFormat now = edit->currentCharFormat();
    switch (format) {
      case Format::bold:
        change.setFontWeight(now.fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
        break;
      case Format::italic:
        change.setFontItalic(!now.fontItalic());
        break;
      case Format::underline:
        change.setFontUnderline(!now.fontUnderline());
        break;
    }
    edit->mergeCurrentCharFormat(change);
    edit->setFocus();
  }

  void showFormat() {
    QTextEdit* edit = editor();
    if (!edit || !bold_) return;
    QTextCharFormat now = edit->currentCharFormat();
    bold_->check(now.fontWeight() > QFont::Normal);
    italic_->check(now.fontItalic());
    underline_->check(now.fontUnderline());
  }

  // The edit's text becomes the note's, and the container hears of it.
  void takeText() {
    QTextEdit* edit = editor();
    if (!edit || destroying_) return;
    std::string html = edit->toHtml().toStdString();
    if (html == shownHtml_) return;
    shownHtml_ = html;
    html_ = html;
    contentChanged();
  }

  // Escape ends the editing once the key's handling is over (the edit
  // goes with it); the note stays alive until then.
  void escapePressed() {
    AddRef();
    QTimer::singleShot(0, qApp, [this] {
      UIDeactivate();
      InPlaceDeactivate();
      Release();
    });
  }

  std::string html_, shownHtml_;
  IOleInPlaceSite* inPlaceSite_ = nullptr;
  IOleInPlaceFrame* frame_ = nullptr;
  IOleInPlaceUIWindow* document_ = nullptr;
  VWindow* frameWindow_ = nullptr;
  RECT position_;
  bool uiActive_ = false;
  bool destroying_ = false;
  std::unique_ptr<NoteWindow> edit_, toolBar_;
  std::unique_ptr<OleSharedMenu> shared_;
  std::unique_ptr<VPopupMenu> menu_;
  VMenuItem *bold_ = nullptr, *italic_ = nullptr, *underline_ = nullptr;
  HOLEMENU descriptor_ = nullptr;
};

}  // namespace

OleKind oleNoteKind() {
  OleKind kind;
  kind.clsid = CLSID_KonferraNote;
  kind.progId = "Konferra.Note";
  kind.fullName = "Konferra Note";
  kind.shortName = "Note";
  kind.verbs = {{0, "&Edit", 0, OLEVERBATTRIB_ONCONTAINERMENU}};
  kind.iconName = "olenote";
  kind.insertable = true;
  kind.make = makeOleObject<Note>;
  return kind;
}
