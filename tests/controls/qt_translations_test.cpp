/*
 * Watches the label of a standard Cancel button to see whether Qt's own texts turn Japanese with
 * the catalogue and stay English without it.
 */
#include "controls/qt_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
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

// Without the catalogue nothing is installed and the English texts stay.
TEST(QtTranslations, MissingCatalogueKeepsEnglish) {
  TTempFolder empty;
  EXPECT_FALSE(InstallQtTranslations(*qApp, QString::fromStdString(empty.Path())));
  EXPECT_TRUE(qApp->findChildren<QTranslator*>().isEmpty());
  EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
}

}  // namespace
