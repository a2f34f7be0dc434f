// What the preview grid shows: the trimmed picture (the source of every variant, whose size sizes
// the picture areas) and the made variant of a tag. The engine provides it; the window only reads.
#pragma once
#include "picture/rec_picture.h"

class TPreviewModel {
 public:
  virtual ~TPreviewModel() = default;
  // null before the first picture.
  virtual const TrecPicture* Trimmed() const = 0;
  // null when the variant of the tag is not made.
  virtual const TrecPicture* Variant(int tag) const = 0;
};
