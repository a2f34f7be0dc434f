/*
 * Moves whole files through standard input and output with raw system calls. SaveStandardInput
 * needs an existing folder, such as the one a TPrivateFolder makes, and that object must outlive
 * the use of the saved file, since its destructor deletes the folder.
 */
#include "cli/pipe_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr size_t kChunk = 1 << 16;

// Writes all of data to fd; false with errno set when it fails.
bool WriteAll(int fd, const char* data, size_t size) {
  // write may take only part of the data, so the loop goes on from where it stopped; an
  // interrupted call is simply repeated.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

TPrivateFolder::TPrivateFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/pikra-cli-XXXXXX";
  if (mkdtemp(pattern.data())) path_ = pattern;
}

TPrivateFolder::~TPrivateFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

bool SaveStandardInput(const std::string& folder, std::string& path, std::string& reason) {
  path = folder + "/stdin";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    reason = ErrnoText();
    return false;
  }
  char buffer[kChunk];
  bool ok = true;
  while (ok) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = WriteAll(fd, buffer, size_t(n));
  }
  // The reason is read before close, which could overwrite errno.
  if (!ok) reason = ErrnoText();
  // A failed close can be the first sign of a write error, so it counts as a failure too.
  if (::close(fd) != 0 && ok) {
    reason = ErrnoText();
    ok = false;
  }
  return ok;
}

bool WriteToStandardOutput(const std::vector<uint8_t>& bytes, std::string& reason) {
  // Text still held by stdio must go out first, or it would land behind the raw bytes.
  std::fflush(stdout);
  if (WriteAll(STDOUT_FILENO, reinterpret_cast<const char*>(bytes.data()), bytes.size())) return true;
  reason = ErrnoText();
  return false;
}
