/*
 * Runs an editing session on private copies of the pictures, with the range frame drawn straight
 * into View's pixels. Because the frame is XOR-ed in, View must carry exactly one frame, that of
 * selection_.Range, between calls; each change either erases the old frame first or composes the
 * pixels under it again. Setup has to come before the edits, and range changes work on a copy of
 * the range that is stored only at the end.
 */
#include "range/range_editor.h"

#include <algorithm>

#include "range/range_frame.h"

namespace {

// The edges each handle moves, by hit code 2 to 9.
constexpr uint8_t kTopEdge = 1, kBottomEdge = 2, kLeftEdge = 4, kRightEdge = 8;
// Indexed by hit - rhTop, so the order must follow the hit codes: rhTop + 4 picks the fifth entry,
// which moves the top and left edges together.
constexpr uint8_t kHandleEdges[] = {
    kTopEdge, kLeftEdge, kRightEdge, kBottomEdge, kTopEdge | kLeftEdge, kTopEdge | kRightEdge,
    kBottomEdge | kLeftEdge, kBottomEdge | kRightEdge,
};

}  // namespace

void TRangeEditor::Setup(const TrecPicture& workPicture, const TrecPicture& mask, const TRect& range,
                         TColorRef transColor, bool hasTrans, int zoom) {
  model_.TransColor = transColor;
  model_.HasTrans = hasTrans;
  RecPictureCopy(model_.WorkPicture, workPicture, false);
  RecPictureCopy(model_.Mask, mask, false);
  ComposeView(model_);
  selection_.Range = range;
  zoom_ = zoom;
  selection_.Rebuild(zoom_);
  DrawRangeFrame(model_.View, selection_.Range);
}

void TRangeEditor::StoreRange(const TRect& range) {
  // Must run while selection_.Range still holds the old range; drawn after the assignment it would
  // leave the old frame in View and cancel the new one.
  DrawRangeFrame(model_.View, selection_.Range);  // removes the old frame
  selection_.Range = range;
  selection_.Rebuild(zoom_);
  DrawRangeFrame(model_.View, selection_.Range);
}

bool TRangeEditor::ApplyRange(const TRect& range) {
  if (range == selection_.Range) return false;
  StoreRange(range);
  return true;
}

void TRangeEditor::SetZoom(int zoom) {
  zoom_ = zoom;
  // Only the handles depend on the zoom; View and its frame are in picture pixels and stay as they
  // are.
  selection_.Rebuild(zoom_);
}

void TRangeEditor::Recompose() {
  // Composing rewrites every pixel of View and so wipes the frame, which is why it is drawn once
  // afterwards and not erased before.
  ComposeView(model_);
  DrawRangeFrame(model_.View, selection_.Range);
}

TRect TRangeEditor::RecomposePart(const TRect& part) {
  if (part.Right < part.Left || part.Bottom < part.Top) return part;
  const TRect composed = ComposeViewPart(model_, part);
  // The clip is the rectangle really composed, which can be larger than part. Outside it the old
  // frame is still there, and a second XOR would remove it.
  DrawRangeFrame(model_.View, selection_.Range, &composed);
  return composed;
}

void TRangeEditor::SetFillTolerance(int tolerance) { fillTolerance_ = std::clamp(tolerance, 0, kMaxFillTolerance); }

TRect TRangeEditor::Fill(int X, int Y, bool sameColour) {
  // The contiguous fill can throw; as it runs before anything else, HasTrans, View and the frame
  // are then unchanged.
  const TRect marked = sameColour ? FillSameColour(model_, X, Y, fillTolerance_)
                                  : FillContiguous(model_, X, Y, fillTolerance_);
  model_.HasTrans = true;
  return RecomposePart(marked);
}

void TRangeEditor::ClearTransparency() {
  ClearMask(model_);
  Recompose();
}

bool TRangeEditor::AdjustRange() {
  TRect range = selection_.Range;
  if (!AutoAdjustRange(model_.Mask, range)) return false;
  // Stored without a comparison, so the answer is true even when the range was already tight.
  StoreRange(range);
  return true;
}

void TRangeEditor::SetTransColor(TColorRef colour) {
  model_.TransColor = colour;
  Recompose();
}

bool TRangeEditor::MoveByKeys(int dx, int dy) {
  TRect range = selection_.Range;
  MoveRange(range, dx, dy, Width(), Height());
  return ApplyRange(range);
}

bool TRangeEditor::ResizeByKeys(int dx, int dy) {
  TRect range = selection_.Range;
  ResizeRangeByKeys(range, dx, dy, Width(), Height());
  return ApplyRange(range);
}

bool TRangeEditor::DragNewRange(const TPoint& anchor, const TPoint& p) {
  return ApplyRange(RangeFromPoints(anchor, p, Width(), Height()));
}

bool TRangeEditor::DragHandle(uint8_t hit, const TPoint& p) {
  if (hit < rhTop || hit > rhBottomRight) return false;
  const uint8_t edges = kHandleEdges[hit - rhTop];
  TRect range = selection_.Range;
  if (edges & kTopEdge) range.Top = p.Y;
  if (edges & kBottomEdge) range.Bottom = p.Y;
  if (edges & kLeftEdge) range.Left = p.X;
  if (edges & kRightEdge) range.Right = p.X;
  ClampRange(range, Width(), Height());
  return ApplyRange(range);
}

bool TRangeEditor::EndHandleDrag() {
  TRect range = selection_.Range;
  NormalizeRange(range, Width(), Height());
  return ApplyRange(range);
}

TRect TRangeEditor::ReleaseResults(TrecPicture& mask, TrecPicture& view) {
  // The frame has to go while View is still here, since the pixels are about to move out.
  // Afterwards the editor has neither mask nor View, and needs Setup before further edits.
  DrawRangeFrame(model_.View, selection_.Range);  // removes it
  TRect range = selection_.Range;
  NormalizeRange(range, Width(), Height());
  RangeTakePicture(mask, model_.Mask);
  RangeTakePicture(view, model_.View);
  return range;
}

void TRangeEditor::TakeResults(TRangeModel& target) {
  TrecPicture mask{}, view{};
  const TRect range = ReleaseResults(mask, view);
  RangeTakePicture(target.Mask, mask);
  RangeTakeView(target, view);
  target.HasTrans = model_.HasTrans;
  target.TransColor = model_.TransColor;
  // Comes last because it cuts from the target's new View, and RangeTakeView has just released the
  // old TrimmedPicture.
  CutTrimmedPicture(target, range);
}
