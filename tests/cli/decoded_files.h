// Files pikra-cli wrote, read back by the formats' own libraries: a PNG's pixels through libpng,
// which pixels of a GIF are its transparent index through giflib.
#pragma once
#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// Every pixel of a PNG file as RGBA, top row first, as libpng reads it (empty when it does not read).
inline std::vector<uint8_t> PngRgba(const std::string& path, int& w, int& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
  w = int(image.width), h = int(image.height);
  return rgba;
}

// Whether each pixel of a GIF file is its transparent index, as giflib reads it; the index in
// transparentIndex (−1: none).
inline std::vector<bool> GifTransparent(const std::string& path, int& w, int& h, int* transparentIndex = nullptr) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return {};
  std::vector<bool> marked;
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
    if (gif->SavedImages[0].ExtensionBlockCount > 0) DGifSavedExtensionToGCB(gif, 0, &gcb);
    const SavedImage& image = gif->SavedImages[0];
    w = image.ImageDesc.Width, h = image.ImageDesc.Height;
    for (int i = 0; i < w * h; ++i) marked.push_back(gcb.TransparentColor >= 0 && image.RasterBits[i] == gcb.TransparentColor);
  }
  if (transparentIndex) *transparentIndex = gcb.TransparentColor;
  DGifCloseFile(gif, &error);
  return marked;
}
