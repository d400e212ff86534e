/*
 * Shows a folder of HTML pages in a window of its own and searches them by words. One text browser
 * does all the showing: it either loads a page from the folder through Open, or is handed HTML
 * built here, namely the notice for a missing page, the search prompt and the result list. Search
 * reads the pages from disk on each call and keeps no index. RunSearch turns the file names it
 * returns into links, which the browser then follows without further help.
 */
#include "runtime/qt/help_browser.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QRegularExpression>
#include <QTextDocument>
#include <QVBoxLayout>

namespace rt {

QString HelpFolder() {
  const QString exe = QCoreApplication::applicationDirPath();
  QStringList candidates = {exe + "/help", exe + "/../share/rud-erez/help"};
#ifdef RUD_HELP_SOURCE_DIR
  candidates << QStringLiteral(RUD_HELP_SOURCE_DIR);
#endif
  // The first folder that holds index.html wins, so the order of the candidates is their priority
  // and the source folder is the last resort. absolutePath also folds the "/../" of the second
  // candidate away.
  for (const QString& dir : candidates) {
    if (QFile::exists(dir + "/index.html")) return QDir(dir).absolutePath();
  }
  return QString();
}

HelpBrowser::HelpBrowser(QString folder, QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(folder) {
  setWindowTitle(tr("RUD Erez Help"));
  auto* contents = new QPushButton(tr("&Contents"), this);
  auto* back = new QPushButton(tr("&Back"), this);
  search_ = new QLineEdit(this);
  search_->setPlaceholderText(tr("Search for words"));
  auto* find = new QPushButton(tr("&Search"), this);
  browser_ = new QTextBrowser(this);
  // The browser loads a clicked link itself, which is why the result list of RunSearch needs no
  // handler.
  browser_->setOpenLinks(true);
  browser_->setSearchPaths({folder_.absolutePath()});

  auto* bar = new QHBoxLayout;
  bar->addWidget(contents);
  bar->addWidget(back);
  bar->addStretch(1);
  bar->addWidget(search_, 2);
  bar->addWidget(find);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(browser_, 1);
  resize(560, 420);

  connect(contents, &QPushButton::clicked, this, &HelpBrowser::ShowContents);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(find, &QPushButton::clicked, this, &HelpBrowser::RunSearch);
  connect(search_, &QLineEdit::returnPressed, this, &HelpBrowser::RunSearch);
  // Help is looked at and put away: Esc puts it away, as it does a dialog.
  auto* leave = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Window context lets Esc work whichever child has the focus, the search field included.
  leave->setContext(Qt::WindowShortcut);
  // Closing only hides the window unless WA_DeleteOnClose is set, so a later Show call can bring
  // it back.
  connect(leave, &QShortcut::activated, this, &QWidget::close);
}

void HelpBrowser::Open(const QString& page) {
  if (!folder_.exists(page)) {
    // Both values go into HTML and are escaped first. Passing them in one arg call keeps a "%2"
    // inside the page name from being taken for the second placeholder.
    browser_->setHtml(tr("<h1>Help is not installed</h1><p>The help page %1 was not found "
                         "in \"%2\".</p>")
                          .arg(page.toHtmlEscaped(), folder_.absolutePath().toHtmlEscaped()));
  } else {
    browser_->setSource(QUrl::fromLocalFile(folder_.absoluteFilePath(page)));
  }
  // Also reached after the notice, so the user sees why no page came up. show alone would not
  // bring a window that is already open to the front.
  show();
  raise();
  activateWindow();
}

void HelpBrowser::ShowContents() { Open("index.html"); }

void HelpBrowser::ShowHowToUse() { Open("using_help.html"); }

void HelpBrowser::ShowSearch() {
  browser_->setHtml(tr("<h1>Search for Help On...</h1><p>Type one or more words in the "
                       "field above and press Enter. Every page that holds all of them "
                       "is listed.</p>"));
  show();
  raise();
  activateWindow();
  search_->setFocus();
  // The old words are selected so that typing replaces them.
  search_->selectAll();
}

// Words match as parts of longer ones: "print list" finds a page with "Printer" and "listing".
QStringList HelpBrowser::Search(const QString& query) const {
  const QStringList words =
      query.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  QStringList hits;
  // all_of is true for an empty list, so without this return a blank query would match each
  // readable page.
  if (words.isEmpty()) return hits;
  for (const QString& page : folder_.entryList({"*.html"}, QDir::Files, QDir::Name)) {
    QFile file(folder_.absoluteFilePath(page));
    if (!file.open(QIODevice::ReadOnly)) continue;
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(file.readAll()));
    // Matching the parsed text keeps tag names from counting as hits and lets entities match as
    // the characters they stand for.
    const QString text = doc.toPlainText();
    const bool all = std::all_of(words.begin(), words.end(), [&](const QString& w) {
      return text.contains(w, Qt::CaseInsensitive);
    });
    if (all) hits << page;
  }
  return hits;
}

void HelpBrowser::RunSearch() {
  const QString query = search_->text();
  const QStringList hits = Search(query);
  QString html = tr("<h1>Search results</h1>");
  if (hits.isEmpty()) {
    html += tr("<p>No page holds \"%1\".</p>").arg(query.toHtmlEscaped());
  } else {
    html += "<ul>";
    for (const QString& page : hits) {
      QFile file(folder_.absoluteFilePath(page));
      // The file name stands in when the page cannot be read or has no title.
      QString title = page;
      if (file.open(QIODevice::ReadOnly)) {
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(file.readAll()));
        const QString t = doc.metaInformation(QTextDocument::DocumentTitle);
        if (!t.isEmpty()) title = t;
      }
      html += QString("<li><a href=\"%1\">%2</a></li>")
                  .arg(QUrl::fromLocalFile(folder_.absoluteFilePath(page)).toString(),
                       title.toHtmlEscaped());
    }
    html += "</ul>";
  }
  browser_->setHtml(html);
}

}  // namespace rt
