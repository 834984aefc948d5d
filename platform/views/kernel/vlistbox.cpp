// List boxes over QListWidget. Sorting is done here on insertion, not by
// the view, so that a line inserted at a place stays there.
#include "platform/views/kernel/vlistbox.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vqstring.h"

namespace {

constexpr int kValueRole = Qt::UserRole;

// An unchecked cast: it relies on create() attaching nothing but a KeyedList. A null widget stays
// null, so callers check before using the result.
QListWidget* listOf(QWidget* widget) { return static_cast<QListWidget*>(widget); }

// Selection moved by the keyboard counts as the user's too.
class KeyedList : public QListWidget {
 public:
  KeyedList(QWidget* parent, std::function<void()> told) : QListWidget(parent), told_(std::move(told)) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // State is taken before the base class handles the key and compared after it, so a key that
    // changes nothing is not reported.
    QList<QListWidgetItem*> before = selectedItems();
    int caret = currentRow();
    QListWidget::keyPressEvent(event);
    // The caret counts as well as the selection: in a kMultiple box an arrow key can move the
    // caret and leave the selected lines as they were.
    if (before != selectedItems() || caret != currentRow()) told_();
  }

 private:
  std::function<void()> told_;
};

}  // namespace

// Lines at least as wide as the horizontal extent, so that the scroll bar
// reaches it.
class VMultiListBox::Delegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(std::max(size.width(), extent));
    return size;
  }
  int extent = 0;
};

V_REGISTER(VMultiListBox, "VMultiListBox", vCreate<VMultiListBox>, &VWindow::classRecord());

VMultiListBox::VMultiListBox() = default;

// During this constructor the virtual windowStyle() resolves to this class's version. A derived
// box that overrides it has to start from the default constructor and call create() itself.
VMultiListBox::VMultiListBox(const VFrame& frame, VWindow* parent, unsigned style) { create(frame, parent, style); }

VMultiListBox::~VMultiListBox() = default;

