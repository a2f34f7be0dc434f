// The range frame: a dotted one-pixel frame XOR-ed into a 24-bit picture's pixels around the range
// (the pixels Left − 1 to Right + 1 and Top − 1 to Bottom + 1, so it lies outside the range).
// Every other frame pixel, those with x + y even, is inverted; each pixel of the frame is touched
// once, so drawing the frame twice removes it. Parts outside the picture are dropped, and with a
// clip (inclusive edges) those outside it: a part of the View composed again gets its frame back.
#pragma once
#include "picture/rec_picture.h"

void DrawRangeFrame(TrecPicture& view, const TRect& range, const TRect* clip = nullptr);
