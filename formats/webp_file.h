// WebP files through libwebp: a palette or 24-bit picture to a lossy WebP stream at a quality 0 … 100
// or a lossless one, with the mask's transparent pixels as alpha 0, and a still WebP stream back to a
// 24-bit picture (alpha dropped). method is libwebp's effort 0 (fastest) … 6 (smallest); for
// lossless files quality is the effort of the entropy search, as cwebp takes it. The encoder is
// deterministic: the same picture and settings give the same bytes on any machine of one build.
// Progress reports go to OnProgress with the phase "WebP 圧縮中"; a cancelled write leaves the
// stream empty. Failures raise EUserError naming the operation; failed stream transfers raise the
// stream's exception.
#pragma once
#include <cstdint>
#include <string>

#include "formats/picture_rows.h"
#include "picture/progress.h"
#include "platform/bitmap_types.h"
#include "platform/stream.h"

struct TWebpSettings {
  int quality = 80;
  bool lossless = false;
  int method = 4;
};

void WebPSaveToStream(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, const TPictureMask& mask,
                      const TWebpSettings& settings, int Index, TProgressCallback OnProgress, bool& Cancel);
// Writes through a temporary file that replaces `name` only when the write completed.
void WriteWebpFile(const std::string& name, const BITMAPINFOHEADER* header, const uint8_t* bits,
                   const TPictureMask& mask, const TWebpSettings& settings, bool& Cancel);

// The rest of the stream as one WebP picture; outputs empty on failure.
void WebPLoadFromStream(TStream& stream, BITMAPINFOHEADER*& header, uint8_t*& bits);
