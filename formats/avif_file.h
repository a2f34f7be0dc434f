// AVIF files through libavif (the AV1 encoder libaom): a palette or 24-bit picture to an 8-bit AVIF
// stream at a quality 0 … 100 (the AV1 quantiser (100 − quality) · 63 / 100, rounded), 4:2:0 or
// 4:4:4 chroma, with the mask's transparent pixels as a losslessly coded alpha 0; and an AVIF stream
// back to a 24-bit picture (alpha dropped) as libavif converts it. speed is the encoder's 0
// (slowest, smallest) … 10 (fastest). The encoder uses `threads` threads (0: one per core; at least
// two, as libaom's bytes are the same for every count from two on), so its bytes depend on the
// picture and the settings only. AV1 has no progress report: OnProgress hears 0 % before and 100 %
// after the encode, and a cancel at 0 % leaves the stream empty. Failures raise EUserError naming the
// operation and libavif's reason; failed stream transfers raise the stream's exception.
#pragma once
#include <cstdint>
#include <string>

#include "formats/picture_rows.h"
#include "picture/progress.h"
#include "platform/bitmap_types.h"
#include "platform/stream.h"

struct TAvifSettings {
  int quality = 60;
  int speed = 6;
  bool chroma444 = false;
  unsigned threads = 0;
};

void AvifSaveToStream(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, const TPictureMask& mask,
                      const TAvifSettings& settings, int Index, TProgressCallback OnProgress, bool& Cancel);
// Writes through a temporary file that replaces `name` only when the write completed.
void WriteAvifFile(const std::string& name, const BITMAPINFOHEADER* header, const uint8_t* bits,
                   const TPictureMask& mask, const TAvifSettings& settings);

// The rest of the stream as one AVIF picture (the first of a sequence); outputs empty on failure.
void AvifLoadFromStream(TStream& stream, BITMAPINFOHEADER*& header, uint8_t*& bits);