void VMultiListBox::create(const VFrame& frame, VWindow* parent, unsigned style) {
  // The record must be settled before the widget is set up, since the selection mode, border and
  // scroll bar below are read from it, and later addString(), curSel() and setSel() too.
  record_ = windowStyle(Record{style, kMultiple});
  // The lambda reads selectionChanged_ when it runs, so an action set after create() is still the
  // one called.
  auto* list = new KeyedList(parent ? parent->childParent() : nullptr, [this] { selectionChanged_(); });
  attach(list);
  switch (record_.selection) {
    case kSingle:
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      break;
    case kMultiple:
      list->setSelectionMode(QAbstractItemView::MultiSelection);
      break;
    case kExtended:
      list->setSelectionMode(QAbstractItemView::ExtendedSelection);
      break;
  }
  list->setFrameStyle(record_.style & kBorder ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(record_.style & kHorizontalScroll ? Qt::ScrollBarAsNeeded
                                                                       : Qt::ScrollBarAlwaysOff);
  // Scrolling by whole lines makes the scroll bar's value a line index; topIndex() and
  // setTopIndex() depend on it.
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Only what the user does is reported, as the window system's list
  // tells its owner: changes made by the program stay silent.
  QObject::connect(list, &QListWidget::itemPressed, [this](QListWidgetItem*) { selectionChanged_(); });
  QObject::connect(list, &QListWidget::itemDoubleClicked, [this](QListWidgetItem*) { doubleClicked_(); });
  // The list is the delegate's parent and deletes it, as setItemDelegate() takes no ownership. The
  // pointer is kept for setHorizontalExtent().
  delegate_ = new Delegate(list);
  list->setItemDelegate(delegate_);
  vClassicStyle(list);
  setFrame(frame);
  if (parent) list->show();
}

int VMultiListBox::addString(const VString& text) {
  if (!widget()) return kError;
  int at = count();
  // Walks past every line that sorts before the text or equals it, so a duplicate lands after its
  // equals: "pear" added to "apple", "Pear" gets index 2. The search stops at the first greater
  // line, so lines placed out of order by insertString() affect the result.
  if (record_.style & kSorted) {
    QString s = vQString(text);
    at = 0;
    while (at < count() && listOf(widget())->item(at)->text().compare(s, Qt::CaseInsensitive) <= 0) ++at;
  }
  return insertString(text, at);
}

int VMultiListBox::insertString(const VString& text, int index) {
  if (!widget()) return kError;
  if (index < 0) index = count();
  // An index equal to the count is allowed and appends.
  if (index > count()) return kError;
  auto* item = new QListWidgetItem(vQString(text));
  // Gives each new line the value 0, which itemData() returns until setItemData() changes it.
  item->setData(kValueRole, 0);
  listOf(widget())->insertItem(index, item);
  return index;
}

bool VMultiListBox::removeString(int index) {
  if (index < 0 || index >= count()) return false;
  QSignalBlocker quiet(widget());
  // takeItem() gives up ownership of the item, so it has to be deleted here.
  delete listOf(widget())->takeItem(index);
  return true;
}

void VMultiListBox::clear() {
  if (!widget()) return;
  QSignalBlocker quiet(widget());
  listOf(widget())->clear();
}

// Zero without a widget, so the index checks against it also keep text(), itemData() and the
// others from using a null list.
int VMultiListBox::count() const { return widget() ? listOf(widget())->count() : 0; }

VString VMultiListBox::text(int index) const {
  if (index < 0 || index >= count()) return VString();
  return VString(vUtf8(listOf(widget())->item(index)->text()));
}

bool VMultiListBox::setItemData(int index, std::int32_t value) {
  if (index < 0 || index >= count()) return false;
  listOf(widget())->item(index)->setData(kValueRole, value);
  return true;
}

bool VMultiListBox::itemData(int index, std::int32_t& value) const {
  if (index < 0 || index >= count()) return false;
  value = listOf(widget())->item(index)->data(kValueRole).toInt();
  return true;
}

int VMultiListBox::curSel() const {
  if (record_.selection != kSingle) return kError;
  std::vector<int> selected = selectedIndexes();
  return selected.empty() ? -1 : selected.front();
}

bool VMultiListBox::setCurSel(int index) {
  if (record_.selection != kSingle || !widget() || index >= count()) return false;
  QListWidget* list = listOf(widget());
  QSignalBlocker quiet(list);
  // Clears the selection only; the caret stays on its line.
  if (index < 0) {
    list->clearSelection();
    return true;
  }
  list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  list->scrollToItem(list->item(index));
  return true;
}

bool VMultiListBox::setSel(int index, bool on) {
  if (record_.selection == kSingle || !widget() || index >= count()) return false;
  QListWidget* list = listOf(widget());
  QSignalBlocker quiet(list);
  // A negative index applies to every line, but only in the modes that allow many; the check above
  // has turned single selection away.
  if (index < 0) {
    for (int i = 0; i < count(); ++i) list->item(i)->setSelected(on);
  } else {
    list->item(index)->setSelected(on);
  }
  return true;
}

bool VMultiListBox::isSelected(int index) const {
  return index >= 0 && index < count() && listOf(widget())->item(index)->isSelected();
}

int VMultiListBox::selCount() const { return static_cast<int>(selectedIndexes().size()); }

// Goes through the rows from the top rather than asking Qt for its selected items, so the result
// is in ascending order. curSel() and selectedIndexAt() rely on that to find the lowest line
// first.
std::vector<int> VMultiListBox::selectedIndexes() const {
  std::vector<int> out;
  for (int i = 0; i < count(); ++i)
    if (listOf(widget())->item(i)->isSelected()) out.push_back(i);
  return out;
}

int VMultiListBox::selectedIndexAt(int n) const {
  std::vector<int> selected = selectedIndexes();
  return n >= 0 && n < static_cast<int>(selected.size()) ? selected[static_cast<std::size_t>(n)] : -1;
}

std::unique_ptr<VString> VMultiListBox::selectedTextAt(int n) const {
  int index = selectedIndexAt(n);
  if (index < 0) return nullptr;
  // A selected line without text gives an empty string here, where selectedText() gives null.
  return std::make_unique<VString>(text(index));
}

int VMultiListBox::caretIndex() const { return widget() ? listOf(widget())->currentRow() : -1; }

bool VMultiListBox::setCaretIndex(int index) {
  if (!widget() || index < 0 || index >= count()) return false;
  QListWidget* list = listOf(widget());
  // NoUpdate moves the current row without touching the selection.
  list->setCurrentRow(index, QItemSelectionModel::NoUpdate);
  list->scrollToItem(list->item(index));
  return true;
}

int VMultiListBox::topIndex() const {
  if (!widget() || count() == 0) return 0;
  return listOf(widget())->verticalScrollBar()->value();
}

bool VMultiListBox::setTopIndex(int index) {
  if (!widget() || index < 0 || index >= count()) return false;
  // The scroll bar limits the value to its range, so topIndex() may then be lower than asked: with
  // 10 lines and room for 4, index 8 ends at 6.
  listOf(widget())->verticalScrollBar()->setValue(index);
  return true;
}

void VMultiListBox::setHorizontalExtent(int pixels) {
  extent_ = pixels;
  if (!delegate_ || !widget()) return;
  delegate_->extent = pixels;
  // Line widths are taken from the delegate during layout, so a new extent needs a fresh one to
  // reach the scroll bar.
  listOf(widget())->doItemsLayout();
}

int VMultiListBox::selectedIndex() const { return selectedIndexAt(0); }

std::unique_ptr<VString> VMultiListBox::selectedText() const {
  // Goes through the virtual selectedIndex(), so a derived box that overrides it also decides
  // which text is returned.
  int index = selectedIndex();
  if (index < 0) return nullptr;
  VString line = text(index);
  if (line.length() == 0) return nullptr;
  return std::make_unique<VString>(line);
}

void VMultiListBox::select(int index) { setSel(index, true); }
