/*
 * Encodes a picture to AVIF and decodes AVIF back, with 32-bit BGRA rows as the form between the
 * picture and libavif. Small owner structs hold libavif's objects, so an exception from Check at
 * any step still frees them. Encoded bytes are gathered in memory and reach the stream only after
 * the encode has succeeded. Loading reads the rest of the stream first and checks the picture's
 * size before any pixel is decoded.
 */
#include "formats/avif_file.h"

#include <avif/avif.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "formats/stream_bytes.h"
#include "picture/picture_limit.h"
#include "platform/global_memory.h"
#include "platform/user_error.h"

namespace {

const std::string kPhase = "AVIF 圧縮中";

// Owners of libavif's objects for one call.
struct TAvifImage {
  // Takes ownership of p. A null pointer means libavif could not allocate the image.
  explicit TAvifImage(avifImage* p) : image(p) {
    if (!image) RaiseOutOfMemory();
  }
  ~TAvifImage() { avifImageDestroy(image); }
  TAvifImage(const TAvifImage&) = delete;
  TAvifImage& operator=(const TAvifImage&) = delete;
  avifImage* image;
};

struct TAvifEncoder {
  TAvifEncoder() : encoder(avifEncoderCreate()) {
    if (!encoder) RaiseOutOfMemory();
  }
  ~TAvifEncoder() { avifEncoderDestroy(encoder); }
  TAvifEncoder(const TAvifEncoder&) = delete;
  TAvifEncoder& operator=(const TAvifEncoder&) = delete;
  avifEncoder* encoder;
};

struct TAvifDecoder {
  TAvifDecoder() : decoder(avifDecoderCreate()) {
    if (!decoder) RaiseOutOfMemory();
  }
  ~TAvifDecoder() { avifDecoderDestroy(decoder); }
  TAvifDecoder(const TAvifDecoder&) = delete;
  TAvifDecoder& operator=(const TAvifDecoder&) = delete;
  avifDecoder* decoder;
};

// libavif allocates the buffer while it encodes; this frees it with libavif's own function, also
// when the encode fails halfway.
struct TAvifOutput {
  avifRWData data = AVIF_DATA_EMPTY;
  TAvifOutput() = default;
  ~TAvifOutput() { avifRWDataFree(&data); }
  TAvifOutput(const TAvifOutput&) = delete;
  TAvifOutput& operator=(const TAvifOutput&) = delete;
};

// Turns a libavif result into an exception: lack of memory becomes the memory error, every other
// failure an EUserError that joins the operation and libavif's reason.
void Check(avifResult result, const char* operation) {
  if (result == AVIF_RESULT_OK) return;
  if (result == AVIF_RESULT_OUT_OF_MEMORY) RaiseOutOfMemory();
  throw EUserError(std::string(operation) + ": " + avifResultToString(result));
}

// Quality runs against the quantiser, and adding 50 rounds to the nearest step. Quality 60 gives
// (40 * 63 + 50) / 100 = 25, quality 100 gives 0 and quality 0 gives 63.
int QuantizerOf(int quality) { return ((100 - std::clamp(quality, 0, 100)) * AVIF_QUANTIZER_WORST_QUALITY + 50) / 100; }

// libaom's bytes are the same for any number of threads from 2 on (one thread codes the rows
// differently), so the encoder always gets two at least.
int ThreadsOf(unsigned threads) {
  // hardware_concurrency may answer 0 when the count is unknown; the clamp below then makes it 2.
  if (threads == 0) threads = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(threads, 2u, 64u));
}

}  // namespace

