/*
 * Decides character by character what an insertion may add to a field, keeping a working copy of
 * the text, caret and selection so that each character is judged against those already accepted.
 */
#include "controls/edit_input_filter.h"

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool HexAccepts(char16_t c) {
  return c < 128 && ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'));
}

// Which of "-" and "." a numeric type takes at all.
struct TNumericRule {
  bool minus, point;
};
constexpr TNumericRule kNumericRules[] = {
    {false, false},  // evitNormal (unused)
    {true, false},   // evitInteger
    {false, false},  // evitPlusInteger
    {true, true},    // evitReal
    {false, true},   // evitPlusReal
};

// One character typed into `text` at `caret` with `selLength` characters selected.
bool NumericAccepts(TEditVexInputType type, QChar c, const QString& text, int caret, int selLength) {
  if (IsDigit(c)) return true;
  // The type is the index, so the table must follow the order of TEditVexInputType; evitHex has no
  // entry and is handled before this function is called.
  const TNumericRule rule = kNumericRules[type];
  bool wholeSelected = selLength >= text.size();
  if (c == u'-') return rule.minus && (wholeSelected || (caret == 0 && !text.contains(u'-')));
  if (c == u'.') return rule.point && (wholeSelected || !text.contains(u'.'));
  return false;
}

}  // namespace

TFilteredInsertion FilterInsertion(TEditVexInputType type, const QString& current, int selStart, int selLength,
                                   const QString& insertion, int maxLength) {
  TFilteredInsertion result;
  QString text = current;
  int caret = selStart;
  int selected = selLength;
  for (QChar c : insertion) {
    if (c < u' ') continue;
    if (type == evitHex) {
      if (!HexAccepts(c.unicode())) {
        result.rejected = true;
        continue;
      }
      c = c.toUpper();
    } else if (type != evitNormal && !NumericAccepts(type, c, text, caret, selected)) {
      result.rejected = true;
      continue;
    }
    // The selection counts as already removed: with maxLength 3, "abc" and one character selected,
    // 2 is below 3 and a character fits; the next one finds 3 and ends the loop.
    if (maxLength > 0 && text.size() - selected >= maxLength) {
      result.rejected = true;
      break;
    }
    text.replace(caret, selected, c);
    ++caret;
    // The first accepted character has replaced the selection; later ones are inserted after it.
    selected = 0;
    result.text += c;
  }
  return result;
}
