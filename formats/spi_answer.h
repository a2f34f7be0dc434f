// Taking over the picture a plug-in returned. The answer is accepted only when its header is one
// the picture record can hold (biSize 40, width and height above 0, bottom-up, depth 1, 4, 8, 16,
// 24 or 32, uncompressed or 16/32-bit colour masks, at most 2^depth colours, at most 4 GiB of
// pixels, within the picture-size limit) and both malloc'ed blocks are at least as large as the
// header implies. The accepted picture is copied into new global blocks: the header block has the
// full size the picture record uses for the depth (colour-table entries the plug-in did not give
// are 0) and biSizeImage is the true pixel size. The plug-in's blocks are released with free in
// every case.
#pragma once
#include <cstdint>

#include "platform/bitmap_types.h"

// true and the outputs set when accepted; false and the outputs untouched when refused.
bool TakeSpiPicture(void* headerBlock, void* pixelBlock, BITMAPINFOHEADER*& header, uint8_t*& bits);
