// A picture's partial transparency on its way to the files: the loaded picture's opacity plane
// (one byte a pixel, 0 transparent … 255 opaque, rows bottom first) resampled with the working
// picture, and the trimmed picture with its opacity that the palettes with opacity, full-colour
// PNG, WebP and AVIF files are made from. Pictures whose opacity is only 0 and 255 need none of
// this: their mask says all.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/size_setting.h"
#include "picture/rec_picture.h"
#include "range/range_model.h"

// Whether some pixel is neither transparent nor opaque.
bool HasPartialOpacity(const std::vector<uint8_t>& plane);

// The plane resampled as the loaded picture is to the working picture of the size setting (the
// same qualities), rows bottom first.
std::vector<uint8_t> ResampleOpacity(const std::vector<uint8_t>& plane, const TrecPicture& loaded,
                                     const TSizeSetting& size);

// The model's TrimmedAlpha made anew from its working picture and the working plane (an empty
// plane: none): the colours of the trim range with their opacity, where a marked pixel whose own
// opacity (the loaded plane at the nearest point, as the mask takes it) is 128 or more becomes
// transparent, and a transparent pixel's colour is black.
void CutTrimmedAlpha(TRangeModel& model, const std::vector<uint8_t>& workPlane, const std::vector<uint8_t>& ownPlane,
                     int ownWidth, int ownHeight);
