// The help of the frame's Help menu: a small browser over the HTML pages
// that ship with the program (docs/help in the source tree, help/ beside
// the executable or share/rud_erez/help in an installed tree).
//
// Contents opens index.html, How to Use Help opens using_help.html, and
// Search for Help On... offers a search field whose results list every
// page that holds all the words typed.

#pragma once

#include <QDir>
#include <QLineEdit>
#include <QTextBrowser>
#include <QWidget>

namespace rt {

// The folder of the help pages; an empty path when none was found.
QString HelpFolder();

class HelpBrowser : public QWidget {
  Q_OBJECT

 public:
  explicit HelpBrowser(QString folder, QWidget* parent = nullptr);

  void ShowContents();
  void ShowSearch();
  void ShowHowToUse();

  // Pages (file names) whose text holds every word of query, ignoring case,
  // in file-name order.
  QStringList Search(const QString& query) const;

  QTextBrowser* Browser() const { return browser_; }
  QLineEdit* SearchField() const { return search_; }

 private:
  void Open(const QString& page);
  void RunSearch();

  QDir folder_;
  QTextBrowser* browser_ = nullptr;
  QLineEdit* search_ = nullptr;
};

}  // namespace rt
