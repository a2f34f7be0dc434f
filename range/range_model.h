// The range and transparency model: the working picture, its transparency mask (8 bits, 0 opaque,
// 255 transparent), the transparent colour, the composite View and the TrimmedPicture whose origin
// and size are the trim range. The engine owns one for the loaded picture; the range editor owns
// a private one for one editing run and hands its mask and view over on OK.
// Pictures that are equal share their memory until they differ: View may be WorkPicture itself
// and TrimmedPicture may be View itself (the same blocks), and WorkPicture may be borrowed from the
// model's owner (the engine's loaded picture at its own size). The flags below say so; a model whose
// pictures are shared is changed only through the operations here, which respect them.
// Precondition of every operation: Mask, View and WorkPicture have the same size.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/rec_picture.h"

struct TRangeModel {
  TrecPicture WorkPicture;  // 24 bits, origin (0, 0)
  TrecPicture Mask;         // 8 bits, origin (0, 0), same size
  bool HasTrans = false;
  TColorRef TransColor = 0;  // 0x00BBGGRR
  TrecPicture View;          // 24 bits with a section: WorkPicture with transparent pixels in TransColor
  TrecPicture TrimmedPicture;  // 24 bits with a section, origin (Left, Top)
  // The trimmed picture with its opacity (32 bits: the working picture's colours and each pixel's
  // opacity in its fourth byte), kept by the owner for a picture of partial transparency; empty
  // otherwise. The model only frees it.
  TrecPicture TrimmedAlpha;
  bool WorkBorrowed = false;   // WorkPicture's memory belongs to the owner
  bool ViewIsWork = false;     // View is WorkPicture (no transparent pixel shown)
  bool TrimmedIsView = false;  // TrimmedPicture is View (the range is the whole picture)

  TRangeModel() = default;
  ~TRangeModel();
  TRangeModel(const TRangeModel&) = delete;
  TRangeModel& operator=(const TRangeModel&) = delete;
};

// Frees every picture of the model; HasTrans and TransColor stay.
void RangeModelFree(TRangeModel& model);
// Moves a picture record: dst is freed, takes src's memory, and src becomes empty.
void RangeTakePicture(TrecPicture& dst, TrecPicture& src);

// A new working picture (already in WorkPicture): an all-zero mask, no transparency, and View and
// TrimmedPicture standing for WorkPicture, so that the range is the whole picture. TransColor stays.
void ResetRangeModel(TRangeModel& model);
// Every picture released, then work becomes WorkPicture (taken over and zeroed, or with borrowed
// only referred to, the caller keeping it alive and unchanged) and the model is reset.
void RangeSetWorkPicture(TRangeModel& model, TrecPicture& work, bool borrowed);
// A new View (taken over, the caller's record zeroed); TrimmedPicture must be cut again afterwards.
void RangeTakeView(TRangeModel& model, TrecPicture& view);
// The trim range (inclusive edges) derived from TrimmedPicture.
TRect TrimRange(const TRangeModel& model);
// TrimmedPicture becomes the part of View inside the (ordered) range, origin (Left, Top); View itself when
// the range is the whole picture.
void CutTrimmedPicture(TRangeModel& model, const TRect& range);
// The mask byte paired with TrimmedPicture's pixel (0, 0); rows of the mask are RecPictureStride
// apart, going to lower addresses downward.
const uint8_t* TrimMaskTopLeft(const TRangeModel& model);

// View becomes WorkPicture with every pixel whose mask byte is 255 in TransColor.
void ComposeView(TRangeModel& model);
// View made so inside the part (inclusive edges, cut to the picture) only, the rest kept: after a
// change of the mask within the part, View is then what ComposeView makes. A View the model
// shares with another picture (or none) is composed whole. Gives the rectangle composed.
TRect ComposeViewPart(TRangeModel& model, const TRect& part);
// The fills give the bounding rectangle (inclusive edges) of the pixels they marked, whether or
// not they were marked before; Right < Left when none. A pixel matches the colour at (X, Y) when
// none of its blue, green and red bytes differs from the seed's by more than `tolerance` (0, the
// default: exactly equal; kMaxFillTolerance and above: every pixel).
constexpr int kMaxFillTolerance = 255;
// Marks every pixel of WorkPicture matching the colour at (X, Y); a point outside does nothing.
TRect FillSameColour(TRangeModel& model, int X, int Y, int tolerance = 0);
// Marks the 4-connected area of pixels matching the colour at (X, Y). A point outside does
// nothing. When the fill's working memory cannot be had it raises kFloodFillFailedText and the
// mask is unchanged.
constexpr const char* kFloodFillFailedText = "ExtFloodFill Faild(8)";
TRect FillContiguous(TRangeModel& model, int X, int Y, int tolerance = 0);
// Whether a 24-bit pixel lies within `tolerance` of a colour, byte by byte.
inline bool ColourWithin(const uint8_t* pixel, const uint8_t* colour, int tolerance) {
  for (int i = 0; i < 3; ++i) {
    const int d = pixel[i] - colour[i];
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}
// No transparency: HasTrans false and every mask byte 0.
void ClearMask(TRangeModel& model);
