/*
 * Connects libjpeg's C callbacks to C++ streams, progress reports and exceptions. A constructor
 * binds the error manager and creates the codec structure; the attach and progress calls then hang
 * their managers on it, and Run executes each step. During a step libjpeg calls back into the
 * functions here, which recover their own state by casting the manager pointer, as the library's
 * struct is the first member of each. An error or a caught C++ exception leaves the step by
 * longjmp to RunGuarded, and Run turns that into a throw once no libjpeg frame is left on the
 * stack.
 */
#include "formats/jpeg_binding.h"

#include <chrono>

namespace {

int64_t TickCount() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr int64_t kReportInterval = 100;
const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

TJpegErrorMgr& ErrorOf(j_common_ptr cinfo) { return *reinterpret_cast<TJpegErrorMgr*>(cinfo->err); }

// The jump target exists only while RunGuarded is on the stack, so a libjpeg call that can fail
// has to be made through Run.
void OnErrorExit(j_common_ptr cinfo) { longjmp(ErrorOf(cinfo).jump, 1); }
void OnOutputMessage(j_common_ptr) {}
void OnEmitMessage(j_common_ptr, int) {}
void OnFormatMessage(j_common_ptr, char* buffer) { buffer[0] = '\0'; }
void OnResetErrorMgr(j_common_ptr cinfo) {
  cinfo->err->num_warnings = 0;
  cinfo->err->msg_code = 0;
}

// Runs our own code from inside a callback: an exception is kept and the codec is left through
// the error exit's jump.
template <class Body>
void Guard(TJpegErrorMgr& err, Body body) {
  bool failed = false;
  try {
    body();
  } catch (...) {
    err.failure = std::current_exception();
    failed = true;
  }
  // The jump waits until the handler has ended, because longjmp out of a catch block would skip
  // the end of the exception's handling.
  if (failed) longjmp(err.jump, 1);
}

void OnProgress(j_common_ptr cinfo) {
  auto& p = *reinterpret_cast<TJpegProgress*>(cinfo->progress);
  int64_t now = TickCount();
  if (now - p.lastTick < kReportInterval) return;
  p.lastTick = now;
  if (p.pub.pass_limit <= 0 || p.pub.total_passes <= 0) return;
  // Finished passes count 100 each: at row 50 of 200 in the second of two passes, (25 + 100) / 2
  // gives 62.
  int percent = static_cast<int>((p.pub.pass_counter * 100 / p.pub.pass_limit + p.pub.completed_passes * 100) /
                                 p.pub.total_passes);
  if (percent <= p.maxPercent) return;
  p.maxPercent = percent;
  Guard(*p.err, [&] { p.callback(p.index, percent, p.phase, p.cancel); });
}

void OnInitDestination(j_compress_ptr cinfo) {
  auto& d = *reinterpret_cast<TJpegDestination*>(cinfo->dest);
  d.pub.next_output_byte = d.buffer;
  d.pub.free_in_buffer = sizeof d.buffer;
}

boolean OnEmptyOutputBuffer(j_compress_ptr cinfo) {
  auto& d = *reinterpret_cast<TJpegDestination*>(cinfo->dest);
  // The whole buffer is written whatever free_in_buffer says, since libjpeg does not keep that
  // field current when it makes this call.
  Guard(*d.err, [&] { d.stream->WriteBuffer(d.buffer, sizeof d.buffer); });
  d.pub.next_output_byte = d.buffer;
  d.pub.free_in_buffer = sizeof d.buffer;
  return TRUE;
}

void OnTermDestination(j_compress_ptr cinfo) {
  auto& d = *reinterpret_cast<TJpegDestination*>(cinfo->dest);
  // Only the filled part remains to be written: with 81000 of the 81920 bytes free, n is 920.
  size_t n = sizeof d.buffer - d.pub.free_in_buffer;
  Guard(*d.err, [&] { d.stream->WriteBuffer(d.buffer, n); });
}

void OnInitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<TJpegSource*>(cinfo->src)->startOfFile = true;
}

// The next block of the stream; at its end an end-of-image marker (with the codec's warning, which
// is silent), so a truncated stream still decodes. An empty stream is the codec's error.
boolean OnFillInputBuffer(j_decompress_ptr cinfo) {
  auto& s = *reinterpret_cast<TJpegSource*>(cinfo->src);
  size_t n = 0;
  Guard(*s.err, [&] { n = s.stream->Read(s.buffer, sizeof s.buffer); });
  if (n == 0) {
    // ERREXIT does not return; it ends in OnErrorExit's jump.
    if (s.startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    s.buffer[0] = kEndOfImage[0];
    s.buffer[1] = kEndOfImage[1];
    n = 2;
  }
  s.pub.next_input_byte = s.buffer;
  s.pub.bytes_in_buffer = n;
  s.startOfFile = false;
  return TRUE;
}

void OnSkipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr& src = *cinfo->src;
  if (count <= 0) return;
  // With 10 bytes buffered, a skip of 4106 drops those 10, refills and takes the other 4096 from
  // the new block. Past the end of the stream each refill still yields two bytes, so the loop
  // ends.
  while (count > static_cast<long>(src.bytes_in_buffer)) {
    count -= static_cast<long>(src.bytes_in_buffer);
    src.fill_input_buffer(cinfo);
  }
  src.next_input_byte += count;
  src.bytes_in_buffer -= static_cast<size_t>(count);
}

