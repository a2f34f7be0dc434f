// Making one variant picture from a 24-bit source, shared by the main window's engine, the
// command line and the batch conversion: a function of the source and the settings only, free of
// any engine state, so that variants can be made side by side. The reduction to a palette, a lossy
// file in memory and the parts of its picture, and the byte size of a picture as PNG. Each returns
// no picture when cancelled and releases everything it made before an exception leaves it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/output_format.h"
#include "picture/progress.h"
#include "picture/rec_picture.h"
#include "picture/reduction_quality.h"
#include "range/range_model.h"
#include "support/list_vex.h"

class TPaletteSplitCache;

// Transparency of a reduction: mask is the mask byte paired with the source's top-left pixel, rows
// `stride` bytes apart; masked pixels get palette entry 0 in `colour`.
struct TReduceTransparency {
  bool enabled = false;
  const uint8_t* mask = nullptr;
  ptrdiff_t stride = 0;
  uint32_t colour = 0;
  // The source with its opacity (32 bits; null: none). Given, palettes carry opacity in their
  // entries (the mask's marks already in it) and full-colour PNG, WebP and AVIF files write alpha.
  const TrecPicture* opacity = nullptr;
};

// The transparency of reducing a range model's TrimmedPicture: its mask and colour while HasTrans,
// and its TrimmedAlpha when it has one.
TReduceTransparency TrimmedTransparency(const TRangeModel& model);

struct TReduceOptions {
  int colours = 256;
  uint8_t cpType = 1;    // 0 largest variance, 1 largest range
  bool nearest = false;  // nearest palette colour instead of the palette tree
  bool dither = false;
  TReduceTransparency transparency;
  const TListPtrVex* fixedColours = nullptr;  // the source's own sorted colours, used when they fit
  TReductionQuality quality;  // refined palette and kind of diffusion; the default is the plain reduction
  // The split levels shared with the other reductions of the same source in one run (nullptr: its
  // own); the result is the same either way.
  TPaletteSplitCache* splits = nullptr;
};

// What one variant is: a palette reduction, the full-colour picture, or JPEG, WebP or AVIF at a
// quality (WebP also lossless).
enum class TVariantForm : uint8_t { Palette, FullColour, Jpeg, Webp, Avif };
struct TVariantSettings {
  TVariantForm form = TVariantForm::FullColour;
  TReduceOptions reduce;  // Palette; its transparency also marks the transparent pixels of WebP and AVIF
  int jpegQuality = 80;   // the quality of the lossy forms: 1 … 100 (WebP and AVIF also 0)
  bool progressive = false;
  bool lossless = false;  // Webp
  bool chroma444 = false; // Avif: chroma at full resolution instead of 4:2:0
  bool optimize = false;  // the smallest PNG coding and JPEG Huffman tables for the same pixels
};

// The bytes of an encoded file, shared by whoever keeps them (the made variant, its panel, a save).
using TFileBytes = std::shared_ptr<const std::vector<uint8_t>>;

// A made variant: the picture (palette or full colour; the caller owns it), or for a lossy form
// the file's bytes and their length (−1 and none otherwise); a lossy variant's picture is decoded
// from its bytes by whoever needs it.
struct TVariantResult {
  TrecPicture picture{};
  int32_t size = -1;
  TFileBytes bytes;
};

// Makes the variant; nothing when cancelled (cancel is the run's flag, also set by the callback's
// cancel for the palette reduction). Errors raise.
TVariantResult MakeVariant(const TrecPicture& source, const TVariantSettings& settings, int index,
                           TProgressCallback progress, bool& cancel);

// A new 8-bit picture with its palette (origin of the source), or an empty one when cancelled.
TrecPicture ReduceColours(const TrecPicture& source, const TReduceOptions& options, int index,
                          TProgressCallback progress);

// Whether the form is a lossy file (JPEG, WebP, AVIF), and its file format.
bool LossyForm(TVariantForm form);
TFileFormat LossyFormatOf(TVariantForm form);
// The source encoded in the lossy form of the settings into memory: the file's bytes, none when
// cancelled. Encoder errors raise.
TFileBytes LossyBytes(const TrecPicture& source, const TVariantSettings& settings, int index,
                      TProgressCallback progress, bool& cancel);
// The part (right and bottom exclusive, within the picture) of a lossy file's picture as a new
// 24-bit picture of the part's size, exactly the whole decode's pixels there; its origin is the
// part's top-left corner moved by `origin` (the whole picture's origin). Empty for an empty part.
// Decoder errors raise, as does a part that leaves the picture.
TrecPicture DecodeLossyPart(TFileFormat format, const std::vector<uint8_t>& bytes, const TRect& part,
                            const TPoint& origin);

// The byte length of the source compressed as JPEG (what a JPEG file of it takes), or −1 when
// cancelled.
int32_t JpegByteSize(const TrecPicture& source, int quality, bool progressive, int index, TProgressCallback progress,
                     bool& cancel, bool optimize = false);

// The byte length of the picture written as PNG (optimize: its smallest coding), or −1 when
// cancelled.
int32_t PngByteSize(const TrecPicture& picture, int transCol, bool interlace, int index, TProgressCallback progress,
                    bool& cancel, bool optimize = false);
// The bytes of the picture written as PNG; none when cancelled.
TFileBytes PngBytes(const TrecPicture& picture, int transCol, bool interlace, int index, TProgressCallback progress,
                    bool& cancel, bool optimize = false);
