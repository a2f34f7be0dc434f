// Writing a file so that a failed, cancelled or killed write never damages what was there before,
// and a replaced file keeps what the user had:
//   - The bytes go to an unnamed temporary file in the destination's folder (O_TMPFILE), which a
//     killed process cannot leave behind; Commit() links it under a temporary name and renames it
//     over the destination. Where the file system has no unnamed files, a named temporary beside
//     the destination is used; it is removed on failure, on Discard() and when SIGTERM, SIGHUP or
//     SIGINT ends the process (when the program has no handler of its own for the signal).
//   - A symbolic link is followed: its target is replaced and the link stays.
//   - A replaced file keeps its permission bits (and its owner and group where the system allows);
//     a new file is created with mode 0666, so that the umask applies. The umask is never changed.
//   - Temporary names always fit the folder's name length limit: the final name is shortened.
//   - A file the user may write in a folder the user may not write, and a file with more than one
//     hard link, is overwritten in place: the bytes are collected in a private temporary file and
//     written over the file's content only by Commit(). This path is not atomic; disk space is
//     reserved first, so that a full disk is found before the file is touched.
// Destroying an uncommitted TAtomicFile leaves the destination as it was.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

class TAtomicFile {
 public:
  // How the bytes reach the destination.
  enum class TMethod { None, Unnamed, Named, InPlace };

  TAtomicFile() = default;
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // Creates the temporary file; false (with errno set) when the destination cannot be written.
  bool Open(const std::string& destination);
  // Appends bytes; false (with errno set) when the write failed (later writes and Commit then fail).
  bool Write(const void* data, size_t size);
  // Flushes and puts the bytes in place; false (with errno set) when any step failed, the
  // destination then being as it was (except on the in-place path, see above).
  bool Commit();
  // Removes the temporary file without touching the destination.
  void Discard();
  FILE* Stream() const { return file_; }
  bool Failed() const { return failed_; }
  // The system error of the first failure (0 before one).
  int Error() const { return error_; }
  TMethod Method() const { return method_; }

  // A scope in which every Commit() of this thread first asks proceed(): when it answers false,
  // the commit fails with ECANCELED and the destination stays as it was. A cancel arriving while a
  // file is encoded thus still counts until the moment the file is put in place.
  class TCommitGate {
   public:
    explicit TCommitGate(std::function<bool()> proceed);
    ~TCommitGate();
    TCommitGate(const TCommitGate&) = delete;
    TCommitGate& operator=(const TCommitGate&) = delete;

   private:
    std::function<bool()> proceed_;
    TCommitGate* outer_;
    friend class TAtomicFile;
  };

  // Test seam: false makes Open() skip unnamed temporary files, as on a file system without them.
  static void AllowUnnamed(bool allow);

 private:
  bool Fail();
  bool Adopt(int fd, TMethod method);
  // Creates a temporary name in the folder through make (false with errno on failure), retrying
  // while the name exists; the name is kept in temporary_.
  bool NameTemporary(const std::function<bool(const char*)>& make);
  void ForgetTemporary();
  bool OpenUnnamed();
  bool OpenNamed();
  bool OpenInPlace();
  void KeepOwnerAndMode(int fd) const;
  bool LinkUnnamed();
  bool RenameNamed();
  bool CopyInPlace();

  std::string name_;       // the destination's name in its folder, symbolic links followed
  std::string temporary_;  // the named temporary in the folder, while there is one
  int slot_ = -1;          // its entry for removal on a signal
  int folder_ = -1;        // the destination's folder
  int target_ = -1;        // the destination itself, on the in-place path
  FILE* file_ = nullptr;
  TMethod method_ = TMethod::None;
  bool exists_ = false;    // the destination is a regular file to be replaced
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  off_t oldSize_ = 0;
  bool failed_ = false;
  int error_ = 0;
};
