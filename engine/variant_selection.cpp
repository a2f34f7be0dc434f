/*
 * Translates between a stored string of ones and zeros and a table of checked tags with two option
 * flags, and lays the checked tags out on panels. One position table drives both reading and
 * writing, so the two directions cannot drift apart. Loading parses first, then falls back if no
 * tag is checked, then trims to the limit. CheckedTags sets the order that trimming, the condition
 * tag and the panels rely on.
 */
#include "engine/variant_selection.h"

namespace {

constexpr int kDitherPosition = -1;
constexpr int kProgressivePosition = -2;
// The positions every version writes.
constexpr size_t kShortestString = 30;
// What each position of the selection string stores: a tag, or one of the two options; the WebP
// and AVIF tags after the older 30.
constexpr std::array<int, 69> Positions() {
  std::array<int, 69> positions = {kDitherPosition, kProgressivePosition, 3, 4, 5, 6, 7, 8,
                                   20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,
                                   34, 35, 36, 37, 38, 1, 2, 9};
  // The table is evaluated at compile time, so tag ranges that outgrow 69 entries stop the build
  // instead of writing past the end.
  size_t n = kShortestString;
  for (int tag = kFirstWebpTag; tag <= kWebpLosslessTag; ++tag) positions[n++] = tag;
  for (int tag = kFirstAvifTag; tag <= kLastAvifTag; ++tag) positions[n++] = tag;
  return positions;
}
constexpr std::array<int, 69> kPositions = Positions();

}  // namespace

TVariantSelection::TVariantSelection() { Read(kDefaultSelectionString); }

TVariantSelection TVariantSelection::FromString(const std::string& stored) {
  TVariantSelection s;
  s.Read(stored);
  if (s.CheckedTags().empty()) {
    TVariantSelection fallback;
    // Only the tags are replaced: "1" keeps diffusion on and gets the default tags 4 to 7 and 34
    // to 37.
    s.checked_ = fallback.checked_;
  }
  s.KeepAtMostEight();
  return s;
}

void TVariantSelection::Read(const std::string& stored) {
  checked_.fill(false);
  for (size_t i = 0; i < kPositions.size(); ++i) {
    bool on = i < stored.size() && stored[i] == '1';
    if (kPositions[i] == kDitherPosition) dither = on;
    else if (kPositions[i] == kProgressivePosition) progressive = on;
    else checked_[kPositions[i]] = on;
  }
}

void TVariantSelection::KeepAtMostEight() {
  std::vector<int> tags = CheckedTags();
  for (size_t i = kMaxSelected; i < tags.size(); ++i) checked_[tags[i]] = false;
}

std::string TVariantSelection::ToString() const {
  std::string text;
  for (int position : kPositions) {
    bool on = position == kDitherPosition ? dither : position == kProgressivePosition ? progressive : checked_[position];
    // Appends in table order; with tag 40 alone checked, the trimmed result has 31 characters.
    text += on ? '1' : '0';
  }
  while (text.size() > kShortestString && text.back() == '0') text.pop_back();
  return text;
}

bool TVariantSelection::IsChecked(int tag) const {
  // The range tests come first so that the array is never indexed with a bad tag.
  return tag >= 0 && tag < kVariantSlots && IsSelectableTag(tag) && checked_[tag];
}

void TVariantSelection::SetChecked(int tag, bool checked) {
  if (IsSelectableTag(tag)) checked_[tag] = checked;
}

std::vector<int> TVariantSelection::CheckedTags() const {
  std::vector<int> tags;
  for (int tag : SelectableTags())
    if (checked_[tag]) tags.push_back(tag);
  return tags;
}

TToggleResult TVariantSelection::Toggle(int tag) {
  if (!IsSelectableTag(tag)) return TToggleResult::Unchanged;
  checked_[tag] = !checked_[tag];
  // Counted after the flip: over eight can follow only from checking, zero only from unchecking,
  // so each undo sets a fixed value.
  size_t count = CheckedTags().size();
  if (count > kMaxSelected) {
    checked_[tag] = false;
    return TToggleResult::RefusedFull;
  }
  if (count == 0) {
    checked_[tag] = true;
    return TToggleResult::Unchanged;
  }
  return TToggleResult::Changed;
}

int TVariantSelection::ConditionTag() const {
  std::vector<int> tags = CheckedTags();
  return tags.empty() ? 0 : tags.front();
}

TPanelAssignment AssignPanels(const TVariantSelection& selection) {
  TPanelAssignment a;
  a.tags = selection.CheckedTags();
  // SetChecked can leave more than eight tags checked.
  if (a.tags.size() > kPanelCount) a.tags.resize(kPanelCount);
  if (a.tags.size() == 1 && VariantKind(a.tags[0]) == TVariantKind::Palette) {
    a.patternMode = true;
    // Must be read before the next line overwrites the tags.
    a.patternSource = a.tags[0];
    a.tags = {10, 11, 12, 13};
  }
  return a;
}
