// The catalogue of variants. A variant is named by its tag 0..79: 1..8 palette with 2^tag colours,
// 9 full colour, 10..13 the four palette patterns, 20..38 JPEG at quality 5·tag − 90, 40..58 WebP
// at quality 5·tag − 190, 59 lossless WebP, 60..78 AVIF at quality 5·tag − 290; the other tags are
// never used. The WebP and AVIF tags come after the older ones, so that what older versions stored
// reads as before. The tag indexes every per-variant table (pictures, sizes, panels, actions).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/output_format.h"

constexpr int kVariantSlots = 80;
constexpr int kFullColourTag = 9;
constexpr int kFirstPatternTag = 10;
constexpr int kFirstJpegTag = 20;
constexpr int kLastJpegTag = 38;
constexpr int kFirstWebpTag = 40;
constexpr int kLastWebpTag = 58;
constexpr int kWebpLosslessTag = 59;
constexpr int kFirstAvifTag = 60;
constexpr int kLastAvifTag = 78;

enum class TVariantKind : uint8_t { Unused, Palette, FullColour, Pattern, Jpeg, Webp, WebpLossless, Avif };

TVariantKind VariantKind(int tag);
// The tags a user can select, in panel order: 1..9, 20..38, 40..59, 60..78.
const std::array<int, 67>& SelectableTags();
bool IsSelectableTag(int tag);
// Colour count 2^tag of a palette tag; JPEG quality 5·tag − 90 of a JPEG tag.
int PaletteColours(int tag);
int JpegQuality(int tag);
// The quality a JPEG, WebP or AVIF tag compresses at (10 … 100); nothing for the other tags,
// lossless WebP among them.
std::optional<int> CodecQuality(int tag);
// The format a variant's file always has: JPEG, WebP or AVIF; nothing for palette and full-colour
// variants, whose files take the format of their name.
std::optional<TFileFormat> VariantFileFormat(int tag);
// "JPEG", "WebP", "AVIF" for the tags of that format; "" for the others.
std::string CodecName(int tag);
// Label of a panel: "16色", "1600万色", "パターン１", "JPEG:80%", "WebP:80%", "WebP:ロスレス",
// "AVIF:50%"; empty for unused tags.
std::string PanelLabel(int tag);
// The kind as the batch condition names it: "16色", "1600万色", "JPEG 80%", "WebP ロスレス".
std::string ConditionKindText(int tag);
// A selectable tag from a user's word: a colour count ("16", "16色"), "16M" or "1600万色",
// "jpeg80" / "JPEG:80%" / "JPEG 80%", the same with "webp" and "avif", "webp-lossless" /
// "WebP:ロスレス" / "WebP ロスレス", or an explicit tag "t26". A plain number that is no colour count
// is read as a tag number up to 38 (so "26" is JPEG 40 %, and "40" stays a colour count). Nothing
// when the word names no selectable tag.
std::optional<int> ParseVariantTag(const std::string& word);
// A colour count 2 … 256 that no tag names: "N色" for any such N, or a plain number that is neither
// a power of two nor a selectable tag (so "100" and "100色", but "26色" for 26 colours).
std::optional<int> ParseColourCount(const std::string& word);
