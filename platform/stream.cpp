/*
 * Gives one set of byte-stream calls to memory, to borrowed bytes, to a file being read and to a
 * file being written. The base class builds its exact-count and size helpers on the virtual Read,
 * Write and Seek, so a subclass reports a short count and the helper turns it into an exception.
 * The file forms share the seek helper and the errno-based error text. The atomic form must end
 * with Commit, or the destination stays as it was.
 */
#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/global_memory.h"

namespace {

// Reads errno when called, so it must still hold the cause of the failure.
[[noreturn]] void RaiseFileError(const char* what, const std::string& name) {
  throw EStreamError(std::string(what) + " \"" + name + "\": " + std::strerror(errno));
}

int Whence(TSeekOrigin origin) {
  // Indexed by the enum's value, so the order here must match TSeekOrigin.
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  return kWhence[static_cast<int>(origin)];
}

int64_t SeekFile(FILE* file, int64_t offset, TSeekOrigin origin) {
  if (!file || fseeko(file, offset, Whence(origin)) != 0) throw EStreamError("Stream seek error");
  return ftello(file);
}

void TruncateFile(FILE* file, int64_t size) {
  // Buffered bytes go out before the cut; flushed later, they could land past the new end.
  if (!file || std::fflush(file) != 0 || ftruncate(fileno(file), size) != 0) throw EStreamError("Stream write error");
}

}  // namespace

int64_t TStream::Size() {
  // The size is found by seeking to the end, so the position is saved first and put back
  // afterwards.
  int64_t position = Position();
  int64_t size = Seek(0, TSeekOrigin::End);
  SetPosition(position);
  return size;
}

void TStream::ReadBuffer(void* buffer, size_t count) {
  if (Read(buffer, count) != count) throw EStreamError(kStreamReadErrorText);
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
  if (Write(buffer, count) != count) RaiseWriteError();
}

void TStream::RaiseWriteError() { throw EStreamError("Stream write error"); }

size_t TMemoryStream::Read(void* buffer, size_t count) {
  // Seek may leave the position past the end; testing that first keeps the unsigned subtraction
  // from wrapping.
  size_t n = position_ < data_.size() ? std::min(count, data_.size() - position_) : 0;
  if (n) std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  try {
    // A write past the end fills the gap with zeros: with 10 bytes and position 15, writing 5
    // grows the data to 20 and bytes 10 to 14 are zero.
    if (data_.size() < position_ + count) data_.resize(position_ + count);
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory();
  }
  std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::Beginning ? 0
                 : origin == TSeekOrigin::Current ? static_cast<int64_t>(position_)
                                                  : static_cast<int64_t>(data_.size());
  // Only a negative result is refused; a position past the end is allowed and the data grows at
  // the next write. With 100 bytes, offset -10 from End gives 90.
  if (base + offset < 0) throw EStreamError("Stream seek error");
  position_ = static_cast<size_t>(base + offset);
  return base + offset;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Stream write error");
  try {
    data_.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory();
  }
  position_ = std::min(position_, data_.size());
}

size_t TByteView::Read(void* buffer, size_t count) {
  const size_t n = position_ < size_ ? std::min(count, size_ - position_) : 0;
  if (n) std::memcpy(buffer, data_ + position_, n);
  position_ += n;
  return n;
}

size_t TByteView::Write(const void*, size_t) { throw EStreamError("Stream write error"); }

int64_t TByteView::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == TSeekOrigin::Beginning ? 0
                       : origin == TSeekOrigin::Current ? static_cast<int64_t>(position_)
                                                        : static_cast<int64_t>(size_);
  if (base + offset < 0) throw EStreamError("Stream seek error");
  position_ = static_cast<size_t>(base + offset);
  return base + offset;
}

void TByteView::SetSize(int64_t) { throw EStreamError("Stream write error"); }

FILE* OpenRegularFile(const std::string& name) {
  // Non-blocking, so that opening a FIFO returns at once; then only a regular file is kept.
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Becomes 0 only for a regular file; otherwise it holds the errno value to report.
  int error = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? 0 : EINVAL;
  // Non-blocking mode was needed only for the open, so it is cleared before reading.
  if (!error && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;
  FILE* file = error ? nullptr : fdopen(fd, "rb");
  if (!file) {
    // No earlier error means fdopen failed, and the descriptor is still ours to close. The cause
    // is kept aside because close may change errno.
    if (!error) error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

TFileStream::TFileStream(const std::string& name) : file_(OpenRegularFile(name)) {
  // Throwing here means the destructor never runs, so fclose gets no null file.
  if (!file_) RaiseFileError("Cannot open file", name);
}

TFileStream::~TFileStream() { std::fclose(file_); }

size_t TFileStream::Read(void* buffer, size_t count) { return std::fread(buffer, 1, count, file_); }

// Zero makes WriteBuffer raise for any non-zero count.
size_t TFileStream::Write(const void*, size_t) { return 0; }

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) { return SeekFile(file_, offset, origin); }

void TFileStream::SetSize(int64_t) { throw EStreamError("Stream write error"); }

TAtomicFileStream::TAtomicFileStream(const std::string& name) : name_(name) {
  if (!file_.Open(name)) RaiseFileError("Cannot create file", name);
}

size_t TAtomicFileStream::Read(void*, size_t) { return 0; }

size_t TAtomicFileStream::Write(const void* buffer, size_t count) {
  return file_.Write(buffer, count) ? count : 0;
}

int64_t TAtomicFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  return SeekFile(file_.Stream(), offset, origin);
}

void TAtomicFileStream::SetSize(int64_t size) {
  TruncateFile(file_.Stream(), size);
  // Truncating does not move the file position, so one beyond the new end is pulled back;
  // otherwise the next write would leave a gap.
  if (ftello(file_.Stream()) > size) SeekFile(file_.Stream(), size, TSeekOrigin::Beginning);
}

void TAtomicFileStream::RaiseWriteError() {
  // Uses the error kept by the file object, or EIO when it has none, since errno may have changed
  // since the failed write.
  errno = file_.Error() ? file_.Error() : EIO;
  RaiseFileError("Cannot write file", name_);
}

void TAtomicFileStream::Commit() {
  if (!file_.Commit()) RaiseFileError("Cannot write file", name_);
}
