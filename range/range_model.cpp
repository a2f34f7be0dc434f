/*
 * Keeps the model's pictures consistent while they may share memory. Sharing is a plain copy of
 * the picture record plus a flag, and it runs in a chain from TrimmedPicture to View to
 * WorkPicture, so pictures are released in that order and a shared one is forgotten, not freed.
 * The fills only write the mask, reading colours from WorkPicture; View shows the result once it
 * is composed again. Composing always gives View pixels of its own, so WorkPicture is never
 * painted over.
 */
#include "range/range_model.h"

#include <algorithm>
#include <cstring>

#include "picture/stretch.h"

namespace {

uint8_t* RowOf(const TrecPicture& rec, int y) { return BmpPixelAddress(rec.pBIHeader, rec.pBits, 0, y); }

// Sets the mask byte to 255 wherever the pixel of WorkPicture lies within the tolerance of the
// colour; gives the bounding rectangle of those pixels.
TRect MarkColour(TRangeModel& model, const uint8_t* bgr, int tolerance) {
  const int w = RecPictureWidth(model.WorkPicture), h = RecPictureHeight(model.WorkPicture);
  // Starts inside out, so the first match sets all four edges through min and max; with no match
  // Right stays -1, below Left, which marks it empty.
  TRect marked{w, h, -1, -1};
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = RowOf(model.WorkPicture, y);
    uint8_t* m = RowOf(model.Mask, y);
    for (int x = 0; x < w; ++x, p += 3)
      if (ColourWithin(p, bgr, tolerance)) {
        m[x] = 255;
        marked = {std::min(marked.Left, x), std::min(marked.Top, y), std::max(marked.Right, x),
                  std::max(marked.Bottom, y)};
      }
  }
  return marked;
}

// Shows the marked pixels of View's rows top … bottom, columns left … right, in TransColor.
void PaintMarked(TRangeModel& model, int left, int top, int right, int bottom) {
  // Pixels are stored blue first while TransColor has red in its low byte: 0x00FF8040 gives the
  // bytes FF, 80, 40.
  const uint8_t colour[3] = {uint8_t(model.TransColor >> 16), uint8_t(model.TransColor >> 8),
                             uint8_t(model.TransColor)};
  for (int y = top; y <= bottom; ++y) {
    // Nothing is clipped here; the caller must pass a rectangle that lies inside the picture.
    uint8_t* p = RowOf(model.View, y) + size_t(left) * 3;
    const uint8_t* m = RowOf(model.Mask, y);
    for (int x = left; x <= right; ++x, p += 3)
      if (m[x] == 255) std::memcpy(p, colour, 3);
  }
}

// Releases a picture the model owns, or forgets one it shares.
void Release(TrecPicture& picture, bool& shared) {
  // Freeing a shared record would release memory that another picture or the owner still uses.
  // Clearing the flag afterwards lets the record take a picture of its own.
  if (shared)
    picture = TrecPicture{};
  else
    RecPictureFree(picture);
  shared = false;
}

void ReleaseTrimmed(TRangeModel& model) { Release(model.TrimmedPicture, model.TrimmedIsView); }

// View is about to change: a TrimmedPicture standing for it gets memory of its own first.
void ReleaseView(TRangeModel& model) {
  if (model.TrimmedIsView) {
    // The copy is made before View is released, as TrimmedPicture would otherwise point to freed
    // memory. The old TrimmedPicture record is simply overwritten, because it owned nothing.
    TrecPicture own{};
    RecPictureCopy(own, model.View, true);
    model.TrimmedPicture = own;
    model.TrimmedIsView = false;
  }
  Release(model.View, model.ViewIsWork);
}

}  // namespace

TRangeModel::~TRangeModel() { RangeModelFree(*this); }

void RangeModelFree(TRangeModel& model) {
  ReleaseTrimmed(model);
  Release(model.View, model.ViewIsWork);
  Release(model.WorkPicture, model.WorkBorrowed);
  RecPictureFree(model.Mask);
  RecPictureFree(model.TrimmedAlpha);
}

void RangeTakePicture(TrecPicture& dst, TrecPicture& src) {
  // Without this test, moving a record onto itself would free the picture and leave it empty.
  if (&dst == &src) return;
  RecPictureFree(dst);
  dst = src;
  src = TrecPicture{};
}

void ResetRangeModel(TRangeModel& model) {
  const TrecPicture& work = model.WorkPicture;
  RecPictureCreateZeroed(model.Mask, {0, 0}, RecPictureWidth(work), RecPictureHeight(work), 8);
  model.HasTrans = false;
  ReleaseTrimmed(model);
  Release(model.View, model.ViewIsWork);
  // Only the record is copied, not the pixels; ViewIsWork must go with it, or the same block would
  // be freed twice.
  model.View = work;
  model.ViewIsWork = true;
  model.TrimmedPicture = work;
  model.TrimmedIsView = true;
}

