// Decoding a JPEG stream into a picture (see jpeg_file.h).
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "formats/colour_profile.h"
#include "formats/jpeg_binding.h"
#include "formats/tiff_tags.h"
#include "picture/rec_picture.h"
#include "picture/picture_limit.h"
#include "platform/global_memory.h"

namespace {

// A file claiming more samples per byte of data than this is refused before anything is
// allocated for it: no photograph comes near it, while a few bytes naming a huge image would
// otherwise take gigabytes (a stream that ends early still decodes, so size alone proves nothing).
constexpr uint64_t kMaxSamplesPerByte = 1 << 14;

struct TDecompressJob {
  j_decompress_ptr cinfo;
  uint8_t* bits;
  size_t stride;
  bool cmyk;
  const bool* cancel;
  std::vector<uint8_t>* cmykRow;
  const TCmykToSrgb* profile;  // CMYK through the embedded profile, else the ink formula
};

constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr int kIccMarker = JPEG_APP0 + 2;

void StepHeader(void* cinfo) { jpeg_read_header(static_cast<j_decompress_ptr>(cinfo), TRUE); }

// Keeps the EXIF and ICC segments for the extras, before the header is read.
void StepKeepMarkers(void* cinfo) {
  auto* c = static_cast<j_decompress_ptr>(cinfo);
  jpeg_save_markers(c, kExifMarker, 0xFFFF);
  jpeg_save_markers(c, kIccMarker, 0xFFFF);
}

// The profile the ICC segments hold together, in a malloc'ed block that the caller frees.
struct TIccRead {
  j_decompress_ptr cinfo;
  JOCTET* data;
  unsigned int length;
};
void StepReadIcc(void* context) {
  auto* read = static_cast<TIccRead*>(context);
  if (!jpeg_read_icc_profile(read->cinfo, &read->data, &read->length)) read->data = nullptr;
}

// The orientation of the first EXIF segment and the embedded profile.
void TakeExtras(TJpegDecompressor& codec, TPictureExtras& extras) {
  j_decompress_ptr c = &codec.info;
  for (jpeg_saved_marker_ptr m = c->marker_list; m; m = m->next) {
    if (m->marker != kExifMarker) continue;
    const TTiffTags tags = ReadTiffTags({m->data, m->data_length});
    if (tags.Orientation) {
      extras.Orientation = tags.Orientation;
      break;
    }
  }
  TIccRead read{c, nullptr, 0};
  try {
    codec.Run(StepReadIcc, &read);
  } catch (const EJPEG&) {
    // A broken profile is one the picture goes without.
    extras.Warn(TLoadWarning::ProfileIgnored);
  }
  if (!read.data) return;
  extras.IccProfile.assign(read.data, read.data + read.length);
  std::free(read.data);
}
void StepStart(void* cinfo) { jpeg_start_decompress(static_cast<j_decompress_ptr>(cinfo)); }
void StepFinish(void* cinfo) { jpeg_finish_decompress(static_cast<j_decompress_ptr>(cinfo)); }

// Inverted (Adobe) C, M, Y, K samples to blue, green, red.
void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    int k = cmyk[3];
    bgr[0] = static_cast<uint8_t>(std::max(0, cmyk[2] + k - 255));
    bgr[1] = static_cast<uint8_t>(std::max(0, cmyk[1] + k - 255));
    bgr[2] = static_cast<uint8_t>(std::max(0, cmyk[0] + k - 255));
  }
}

// Rows from the top row (the last in memory) down; RGB and grey reading stops at a cancel.
void StepRows(void* context) {
  auto& job = *static_cast<TDecompressJob*>(context);
  j_decompress_ptr c = job.cinfo;
  while (c->output_scanline < c->output_height && (job.cmyk || !*job.cancel)) {
    uint8_t* row = job.bits + (c->output_height - 1 - c->output_scanline) * job.stride;
    JSAMPROW target = job.cmyk ? job.cmykRow->data() : row;
    jpeg_read_scanlines(c, &target, 1);
    if (job.profile)
      job.profile->Convert(target, row, c->output_width);
    else if (job.cmyk)
      CmykToBgr(target, row, c->output_width);
  }
}

