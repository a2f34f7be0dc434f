/*
 * Translates the program's "description|patterns" filter text into Qt's name filters, takes a
 * default extension from such an entry, and tidies a filter for display. QtNameFilters and
 * DisplayFilter both walk the split text two parts at a time, so a last part without a partner is
 * ignored. One expression for the closing parentheses serves both building and reading Qt entries.
 */
#include "controls/file_filter.h"

#include <QRegularExpression>

namespace {

// Matches only the last pair of parentheses, with the blanks before it: in "TIFF(*.tif)(*.tiff)"
// it captures "*.tiff". Cutting at the start of the match therefore leaves no trailing blank.
const QRegularExpression& TrailingPatterns() {
  static const QRegularExpression trailing(QStringLiteral("\\s*\\(([^()]*)\\)\\s*$"));
  return trailing;
}

// The patterns of a Qt entry: the text inside its last parentheses.
QString EntryPatterns(const QString& entry) {
  QRegularExpressionMatch match = TrailingPatterns().match(entry);
  return match.hasMatch() ? match.captured(1) : entry;
}

// Format names the program's filters give in English, as the dialogs show them.
constexpr struct {
  const char* english;
  const char* japanese;
} kFormatNames[] = {
    {"Portable Network Graphics", "PNG 画像"},
    {"Graphics Interchange Format", "GIF 画像"},
};

// Normalising and joining blanks come before the replacement, so that a format name written in
// full-width letters or with double blanks is found as well.
QString DisplayDescription(const QString& description) {
  QString text = description.normalized(QString::NormalizationForm_KC).simplified();
  for (const auto& name : kFormatNames) text.replace(QString::fromUtf8(name.english), QString::fromUtf8(name.japanese));
  return text;
}

// "*.*" means every file, also one without an extension; Qt's "*.*" would want a dot.
QString QtPattern(const QString& pattern) { return pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern; }

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) patterns << QtPattern(pattern.trimmed());
    if (description.isEmpty() && patterns.isEmpty()) continue;
    // The comparison uses the converted patterns: "PNG (*.png)" with "*.png" is kept, while "All
    // (*.*)" with "*.*" differs from "*" and becomes "All (*)".
    QRegularExpressionMatch own = TrailingPatterns().match(description);
    if (own.hasMatch() && own.captured(1).split(' ', Qt::SkipEmptyParts) == patterns) {
      entries << description;
      continue;
    }
    if (own.hasMatch()) description.truncate(own.capturedStart());
    // Both texts go into one arg call, so a "%2" inside a description is not taken for a place
    // marker.
    entries << QStringLiteral("%1 (%2)").arg(description, patterns.join(' '));
  }
  return entries;
}

QString FilterSuffix(const QString& nameFilter) {
  QString first = EntryPatterns(nameFilter).section(' ', 0, 0, QString::SectionSkipEmpty);
  // The extension may hold no dot or wildcard, so "*.tar.gz" gives no suffix.
  static const QRegularExpression plain(QStringLiteral("^\\*\\.([^*?\\[\\].]+)$"));
  QRegularExpressionMatch match = plain.match(first);
  return match.hasMatch() ? match.captured(1) : QString();
}

std::string DisplayFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList descriptions, patterns;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    // A plug-in's further pattern comes as the previous label with "(pattern)" added.
    if (!descriptions.isEmpty() && parts[i] == parts[i - 2] + QLatin1Char('(') + parts[i + 1] + QLatin1Char(')')) {
      // The test above uses the previous raw label, not the merged one, so chains work:
      // "A|*.a|A(*.b)|*.b|A(*.b)(*.c)|*.c" ends as "A|*.a;*.b;*.c".
      patterns.last() += QLatin1Char(';') + parts[i + 1];
      continue;
    }
    descriptions << parts[i];
    patterns << parts[i + 1];
  }
  QStringList shown;
  // Descriptions change only now, since the merging compares labels exactly as written.
  for (int i = 0; i < descriptions.size(); ++i) shown << DisplayDescription(descriptions[i]) << patterns[i];
  return shown.join('|').toStdString();
}
