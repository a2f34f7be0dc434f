// Compressing a 24-bit picture into a JPEG stream (see jpeg_file.h).
#include "formats/jpeg_binding.h"
#include "picture/rec_picture.h"

namespace {

// Passed to codec.Run as a void pointer and cast back in each step. It only borrows the header,
// the pixels, the codec's info and the cancel flag, so JpegSaveToStream keeps the job and the
// codec on its stack across the three runs.
struct TCompressJob {
  j_compress_ptr cinfo;
  const BITMAPINFOHEADER* header;
  const uint8_t* bits;
  int quality;
  bool progressive;
  bool optimizeCoding;
  const bool* cancel;
};

void StepStart(void* context) {
  auto& job = *static_cast<TCompressJob*>(context);
  j_compress_ptr c = job.cinfo;
  c->image_width = static_cast<JDIMENSION>(job.header->biWidth);
  c->image_height = static_cast<JDIMENSION>(job.header->biHeight);
  c->input_components = 3;
  c->in_color_space = JCS_EXT_BGR;
  // Needs in_color_space already set, since libjpeg derives the file's colour space from it. It
  // resets the other parameters too, so quality, progression and optimize_coding come after it.
  jpeg_set_defaults(c);
  jpeg_set_quality(c, job.quality, TRUE);
  if (job.progressive) jpeg_simple_progression(c);
  c->optimize_coding = job.optimizeCoding ? TRUE : FALSE;
  jpeg_start_compress(c, TRUE);
}

// Rows from the top row (the last in memory) down, one per call, until done or cancelled.
void StepRows(void* context) {
  auto& job = *static_cast<TCompressJob*>(context);
  j_compress_ptr c = job.cinfo;
  size_t stride = BmpRowStride(job.header->biWidth, 24);
  while (c->next_scanline < c->image_height && !*job.cancel) {
    // libjpeg moves next_scanline on as it takes the row, which also drives the loop. With 3 rows,
    // next_scanline 0 reads memory row 2 and next_scanline 2 reads row 0.
    auto row = const_cast<JSAMPROW>(job.bits + (c->image_height - 1 - c->next_scanline) * stride);
    jpeg_write_scanlines(c, &row, 1);
  }
}

void StepFinish(void* context) { jpeg_finish_compress(static_cast<TCompressJob*>(context)->cinfo); }

}  // namespace

void JpegSaveToStream(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, uint8_t Quality,
                      bool Progressive, int Index, TProgressCallback OnProgress, bool& Cancel, bool OptimizeCoding) {
  Cancel = false;
  if (!header || header->biBitCount != 24) throw EUserError("JpegSaveToStream: biBitCount <> 24");
  TJpegCompressor codec;
  if (OnProgress) codec.InstallProgress(OnProgress, Index, "JPEG 圧縮中");
  codec.AttachDestination(stream);
  if (header->biWidth <= 0 || header->biHeight <= 0)
    throw EUserError("JpegSaveToStream: (Width = 0) or (Height = 0)");
  TCompressJob job{&codec.info, header, bits, Quality, Progressive, OptimizeCoding, codec.CancelFlag()};
  codec.Run(StepStart, &job);
  codec.Run(StepRows, &job);
  Cancel = *job.cancel;
  // After a cancel rows may be missing, and libjpeg raises an error when a compression is finished
  // before image_height rows were written.
  if (!Cancel) codec.Run(StepFinish, &job);
}

void WriteJpegFile(const std::string& name, const BITMAPINFOHEADER* header, const uint8_t* bits, uint8_t Quality,
                   bool Progressive, int Index, TProgressCallback OnProgress, bool& Cancel, bool OptimizeCoding) {
  TAtomicFileStream stream(name);
  JpegSaveToStream(stream, header, bits, Quality, Progressive, Index, OnProgress, Cancel, OptimizeCoding);
  // Reached only after a full run: an exception or a cancel goes past the commit.
  if (!Cancel) stream.Commit();
}