void RefuseImplausibleSize(const jpeg_decompress_struct& c, int64_t available) {
  uint64_t samples = uint64_t(c.image_width) * c.image_height * std::max(c.num_components, 1);
  if (samples / kMaxSamplesPerByte > static_cast<uint64_t>(std::max<int64_t>(available, 0)))
    RaiseJpegError(JERR_IMAGE_TOO_BIG);
}

void FillHeader(BITMAPINFOHEADER* h, const jpeg_decompress_struct& c, int bitCount) {
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = static_cast<int32_t>(c.output_width);
  h->biHeight = static_cast<int32_t>(c.output_height);
  h->biPlanes = 1;
  h->biBitCount = static_cast<uint16_t>(bitCount);
  size_t image = BmpImageSize(*h);
  // The header's image-size field is 32 bits: larger pictures cannot be described.
  if (image > UINT32_MAX) RaiseOutOfMemory();
  h->biSizeImage = static_cast<uint32_t>(image);
  if (bitCount != 8) return;
  RGBQUAD* table = BmpColorTable(h);
  for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  h->biClrUsed = 256;
}

// Decoding a part: the crop to block columns, the rows above skipped, one row read at a time.
struct TPartStep {
  j_decompress_ptr cinfo;
  JDIMENSION x, width;  // the crop, widened by the codec to its block columns
  JDIMENSION skip;      // rows to skip
  JSAMPROW row;
};
void StepCrop(void* context) {
  auto& step = *static_cast<TPartStep*>(context);
  jpeg_crop_scanline(step.cinfo, &step.x, &step.width);
}
void StepSkip(void* context) {
  auto& step = *static_cast<TPartStep*>(context);
  jpeg_skip_scanlines(step.cinfo, step.skip);
}
void StepReadRow(void* context) {
  auto& step = *static_cast<TPartStep*>(context);
  jpeg_read_scanlines(step.cinfo, &step.row, 1);
}

}  // namespace

void JpegLoadFromStream(TStream& stream, BITMAPINFOHEADER*& header, uint8_t*& bits, int ScaleShift, int Index,
                        TProgressCallback OnProgress, bool& Cancel, TPictureExtras* extras) {
  Cancel = false;
  header = nullptr;
  bits = nullptr;
  int64_t available = stream.Size() - stream.Position();
  TJpegDecompressor codec;
  if (OnProgress) codec.InstallProgress(OnProgress, Index, "JPEG 展開中");
  codec.AttachSource(stream);
  j_decompress_ptr c = &codec.info;
  if (extras) codec.Run(StepKeepMarkers, c);
  codec.Run(StepHeader, c);
  // Progressive pictures hold the coefficients of the whole picture even when decoded scaled.
  CheckPictureSize(c->image_width, c->image_height);
  RefuseImplausibleSize(*c, available);
  c->scale_num = 1;
  c->scale_denom = 1u << ScaleShift;
  // Grey samples are taken as they come: through the identity table they are the grey levels
  // (the codec's colour quantiser would map level v to index v − 1 and dither the difference).
  if (c->out_color_space == JCS_RGB) c->out_color_space = JCS_EXT_BGR;
  codec.Run(StepStart, c);

  int bitCount = c->out_color_space == JCS_GRAYSCALE ? 8 : 24;
  if (c->out_color_space != JCS_GRAYSCALE && c->out_color_space != JCS_EXT_BGR && c->out_color_space != JCS_CMYK)
    throw EUserError("JpegLoadFromStream: Not Support Color Space:" + std::to_string(c->out_color_space));
  TGlobalBlock headerBlock(BmpHeaderSizeForDepth(bitCount), GPTR);
  auto* h = headerBlock.as<BITMAPINFOHEADER>();
  FillHeader(h, *c, bitCount);
  TGlobalBlock pixelBlock(h->biSizeImage, GPTR);  // row padding 0
  std::vector<uint8_t> cmykRow;
  bool cmyk = c->out_color_space == JCS_CMYK;
  if (cmyk) cmykRow.resize(size_t(4) * c->output_width);
  if (extras) TakeExtras(codec, *extras);
  // A CMYK profile is applied while decoding; the formula stays for files without a usable one.
  std::unique_ptr<TCmykToSrgb> profile;
  if (cmyk && extras && !extras->IccProfile.empty()) {
    if (extras->CmykThroughProfile) {
      profile = std::make_unique<TCmykToSrgb>(extras->IccProfile, c->saw_Adobe_marker);
      if (!profile->Usable()) {
        profile.reset();
        extras->Warn(TLoadWarning::ProfileIgnored);
      }
    }
    extras->IccProfile.clear();
  }
  TDecompressJob job{c, pixelBlock.as<uint8_t>(), BmpRowStride(h->biWidth, bitCount), cmyk, codec.CancelFlag(),
                     &cmykRow, profile.get()};
  codec.Run(StepRows, &job);
  Cancel = *job.cancel;
  if (Cancel) return;
  codec.Run(StepFinish, c);
  header = static_cast<BITMAPINFOHEADER*>(headerBlock.release());
  bits = static_cast<uint8_t*>(pixelBlock.release());
}

