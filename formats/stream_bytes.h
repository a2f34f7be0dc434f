// The bytes of a stream from its position to its end, for codecs that decode from one buffer
// (WebP, AVIF). A stream longer than kMaxCodedBytes is refused before anything is read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/stream.h"

constexpr int64_t kMaxCodedBytes = int64_t(1) << 30;

// Raises EUserError "picture file too large" beyond kMaxCodedBytes.
std::vector<uint8_t> ReadRestOfStream(TStream& stream);
