// Helpers of the format tests: files of the corpora, running independent decoders, reading their
// PNM output, and comparing pictures by colour.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "picture/rec_picture.h"

namespace testutil {

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// The files of a corpus folder with the extension, sorted by name.
std::vector<std::filesystem::path> CorpusFiles(const std::string& folder, const std::string& extension);
// A path in this test process's temporary folder (removed at its end).
std::string TempFile(const std::string& name);

// True when the program is on PATH.
bool HaveTool(const std::string& program);
// Runs argv (no shell) and returns its standard output; nullopt when it fails.
std::optional<std::vector<uint8_t>> RunTool(const std::vector<std::string>& argv);

// A decoded picture as 0x00RRGGBB values, top row first.
struct TRgbImage {
  int width = 0, height = 0;
  int maxval = 255;  // of the PNM it came from
  std::vector<uint32_t> pixels;
};
// P4, P5 and P6 with any maxval (samples scaled to 0 … 255 as v · 255 / maxval, and for two-byte
// samples rounded: (v · 255 + maxval / 2) / maxval).
std::optional<TRgbImage> ParsePnm(const std::vector<uint8_t>& data);
// A picture of 1, 4, 8 or 24 bits as colours through its table.
TRgbImage PictureColours(const BITMAPINFOHEADER* header, const uint8_t* bits);

// Each sample reduced to its top `bits` bits and scaled back as v · 255 / (2^bits − 1).
void ReduceSignificantBits(TRgbImage& image, int bits);
// The largest difference of one sample between two pictures of the same size.
int LargestSampleDifference(const TRgbImage& actual, const TRgbImage& expected);
// "" when equal, else where and how the first pixel differs.
std::string FirstDifference(const TRgbImage& actual, const TRgbImage& expected);

// The chunks of a PNG file in order (type and data); empty when the signature is missing.
struct TPngChunk {
  std::string type;
  std::vector<uint8_t> data;
};
std::vector<TPngChunk> PngChunks(const std::vector<uint8_t>& png);

// A picture made with RecPictureCreate whose colour table has `colours` distinct entries
// (entry i = red i, green 255 − i, blue 7 · i mod 256) and biClrUsed = colours; pixel (x, y) gets
// index (x + 3 · y) mod colours. 24-bit pictures get varied colours instead.
TrecPicture MakePicture(int width, int height, int bitCount, int colours);

// Owns a header and a pixel block of a reader.
struct TBlocks {
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  TBlocks() = default;
  TBlocks(const TBlocks&) = delete;
  TBlocks& operator=(const TBlocks&) = delete;
  ~TBlocks();
};

}  // namespace testutil
