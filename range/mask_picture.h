// A transparency mask drawn as a picture (a black-and-white or grey picture of the working
// picture's size, as scripts pass it): light pixels, whose mean of red, green and blue is at least
// 128, are transparent; dark ones belong to the picture. Applying one with a trim range to a range
// model is the one way every front end (a single file, a batch of files) takes them in.
#pragma once
#include <cstdint>
#include <vector>

#include "picture/rec_picture.h"
#include "range/range_model.h"

// mask := an 8-bit mask (0 or 255) of the 24-bit picture's size.
void MaskFromPicture(const TrecPicture& picture, TrecPicture& mask);
// True when some byte of the mask is transparent.
bool MaskHasTransparency(const TrecPicture& mask);

// Whether a mask picture (nullptr: none) and an inclusive trim range fit the model's working picture.
enum class TMaskPictureFit { Fits, MaskSize, RangeOutside };
TMaskPictureFit MaskPictureFit(const TRangeModel& model, const TrecPicture* maskPicture, const TRect& range);
// When they fit: the mask from the picture (without one nothing is transparent), HasTrans when a
// pixel is marked, TransColor and View composed again; TrimmedPicture must then be cut to the range.
// Otherwise the model stays as it was. Gives the fit.
TMaskPictureFit ApplyMaskPicture(TRangeModel& model, const TrecPicture* maskPicture, TColorRef transColor,
                                 const TRect& range);

// A picture file's own transparency: the opacity plane (one byte a pixel, 0 transparent … 255
// opaque, rows bottom first, planeWidth × planeHeight) scaled to the working picture by the nearest
// pixel; pixels of opacity below 128 are transparent. HasTrans when a pixel is marked, TransColor
// kept, View composed again; TrimmedPicture must then be cut again.
void ApplyOpacityPlane(TRangeModel& model, const std::vector<uint8_t>& plane, int planeWidth, int planeHeight);
