// What the preview grid shows: the trimmed picture (the source of every variant, whose size sizes
// the picture areas) and, for the part of a tag's variant that is to be painted, a picture to paint
// it from. The engine provides them; the window only reads.
#pragma once
#include "picture/rec_picture.h"

class TPreviewModel {
 public:
  virtual ~TPreviewModel() = default;
  // null before the first picture.
  virtual const TrecPicture* Trimmed() const = 0;
  // A picture holding at least the part (right and bottom exclusive, in pixels of the trimmed
  // picture, top-left 0, 0) of the tag's variant, at the variant's outer coordinates (those of the
  // trimmed picture): the variant itself, or a decoded part of it. Valid until the next call or
  // change of the variants; null when the variant of the tag is not made.
  virtual const TrecPicture* PaintSource(int tag, const TRect& part) const = 0;
};
