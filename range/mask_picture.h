// A transparency mask drawn as a picture (a black-and-white or grey picture of the working
// picture's size, as scripts pass it): light pixels, whose mean of red, green and blue is at least
// 128, are transparent; dark ones belong to the picture.
#pragma once
#include "picture/rec_picture.h"

// mask := an 8-bit mask (0 or 255) of the 24-bit picture's size.
void MaskFromPicture(const TrecPicture& picture, TrecPicture& mask);
// True when some byte of the mask is transparent.
bool MaskHasTransparency(const TrecPicture& mask);