void ReadJpegFile(const std::string& name, BITMAPINFOHEADER*& header, uint8_t*& bits, int ScaleShift, int Index,
                  TProgressCallback OnProgress, bool& Cancel, TPictureExtras* extras) {
  TFileStream stream(name);
  JpegLoadFromStream(stream, header, bits, ScaleShift, Index, OnProgress, Cancel, extras);
}

void JpegDecodePart(TStream& stream, const TRect& part, const TPictureRowSink& sink, int Index,
                    TProgressCallback OnProgress, bool& Cancel) {
  Cancel = false;
  const int64_t available = stream.Size() - stream.Position();
  TJpegDecompressor codec;
  if (OnProgress) codec.InstallProgress(OnProgress, Index, "JPEG 展開中");
  codec.AttachSource(stream);
  j_decompress_ptr c = &codec.info;
  codec.Run(StepHeader, c);
  CheckPictureSize(c->image_width, c->image_height);
  RefuseImplausibleSize(*c, available);
  if (c->out_color_space == JCS_RGB) c->out_color_space = JCS_EXT_BGR;
  const bool grey = c->out_color_space == JCS_GRAYSCALE;
  if (!grey && c->out_color_space != JCS_EXT_BGR)
    throw EUserError("JpegDecodePart: Not Support Color Space:" + std::to_string(c->out_color_space));
  codec.Run(StepStart, c);
  const JDIMENSION fullWidth = c->output_width;
  const TRect p = ClipPart(part, static_cast<int>(fullWidth), static_cast<int>(c->output_height));
  if (p.Right <= p.Left) return;
  // One block column and one block row of context around the part: the upsampled chroma of the
  // part's pixels then comes from the same samples as in the whole decode.
  const auto blockWidth = static_cast<JDIMENSION>(c->max_h_samp_factor * DCTSIZE);
  const auto blockHeight = static_cast<JDIMENSION>(c->max_v_samp_factor * DCTSIZE);
  const auto left = static_cast<JDIMENSION>(p.Left), right = static_cast<JDIMENSION>(p.Right);
  const auto top = static_cast<JDIMENSION>(p.Top), bottom = static_cast<JDIMENSION>(p.Bottom);
  TPartStep step{c, left > blockWidth ? left - blockWidth : 0, 0, 0, nullptr};
  step.width = std::min(fullWidth, right + blockWidth) - step.x;
  if (step.width < fullWidth) codec.Run(StepCrop, &step);
  step.skip = top / blockHeight > 1 ? (top / blockHeight - 1) * blockHeight : 0;
  if (step.skip > 0) codec.Run(StepSkip, &step);
  const size_t samples = grey ? 1 : 3;
  std::vector<uint8_t> row(samples * c->output_width);
  std::vector<uint8_t> expanded(grey ? size_t(3) * (right - left) : 0);
  step.row = row.data();
  const bool* cancel = codec.CancelFlag();
  while (c->output_scanline < bottom && !*cancel) {
    const JDIMENSION y = c->output_scanline;
    codec.Run(StepReadRow, &step);
    if (y < top) continue;
    const uint8_t* first = row.data() + samples * (left - step.x);
    if (grey) {
      for (size_t x = 0; x < expanded.size() / 3; ++x) std::fill_n(expanded.data() + 3 * x, 3, first[x]);
      first = expanded.data();
    }
    sink(static_cast<int>(y), first, p.Right - p.Left);
  }
  Cancel = *cancel;
}