void OnTermSource(j_decompress_ptr) {}

// The only frame that calls setjmp; it holds nothing with a destructor.
__attribute__((noinline)) bool RunGuarded(TJpegErrorMgr* err, TJpegCodec::TStep step, void* context) {
  // A jump arrives here as a second return with the value 1, so false means the step was abandoned
  // midway.
  if (setjmp(err->jump)) return false;
  step(context);
  return true;
}

}  // namespace

void RaiseJpegError(int code, std::string libraryText) {
  EJPEG error("uLibJPeg Error #" + std::to_string(code));
  error.SetLibraryText(std::move(libraryText));
  throw error;
}

void TJpegCodec::Bind(jpeg_common_struct* common) {
  common_ = common;
  jpeg_std_error(&err_.pub);
  // Saved before the replacement below, which blanks the text; Run needs the original to word its
  // error.
  err_.formatMessage = err_.pub.format_message;
  err_.pub.error_exit = OnErrorExit;
  err_.pub.output_message = OnOutputMessage;
  err_.pub.emit_message = OnEmitMessage;
  err_.pub.format_message = OnFormatMessage;
  err_.pub.reset_error_mgr = OnResetErrorMgr;
  // Set before the structure is created, because creation can already report an error through it.
  common->err = &err_.pub;
}

void TJpegCodec::Run(TStep step, void* context) {
  if (RunGuarded(&err_, step, context)) return;
  // Checked first, because Guard's jump lands in the same place as a codec error but leaves no
  // message code of its own.
  if (err_.failure) std::rethrow_exception(err_.failure);
  char text[JMSG_LENGTH_MAX] = {};
  err_.formatMessage(common_, text);
  RaiseJpegError(err_.pub.msg_code, text);
}

void TJpegCodec::InstallProgress(TProgressCallback callback, int index, const char* phase) {
  progress_.pub.progress_monitor = OnProgress;
  progress_.err = &err_;
  progress_.callback = callback;
  progress_.index = index;
  progress_.phase = phase;
  progress_.maxPercent = 0;
  progress_.lastTick = 0;
  progress_.cancel = false;
  common_->progress = &progress_.pub;
  // Called outside any libjpeg frame, so an exception from the callback can propagate without
  // Guard.
  callback(index, 0, progress_.phase, progress_.cancel);
}

TJpegCompressor::TJpegCompressor() {
  Bind(reinterpret_cast<j_common_ptr>(&info));
  Run([](void* c) { jpeg_create_compress(static_cast<j_compress_ptr>(c)); }, &info);
}

TJpegCompressor::~TJpegCompressor() { jpeg_destroy_compress(&info); }

void TJpegCompressor::AttachDestination(TStream& stream) {
  destination_ = std::make_unique<TJpegDestination>();
  destination_->pub.init_destination = OnInitDestination;
  destination_->pub.empty_output_buffer = OnEmptyOutputBuffer;
  destination_->pub.term_destination = OnTermDestination;
  // Only the pointer is kept, so the stream has to outlive the compression.
  destination_->stream = &stream;
  destination_->err = &err_;
  info.dest = &destination_->pub;
}

TJpegDecompressor::TJpegDecompressor() {
  Bind(reinterpret_cast<j_common_ptr>(&info));
  Run([](void* c) { jpeg_create_decompress(static_cast<j_decompress_ptr>(c)); }, &info);
}

TJpegDecompressor::~TJpegDecompressor() { jpeg_destroy_decompress(&info); }

void TJpegDecompressor::AttachSource(TStream& stream) {
  source_ = std::make_unique<TJpegSource>();
  source_->pub.init_source = OnInitSource;
  source_->pub.fill_input_buffer = OnFillInputBuffer;
  source_->pub.skip_input_data = OnSkipInputData;
  source_->pub.resync_to_restart = jpeg_resync_to_restart;
  source_->pub.term_source = OnTermSource;
  // An empty buffer makes the codec's first read go through OnFillInputBuffer.
  source_->pub.bytes_in_buffer = 0;
  source_->pub.next_input_byte = nullptr;
  source_->stream = &stream;
  source_->err = &err_;
  info.src = &source_->pub;
}
