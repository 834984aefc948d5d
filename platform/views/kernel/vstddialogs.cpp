// Standard dialogs over Qt.
#include "platform/views/kernel/vstddialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vqstring.h"

namespace {

// Builds each dialog on the stack with its controls as children, runs it in exec, and writes to
// the caller's output only after the user has accepted. Both dialogs take their buttons from
// okCancel, which joins them to accept and reject, so the result of exec tells the two ways out
// apart. Each control gets an object name before the dialog runs, and vClassicDialog comes last,
// once the whole tree of controls exists. Nothing needs deleting by hand, as the dialog destroys
// its children on return.
QDialogButtonBox* okCancel(QDialog& dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancel");
  // The program's buttons carry words only, whatever pictures the desktop
  // would put beside them.
  for (QAbstractButton* button : buttons->buttons()) button->setIcon(QIcon());
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

// The answer goes in as well as out: its old text fills the edit, and it stays untouched unless
// the user accepts.
bool vInputBox(const std::string& title, const std::string& prompt, std::string& answer) {
  QDialog dialog;
  dialog.setWindowTitle(vQString(title));
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(vQString(prompt), &dialog);
  label->setObjectName("prompt");
  auto* edit = new QLineEdit(vQString(answer), &dialog);
  edit->setObjectName("answer");
  // With the old text selected, the first key typed replaces it.
  edit->selectAll();
  layout->addWidget(label);
  layout->addWidget(edit);
  layout->addWidget(okCancel(dialog));
  vClassicDialog(&dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  answer = vUtf8(edit->text());
  return true;
}

bool vSelectLists(const std::string& title, const std::string& sourceLabel, const std::vector<std::string>& source,
                  const std::string& resultLabel, std::vector<std::string>& result) {
  QDialog dialog;
  dialog.setWindowTitle(vQString(title));
  auto* grid = new QGridLayout(&dialog);
  auto* from = new QListWidget(&dialog);
  from->setObjectName("source");
  from->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const auto& name : source) from->addItem(vQString(name));
  auto* into = new QListWidget(&dialog);
  into->setObjectName("result");
  into->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The names already in the result are shown as they come, so duplicates among them stay; only
  // the add button filters.
  for (const auto& name : result) into->addItem(vQString(name));
  auto* add = new QPushButton(">>", &dialog);
  add->setObjectName("add");
  auto* remove = new QPushButton("<<", &dialog);
  remove->setObjectName("remove");
  // Adding copies the selected source names that the result lacks;
  // removing drops the selected result names.
  QObject::connect(add, &QPushButton::clicked, &dialog, [from, into] {
    for (QListWidgetItem* item : from->selectedItems()) {
      // The test runs against the list as it grows, so two equal names selected together in the
      // source add just one.
      if (into->findItems(item->text(), Qt::MatchExactly).isEmpty()) into->addItem(item->text());
    }
  });
  // Deleting a list item also takes it out of its list, and selectedItems hands back a separate
  // list, so the deletion does not disturb the walk.
  QObject::connect(remove, &QPushButton::clicked, &dialog, [into] { qDeleteAll(into->selectedItems()); });
  grid->addWidget(new QLabel(vQString(sourceLabel), &dialog), 0, 0);
  grid->addWidget(new QLabel(vQString(resultLabel), &dialog), 0, 2);
  // Each list spans rows 1 and 2, which leaves one row of the middle column for each button.
  grid->addWidget(from, 1, 0, 2, 1);
  grid->addWidget(add, 1, 1);
  grid->addWidget(remove, 2, 1);
  grid->addWidget(into, 1, 2, 2, 1);
  grid->addWidget(okCancel(dialog), 3, 0, 1, 3);
  vClassicDialog(&dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  result.clear();
  for (int i = 0; i < into->count(); ++i) result.push_back(vUtf8(into->item(i)->text()));
  return true;
}
