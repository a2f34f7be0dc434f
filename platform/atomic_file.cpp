#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

TAtomicFile::~TAtomicFile() { Discard(); }

bool TAtomicFile::Open(const std::string& destination) {
  Discard();
  destination_ = destination;
  std::string pattern = destination + ".tmp-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  // mkstemp creates 0600; give the file the permissions an ordinary create would.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    int saved = errno;
    close(fd);
    unlink(pattern.c_str());
    errno = saved;
    return false;
  }
  temporary_ = pattern;
  failed_ = false;
  return true;
}

bool TAtomicFile::Write(const void* data, size_t size) {
  if (!file_ || failed_) return false;
  if (size && std::fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

bool TAtomicFile::Commit() {
  if (!file_) return false;
  bool ok = !failed_ && std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  if (ok && std::rename(temporary_.c_str(), destination_.c_str()) == 0) {
    temporary_.clear();
    return true;
  }
  int saved = errno;
  Discard();
  errno = saved;
  return false;
}

void TAtomicFile::Discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}
