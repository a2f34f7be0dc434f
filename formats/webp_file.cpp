/*
 * Converts between in-memory bitmaps and WebP streams through libwebp. Saving turns the picture
 * into a BGRA buffer, imports that into a libwebp picture and encodes it, with the compressed
 * bytes and progress coming back through two C callbacks that share one context on the saver's
 * stack. Loading reads the whole remainder of the stream, checks its features and decodes directly
 * into the buffer of the new picture. The file writer wraps saving in an atomic stream and commits
 * only after an uncancelled encode.
 */
#include "formats/webp_file.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "formats/stream_bytes.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

const std::string kPhase = "WebP 圧縮中";

// What libwebp's callbacks reach: the stream, the progress callback and the first exception of
// our own code, which must not pass through libwebp's frames.
struct TEncodeContext {
  TStream* stream;
  TProgressCallback progress;
  int index;
  bool cancel;
  std::exception_ptr failure;
};

// libwebp hands over each piece of compressed output here. Returning 0 makes WebPEncode stop and
// report failure; the stored exception is then rethrown by WebPSaveToStream.
int OnWrite(const uint8_t* data, size_t size, const WebPPicture* picture) {
  auto& context = *static_cast<TEncodeContext*>(picture->custom_ptr);
  try {
    context.stream->WriteBuffer(data, size);
    return 1;
  } catch (...) {
    context.failure = std::current_exception();
    return 0;
  }
}

// A cancel and an exception both return 0, which aborts the encode; the context tells the caller
// which of the two it was.
int OnProgress(int percent, const WebPPicture* picture) {
  auto& context = *static_cast<TEncodeContext*>(picture->user_data);
  try {
    context.progress(context.index, percent, kPhase, context.cancel);
  } catch (...) {
    context.failure = std::current_exception();
    return 0;
  }
  return context.cancel ? 0 : 1;
}

// Owns the memory that the import allocates inside the picture, so every exit, throws included,
// frees it once. Copying is disabled because two holders would free the same planes.
class TWebpPicture {
 public:
  TWebpPicture() {
    if (!WebPPictureInit(&picture)) throw EUserError("WebPSaveToStream: WebPPictureInit Failed");
  }
  ~TWebpPicture() { WebPPictureFree(&picture); }
  TWebpPicture(const TWebpPicture&) = delete;
  TWebpPicture& operator=(const TWebpPicture&) = delete;
  WebPPicture picture;
};

WebPConfig ConfigOf(const TWebpSettings& s) {
  WebPConfig config;
  const float quality = static_cast<float>(std::clamp(s.quality, 0, 100));
  if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, quality))
    throw EUserError("WebPSaveToStream: WebPConfigPreset Failed");
  config.lossless = s.lossless ? 1 : 0;
  // Out-of-range settings are pulled to the nearest limit instead of being refused: method 9
  // becomes 6, just as quality 150 becomes 100 above.
  config.method = std::clamp(s.method, 0, 6);
  if (!WebPValidateConfig(&config)) throw EUserError("WebPSaveToStream: Invalid Settings");
  return config;
}

}  // namespace

void WebPSaveToStream(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, const TPictureMask& mask,
                      const TWebpSettings& settings, int Index, TProgressCallback OnProgressCallback, bool& Cancel) {
  Cancel = false;
  if (!CodecTakesPicture(header)) throw EUserError("WebPSaveToStream: Illegal Picture");
  if (header->biWidth > WEBP_MAX_DIMENSION || header->biHeight > WEBP_MAX_DIMENSION)
    throw EUserError("WebPSaveToStream: 16383 画素を超える幅と高さは WebP にできません");
  const WebPConfig config = ConfigOf(settings);
  const std::vector<uint8_t> bgra = PictureToBgra(header, bits, mask);

  TWebpPicture holder;
  WebPPicture& picture = holder.picture;
  // Must be set before the import, which stores ARGB pixels for lossless encoding and converts to
  // YUV for lossy.
  picture.use_argb = config.lossless;
  picture.width = header->biWidth;
  picture.height = header->biHeight;
  // The dimension check above keeps this small: at most 4 * 16383 = 65532 bytes per row.
  const int stride = 4 * header->biWidth;
  // The BGRX import ignores the fourth byte and treats each pixel as opaque, so it serves only
  // pictures with neither a mask nor opacity of their own.
  const int imported = mask.pMask || PictureHasOpacity(header, mask) ? WebPPictureImportBGRA(&picture, bgra.data(), stride)
                                  : WebPPictureImportBGRX(&picture, bgra.data(), stride);
  if (!imported) RaiseOutOfMemory();

  TEncodeContext context{&stream, OnProgressCallback, Index, false, nullptr};
  picture.writer = OnWrite;
  picture.custom_ptr = &context;
  if (OnProgressCallback) {
    picture.progress_hook = OnProgress;
    picture.user_data = &context;
  }
  // Remembered so that a cancel cuts off only what this encode wrote and keeps earlier stream
  // content.
  const int64_t start = stream.Position();
  const bool written = WebPEncode(&config, &picture) != 0;
  // Checked before the encoder's result, since a callback's exception also makes WebPEncode fail
  // and its generic error would hide the real cause.
  if (context.failure) std::rethrow_exception(context.failure);
  if (context.cancel) {
    Cancel = true;
    stream.SetSize(start);
    return;
  }
  if (!written) {
    if (picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY) RaiseOutOfMemory();
    throw EUserError("WebPSaveToStream: WebPEncode Failed (" + std::to_string(picture.error_code) + ")");
  }
}

void WriteWebpFile(const std::string& name, const BITMAPINFOHEADER* header, const uint8_t* bits,
                   const TPictureMask& mask, const TWebpSettings& settings, bool& Cancel) {
  TAtomicFileStream stream(name);
  WebPSaveToStream(stream, header, bits, mask, settings, 0, {}, Cancel);
  // An exception from the encode skips this line too, leaving the stream uncommitted.
  if (!Cancel) stream.Commit();
}

void WebPLoadFromStream(TStream& stream, BITMAPINFOHEADER*& header, uint8_t*& bits) {
  // Cleared first so that a throw from the steps before Finish leaves both outputs null.
  header = nullptr;
  bits = nullptr;
  const std::vector<uint8_t> data = ReadRestOfStream(stream);
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK)
    throw EUserError("WebPLoadFromStream: Not a WebP picture");
  if (features.has_animation) throw EUserError("WebPLoadFromStream: Not Support Animation");
  TDecodedPicture picture(features.width, features.height);
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) throw EUserError("WebPLoadFromStream: WebPInitDecoderConfig Failed");
  config.output.colorspace = MODE_BGR;
  // Makes libwebp write into the picture's own buffer instead of allocating one; the stride and
  // size below tell it how much room there is.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = picture.Bits();
  config.output.u.RGBA.stride = static_cast<int>(picture.Stride());
  config.output.u.RGBA.size = picture.Stride() * static_cast<size_t>(features.height);
  const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
  // Releases only memory libwebp allocated itself; the external pixel buffer still belongs to
  // picture.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) throw EUserError("WebPLoadFromStream: Broken Data (" + std::to_string(status) + ")");
  picture.Finish(header, bits);
}
