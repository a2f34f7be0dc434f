// The working state of one range-and-transparency editing run, without any window: private copies
// of the working picture and the mask, the composite View carrying the range frame, the selection
// with the range and its handles, and the zoom. Every operation keeps View, frame and handles in
// step; those that report true changed what is shown, and the window then repaints and refreshes
// the size label (RangeSizeText of Range()).
#pragma once
#include "range/anchor.h"
#include "range/range_model.h"
#include "range/range_rect.h"

class TRangeEditor {
 public:
  // Copies both pictures, composes View, stores the range, builds the handles at the zoom and
  // draws the frame.
  void Setup(const TrecPicture& workPicture, const TrecPicture& mask, const TRect& range, TColorRef transColor,
             bool hasTrans, int zoom);

  const TRect& Range() const { return selection_.Range; }
  int Zoom() const { return zoom_; }
  const TRangeModel& Model() const { return model_; }
  const TSelectedObjects& Selection() const { return selection_; }
  int Width() const { return RecPictureWidth(model_.WorkPicture); }
  int Height() const { return RecPictureHeight(model_.WorkPicture); }

  // A new range: nothing when equal to the current one; otherwise the frame is moved to it and
  // the handles are rebuilt.
  bool ApplyRange(const TRect& range);
  void SetZoom(int zoom);
  // The add-transparent tool at p: the same-colour fill or the contiguous fill (colours within the
  // tolerance match, range_model.h), then HasTrans; only
  // the part of View the fill reached is composed again, so that a drag's steps stay cheap. Gives
  // that part (inclusive picture pixels; Right < Left when the fill marked nothing).
  TRect Fill(int X, int Y, bool sameColour);
  // The fills' colour tolerance, 0 (exact) to kMaxFillTolerance; 0 at the start.
  void SetFillTolerance(int tolerance);
  int FillTolerance() const { return fillTolerance_; }
  void ClearTransparency();
  // The range shrunk to its opaque pixels; false when it holds none (nothing changes then).
  bool AdjustRange();
  void SetTransColor(TColorRef colour);
  // The arrow keys: move, or with Ctrl resize.
  bool MoveByKeys(int dx, int dy);
  bool ResizeByKeys(int dx, int dy);
  // Dragging: the range between the anchor point and p; one handle (hit code 2 to 9) at p, edges
  // possibly crossed; the range put in order when the drag ends.
  bool DragNewRange(const TPoint& anchor, const TPoint& p);
  bool DragHandle(uint8_t hit, const TPoint& p);
  bool EndHandleDrag();

  // OK: the caller's model takes over the mask and the View (without the frame), HasTrans and
  // TransColor, and a TrimmedPicture of the final range cut from the new View.
  void TakeResults(TRangeModel& target);
  // OK, for an owner that keeps the model's parts apart: the mask and the View (without the frame)
  // move into the caller's records, and the final range comes back in order.
  TRect ReleaseResults(TrecPicture& mask, TrecPicture& view);

 private:
  void Recompose();
  // View and frame made again inside the part (inclusive edges; nothing when empty); gives the
  // part composed.
  TRect RecomposePart(const TRect& part);
  // Moves the frame to the range and rebuilds the handles.
  void StoreRange(const TRect& range);

  TRangeModel model_;
  TSelectedObjects selection_;
  int zoom_ = 100;
  int fillTolerance_ = 0;
};
