// Writing a picture as a PNG stream (see png_file.h).
#include <cstring>
#include <vector>

#include "formats/png_binding.h"
#include "formats/png_file.h"
#include "picture/conversion.h"
#include "picture/palette_alpha.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"

namespace {

// Writes a picture held as a bitmap header and bottom-up rows to a stream as PNG through libpng.
// The entry point checks the header, may swap a palette picture for a packed copy, and turns the
// resulting header into a plain job structure. The libpng calls are then made as small steps run
// by one session, in a fixed order: header, rows, end. A cancel during the rows skips the end step
// and empties the stream.
constexpr int kRowsPerReport = 8;
const std::string kPhase = "PNG 圧縮中";

// What the header step hands to libpng; plain data only.
struct THeaderJob {
  png_uint_32 width, height;
  int depth, colourType, interlace;
  int paletteSize;
  // HeaderJob fills this without a bounds check of its own; the limit of 256 colours in
  // PreparePalette keeps the copy inside the array.
  png_color palette[256];
  bool transparentEntry0;
  int opacityCount;  // entries whose opacity goes into tRNS (kPngAlpha)
  png_byte opacity[256];
  bool transparentColour;
  png_color_16 colour;
  TPngCoding coding;
};

struct TRowsJob {
  png_bytepp rows;
  png_uint_32 count;
};

void StepHeader(png_structp png, png_infop info, void* context) {
  const auto& job = *static_cast<const THeaderJob*>(context);
  png_set_IHDR(png, info, job.width, job.height, job.depth, job.colourType, job.interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A tRNS chunk may be shorter than the palette, and entries past its end count as opaque, so
  // this single zero makes entry 0 transparent and leaves the others solid.
  static png_byte opaqueAfterEntry0[1] = {0};
  if (job.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, job.palette, job.paletteSize);
  if (job.transparentEntry0) png_set_tRNS(png, info, opaqueAfterEntry0, 1, nullptr);
  if (job.opacityCount > 0) png_set_tRNS(png, info, job.opacity, job.opacityCount, nullptr);
  if (job.transparentColour) png_set_tRNS(png, info, nullptr, 0, &job.colour);
  // The rows in memory hold blue first, PNG wants red first; libpng swaps them as it writes.
  // Palette entries need no swap, since HeaderJob already orders them.
  if (job.colourType == PNG_COLOR_TYPE_RGB || job.colourType == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(png);
  // A negative field of the coding leaves libpng's own default in place. The settings have to be
  // made before the first row is compressed.
  if (job.coding.filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, job.coding.filters);
  if (job.coding.level >= 0) png_set_compression_level(png, job.coding.level);
  if (job.coding.memLevel >= 0) png_set_compression_mem_level(png, job.coding.memLevel);
  if (job.coding.strategy >= 0) png_set_compression_strategy(png, job.coding.strategy);
  png_write_info(png, info);
}

void StepRows(png_structp png, png_infop, void* context) {
  const auto& job = *static_cast<const TRowsJob*>(context);
  png_write_rows(png, job.rows, job.count);
}

void StepImage(png_structp png, png_infop, void* rows) { png_write_image(png, static_cast<png_bytepp>(rows)); }

void StepInterlace(png_structp png, png_infop, void* passes) { *static_cast<int*>(passes) = png_set_interlace_handling(png); }

void StepEnd(png_structp png, png_infop, void*) { png_write_end(png, nullptr); }

// A palette picture as it is written: checked, and with at most 16 colours packed in a copy to the
// smallest depth of its colour count; a picture with more colours is written from its own memory.
void PreparePalette(TrecPicture& copy, const BITMAPINFOHEADER*& header, const uint8_t*& bits, int iTransCol) {
  if (iTransCol != -1 && iTransCol != 0 && iTransCol != kPngAlpha) throw EUserError("WritePngFile: Illegal iTransCol");
  if (header->biBitCount == 0) throw EUserError("pBInfoTmp.bmiHeader.biBitCount = 0");
  const uint32_t k = header->biClrUsed;
  // More colours than 256 or than the header's table holds cannot be written.
  if (k > 256 || sizeof(BITMAPINFOHEADER) + 4 * size_t(k) > GlobalSizeV(header))
    throw EUserError("pBInfoTmp.bmiHeader.biBitCount");
  // Here header and bits still point at the caller's picture. Below, both are redirected to the
  // copy, so the caller must keep the copy alive until the last row is written.
  if (k > 16) return;
  copy.pBIHeader = SubCopyHandle(header);
  const size_t image = BmpImageSize(*header);
  copy.pBits = static_cast<uint8_t*>(GlobalAllocV(GMEM_FIXED, image));
  std::memcpy(copy.pBits, bits, image);
  // For example, 3 colours give 2 bits a pixel and 5 give 4 bits; 17 never get here and keep their
  // depth.
  if (k <= 2)
    ConvBmpTo1(copy.pBIHeader, copy.pBits);
  else if (k <= 4)
    ConvBmpTo2(copy.pBIHeader, copy.pBits);
  else
    ConvBmpTo4(copy.pBIHeader, copy.pBits);
  header = copy.pBIHeader;
  bits = copy.pBits;
}

THeaderJob HeaderJob(const BITMAPINFOHEADER& h, int iTransCol, bool bInterlace, const TPngCoding& coding) {
  THeaderJob job{};
  job.coding = coding;
  job.width = static_cast<png_uint_32>(h.biWidth);
  job.height = static_cast<png_uint_32>(h.biHeight);
  job.interlace = bInterlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
  if (h.biBitCount == 24) {
    job.depth = 8;
    job.colourType = PNG_COLOR_TYPE_RGB;
    // For 24 bits a value of 0 or more is a colour with red in the low byte: 0xFF8000 means red 0,
    // green 128, blue 255. So 0 means black here, whereas for a palette picture it means entry 0.
    job.transparentColour = iTransCol >= 0;
    job.colour.red = iTransCol & 0xFF;
    job.colour.green = (iTransCol >> 8) & 0xFF;
    job.colour.blue = (iTransCol >> 16) & 0xFF;
    return job;
  }
  if (h.biBitCount == 32) {
    job.depth = 8;
    job.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    return job;
  }
  // The depth and palette size come from the header as PreparePalette left it, so that must have
  // run first.
  job.depth = h.biBitCount;
  job.colourType = PNG_COLOR_TYPE_PALETTE;
  job.paletteSize = static_cast<int>(h.biClrUsed);
  const RGBQUAD* table = BmpColorTable(&h);
  for (int i = 0; i < job.paletteSize; ++i) job.palette[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue};
  job.transparentEntry0 = iTransCol == 0;
  if (iTransCol == kPngAlpha) {
    job.opacityCount = TranslucentEntryCount(&h);
    for (int i = 0; i < job.opacityCount; ++i) job.opacity[i] = table[i].rgbReserved;
  }
  return job;
}

// Row by row with a report every few rows, so that a cancel stops within them; an interlaced
// picture is handed over once per pass, which libpng turns into the same bytes as one call.
void WriteRows(TPngSession& session, png_bytepp rows, png_uint_32 height, bool interlace, int Index,
               TProgressCallback OnProgress, bool& Cancel) {
  // With nobody to report to, png_write_image writes all rows and handles the interlace passes
  // itself.
  if (!OnProgress) {
    session.Run(StepImage, rows);
    return;
  }
  int passes = 1;
  // Asked for before the first row, this returns the number of passes, 7 for Adam7, and every pass
  // is given all the rows.
  if (interlace) session.Run(StepInterlace, &passes);
  // Counted in 64 bits, as rows times passes times 100 could overflow 32 bits. For 20 rows without
  // interlace the reports are 40 and 80; the last 4 rows are written without one.
  const uint64_t total = uint64_t(passes) * height;
  for (int pass = 0; pass < passes; ++pass) {
    png_uint_32 n = 0;
    for (; n + kRowsPerReport <= height; n += kRowsPerReport) {
      TRowsJob job{rows + n, kRowsPerReport};
      session.Run(StepRows, &job);
      OnProgress(Index, static_cast<int>((uint64_t(pass) * height + n + kRowsPerReport) * 100 / total), kPhase, Cancel);
      if (Cancel) return;
    }
    if (n < height) {
      TRowsJob job{rows + n, height - n};
      session.Run(StepRows, &job);
    }
  }
}

}  // namespace

void PNGSaveToStream(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, int iTransCol,
                     bool bInterlace, int Index, TProgressCallback OnProgress, bool& Cancel,
                     const TPngCoding& coding) {
  Cancel = false;
  // A negative height, which marks a top-down bitmap, is refused too: the row pointers below
  // assume the bottom row comes first.
  if (!header || header->biWidth <= 0 || header->biHeight <= 0)
    throw EUserError("PNGSaveToStream: biWidth or biHeight = 0");
  TrecPicture copy;
  // Declared ahead of the session and the row pointers, so a packed copy outlives everything that
  // reads from it, also when a step throws.
  TPictureGuard copyGuard(copy);
  if (header->biBitCount <= 8) {
    PreparePalette(copy, header, bits, iTransCol);
  } else if (header->biBitCount != 24 && header->biBitCount != 32) {
    throw EUserError("PNGSaveToStream: Illegal biBitCount");
  }

  TPngSession session(stream, TPngSession::Writing);
  THeaderJob job = HeaderJob(*header, iTransCol, bInterlace, coding);
  session.Run(StepHeader, &job);

  // Taken only now because packing may have changed the bit count, and with it the row length.
  size_t stride = BmpRowStride(header->biWidth, header->biBitCount);
  std::vector<png_bytep> rows(job.height);
  // PNG stores the top row first, so the pointers run backwards: with 3 rows, rows[0] is bits + 2
  // * stride. No pixels are moved.
  for (png_uint_32 i = 0; i < job.height; ++i)
    rows[i] = const_cast<png_bytep>(bits) + (job.height - 1 - i) * stride;
  WriteRows(session, rows.data(), job.height, bInterlace, Index, OnProgress, Cancel);
  if (Cancel) {
    // This drops the whole content of the stream, including anything it held before the call.
    stream.SetSize(0);
    return;
  }
  session.Run(StepEnd, nullptr);
}

void WritePngFile(const std::string& name, const BITMAPINFOHEADER* header, const uint8_t* bits, int iTransCol,
                  bool bInterlace, int Index, TProgressCallback OnProgress, bool& Cancel) {
  TAtomicFileStream stream(name);
  PNGSaveToStream(stream, header, bits, iTransCol, bInterlace, Index, OnProgress, Cancel);
  // An exception skips this line as well, so only a complete picture is committed.
  if (!Cancel) stream.Commit();
}
