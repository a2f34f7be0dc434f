#include "controls/qt_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractFileIconProvider>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTranslator>

#include "common/temp_folder.h"

namespace {

QString CancelText() {
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Cancel)->text();
}

// The translators are looked up as children of the application. Removing them puts the English
// texts back, which both tests expect at their start.
void RemoveTranslators() {
  for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
}

TEST(QtTranslations, StandardButtonsSpeakJapanese) {
  ASSERT_EQ(CancelText(), QStringLiteral("Cancel"));
  ASSERT_TRUE(InstallQtTranslations(*qApp)) << "qtbase_ja missing in " << QtTranslationsFolder().toStdString();
  EXPECT_EQ(CancelText(), QStringLiteral("キャンセル"));
  RemoveTranslators();
}

// Without the catalogue its English texts stay; our own few texts are there all the same.
TEST(QtTranslations, MissingCatalogueKeepsEnglish) {
  TTempFolder empty;
  EXPECT_FALSE(InstallQtTranslations(*qApp, QString::fromStdString(empty.Path())));
  EXPECT_EQ(qApp->findChildren<QTranslator*>().size(), 1);
  EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
  EXPECT_EQ(QAbstractFileIconProvider().type(QFileInfo(QDir::tempPath())), QStringLiteral("フォルダー"));
  RemoveTranslators();
}

// The file list's type of a folder, which the catalogue lacks, reads in Japanese (the types of files
// are the MIME database's, in the locale's language); the catalogue's own texts still win.
TEST(QtTranslations, FileListTypesTheCatalogueLacks) {
  TTempFolder folder;
  ASSERT_TRUE(InstallQtTranslations(*qApp));
  QAbstractFileIconProvider icons;
  EXPECT_EQ(icons.type(QFileInfo(QString::fromStdString(folder.Path()))), QStringLiteral("フォルダー"));
  EXPECT_EQ(CancelText(), QStringLiteral("キャンセル"));
  EXPECT_EQ(OwnQtTranslation("QAbstractFileIconProvider", "Unknown text"), QString());
  RemoveTranslators();
}

}  // namespace
