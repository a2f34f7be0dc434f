// Hostile and broken input through the loaders: every file of tests/corpora/crashers (inputs that
// once cost gigabytes, seconds or undefined behaviour) is refused, the picture-size limit holds in
// every reader, and files that are no pictures are refused before any reader opens them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "common/temp_folder.h"
#include "formats/picture_loader.h"
#include "formats/png_file.h"
#include "formats/spi_module.h"
#include "formats/bmp_decode.h"
#include "picture/picture_limit.h"
#include "platform/global_memory.h"
#include "spi_test_support.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

const std::string kCorpora = std::string(PIKRA_TESTDATA_DIR) + "/";

int Load(const std::string& file) {
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  int code = LoadPictureFileWith(ProgramFolderPlugins(), file, header, bits);
  GlobalFreeV(header);
  GlobalFreeV(bits);
  return code;
}

// Sanitizers reserve terabytes of address space, so the address-space limit is left to the
// normal build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
constexpr rlim_t kAddressSpace = rlim_t(1) << 30;

// The result of the body in a child process whose address space is limited to 1 GiB (where the
// build allows it): an allocation the input's numbers ask for fails there instead of passing
// unnoticed. -1 when the child did not end normally.
int WithBoundedMemory(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    struct rlimit limit {kAddressSpace, kAddressSpace};
    if (kLimitAddressSpace) setrlimit(RLIMIT_AS, &limit);
    _exit(body() & 0xFF);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BadInput, EveryCrasherIsRefusedWithinBoundedMemory) {
  const std::map<std::string, int> expected = {
      {"bmp-rle8-30000x30000.bmp", kBmpInvalidHeader},
      {"gif-128-bytes.gif", kLoadRefusedByPlugin},
      {"gif-image-31376x32001.gif", kLoadRefusedByPlugin},
      {"gif-image-larger-than-its-data-a.gif", kLoadRefusedByPlugin},
      {"gif-image-larger-than-its-data-b.gif", kLoadRefusedByPlugin},
      {"gif-screen-20000x20000-image-1x1.gif", kLoadRefusedByPlugin},
      {"gif-screen-24832x14704-interlaced-local-table.gif", kLoadRefusedByPlugin},
      {"gif-screen-32767x32767.gif", kLoadRefusedByPlugin},
      {"jpeg-50000x50000-header-only.jpg", kLoadTooLarge},
      {"png-30000x30000.png", kLoadTooLarge},
      {"png-text-chunk-2gib.png", kLoadNoReader},
      {"tiff-27182x5690-one-strip.tif", kLoadNoReader},
      {"tiff-compression-256-a.tif", kLoadNoReader},
      {"tiff-compression-256-b.tif", kLoadNoReader},
      {"tiff-jpeg-16000x16000-491-bytes.tif", kLoadNoReader},
      {"tiff-lzma-16000x16000-186-bytes.tif", kLoadNoReader},
      {"tiff-old-jpeg-16000x16000-352-bytes.tif", kLoadNoReader},
      {"tiff-zstd-16000x16000-140-bytes.tif", kLoadNoReader},
  };
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(kCorpora + "crashers")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++seen;
    const int code = WithBoundedMemory([&] { return -Load(entry.path().string()); });
    // A crasher found later and not yet listed here must at least be refused.
    if (!expected.count(name)) {
      EXPECT_GT(code, 0);
      continue;
    }
    EXPECT_EQ(code, -expected.at(name));
  }
  EXPECT_GE(seen, int(expected.size()));
}

