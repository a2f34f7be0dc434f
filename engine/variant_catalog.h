// The catalogue of variants. A variant is named by its tag 0..39: 1..8 palette with 2^tag colours,
// 9 full colour, 10..13 the four palette patterns, 20..38 JPEG at quality 5·tag − 90; the other tags
// are never used. The tag indexes every per-variant table (pictures, sizes, panels, actions).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

constexpr int kVariantSlots = 40;
constexpr int kFullColourTag = 9;
constexpr int kFirstPatternTag = 10;
constexpr int kFirstJpegTag = 20;
constexpr int kLastJpegTag = 38;

enum class TVariantKind : uint8_t { Unused, Palette, FullColour, Pattern, Jpeg };

TVariantKind VariantKind(int tag);
// The tags a user can select, in panel order: 1..9, then 20..38.
const std::array<int, 28>& SelectableTags();
bool IsSelectableTag(int tag);
// Colour count 2^tag of a palette tag; JPEG quality 5·tag − 90 of a JPEG tag.
int PaletteColours(int tag);
int JpegQuality(int tag);
// Label of a panel: "16色", "1600万色", "パターン１", "JPEG:80%"; empty for unused tags.
std::string PanelLabel(int tag);
// The kind as the batch condition names it: "16色", "1600万色", "JPEG 80%".
std::string ConditionKindText(int tag);
// A selectable tag from a user's word: a colour count ("16", "16色"), "16M" or "1600万色",
// "jpeg80" / "JPEG:80%" / "JPEG 80%", or an explicit tag "t26". A plain number that is no colour count
// is read as a tag number (so "26" is JPEG 40 %). Nothing when the word names no selectable tag.
std::optional<int> ParseVariantTag(const std::string& word);
// A colour count 2 … 256 that no tag names: "N色" for any such N, or a plain number that is neither
// a power of two nor a selectable tag (so "100" and "100色", but "26色" for 26 colours).
std::optional<int> ParseColourCount(const std::string& word);
