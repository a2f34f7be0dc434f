// Pikra's own help window ("Pikra ヘルプ"), opened when no browser takes a help page: the contents
// (menu.html) on the left and the page on the right, as the help frameset shows them. Links of the
// contents open their page on the right; links and anchors of a page are followed in the window;
// addresses outside the help pages go to the desktop's handler.
#pragma once
#include <QString>
#include <QWidget>

class QTextBrowser;

class THelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit THelpWindow(QWidget* parent = nullptr);
  // Shows the page of a context at its anchor, from the help folder.
  void ShowContext(int context, const QString& helpFolder);
  QTextBrowser* Contents() const { return contents_; }
  QTextBrowser* Page() const { return page_; }

 private:
  QTextBrowser* contents_;
  QTextBrowser* page_;
};

// The run's help window, made on first use, shown and raised at the page of the context.
THelpWindow& ShowHelpWindow(int context);
