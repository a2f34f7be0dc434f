// A plug-in for the host tests whose behaviour is written in the file it is asked about. The file
// is text; the lines starting with this plug-in's id (SPI_ID) and ":" say what it does:
//   info=N     GetPictureInfo accepts the file at offset N only (N = 0 or 128)
//   picture=N  GetPicture succeeds at offset N only; preview=N the same for GetPreview
//   lie=KIND   a successful GetPicture or GetPreview returns the false answer KIND (see kLies)
//   progress   GetPicture reports 0..10 of 10 and stops when the callback asks it to
// Without a line it refuses everything. Every call is appended to the file name + ".log" as
// "<id> <call>@<offset>". A delivered picture is 4 × 2 pixels of 8 bits with two colours:
// entry 0 = SPI_COLOR (0x00BBGGRR), entry 1 = white, index (x + y) mod 2; biXPelsPerMeter holds the offset and
// biYPelsPerMeter is 1 for a preview. Built with SPI_INFO_ONLY it exports GetPluginInfo alone;
// with SPI_UNTERMINATED its type name fills the whole text buffer without a terminator.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "formats/spi_plugin.h"
#include "platform/bitmap_types.h"

namespace {

int CopyText(const char* text, char* buf, int buflen) {
  int length = static_cast<int>(std::strlen(text));
  if (length >= buflen) return 0;
  std::memcpy(buf, text, length + 1);
  return length;
}

#ifndef SPI_INFO_ONLY

std::string ScriptLine(const char* name) {
  std::ifstream file(name);
  std::string line, prefix = std::string(SPI_ID) + ":";
  while (std::getline(file, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      std::string script(" ");
      script.append(line, prefix.size()).append(" ");
      return script;
    }
  }
  return {};
}

bool Has(const std::string& script, const std::string& key, const std::string& value = {}) {
  std::string token(" ");
  token.append(key);
  if (!value.empty()) token.append("=").append(value);
  token.append(" ");
  return script.find(token) != std::string::npos;
}

void Log(const char* name, const char* call, intptr_t offset) {
  if (FILE* log = std::fopen((std::string(name) + ".log").c_str(), "a")) {
    std::fprintf(log, "%s %s@%ld\n", SPI_ID, call, static_cast<long>(offset));
    std::fclose(log);
  }
}


constexpr int kWidth = 4, kHeight = 2, kStride = 4;

// The honest answer; KIND then falsifies the header or the blocks.
struct TAnswer {
  BITMAPINFOHEADER Header{};
  size_t HeaderBytes = sizeof(BITMAPINFOHEADER) + 2 * 4;
  size_t PixelBytes = kStride * kHeight;
  bool NullHeader = false, NullPixels = false;
};

struct TLie {
  const char* Kind;
  void (*Apply)(TAnswer&);
};

const TLie kLies[] = {
    {"table", [](TAnswer& a) { a.Header.biClrUsed = 0; }},  // implies 256 entries, 2 present
    {"clrused", [](TAnswer& a) { a.Header.biClrUsed = 1000; a.HeaderBytes = 40 + 4000; }},
    {"pixels", [](TAnswer& a) { a.Header.biHeight = 100; }},  // 400 bytes implied, 8 present
    {"width0", [](TAnswer& a) { a.Header.biWidth = 0; }},
    {"height0", [](TAnswer& a) { a.Header.biHeight = 0; }},
    {"negative", [](TAnswer& a) { a.Header.biWidth = -4; }},
    {"topdown", [](TAnswer& a) { a.Header.biHeight = -2; }},
    {"absurd", [](TAnswer& a) { a.Header.biWidth = 0x7FFFFFFF; a.Header.biHeight = 0x7FFFFFFF; }},
    {"huge", [](TAnswer& a) { a.Header.biWidth = 65536; a.Header.biHeight = 65536; }},
    {"depth", [](TAnswer& a) { a.Header.biBitCount = 7; }},
    {"rle", [](TAnswer& a) { a.Header.biCompression = BI_RLE8; }},
    {"bitfields8", [](TAnswer& a) { a.Header.biCompression = BI_BITFIELDS; }},
    {"bisize", [](TAnswer& a) { a.Header.biSize = 108; }},
    {"shortheader", [](TAnswer& a) { a.HeaderBytes = 20; }},
    {"nullheader", [](TAnswer& a) { a.NullHeader = true; }},
    {"nullpixels", [](TAnswer& a) { a.NullPixels = true; }},
};

int Deliver(const std::string& script, intptr_t offset, bool preview, void** header_block,
            void** pixel_block) {
  TAnswer a;
  BITMAPINFOHEADER& h = a.Header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = kWidth;
  h.biHeight = kHeight;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biClrUsed = 2;
  h.biXPelsPerMeter = static_cast<int32_t>(offset);
  h.biYPelsPerMeter = preview ? 1 : 0;
  for (const TLie& lie : kLies) {
    if (Has(script, "lie", lie.Kind)) lie.Apply(a);
  }
  auto* header = static_cast<uint8_t*>(std::calloc(1, a.HeaderBytes));
  auto* pixels = static_cast<uint8_t*>(std::calloc(1, a.PixelBytes));
  std::memcpy(header, &h, std::min(a.HeaderBytes, sizeof h));
  if (a.HeaderBytes >= 48) {
    RGBQUAD table[2] = {{SPI_COLOR >> 16, (SPI_COLOR >> 8) & 0xFF, SPI_COLOR & 0xFF, 0}, {255, 255, 255, 0}};
    std::memcpy(header + 40, table, sizeof table);
  }
  for (size_t i = 0; i < a.PixelBytes; ++i) {
    pixels[i] = static_cast<uint8_t>(((i % kStride) + (kHeight - 1 - i / kStride)) % 2);
  }
  if (a.NullHeader) { std::free(header); header = nullptr; }
  if (a.NullPixels) { std::free(pixels); pixels = nullptr; }
  *header_block = header;
  *pixel_block = pixels;
  return 0;
}

int Fetch(const char* call, const char* name, intptr_t offset, void** header_block, void** pixel_block,
          SpiProgress progress, intptr_t data) {
  Log(name, call, offset);
  std::string script = ScriptLine(name);
  bool preview = std::strcmp(call, "preview") == 0;
  if (!Has(script, call, std::to_string(offset))) return 1;
  if (Has(script, "progress") && progress) {
    for (int done = 0; done <= 10; ++done) {
      if (progress(done, 10, data) != 0) {
        Log(name, "stopped", offset);
        return 1;
      }
    }
  }
  return Deliver(script, offset, preview, header_block, pixel_block);
}

#endif

}  // namespace

