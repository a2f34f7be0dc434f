// The quality floor of smallest and batch --smallest: --min-psnr DB (decibels above 0 and below
// 200) and --formats png,gif,jpg,webp,avif (the formats a file may take, the earlier first on equal
// sizes; all five by default), and the text of a choice ("format=webp quality=57 size=12345 psnr=38.1234").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "formats/output_format.h"
#include "picture/quality_figure.h"

extern const TCliOption kFloorOptions[2];

// False when --min-psnr is missing or no figure in range.
bool ReadMinPsnr(const TCliParsed& parsed, double& floor);
// False when a word of --formats names none of the five formats.
bool ReadFloorFormats(const TCliParsed& parsed, std::vector<TFileFormat>& formats);
// The figure to four decimals, "lossless" for identical pixels.
std::string FloorFigure(const TPsnr& psnr);
std::string ChoiceText(TFileFormat format, const std::string& parameter, int64_t size, const TPsnr& psnr);