void AvifSaveToStream(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, const TPictureMask& mask,
                      const TAvifSettings& settings, int Index, TProgressCallback OnProgress, bool& Cancel) {
  Cancel = false;
  if (!CodecTakesPicture(header)) throw EUserError("AvifSaveToStream: Illegal Picture");
  if (OnProgress) {
    OnProgress(Index, 0, kPhase, Cancel);
    if (Cancel) return;
  }
  const uint32_t width = static_cast<uint32_t>(header->biWidth), height = static_cast<uint32_t>(header->biHeight);
  std::vector<uint8_t> bgra = PictureToBgra(header, bits, mask);

  TAvifImage image(avifImageCreate(width, height, 8, settings.chroma444 ? AVIF_PIXEL_FORMAT_YUV444 : AVIF_PIXEL_FORMAT_YUV420));
  image.image->yuvRange = AVIF_RANGE_FULL;
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image.image);
  rgb.format = AVIF_RGB_FORMAT_BGRA;
  // Without a mask or opacity the alpha bytes are ignored, so an opaque picture gets no alpha
  // plane in the file.
  rgb.ignoreAlpha = mask.pMask || PictureHasOpacity(header, mask) ? AVIF_FALSE : AVIF_TRUE;
  rgb.pixels = bgra.data();
  rgb.rowBytes = 4 * width;
  Check(avifImageRGBToYUV(image.image, &rgb), "AvifSaveToStream: avifImageRGBToYUV");
  bgra = {};

  TAvifEncoder encoder;
  avifEncoder* e = encoder.encoder;
  e->codecChoice = AVIF_CODEC_CHOICE_AOM;
  e->maxThreads = ThreadsOf(settings.threads);
  e->speed = std::clamp(settings.speed, AVIF_SPEED_SLOWEST, AVIF_SPEED_FASTEST);
  // Equal minimum and maximum pin the quantiser to the one value that the quality gives.
  e->minQuantizer = e->maxQuantizer = QuantizerOf(settings.quality);
  e->minQuantizerAlpha = e->maxQuantizerAlpha = AVIF_QUANTIZER_LOSSLESS;
  TAvifOutput output;
  Check(avifEncoderWrite(e, image.image, &output.data), "AvifSaveToStream: avifEncoderWrite");
  // Reached only when the whole encode succeeded, so a failed encode writes nothing to the stream.
  stream.WriteBuffer(output.data.data, output.data.size);
  if (OnProgress) OnProgress(Index, 100, kPhase, Cancel);
  Cancel = false;  // the file is complete; a late cancel stops only what follows
}

void WriteAvifFile(const std::string& name, const BITMAPINFOHEADER* header, const uint8_t* bits,
                   const TPictureMask& mask, const TAvifSettings& settings) {
  TAtomicFileStream stream(name);
  bool cancel = false;
  // With no callback nothing sets cancel, so a return without an exception means the stream holds
  // the whole file and may be committed.
  AvifSaveToStream(stream, header, bits, mask, settings, 0, {}, cancel);
  stream.Commit();
}

void AvifLoadFromStream(TStream& stream, BITMAPINFOHEADER*& header, uint8_t*& bits) {
  header = nullptr;
  bits = nullptr;
  // libavif reads from this memory without copying it. Declared before the decoder, the vector is
  // destroyed after it and stays valid for as long as the decoder needs it.
  const std::vector<uint8_t> data = ReadRestOfStream(stream);
  TAvifDecoder decoder;
  avifDecoder* d = decoder.decoder;
  d->maxThreads = ThreadsOf(0);
  d->ignoreExif = d->ignoreXMP = AVIF_TRUE;
  d->imageCountLimit = 1;
  Check(avifDecoderSetIOMemory(d, data.data(), data.size()), "AvifLoadFromStream: avifDecoderSetIOMemory");
  Check(avifDecoderParse(d), "AvifLoadFromStream: avifDecoderParse");
  const avifImage* info = d->image;
  // Parsing has read only the container's description, so an oversize picture is refused here
  // before its planes are decoded.
  CheckPictureSize(info->width, info->height);
  // Keeps the 4 * width bytes of a BGRA row, and the conversions to int below, within 32 bits: the
  // largest side allowed is 536870911.
  if (info->width > INT32_MAX / 4 || info->height > INT32_MAX / 4) RaiseOutOfMemory();
  Check(avifDecoderNextImage(d), "AvifLoadFromStream: avifDecoderNextImage");
  const int width = static_cast<int>(d->image->width), height = static_cast<int>(d->image->height);
  TDecodedPicture picture(width, height);
  // Converted with alpha and the alpha then dropped: into a format without alpha libavif would
  // multiply the colours by it, and the colours are kept as the file holds them.
  std::vector<uint8_t> bgra(size_t(4) * d->image->width * d->image->height);
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, d->image);
  rgb.format = AVIF_RGB_FORMAT_BGRA;
  // The defaults take the depth from the image, which may be 10 or 12 bits; the buffer has one
  // byte per channel.
  rgb.depth = 8;
  rgb.pixels = bgra.data();
  rgb.rowBytes = 4 * d->image->width;
  Check(avifImageYUVToRGB(d->image, &rgb), "AvifLoadFromStream: avifImageYUVToRGB");
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = bgra.data() + size_t(4) * width * y;
    uint8_t* to = picture.Bits() + picture.Stride() * y;
    // Steps four bytes in the source and three in the target, which copies blue, green and red and
    // passes over alpha.
    for (int x = 0; x < width; ++x, from += 4, to += 3) std::copy_n(from, 3, to);
  }
  // The outputs are handed over only here; an exception on the way leaves them at the null set on
  // entry.
  picture.Finish(header, bits);
}
