#include "controls/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>

namespace {

// Texts of Qt's file dialogs that its Japanese catalogue leaves in English (a file's type is the
// MIME database's comment, in the locale's language; these are the fallbacks around it).
constexpr struct {
  const char* context;
  const char* source;
  const char* japanese;
} kOwnTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "フォルダー"},
    {"QAbstractFileIconProvider", "File", "ファイル"},
    {"QAbstractFileIconProvider", "%1 File", "%1 ファイル"},
    {"QAbstractFileIconProvider", "Drive", "ドライブ"},
    {"QAbstractFileIconProvider", "Alias", "エイリアス"},
    {"QAbstractFileIconProvider", "Shortcut", "ショートカット"},
};

class TOwnTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char*, int) const override {
    return OwnQtTranslation(context, source);
  }
  bool isEmpty() const override { return false; }
};

}  // namespace

QString OwnQtTranslation(const char* context, const char* source) {
  if (!context || !source) return {};
  for (const auto& text : kOwnTexts)
    if (std::strcmp(context, text.context) == 0 && std::strcmp(source, text.source) == 0)
      return QString::fromUtf8(text.japanese);
  return {};
}

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool InstallQtTranslations(QCoreApplication& app, const QString& folder) {
  // Translators installed later are asked first: ours goes in before the catalogue.
  QCoreApplication::installTranslator(new TOwnTranslator(&app));
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_ja"), folder) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}
