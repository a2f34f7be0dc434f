// Turning a picture upright by its EXIF orientation (1 … 8): 1 leaves it, 2 mirrors it left to
// right, 3 turns it half round, 4 mirrors it top to bottom, 5 transposes it, 6 turns it a quarter
// clockwise, 7 transverses it and 8 turns it a quarter anticlockwise; 5 … 8 swap width and height.
#pragma once
#include <cstdint>
#include <vector>

#include "picture/rec_picture.h"

// Whether the orientation changes anything (2 … 8).
bool OrientationTurns(int orientation);

// A 24-bit picture in new blocks (the old ones freed); any other depth or orientation 1 leaves it.
void OrientPicture24(BITMAPINFOHEADER*& header, uint8_t*& bits, int orientation);

// The same for a plane of one byte per pixel, rows without padding, bottom row first (as the
// pixel block holds them) at width × height; width and height are swapped for 5 … 8.
std::vector<uint8_t> OrientPlane(const std::vector<uint8_t>& plane, int& width, int& height, int orientation);
