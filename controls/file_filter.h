// File-type filters of the file dialogs. The program writes them as "description|patterns" pairs
// joined by "|" (patterns separated by ";"); Qt's file dialog takes one "description (patterns)"
// entry per type, patterns separated by blanks, and reads the patterns from the last parentheses.
#pragma once
#include <QString>
#include <QStringList>
#include <string>

// One Qt entry per pair; a description that already ends with its patterns in parentheses is kept,
// any other gets " (patterns)" in place of the parentheses it ends with, so that the patterns Qt
// reads are always the pair's own. "*.*" becomes "*", which also takes names without a dot.
QStringList QtNameFilters(const std::string& filter);

// The extension a save dialog adds to a name typed without one: that of the entry's first pattern
// ("png" for "PNG (*.png *.apng)"); "" when the pattern names no plain extension ("*.*", "*").
QString FilterSuffix(const QString& nameFilter);

// A filter as the dialogs show it to the user: descriptions with half-width katakana made
// full-width, blank runs made one, the English format names in Japanese, and the entries of one
// plug-in that add a pattern each ("TIFF(*.tif)|*.tif|TIFF(*.tif)(*.tiff)|*.tiff") made one entry for
// all its patterns ("TIFF(*.tif)|*.tif;*.tiff"). The patterns stay as they are.
std::string DisplayFilter(const std::string& filter);
