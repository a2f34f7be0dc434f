/*
 * Loads the remainder of a stream into one vector, checking its size before allocating; a position
 * at or past the end yields an empty vector.
 */
#include "formats/stream_bytes.h"

#include <algorithm>

#include "platform/user_error.h"

std::vector<uint8_t> ReadRestOfStream(TStream& stream) {
  const int64_t rest = std::max<int64_t>(stream.Size() - stream.Position(), 0);
  if (rest > kMaxCodedBytes) throw EUserError("picture file too large: " + std::to_string(rest) + " bytes");
  std::vector<uint8_t> data(static_cast<size_t>(rest));
  if (!data.empty()) stream.ReadBuffer(data.data(), data.size());
  return data;
}
