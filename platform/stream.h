// Byte streams: the abstract TStream with a position, and its memory and file forms. Readers and
// writers of picture files work on a TStream so that the same code writes a file or measures the
// exact byte size of a file in memory.
//   ReadBuffer reads exactly the count asked (a short read raises "Stream read error"); WriteBuffer
//   writes everything (a short write raises "Stream write error", or for a file being written
//   "Cannot write file" with the name and the system's reason, such as a full disk). Files that cannot be opened or
//   created raise "Cannot open file" / "Cannot create file" with the name and the system's reason.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/user_error.h"

class EStreamError : public EPikraException {
 public:
  using EPikraException::EPikraException;
};
// The message of a read that found fewer bytes than it needed: the data ends early.
constexpr const char* kStreamReadErrorText = "Stream read error";

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;
  // Up to count bytes from the position; the number read (0 at the end).
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes at the position, growing the stream; the number written.
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // The new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  // Cuts or extends the stream; the position stays where it was unless it lay beyond the new end.
  virtual void SetSize(int64_t size) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Beginning); }
  int64_t Size();
  void ReadBuffer(void* buffer, size_t count);
  void WriteBuffer(const void* buffer, size_t count);

 protected:
  // Raised by WriteBuffer after a short write; file streams name the file and the cause.
  [[noreturn]] virtual void RaiseWriteError();
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

  const std::vector<uint8_t>& Data() const { return data_; }
  // Moves the bytes out; the stream is empty afterwards.
  std::vector<uint8_t> Take() {
    position_ = 0;
    return std::move(data_);
  }

 private:
  std::vector<uint8_t> data_;
  size_t position_ = 0;
};

// Reads bytes that someone else keeps, without a copy (a kept file decoded again); writing raises
// "Stream write error". The bytes must outlive the stream and stay unchanged.
class TByteView : public TStream {
 public:
  explicit TByteView(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Opens a regular file for reading; a FIFO or device is refused without waiting on it. nullptr with
// errno set: EISDIR for a folder, EINVAL for any other file that is not a regular one.
FILE* OpenRegularFile(const std::string& name);

// A regular file opened for reading (see OpenRegularFile).
class TFileStream : public TStream {
 public:
  explicit TFileStream(const std::string& name);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

 private:
  FILE* file_;
};

// A file being written: the bytes go to a temporary file beside the destination, which replaces the
// destination only on Commit(). Destroyed without Commit(), it leaves the destination as it was.
class TAtomicFileStream : public TStream {
 public:
  explicit TAtomicFileStream(const std::string& name);
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  // Puts the file in place; raises "Cannot write file" when that fails.
  void Commit();

 protected:
  [[noreturn]] void RaiseWriteError() override;

 private:
  std::string name_;
  TAtomicFile file_;
};
