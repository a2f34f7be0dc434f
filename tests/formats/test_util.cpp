/*
 * Supplies the format tests with file access, external tools, decoders for reference images and
 * generated pictures. PNM data and bitmaps are both brought into TRgbImage, with pixels as
 * 0xRRGGBB from the top row down, so that they can be compared directly. RunTool hands over a
 * program's output as bytes, which ParsePnm can read when it is a PNM image. Pictures from
 * MakePicture own memory blocks that the caller has to release.
 */
#include "test_util.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/temp_folder.h"
#include "platform/global_memory.h"

namespace testutil {

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::filesystem::path> CorpusFiles(const std::string& folder, const std::string& extension) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PIKRA_TESTDATA_DIR) + "/" + folder))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  // Directory iteration has no defined order; sorting makes runs repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

std::string TempFile(const std::string& name) {
  // The folder is created at the first call and shared by the whole process, so equal names refer
  // to the same file.
  static const TTempFolder folder;
  return folder.Path() + "/" + name;
}

bool HaveTool(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string paths = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= paths.size()) {
    size_t end = paths.find(':', start);
    if (end == std::string::npos) end = paths.size();
    if (access((paths.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Returns what the program wrote to standard output, or nothing if it could not be run, was killed
// by a signal or ended with a nonzero code. A successful run without output gives an empty vector
// instead.
std::optional<std::vector<uint8_t>> RunTool(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    // Both original ends are closed after the duplication, leaving standard output as the child's
    // only handle on the pipe.
    close(out[0]);
    close(out[1]);
    freopen("/dev/null", "w", stderr);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips the exit handlers and buffered output inherited from the parent. Code 127 makes
    // a failed start look like any failed run.
    _exit(127);
  }
  // While the parent holds the write end open, read would never report the end of the data.
  close(out[1]);
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  // The output is drained before waiting; the other way round, a child with more output than the
  // pipe holds would block forever.
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return data;
}

namespace {

// Reads the next header number, skipping white space and comments.
bool PnmNumber(const std::vector<uint8_t>& d, size_t& p, int& value) {
  while (p < d.size() && (std::isspace(d[p]) || d[p] == '#')) {
    if (d[p] == '#')
      while (p < d.size() && d[p] != '\n') ++p;
    else
      ++p;
  }
  // On success p stands right behind the last digit, which ParsePnm relies on to find the raster.
  if (p >= d.size() || !std::isdigit(d[p])) return false;
  value = 0;
  while (p < d.size() && std::isdigit(d[p])) value = value * 10 + (d[p++] - '0');
  return true;
}

}  // namespace

// Reads the binary kinds P4 (bits), P5 (grey) and P6 (colour). Data too short for the stated size
// is rejected, and bytes after the raster are ignored.
std::optional<TRgbImage> ParsePnm(const std::vector<uint8_t>& d) {
  if (d.size() < 3 || d[0] != 'P' || (d[1] != '4' && d[1] != '5' && d[1] != '6')) return std::nullopt;
  char kind = static_cast<char>(d[1]);
  size_t p = 2;
  TRgbImage img;
  int& maxval = img.maxval;
  // P4 has no maximum in its header, so this 1 stays and also selects one-byte samples.
  maxval = 1;
  if (!PnmNumber(d, p, img.width) || !PnmNumber(d, p, img.height)) return std::nullopt;
  if (kind != '4' && (!PnmNumber(d, p, maxval) || maxval > 65535 || maxval < 1)) return std::nullopt;
  // Exactly one white space byte ends the header. Skipping more could swallow raster bytes that
  // happen to look like white space.
  ++p;
  const size_t sampleBytes = maxval > 255 ? 2 : 1;
  // P4 rows are padded to whole bytes, so 10 pixels take 2 bytes; 10 colour pixels with two-byte
  // samples take 60.
  size_t rowBytes = kind == '4' ? (img.width + 7) / 8 : (kind == '5' ? 1 : 3) * sampleBytes * img.width;
  if (d.size() < p + rowBytes * img.height) return std::nullopt;
  const uint8_t* samples = d.data() + p;
  auto sample = [&](size_t i) {  // the i-th sample of the raster, scaled to 0 … 255
    if (sampleBytes == 1) return static_cast<uint32_t>(samples[i] * 255 / maxval);
    // Wide samples have their high byte first and are rounded, unlike the narrow ones, which are
    // cut off: 500 of 1000 gives 128.
    int v = samples[2 * i] << 8 | samples[2 * i + 1];
    return static_cast<uint32_t>((v * 255 + maxval / 2) / maxval);
  };
  for (int y = 0; y < img.height; ++y) {
    const uint8_t* row = d.data() + p + y * rowBytes;
    const size_t first = size_t(y) * img.width;
    for (int x = 0; x < img.width; ++x) {
      uint32_t c;
      if (kind == '4') {
        // The leftmost pixel is the highest bit, and a set bit is black.
        c = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 0xFFFFFF;
      } else if (kind == '5') {
        c = sample(first + x) * 0x010101u;
      } else {
        const size_t i = 3 * (first + x);
        c = sample(i) << 16 | sample(i + 1) << 8 | sample(i + 2);
      }
      img.pixels.push_back(c);
    }
  }
  return img;
}

TRgbImage PictureColours(const BITMAPINFOHEADER* header, const uint8_t* bits) {
  TRgbImage img;
  img.width = header->biWidth;
  img.height = header->biHeight;
  const RGBQUAD* table = BmpColorTable(header);
  size_t stride = BmpRowStride(header->biWidth, header->biBitCount);
  int depth = header->biBitCount;
  for (int y = 0; y < img.height; ++y) {
    // Bitmap rows are stored from the bottom up, so image row 0 is the last one in memory.
    const uint8_t* row = bits + (img.height - 1 - y) * stride;
    for (int x = 0; x < img.width; ++x) {
      if (depth == 24) {
        img.pixels.push_back(uint32_t(row[3 * x + 2]) << 16 | row[3 * x + 1] << 8 | row[3 * x]);
        continue;
      }
      int perByte = 8 / depth;
      // The leftmost pixel sits in the highest bits: at 4 bits pixel 2 is the high half of byte 1
      // and pixel 3 the low half.
      int index = (row[x / perByte] >> ((perByte - 1 - x % perByte) * depth)) & ((1 << depth) - 1);
      const RGBQUAD& q = table[index];
      img.pixels.push_back(uint32_t(q.rgbRed) << 16 | q.rgbGreen << 8 | q.rgbBlue);
    }
  }
  return img;
}

// Keeps the top bits of each channel and stretches them back to 0 … 255: with 5 bits, 128 becomes
// 16 and then 16 * 255 / 31 = 131. Bits must lie between 1 and 8.
void ReduceSignificantBits(TRgbImage& image, int bits) {
  int maxval = (1 << bits) - 1;
  for (uint32_t& c : image.pixels) {
    uint32_t reduced = 0;
    for (int shift = 0; shift < 24; shift += 8)
      reduced |= ((((c >> shift) & 0xFF) >> (8 - bits)) * 255 / maxval) << shift;
    c = reduced;
  }
}

// Only the pixels both images have are compared, so a difference in size does not show in the
// result.
int LargestSampleDifference(const TRgbImage& a, const TRgbImage& e) {
  int largest = 0;
  for (size_t i = 0; i < std::min(a.pixels.size(), e.pixels.size()); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      largest = std::max(largest, std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((e.pixels[i] >> shift) & 0xFF)));
  return largest;
}

// An empty string means equal.
std::string FirstDifference(const TRgbImage& a, const TRgbImage& e) {
  if (a.width != e.width || a.height != e.height) return "size differs";
  for (size_t i = 0; i < a.pixels.size(); ++i)
    if (a.pixels[i] != e.pixels[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "pixel (%d, %d): %06X, expected %06X", int(i % a.width), int(i / a.width),
                    a.pixels[i], e.pixels[i]);
      return text;
    }
  return "";
}

std::vector<TPngChunk> PngChunks(const std::vector<uint8_t>& png) {
  static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<TPngChunk> chunks;
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) return chunks;
  size_t p = 8;
  // A chunk takes 12 bytes besides its data: length, type and checksum. The checksum is skipped
  // unchecked, and a chunk reaching past the end stops the list, keeping those before it.
  while (p + 12 <= png.size()) {
    uint32_t length = uint32_t(png[p]) << 24 | png[p + 1] << 16 | png[p + 2] << 8 | png[p + 3];
    if (p + 12 + length > png.size()) break;
    TPngChunk c;
    c.type.assign(reinterpret_cast<const char*>(&png[p + 4]), 4);
    c.data.assign(png.begin() + p + 8, png.begin() + p + 8 + length);
    chunks.push_back(std::move(c));
    p += 12 + length;
  }
  return chunks;
}

TrecPicture MakePicture(int width, int height, int bitCount, int colours) {
  TrecPicture rec;
  RecPictureCreate(rec, TPoint{}, width, height, bitCount, false);
  BITMAPINFOHEADER* h = rec.pBIHeader;
  // Pixels below 8 bits are merged into their byte, so the bytes need a defined start; this also
  // fixes the row padding.
  std::memset(rec.pBits, 0, BmpImageSize(*h));
  if (bitCount <= 8) {
    RGBQUAD* table = BmpColorTable(h);
    for (int i = 0; i < (1 << bitCount); ++i)
      table[i] = i < colours ? RGBQUAD{uint8_t(7 * i), uint8_t(255 - i), uint8_t(i), 0} : RGBQUAD{0, 0, 0, 0};
    h->biClrUsed = static_cast<uint32_t>(colours);
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = BmpPixelAddress(h, rec.pBits, x, y);
      if (bitCount == 24) {
        p[0] = uint8_t(x * 5 + y);
        p[1] = uint8_t(x ^ (y * 3));
        p[2] = uint8_t(200 - x + 2 * y);
        continue;
      }
      // With a colour table, colours must be from 1 to 1 << bitCount, or the index would not fit.
      // At 24 bits it is not used.
      int index = (x + 3 * y) % colours;
      // Puts the leftmost pixel highest: at 1 bit, pixel 5 is shifted by 8 - 1 - 5 = 2.
      int shift = 8 - bitCount - (x * bitCount) % 8;
      *p = uint8_t((*p & ~(((1 << bitCount) - 1) << shift)) | (index << shift));
    }
  return rec;
}

// Owns both blocks, so a test that leaves early through ASSERT_* still releases them.
TBlocks::~TBlocks() {
  GlobalFreeV(header);
  GlobalFreeV(bits);
}

}  // namespace testutil
