// The open-file dialog over Qt's own file dialog (not the desktop's), in
// the classic look. A typed name with '*' or '?' ends the dialog as a
// pattern in the shown directory, as the old common dialog let it through,
// where Qt's dialog would only filter its view.
#include "platform/views/kernel/vfileselect.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vqstring.h"
#include "platform/views/kernel/vwindow.h"

namespace {

class FileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  QString pattern;

  void accept() override {
    auto* line = findChild<QLineEdit*>("fileNameEdit");
    QString typed = line ? line->text().trimmed() : QString();
    if (typed.contains('*') || typed.contains('?')) {
      pattern = QDir::isRelativePath(typed) ? directory().absoluteFilePath(typed) : typed;
      done(QDialog::Accepted);
      return;
    }
    QFileDialog::accept();
  }
};

}  // namespace

std::unique_ptr<VString> VFileSelect::open(VWindow* owner, const VString& title, const std::vector<Filter>& filters,
                                           const std::string& directory, const std::string& initialName) {
  FileDialog dialog(owner ? owner->widget() : nullptr, vQString(title), QString::fromStdString(directory));
  dialog.setObjectName("fileSelect");
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  QStringList names;
  for (const Filter& f : filters) names << QString::fromStdString(f.label + " (" + f.pattern + ")");
  dialog.setNameFilters(names);
  if (!initialName.empty()) dialog.selectFile(QString::fromStdString(initialName));
  dialog.setPalette(vClassicPalette(dialog.palette()));
  dialog.setFont(vDialogFont(nullptr));
  vClassicStyle(&dialog);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  if (!dialog.pattern.isEmpty()) return std::make_unique<VString>(vUtf8(dialog.pattern));
  QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return nullptr;
  return std::make_unique<VString>(vUtf8(chosen.first()));
}
