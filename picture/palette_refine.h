// Refinement of a reduction's palette by Lloyd iterations: every opaque pixel is mapped to its
// nearest palette colour (the mapping stage's own rule), then every entry moves to the rounded mean
// of its pixels. Neither step can raise the squared error of the nearest mapping, so each iteration
// gives a palette at least as good as the one before. To converge in fewer iterations, a step that
// moves every entry 9/5 of the way to its mean is tried first and kept only when its error is no
// larger than the plain step's error with the old mapping; once it fails, only the plain step is
// made. An entry that no pixel chose is
// re-seeded with the colour of the worst-served pixels (farthest from their entry), so the number
// of entries stays as it was.
// Lloyd iterations stop in the nearest local optimum; to leave it, one iteration is followed by
// swaps: the two entries that cost least to merge become one, and the freed entry splits the entry
// of the largest error; a swap stays when it lowered the error, judged by the nearest mapping
// after it where the colours and entries are few, by the error of the colours it moves elsewhere
// (cheap enough for many swaps, with an iteration after each round of them). Then the iterations run
// again, and the palette of the swaps is kept only when it ends with a lower error than the one
// before them, so the result is never worse than the first iteration's.
// Where the colours are many, all of this works on them merged into cells of 4 × 4 × 4 values
// (several times fewer), and the palette then settles on the colours themselves by one mean step:
// every colour is mapped to its nearest entry and every entry moves to the mean of its colours.
// That mapping is the one the picture is then written with (the entries moved after it serve its
// colours at least as well as those it was made with).
// The work is split over parts of the colours on several threads; the sums are integers, so the
// result is the same for any number of threads and any order of the colours.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/colour_set.h"
#include "picture/progress.h"
#include "platform/bitmap_types.h"

// Refines entries 0..count-1 of the palette (count 1..256) of a 24-bit picture in place, at most
// `iterations` times (stopping early when an iteration changes nothing); other entries, such as a
// transparent one, stay as they are; one iteration comes before the swaps and at most `iterations`
// after them (`iterations` in all where no swaps are tried). pMask is null (every pixel counts) or the mask byte of the
// top-left pixel, the byte of pixel (x, y) at pMask − y · iMaskStride + x, non-zero = left out.
// Reports "パレット調整中" after every iteration; returns false when cancelled (the palette is then
// partly refined). threads 0 means one per core.
bool RefinePalette(const BITMAPINFOHEADER* header, const uint8_t* bits, const uint8_t* pMask, ptrdiff_t iMaskStride,
                   RGBQUAD* palette, int count, int iterations, int iProgressIndex, TProgressCallback callback,
                   unsigned threads = 0);

// The same on the distinct opaque colours of the picture with their pixel counts (n of them, in any
// order), as TPaletteSplits::Colours gives them, so that the colours are counted only once. With
// entries not null it receives, for every colour in the list's order, the entry the picture's
// pixels of that colour take without diffusion: the nearest one (the lowest index on ties) of the
// palette before the mean step where there was one, otherwise of the final palette.
bool RefinePalette(const TWeightedColour* colours, size_t n, RGBQUAD* palette, int count, int iterations,
                   int iProgressIndex, TProgressCallback callback, unsigned threads = 0,
                   uint8_t* entries = nullptr);