// A plug-in refuses a file whose header promises far more pixels than its data can fill for what
// it is, before allocating them: the answer is not the want of memory that allocating them would
// give under the bounded address space.
TEST(BadInput, PluginsRefuseBombsForTheirData) {
  const struct {
    const char* file;
    const char* plugin;
  } cases[] = {
      {"gif-screen-20000x20000-image-1x1.gif", "gif"},
      {"gif-screen-24832x14704-interlaced-local-table.gif", "gif"},
      {"tiff-jpeg-16000x16000-491-bytes.tif", "tiff"},
      {"tiff-lzma-16000x16000-186-bytes.tif", "tiff"},
      {"tiff-old-jpeg-16000x16000-352-bytes.tif", "tiff"},
      {"tiff-zstd-16000x16000-140-bytes.tif", "tiff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TSpiModule module(std::string(PIKRA_BIN_DIR) + "/" + c.plugin + ".spi");
    ASSERT_TRUE(module.CanLoadPictures());
    const std::string file = kCorpora + "crashers/" + c.file;
    const int code = WithBoundedMemory([&] {
      void* header = nullptr;
      void* pixels = nullptr;
      const int result = module.GetPicture(file.c_str(), 0, SPI_INPUT_FILE, &header, &pixels, nullptr, 0);
      std::free(header);
      std::free(pixels);
      return result;
    });
    EXPECT_EQ(code, SPI_BROKEN_DATA);
  }
}

// The ancillary chunk whose length says 2 GiB is skipped unread: the read fails on the missing
// data, not on memory.
TEST(BadInput, PngChunkLengthsCostNoMemory) {
  const int code = WithBoundedMemory([] {
    TMemoryStream stream(testutil::ReadFileBytes(kCorpora + "crashers/png-text-chunk-2gib.png"));
    BITMAPINFOHEADER* header = nullptr;
    uint8_t* bits = nullptr;
    bool cancel = false;
    try {
      PNGLoadFromStream(stream, header, bits, cancel);
    } catch (const EStreamError&) {
      return 0;
    } catch (...) {
      return 2;
    }
    return 1;
  });
  EXPECT_EQ(code, 0);
}

struct TLimitCase {
  const char* file;
  uint64_t width, height;
};

// Each reader admits a picture of exactly the limit and refuses one pixel more, with the size in
// the message; the clipboard's block decoder shares the BMP check.
TEST(PictureLimit, HoldsInEveryReader) {
  const TLimitCase cases[] = {
      {"bmpsuite/g/rgb24.bmp", 127, 64},
      {"bmpsuite/g/pal8rle.bmp", 127, 64},
      {"pngsuite/basn2c08.png", 32, 32},
      {"jpeg/libjpeg-turbo/testorig.jpg", 227, 149},
      {"gif/giflib/porsche.gif", 320, 200},
      {"jpeg/mozilla/jpg-size-6x6.jpg", 6, 6},  // a PNG named .jpg, read by its content
  };
  for (const TLimitCase& c : cases) {
    SCOPED_TRACE(c.file);
    const uint64_t pixels = c.width * c.height;
    SetMaxPicturePixels(pixels);
    const int fits = Load(kCorpora + c.file);
    SetMaxPicturePixels(pixels - 1);
    const int refused = Load(kCorpora + c.file);
    EXPECT_EQ(fits, kLoadOk);
    EXPECT_EQ(refused, kLoadTooLarge);
    EXPECT_EQ(LoadResultText(refused), "picture too large: " + std::to_string(c.width) + " x " +
                                           std::to_string(c.height) + " pixels, more than the limit of " +
                                           std::to_string(pixels - 1) + " pixels");
  }
  std::vector<uint8_t> dib = testutil::ReadFileBytes(kCorpora + "bmpsuite/g/rgb24.bmp");
  dib.erase(dib.begin(), dib.begin() + 14);
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* bits = nullptr;
  SetMaxPicturePixels(127 * 64 - 1);
  EXPECT_EQ(BmpDecodePackedDib(dib.data(), dib.size(), header, bits), kBmpTooLarge);
  SetMaxPicturePixels(0);
  EXPECT_EQ(MaxPicturePixels(), kDefaultMaxPicturePixels);
  EXPECT_EQ(BmpDecodePackedDib(dib.data(), dib.size(), header, bits), kBmpOk);
  GlobalFreeV(header);
  GlobalFreeV(bits);
  EXPECT_TRUE(PictureSizeAllowed(10000, 10000));   // a 100-megapixel photograph opens by default
  EXPECT_FALSE(PictureSizeAllowed(1ull << 32, 1ull << 32));  // no overflow of the product
}

// What is no picture file is refused by stat alone: a FIFO would otherwise block the reader.
TEST(BadInput, FilesThatAreNoPicturesAreRefusedBeforeOpening) {
  TTempFolder folder;
  const std::string fifo = folder.Path() + "/pipe.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string empty = folder.Put("empty.bmp", "");
  const std::string locked = folder.Put("locked.png", "x");
  chmod(locked.c_str(), 0);
  struct TCase {
    std::string file;
    int code;
  };
  std::vector<TCase> cases = {{folder.Path() + "/missing.png", kLoadNotFound},
                              {folder.Path() + "/missing/x.gif", kLoadNotFound},
                              {folder.Path(), kLoadIsFolder},
                              {fifo, kLoadNotAFile},
                              {"/dev/zero", kLoadNotAFile},
                              {empty, kLoadEmpty}};
  if (geteuid() != 0) cases.push_back({locked, kLoadNoAccess});  // root reads every file
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Load(c.file), c.code);
    BITMAPINFOHEADER* header = nullptr;
    uint8_t* bits = nullptr;
    EXPECT_EQ(LoadPreviewPictureWith(ProgramFolderPlugins(), c.file, header, bits, {}), c.code);
    EXPECT_NE(LoadResultText(c.code), "no reader could read it");
  }
}

}  // namespace