void RangeSetWorkPicture(TRangeModel& model, TrecPicture& work, bool borrowed) {
  // The old pictures go before WorkPicture is overwritten, since View and TrimmedPicture may refer
  // to its memory. For the same reason work must not be one of the model's own records.
  ReleaseTrimmed(model);
  Release(model.View, model.ViewIsWork);
  Release(model.WorkPicture, model.WorkBorrowed);
  model.WorkPicture = work;
  model.WorkBorrowed = borrowed;
  if (!borrowed) work = TrecPicture{};
  ResetRangeModel(model);
}

void RangeTakeView(TRangeModel& model, TrecPicture& view) {
  if (&view == &model.View) return;
  // A TrimmedPicture that stands for View is dropped here and not given a copy, so the model has
  // none until it is cut again.
  ReleaseTrimmed(model);
  Release(model.View, model.ViewIsWork);
  model.View = view;
  view = TrecPicture{};
}

TRect TrimRange(const TRangeModel& model) { return RecPictureGetRect(model.TrimmedPicture); }

void CutTrimmedPicture(TRangeModel& model, const TRect& range) {
  const int w = range.Right - range.Left + 1, h = range.Bottom - range.Top + 1;
  // The edges are inclusive: for a 640 by 480 View the range {0, 0, 639, 479} gives w = 640 and h
  // = 480 and is shared instead of copied.
  if (range.Left == 0 && range.Top == 0 && w == RecPictureWidth(model.View) && h == RecPictureHeight(model.View)) {
    ReleaseTrimmed(model);
    model.TrimmedPicture = model.View;
    model.TrimmedIsView = true;
    return;
  }
  TrecPicture trimmed;
  TPictureGuard guard(trimmed);
  // Built apart from the model, so the old TrimmedPicture stays in place until the new one is
  // complete. A range {10, 20, 109, 69} gives 100 by 50 pixels with origin (10, 20).
  RecPictureCreate(trimmed, {range.Left, range.Top}, w, h, 24, true);
  std::memset(trimmed.pBits, 0, RecPictureImageSize(trimmed));  // row padding defined
  RecPictureStretch(trimmed, range.Left, range.Top, w, h, model.View, range.Left, range.Top, w, h, 2, 1);
  guard.Release();
  ReleaseTrimmed(model);
  model.TrimmedPicture = trimmed;
}

const uint8_t* TrimMaskTopLeft(const TRangeModel& model) {
  // The origin of TrimmedPicture doubles as the offset into the mask. The pointer holds only until
  // Mask is replaced or freed.
  return RecPicturePixelAddress(model.Mask, model.TrimmedPicture.ptOrigin.X, model.TrimmedPicture.ptOrigin.Y);
}

void ComposeView(TRangeModel& model) {
  // Needed before any pixel is written: View may be WorkPicture's own memory, and painting there
  // would destroy the colours the fills compare.
  ReleaseView(model);
  RecPictureCopy(model.View, model.WorkPicture, true);
  PaintMarked(model, 0, 0, RecPictureWidth(model.View) - 1, RecPictureHeight(model.View) - 1);
}

TRect ComposeViewPart(TRangeModel& model, const TRect& part) {
  const int w = RecPictureWidth(model.WorkPicture), h = RecPictureHeight(model.WorkPicture);
  // Writing in place is allowed only when View shares with no one, else WorkPicture or
  // TrimmedPicture would change too. ComposeView ends the sharing, so later calls can take the
  // short path.
  if (model.ViewIsWork || model.TrimmedIsView || !model.View.pBits) {
    ComposeView(model);
    return {0, 0, w - 1, h - 1};
  }
  // On a 640 by 480 picture the part {-5, 2, 700, 9} becomes {0, 2, 639, 9}; one wholly outside
  // turns out empty and is returned untouched.
  const TRect r{std::max(part.Left, 0), std::max(part.Top, 0), std::min(part.Right, w - 1),
                std::min(part.Bottom, h - 1)};
  if (r.Right < r.Left || r.Bottom < r.Top) return r;
  // Restoring the original colours first also uncovers pixels that are no longer marked, and wipes
  // whatever was drawn over View there.
  for (int y = r.Top; y <= r.Bottom; ++y)
    std::memcpy(RowOf(model.View, y) + size_t(r.Left) * 3, RowOf(model.WorkPicture, y) + size_t(r.Left) * 3,
                size_t(r.Right - r.Left + 1) * 3);
  PaintMarked(model, r.Left, r.Top, r.Right, r.Bottom);
  return r;
}

TRect FillSameColour(TRangeModel& model, int X, int Y, int tolerance) {
  const uint8_t* p = RecPicturePixelAddress(model.WorkPicture, X, Y);
  if (!p) return {0, 0, -1, -1};
  const uint8_t colour[3] = {p[0], p[1], p[2]};
  return MarkColour(model, colour, tolerance);
}

void ClearMask(TRangeModel& model) {
  model.HasTrans = false;
  // The mask keeps its memory and is only zeroed. View still shows the old marks until the caller
  // composes it again.
  if (model.Mask.pBits) std::memset(model.Mask.pBits, 0, RecPictureImageSize(model.Mask));
}
