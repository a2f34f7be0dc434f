// The character filter of the edit control, shared by typed keys and pasted or dropped text: which
// characters of an insertion a field of a given input type takes, at the caret or over the selection.
#pragma once
#include <QString>

enum TEditVexInputType { evitNormal, evitInteger, evitPlusInteger, evitReal, evitPlusReal, evitHex };

struct TFilteredInsertion {
  QString text;           // what goes in at the caret, replacing the selection
  bool rejected = false;  // some character was refused (the caller beeps)
};

// Filters `insertion` as if its characters were typed one by one into `current` with the selection
// [selStart, selStart + selLength): integer and real fields take digits, "-" only at the start of a
// text without one, "." only once (both also when they replace the whole text); positive fields take
// no "-"; hexadecimal fields take 0-9, A-F and a-f, upper-cased. Control characters are dropped
// without complaint. With maxLength > 0 the result never grows beyond maxLength characters.
TFilteredInsertion FilterInsertion(TEditVexInputType type, const QString& current, int selStart, int selLength,
                                   const QString& insertion, int maxLength = 0);
