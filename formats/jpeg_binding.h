// The binding to libjpeg shared by the JPEG compressor and decompressor: the error manager (its
// error exit jumps back through setjmp and becomes EJPEG; messages and warnings are silent), the
// progress monitor, and the stream destination and source managers. A TJpegCodec owns one codec
// structure for one call; Run executes a step (a plain function calling into libjpeg, holding no
// object with a destructor) under the error exit.
#pragma once
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <exception>
#include <memory>
#include <string>

#include "formats/jpeg_file.h"

struct TJpegErrorMgr {
  jpeg_error_mgr pub;
  jmp_buf jump;
  std::exception_ptr failure;  // an exception of our own code caught inside a callback
  void (*formatMessage)(j_common_ptr, char*);  // libjpeg's own, for the text of an error
};

struct TJpegProgress {
  jpeg_progress_mgr pub;
  TJpegErrorMgr* err;
  TProgressCallback callback;
  int index;
  std::string phase;
  int maxPercent;
  int64_t lastTick;
  bool cancel;
};

struct TJpegDestination {
  jpeg_destination_mgr pub;
  TStream* stream;
  TJpegErrorMgr* err;
  JOCTET buffer[81920];
};

struct TJpegSource {
  jpeg_source_mgr pub;
  TStream* stream;
  TJpegErrorMgr* err;
  bool startOfFile;
  JOCTET buffer[4096];
};

class TJpegCodec {
 public:
  using TStep = void (*)(void* context);
  TJpegCodec() = default;
  TJpegCodec(const TJpegCodec&) = delete;
  TJpegCodec& operator=(const TJpegCodec&) = delete;

  void Run(TStep step, void* context);
  // Installs the progress monitor and reports 0 % once.
  void InstallProgress(TProgressCallback callback, int index, const char* phase);
  // The operation's own cancel flag, which the progress callback sets (false without one).
  const bool* CancelFlag() const { return &progress_.cancel; }

 protected:
  // Installs the error manager in the codec structure (before it is created).
  void Bind(jpeg_common_struct* common);

  TJpegErrorMgr err_{};
  TJpegProgress progress_{};
  jpeg_common_struct* common_ = nullptr;
};

class TJpegCompressor : public TJpegCodec {
 public:
  TJpegCompressor();
  ~TJpegCompressor();
  void AttachDestination(TStream& stream);
  jpeg_compress_struct info{};

 private:
  std::unique_ptr<TJpegDestination> destination_;
};

class TJpegDecompressor : public TJpegCodec {
 public:
  TJpegDecompressor();
  ~TJpegDecompressor();
  void AttachSource(TStream& stream);
  jpeg_decompress_struct info{};

 private:
  std::unique_ptr<TJpegSource> source_;
};

// The exception of the message code: EJPEG "uLibJPeg Error #<code>".
[[noreturn]] void RaiseJpegError(int code, std::string libraryText = {});
