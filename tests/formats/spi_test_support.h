// Helpers of the plug-in host tests: the paths of the test plug-ins, the registry of the plug-ins
// built beside the program, reading a file whole, and a loaded picture released at the end of a test.
#pragma once
#include <fstream>
#include <iterator>
#include <string>

#include "common/temp_folder.h"
#include "formats/spi_registry.h"
#include "platform/bitmap_types.h"
#include "platform/global_memory.h"

// The shipped plug-ins, scanned once from the program's folder.
inline const TSpiRegistry& ProgramFolderPlugins() {
  static const TSpiRegistry registry = [] {
    TSpiRegistry r;
    ScanSpiFolder(r, PIKRA_BIN_DIR);
    return r;
  }();
  return registry;
}

inline std::string TestPlugin(const std::string& name) {
  return std::string(PIKRA_TEST_SPI_DIR) + "/" + name + ".spi";
}

inline std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A loaded picture, released at the end of the test.
struct TLoaded {
  int Result = 1;
  BITMAPINFOHEADER* Header = nullptr;
  uint8_t* Bits = nullptr;
  ~TLoaded() {
    GlobalFreeV(Header);
    GlobalFreeV(Bits);
  }
  int Width() const { return Header ? Header->biWidth : 0; }
  int Height() const { return Header ? Header->biHeight : 0; }
  // Colour of table entry 0 as 0x00BBGGRR.
  uint32_t Color() const {
    const RGBQUAD& q = BmpColorTable(Header)[0];
    return q.rgbRed | (q.rgbGreen << 8) | (q.rgbBlue << 16);
  }
};
