// The help window over QTextBrowser.
#include "platform/help/helpwindow.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBrowser>
#include <algorithm>

#include "platform/help/helppages.h"
#include "platform/win/winhelp.h"

namespace {

// Compares the whole name, case included. Callers also use the null result to learn whether a page
// exists.
const HelpPageText* findPage(const QString& name) {
  for (unsigned i = 0; i < kHelpPageCount; ++i) {
    if (name == QLatin1String(kHelpPages[i].name)) return &kHelpPages[i];
  }
  return nullptr;
}

QString pageText(const QString& name) {
  const HelpPageText* page = findPage(name);
  return page ? QString::fromUtf8(page->html) : QString();
}

// Links between the pages resolve to the compiled texts.
class HelpBrowser : public QTextBrowser {
 public:
  QVariant loadResource(int type, const QUrl& url) override {
    // Only the last part of the URL's path is compared, so a link finds its page whatever
    // directory it names. Everything else, such as images, takes the browser's usual way.
    if (type == QTextDocument::HtmlResource && findPage(url.fileName())) return pageText(url.fileName());
    return QTextBrowser::loadResource(type, url);
  }
};

// The window deletes itself when closed; QPointer then turns null, and the next window() call
// builds a new one.
QPointer<QTextBrowser> gWindow;
std::string gPage;

QTextBrowser& window() {
  if (!gWindow) {
    gWindow = new HelpBrowser;
    gWindow->setObjectName("help");
    gWindow->setAttribute(Qt::WA_DeleteOnClose);
    gWindow->setOpenLinks(true);
    gWindow->resize(520, 600);
    // Following a link changes the page without passing through showPage, so this keeps gPage in
    // step.
    QObject::connect(gWindow.data(), &QTextBrowser::sourceChanged,
                     [](const QUrl& url) { gPage = url.fileName().toStdString(); });
  }
  return *gWindow;
}

void showPage(const QString& name) {
  QTextBrowser& browser = window();
  browser.setSource(QUrl(name));
  gPage = name.toStdString();
  // The title comes from the loaded document, so this has to come after setSource.
  browser.setWindowTitle(browser.documentTitle());
  browser.show();
  browser.raise();
}

// The keyword index, its entries starting with `prefix` first.
void showIndex(const std::string& prefix) {
  QString entries;
  QString start = QString::fromStdString(prefix);
  std::vector<HelpKeyword> keywords = helpKeywords();
  // Stable, so both groups keep their alphabetical order: with prefix "pr", the keywords File,
  // Print, Save become Print, File, Save. An empty prefix matches every keyword and changes
  // nothing.
  std::stable_partition(keywords.begin(), keywords.end(), [&](const HelpKeyword& k) {
    return QString::fromStdString(k.keyword).startsWith(start, Qt::CaseInsensitive);
  });
  for (const HelpKeyword& k : keywords) {
    // Both values go in through one arg call, so a keyword that itself contains "%1" is not filled
    // in again.
    entries += QString("<li><a href=\"%1\">%2</a></li>")
                   .arg(QString::fromStdString(k.page), QString::fromStdString(k.keyword).toHtmlEscaped());
  }
  QTextBrowser& browser = window();
  browser.setHtml(pageText("index.html").replace("<!--entries-->", entries));
  // setHtml loads text without a source URL, so the page name is recorded by hand.
  gPage = "index.html";
  browser.setWindowTitle(browser.documentTitle());
  browser.show();
  browser.raise();
}

bool serve(void*, const std::string&, unsigned command, std::uint32_t context, const std::string& key) {
  // Widgets need a QApplication; under a plain core application the request is reported as not
  // handled.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  switch (command) {
    case HELP_CONTEXT: {
      QString name = QString::number(context) + ".html";
      // Context 12 looks for "12.html" and shows "missing.html" when no such page is compiled in.
      showPage(findPage(name) ? name : QString("missing.html"));
      return true;
    }
    case HELP_KEY: {
      // The whole keyword must match, without regard to case, and the first match wins. With none,
      // the index opens with the key as its prefix.
      for (const HelpKeyword& k : helpKeywords()) {
        if (QString::fromStdString(k.keyword).compare(QString::fromStdString(key), Qt::CaseInsensitive) == 0) {
          showPage(QString::fromStdString(k.page));
          return true;
        }
      }
      showIndex(key);
      return true;
    }
    case HELP_PARTIALKEY:
      showIndex(key);
      return true;
    case HELP_HELPONHELP:
      showPage("usinghelp.html");
      return true;
    case HELP_QUIT:
      // Whatever file the request names: there is one help window.
      if (gWindow) gWindow->close();
      gPage.clear();
      return true;
    default:
      return false;
  }
}

}  // namespace

void installHelpWindow() {
  static bool installed = false;
  if (installed) return;
  // Never reset, so if another handler is set later, calling this again does not put the help
  // window back.
  installed = true;
  setWinHelpHandler(serve);
}

QWidget* helpWindow() { return gWindow.data(); }
// gPage outlives a window the user closed, hence the check.
std::string helpPage() { return gWindow ? gPage : std::string(); }

std::vector<HelpKeyword> helpKeywords() {
  // The pattern wants name before content, and only a page's first match is used.
  static const QRegularExpression meta("<meta\\s+name=\"keywords\"\\s+content=\"([^\"]*)\"",
                                       QRegularExpression::CaseInsensitiveOption);
  std::vector<HelpKeyword> out;
  for (unsigned i = 0; i < kHelpPageCount; ++i) {
    QString name = QLatin1String(kHelpPages[i].name);
    QRegularExpressionMatch match = meta.match(pageText(name));
    if (!match.hasMatch()) continue;
    // A content of "Print; Save;;" gives two entries for the page, Print and Save: empty parts are
    // skipped and blanks trimmed.
    for (const QString& word : match.captured(1).split(';', Qt::SkipEmptyParts))
      out.push_back({word.trimmed().toStdString(), name.toStdString()});
  }
  std::sort(out.begin(), out.end(), [](const HelpKeyword& a, const HelpKeyword& b) {
    return QString::fromStdString(a.keyword).compare(QString::fromStdString(b.keyword), Qt::CaseInsensitive) < 0;
  });
  return out;
}
