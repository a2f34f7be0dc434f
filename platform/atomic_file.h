// Writing a file so that a failed or cancelled write never damages what was there before: the bytes
// go to a temporary file beside the destination, which replaces the destination by a rename only
// when Commit() is called. Destroying an uncommitted TAtomicFile removes the temporary file.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

class TAtomicFile {
 public:
  TAtomicFile() = default;
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // Creates the temporary file; false (with errno set) when the folder does not admit it.
  bool Open(const std::string& destination);
  // Appends bytes; false when the write failed (later writes and Commit then fail too).
  bool Write(const void* data, size_t size);
  // Flushes, closes and renames over the destination; false when any step failed.
  bool Commit();
  // Removes the temporary file without touching the destination.
  void Discard();
  FILE* Stream() const { return file_; }
  bool Failed() const { return failed_; }

 private:
  std::string destination_, temporary_;
  FILE* file_ = nullptr;
  bool failed_ = false;
};
