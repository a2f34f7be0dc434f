#include "formats/png_binding.h"

#include <csetjmp>
#include <cstring>

#include "platform/message_box.h"

namespace {

constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
constexpr png_uint_32 kMaxAncillaryChunks = 1000;
// Ancillary chunks of any length whose content the reader does not use, as libpng lists them.
constexpr png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0hIST\0pCAL\0sCAL";

TPngSession::TState& StateOf(png_structp png) {
  return *static_cast<TPngSession::TState*>(png_get_error_ptr(png));
}

// Shows a libpng text when the session asks for it; nothing may escape into libpng.
void ShowLibraryText(const TPngSession::TState& state, png_const_charp text) noexcept {
  if (!state.showMessages) return;
  try {
    ShowMessageBoxV(text, "エラー", TMessageIcon::Error);
  } catch (...) {
  }
}

void OnError(png_structp png, png_const_charp text) {
  TPngSession::TState& state = StateOf(png);
  std::snprintf(state.message, sizeof state.message, "%s", text);
  ShowLibraryText(state, text);
  png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp text) { ShowLibraryText(StateOf(png), text); }

// Stream transfers: an exception of the stream is kept and libpng is left by its own exit.
template <class Body>
void Transfer(png_structp png, Body transfer) {
  TPngSession::TState& state = StateOf(png);
  bool failed = false;
  try {
    transfer(*state.stream);
  } catch (...) {
    *state.failure = std::current_exception();
    failed = true;
  }
  if (failed) png_longjmp(png, 1);
}

void OnRead(png_structp png, png_bytep data, png_size_t length) {
  Transfer(png, [&](TStream& s) { s.ReadBuffer(data, length); });
}

void OnWrite(png_structp png, png_bytep data, png_size_t length) {
  Transfer(png, [&](TStream& s) { s.WriteBuffer(data, length); });
}

void OnFlush(png_structp) {}

// The only frame that calls setjmp; it holds nothing with a destructor.
__attribute__((noinline)) bool RunGuarded(png_structp png, png_infop info, TPngSession::TStep step,
                                          void* context) {
  if (setjmp(png_jmpbuf(png))) return false;
  step(png, info, context);
  return true;
}

}  // namespace

TPngSession::TPngSession(TStream& stream, TDirection direction)
    : direction_(direction), state_{&stream, direction == Writing, &failure_, {}} {
  if (direction == Writing) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state_, OnError, OnWarning);
    if (!png_) throw EUserError("WritePngFile: png_create_write_struct Failed");
    info_ = png_create_info_struct(png_);
    if (!info_) {
      png_destroy_write_struct(&png_, nullptr);
      throw EUserError("WritePngFile: png_create_info_struct Failed");
    }
    png_set_write_fn(png_, &state_, OnWrite, OnFlush);
  } else {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state_, OnError, OnWarning);
    if (!png_) throw EUserError("PNGLoadFromStream: png_create_read_struct Failed");
    info_ = png_create_info_struct(png_);
    if (!info_) {
      png_destroy_read_struct(&png_, nullptr, nullptr);
      throw EUserError("PNGLoadFromStream: png_create_info_struct Failed");
    }
    png_set_read_fn(png_, &state_, OnRead);
    // Chunk lengths are the file's word. libpng would allocate what a text, profile or palette
    // chunk's length says (its size check is only a warning when reading), so the ancillary chunks
    // that can be large, and every unknown one, are skipped unread; the others get a few megabytes
    // and a bounded count, and the picture's size is left to the program's own limit.
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, sizeof kSkippedChunks / 5);
    png_set_chunk_malloc_max(png_, kMaxChunkBytes);
    png_set_chunk_cache_max(png_, kMaxAncillaryChunks);
    png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  }
}

TPngSession::~TPngSession() {
  if (direction_ == Writing)
    png_destroy_write_struct(&png_, &info_);
  else
    png_destroy_read_struct(&png_, &info_, nullptr);
}

void TPngSession::Run(TStep step, void* context) {
  if (RunGuarded(png_, info_, step, context)) return;
  if (failure_) std::rethrow_exception(failure_);
  throw ELongJump(std::string(state_.message) + "\r\nlongjmp が実行されました。");
}
