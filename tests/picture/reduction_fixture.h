// Pictures for the reduction tests: building engine pictures from plain pixel lists and reading
// a reduction's output back as a plain result.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "picture/colour_reduction.h"
#include "picture/palette_construction.h"
#include "picture/rec_picture.h"
#include "reduction_reference.h"

// An engine picture (24 bits, no section) and a mask picture (8 bits) holding pic's pixels.
struct TEnginePicture {
  TrecPicture picture;
  TrecPicture mask;
  explicit TEnginePicture(const TRefPicture& pic);
  ~TEnginePicture();
  const uint8_t* MaskTopLeft() const;
  ptrdiff_t MaskStride() const;
};

// Runs BmpConv24toNHigh with the options; returns false when it produced no picture.
bool EngineReduce(const TRefPicture& pic, const TRefOptions& opt, TRefResult& out,
                  TProgressCallback progress = {}, const TReductionQuality& quality = {});
// The same on a picture made once (pic is what it holds), optionally with shared split levels.
bool EngineReduce(const TEnginePicture& e, const TRefPicture& pic, const TRefOptions& opt, TRefResult& out,
                  TProgressCallback progress = {}, const TReductionQuality& quality = {},
                  TPaletteSplitCache* splits = nullptr);

// Runs BmpConv24to8C (depth 8) or BmpConv24to4B (depth 4); indices one per pixel, top row first.
// packedRows, when given, receives the stored rows as they are.
TRefResult EngineFastReduce(const TRefPicture& pic, int depth, std::vector<uint8_t>* packedRows = nullptr);

// Random pictures: `colours` distinct random colours spread over the pixels (0 = every pixel its
// own random colour), optionally smooth like a photograph.
TRefPicture RandomPicture(std::mt19937& rng, int width, int height, int colours);
TRefPicture PhotoLikePicture(int width, int height, uint32_t seed);
void RandomMask(std::mt19937& rng, TRefPicture& pic, int percentTransparent);
