// Drawing a picture: a scaled region onto a device context by nearest neighbour, and painting a
// colour into a picture through an optional 8-bit coverage picture.
#pragma once
#include <cstdint>

#include "picture/rec_picture.h"
#include "platform/device_context.h"

// Draws the outer source rectangle (xSrc, ySrc, wSrc x hSrc) of rec scaled onto the destination
// rectangle (xDst, yDst, wDst x hDst) of dc with the raster operation dwRop, limited to pClip
// (device coordinates, right and bottom exclusive) when given. The source is clipped to the
// picture; the destination is not moved by that. Destination column i shows source column
// floor(i · wSrc / wDst), rows likewise. A palette whose entries carry their opacity in their
// fourth bytes shows them blended over the colour of its first invisible entry (white without
// one); other palettes show their colours. Depths 4, 8 and 24; others raise
// "RecPictureStretchBlt: biBitCount not in [4, 8, 24]". An empty source draws nothing.
void RecPictureStretchBlt(const TrecPicture& rec, TDeviceContext& dc, int xDst, int yDst, int wDst, int hDst,
                          int xSrc, int ySrc, int wSrc, int hSrc, uint32_t dwRop, const TRect* pClip);

// Paints colour (0x00BBGGRR) into a 24-bit picture (its blue, green, red bytes) or an 8-bit one
// (the colour's blue byte). Without coverage every pixel gets weight iOpacity (0..255); with an
// 8-bit coverage picture only the pictures' intersection is painted, at weight
// (iOpacity · c + 255) shr 8 for the coverage byte c at the same outer point. A byte becomes
// (colour · a + byte · (255 − a) + 255) shr 8; weight 255 replaces it, 0 leaves it.
// Other depths raise "RecPictureFillColor: biBitCount not in [8, 24]".
void RecPictureFillColor(TrecPicture& rec, const TrecPicture* coverage, int iOpacity, TColorRef colour);