extern "C" {

SPI_EXPORT int GetPluginInfo(int infono, char* buf, int buflen) {
  switch (infono) {
    case SPI_INFO_API_VERSION: return CopyText("00IN", buf, buflen);
    case SPI_INFO_ABOUT: return CopyText("scripted test plug-in " SPI_ID, buf, buflen);
    case SPI_INFO_PATTERNS: {
      std::string patterns = SPI_PATTERNS;  // "," stands for ";", which a build definition cannot hold
      std::replace(patterns.begin(), patterns.end(), ',', ';');
      return CopyText(patterns.c_str(), buf, buflen);
    }
#ifdef SPI_UNTERMINATED
    case SPI_INFO_TYPE_NAME:  // fills the whole buffer and leaves out the terminator
      std::memset(buf, 'W', buflen);
      return buflen;
#else
    case SPI_INFO_TYPE_NAME: return CopyText(SPI_NAME, buf, buflen);
#endif
    default: return 0;
  }
}

#ifndef SPI_INFO_ONLY
SPI_EXPORT int GetPictureInfo(const char* name, intptr_t offset, unsigned int, PictureInfo* info) {
  Log(name, "info", offset);
  if (!Has(ScriptLine(name), "info", std::to_string(offset))) return 1;
  info->width = kWidth;
  info->height = kHeight;
  info->colorDepth = 8;
  info->hInfo = strdup("scripted");
  return 0;
}

SPI_EXPORT int GetPicture(const char* name, intptr_t offset, unsigned int, void** header_block,
                          void** pixel_block, SpiProgress progress, intptr_t data) {
  return Fetch("picture", name, offset, header_block, pixel_block, progress, data);
}

SPI_EXPORT int GetPreview(const char* name, intptr_t offset, unsigned int, void** header_block,
                          void** pixel_block, SpiProgress progress, intptr_t data) {
  return Fetch("preview", name, offset, header_block, pixel_block, progress, data);
}
#endif

}  // extern "C"
