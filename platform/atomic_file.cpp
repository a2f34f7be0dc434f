/*
 * Collects the new bytes away from the destination and puts them there only in Commit(). Open()
 * resolves the real destination, keeps its folder open as a descriptor and picks the method that
 * Commit() later switches on. Names are created, renamed and removed relative to that descriptor,
 * so the temporary and the destination stay in one folder. Steps report failure through errno,
 * which cleanup code therefore saves and restores; Fail() keeps the first error and releases
 * everything through Discard().
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/temporary_cleanup.h"

namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit for following links in one path
constexpr char kTemporaryMark[] = ".tmp-";
constexpr int kRandomChars = 6;
constexpr int kNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kKeptModeBits = 01777;  // permissions and the sticky bit, never set-user/group-ID
constexpr size_t kCopyBlock = 1 << 16;

std::atomic<bool> gAllowUnnamed{true};
// The innermost gate of this thread; the enclosing ones are reached through outer_.
thread_local TAtomicFile::TCommitGate* tCommitGate = nullptr;

// Follows the symbolic links of the path's last component, so that the link's target is what gets
// replaced (a missing target is created). False with errno ELOOP after too many links.
bool FollowLinks(std::string& path) {
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st {};
    // A path that lstat cannot examine is handed back as it stands, leaving Open() to create it or
    // fail on it.
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> target(PATH_MAX);
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return false;
    // readlink cuts a long target without saying so, so a completely filled buffer counts as too
    // long.
    if (n == 0 || size_t(n) >= target.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string link(target.data(), size_t(n));
    size_t slash = path.rfind('/');
    // A relative target counts from the link's own folder: /a/link pointing to ../c becomes
    // /a/../c.
    path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
  }
  errno = ELOOP;
  return false;
}

// "<name>.tmp-XXXXXX" with random characters, the name shortened (at a UTF-8 character boundary)
// so that the whole stays within the folder's name length limit.
std::string TemporaryName(const std::string& name, long nameMax) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random(std::random_device{}() ^ (uint64_t(getpid()) << 32));
  // With a limit of 255, the mark's 5 bytes and the 6 random ones leave 244 for the name. The
  // result can be negative for a tiny limit, hence the clamp to 0 below.
  const long room = nameMax - long(sizeof kTemporaryMark - 1) - kRandomChars;
  size_t keep = std::min(name.size(), size_t(std::max(room, 0L)));
  while (keep > 0 && keep < name.size() && (uint8_t(name[keep]) & 0xC0) == 0x80) --keep;
  std::string temporary = name.substr(0, keep) + kTemporaryMark;
  for (int i = 0; i < kRandomChars; ++i) temporary += kChars[random() % (sizeof kChars - 1)];
  return temporary;
}

// Writes all bytes at the offset, retrying after signals.
bool WriteAllAt(int fd, const char* data, size_t size, off_t offset) {
  // pwrite may take fewer bytes than offered, so the pointer, the size and the offset advance
  // together until nothing is left.
  while (size > 0) {
    ssize_t n = pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
    offset += n;
  }
  return true;
}

}  // namespace

void TAtomicFile::AllowUnnamed(bool allow) { gAllowUnnamed.store(allow); }

TAtomicFile::TCommitGate::TCommitGate(std::function<bool()> proceed)
    : proceed_(std::move(proceed)), outer_(tCommitGate) {
  tCommitGate = this;
}

// Restores the outer gate unconditionally, so gates must end in reverse order of their creation
// and on the thread that created them.
TAtomicFile::TCommitGate::~TCommitGate() { tCommitGate = outer_; }

TAtomicFile::~TAtomicFile() { Discard(); }

bool TAtomicFile::Open(const std::string& destination) {
  // An unfinished earlier write is dropped and its error cleared, so one object can write several
  // files in turn.
  Discard();
  failed_ = false;
  error_ = 0;
  std::string path = destination;
  if (!FollowLinks(path)) return Fail();
  const size_t slash = path.rfind('/');
  // "f" gives the folder ".", "/f" gives "/" and "/a/f" gives "/a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name_.empty() || name_ == "." || name_ == "..") {
    errno = EISDIR;
    return Fail();
  }
  folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return Fail();

  struct stat st {};
  exists_ = false;
  bool hardLinked = false;
  if (fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return Fail();
    }
    exists_ = S_ISREG(st.st_mode);
    mode_ = st.st_mode & kKeptModeBits;
    owner_ = st.st_uid;
    group_ = st.st_gid;
    hardLinked = exists_ && st.st_nlink > 1;
  }
  // A file with other names is overwritten where it is, so that every name sees the new content.
  if (hardLinked && OpenInPlace()) return true;
  // Also reached when a hard-linked file could not be opened in place. If both attempts fail,
  // errno is that of OpenNamed(), which the next test relies on.
  if (OpenUnnamed() || OpenNamed()) return true;
  if (exists_ && (errno == EACCES || errno == EPERM) && OpenInPlace()) return true;
  return Fail();
}

// Takes over fd: on success it belongs to file_, on failure it is closed here. Owner and mode are
// set before any byte is written, so the file never appears under its final name without them.
bool TAtomicFile::Adopt(int fd, TMethod method) {
  if (method != TMethod::InPlace) KeepOwnerAndMode(fd);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    int saved = errno;
    close(fd);
    errno = saved;
    return false;
  }
  method_ = method;
  return true;
}

bool TAtomicFile::OpenUnnamed() {
  // LinkUnnamed() can name the file only through /proc/self/fd. Checking here, before any bytes
  // exist, still leaves the named temporary as a way out.
  if (!gAllowUnnamed.load() || access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return false;
  }
  int fd = openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
  return fd >= 0 && Adopt(fd, TMethod::Unnamed);
}

bool TAtomicFile::OpenNamed() {
  int fd = -1;
  if (!NameTemporary([&](const char* name) {
        // O_EXCL turns a name already taken into EEXIST, on which NameTemporary() tries another
        // one.
        fd = openat(folder_, name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, kNewFileMode);
        return fd >= 0;
      }))
    return false;
  return Adopt(fd, TMethod::Named);
}

bool TAtomicFile::OpenInPlace() {
  // No O_TRUNC, since the old content must survive until Commit(). O_NONBLOCK keeps the open from
  // waiting if the name is a pipe, and O_NOFOLLOW refuses a link that has since taken the name.
  int target = openat(folder_, name_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (target < 0) return false;
  struct stat st {};
  FILE* staging = nullptr;
  if (fstat(target, &st) != 0 || !S_ISREG(st.st_mode) || !(staging = std::tmpfile())) {
    int saved = S_ISREG(st.st_mode) ? errno : EINVAL;
    close(target);
    errno = saved;
    return false;
  }
  target_ = target;
  oldSize_ = st.st_size;
  file_ = staging;
  method_ = TMethod::InPlace;
  return true;
}

bool TAtomicFile::NameTemporary(const std::function<bool(const char*)>& make) {
  long nameMax = fpathconf(folder_, _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = TemporaryName(name_, nameMax);
    // Registered before it exists, so that no moment passes in which a signal would leave it.
    int slot = RegisterTemporary(folder_, name.c_str());
    if (make(name.c_str())) {
      temporary_ = name;
      slot_ = slot;
      return true;
    }
    // ReleaseTemporary() may change errno, but the retry decision and the caller need the value
    // left by make.
    int saved = errno;
    ReleaseTemporary(slot);
    errno = saved;
    if (saved != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

// Discard() calls this even when there is no temporary, so ReleaseTemporary() must accept slot -1.
void TAtomicFile::ForgetTemporary() {
  ReleaseTemporary(slot_);
  slot_ = -1;
  temporary_.clear();
}

// The second fchown passes -1 for the owner, meaning "leave it", so the group can still be kept
// where a change of owner is refused. fchmod is not subject to the umask, so it sets the old bits
// exactly.
void TAtomicFile::KeepOwnerAndMode(int fd) const {
  if (!exists_) return;
  // Only the owner's own group or root's choice is allowed; a refused change keeps ours.
  if (fchown(fd, owner_, group_) != 0 && fchown(fd, uid_t(-1), group_) != 0) {
  }
  fchmod(fd, mode_);
}

bool TAtomicFile::Write(const void* data, size_t size) {
  if (!file_ || failed_) {
    errno = error_ ? error_ : EBADF;
    return false;
  }
  if (size && std::fwrite(data, 1, size, file_) != size) {
    failed_ = true;
    error_ = errno ? errno : EIO;
    errno = error_;
    return false;
  }
  return true;
}

bool TAtomicFile::Commit() {
  if (!file_) {
    errno = error_ ? error_ : EBADF;
    return false;
  }
  // fsync and the in-place copy see only what has left the stdio buffer, so the flush must come
  // first.
  if (failed_ || std::fflush(file_) != 0) return Fail();
  // Asked from the innermost gate outward, after the flush and before the destination is touched;
  // the first refusal ends the commit.
  for (TCommitGate* gate = tCommitGate; gate; gate = gate->outer_)
    if (gate->proceed_ && !gate->proceed_()) {
      errno = ECANCELED;
      return Fail();
    }
  bool placed = false;
  switch (method_) {
    case TMethod::Unnamed:
      // The data reaches the disk before the rename, so a system crash cannot leave the final name
      // pointing at content that was never written out.
      placed = fsync(fileno(file_)) == 0 && LinkUnnamed() && RenameNamed();
      break;
    case TMethod::Named:
      placed = fsync(fileno(file_)) == 0 && RenameNamed();
      break;
    case TMethod::InPlace:
      placed = CopyInPlace();
      break;
    case TMethod::None:
      errno = EBADF;
      break;
  }
  if (!placed) return Fail();
  // RenameNamed() has already cleared temporary_, so this only closes the descriptors and unlinks
  // nothing.
  Discard();
  return true;
}

// linkat cannot replace an existing name, hence the detour over a temporary one that RenameNamed()
// then moves. AT_SYMLINK_FOLLOW makes it link the open file rather than the /proc entry.
bool TAtomicFile::LinkUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fileno(file_));
  return NameTemporary(
      [&](const char* name) { return linkat(AT_FDCWD, self.c_str(), folder_, name, AT_SYMLINK_FOLLOW) == 0; });
}

bool TAtomicFile::RenameNamed() {
  // On failure temporary_ stays set, so that Discard() still removes the file.
  if (renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) return false;
  ForgetTemporary();
  return true;
}

bool TAtomicFile::CopyInPlace() {
  const int staging = fileno(file_);
  struct stat st {};
  if (fstat(staging, &st) != 0) return false;
  // Space is reserved only when the file grows; KEEP_SIZE leaves its visible length alone, and a
  // file system without fallocate goes on unreserved.
  const off_t size = st.st_size;
  // Reserving the space first finds a full disk before the file is touched.
  if (size > oldSize_ && fallocate(target_, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP)
    return false;
  std::vector<char> block(kCopyBlock);
  for (off_t at = 0; at < size;) {
    ssize_t n = pread(staging, block.data(), block.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The staging file ended before its stated size; read sets no errno for that, so one is
      // supplied.
      if (n == 0) errno = EIO;
      return false;
    }
    if (!WriteAllAt(target_, block.data(), size_t(n), at)) return false;
    at += n;
  }
  // Shortening comes last: when 60 bytes replace 100, the old tail goes only after all 60 are
  // written.
  return ftruncate(target_, size) == 0 && fsync(target_) == 0;
}

bool TAtomicFile::Fail() {
  if (!error_) error_ = errno ? errno : EIO;
  failed_ = true;
  Discard();
  errno = error_;
  return false;
}

// May be called repeatedly. The unlink needs folder_ still open, and the signal entry is dropped
// only after it. failed_ and error_ stay readable afterwards.
void TAtomicFile::Discard() {
  const int saved = errno;
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) unlinkat(folder_, temporary_.c_str(), 0);
  ForgetTemporary();
  for (int* fd : {&target_, &folder_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  method_ = TMethod::None;
  errno = saved;
}
