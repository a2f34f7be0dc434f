// The smallest file of a document's trimmed picture whose quality figure reaches a floor. Each
// allowed format has lines of candidates whose quality grows with one parameter: palette colour
// counts 2 … 256 (plain, refined, with diffusion, both; written as PNG and GIF), JPEG quality
// 1 … 100, WebP quality 0 … 100, AVIF quality 0 … 100 in 4:2:0 and in 4:4:4; and single lossless forms (full-colour PNG, lossless
// WebP). On every line the lowest parameter reaching the floor is found by bisection (made files
// are reused), the lines run on every core, and the smallest of the files found is the answer, the
// first format asked for on a tie. PNG and JPEG files are optimised, WebP files made with libwebp's
// most thorough method. The figure is that of the panels (marked pixels left out).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/picture_document.h"
#include "formats/output_format.h"
#include "picture/progress.h"
#include "picture/quality_figure.h"

struct TSmallestFile {
  TFileFormat format = TFileFormat::Png;
  std::string parameter;  // "colors=87", "colors=87 refine dither", "quality=55", "lossless", "16M"
  TPsnr psnr;
  TFileBytes bytes;
  int64_t Size() const { return bytes ? static_cast<int64_t>(bytes->size()) : -1; }
};

struct TSmallestSearch {
  bool found = false;
  bool cancelled = false;
  TSmallestFile best;     // found: the smallest file reaching the floor
  TSmallestFile closest;  // not found: the file of the highest figure
};

// The formats PNG, GIF, JPEG, WebP and AVIF in that order; a format outside them (BMP) is ignored.
// progress gets the percent of the whole search (index 0) and its cancel stops it.
TSmallestSearch FindSmallestFile(const TPictureDocument& document, double minPsnr,
                                 const std::vector<TFileFormat>& formats, TProgressCallback progress, bool& cancel);
