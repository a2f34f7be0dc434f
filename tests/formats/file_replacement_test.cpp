// What replacing a file keeps, for every file form the program writes: one table of cases, each
// run with every writer (BMP, PNG, GIF, JPEG, and the bare atomic file the settings use).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "common/temp_folder.h"
#include "formats/gif_file.h"
#include "formats/jpeg_file.h"
#include "formats/png_file.h"
#include "formats/bmp_file.h"
#include "platform/atomic_file.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using testutil::ReadFileBytes;
using testutil::WriteFileBytes;

// The cases compare files with this: equal means the file was left alone, different means it was
// replaced. The symbolic link case writes the same three bytes through Put, so the comparison
// holds there too.
const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

// How a write is stopped half-way (through the progress callback, or after the first bytes).
enum class TStop { None, Cancel, Kill, Terminate };

// Report runs in the middle of the write, so either signal hits the process that is writing; cases
// that send one must go through InChild. SIGKILL cannot be caught and leaves no chance to tidy up,
// while SIGTERM can be handled first.
struct TStopper {
  TStop stop;
  void Report(int, int, const std::string&, bool& cancel) {
    if (stop == TStop::Cancel) cancel = true;
    if (stop == TStop::Kill) raise(SIGKILL);
    if (stop == TStop::Terminate) raise(SIGTERM);
  }
};

// A writer: "" on success, else the error text.
struct TWriter {
  const char* name;
  const char* extension;
  bool stoppable;  // takes a progress callback, so that a write can be stopped half-way
  // The BMP and GIF writers ignore the TStop and would finish the write, so the runner skips them
  // in cases that need a stop. A cancelled write must also give "", so a case tells it from a
  // success by the file's content.
  std::function<std::string(const std::string&, TStop)> write;
};

std::string Caught(const std::function<void()>& write) {
  try {
    write();
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

struct TPictures {
  TrecPicture palette = testutil::MakePicture(64, 64, 8, 16);
  TrecPicture rgb = testutil::MakePicture(64, 64, 24, 0);
  ~TPictures() {
    RecPictureFree(palette);
    RecPictureFree(rgb);
  }
};

// The pictures are built on the first call. C++ lets one thread build them while the others wait,
// which matters because the first case may enter here from four threads at once.
const TPictures& Pictures() {
  static const TPictures pictures;
  return pictures;
}

const std::vector<TWriter>& Writers() {
  static const std::vector<TWriter> writers = {
      {"BMP", ".bmp", false,
       [](const std::string& path, TStop) {
         const TrecPicture& p = Pictures().palette;
         return Caught([&] {
           // SaveBmpFile reports failure through its result, so errno has to be read before
           // another call changes it. The full disk case searches the message for this text.
           if (!SaveBmpFile(path, p.pBIHeader, p.pBits, true)) throw std::runtime_error(std::strerror(errno));
         });
       }},
      {"PNG", ".png", true,
       [](const std::string& path, TStop stop) {
         const TrecPicture& p = Pictures().palette;
         TStopper stopper{stop};
         bool cancel = false;
         return Caught([&] {
           WritePngFile(path, p.pBIHeader, p.pBits, -1, false, 0,
                        TProgressCallback::Of<TStopper, &TStopper::Report>(stopper), cancel);
         });
       }},
      {"GIF", ".gif", false,
       [](const std::string& path, TStop) {
         const TrecPicture& p = Pictures().palette;
         return Caught([&] { WriteGifFile(path, p.pBIHeader, p.pBits, -1, false); });
       }},
      {"JPEG", ".jpg", true,
       [](const std::string& path, TStop stop) {
         const TrecPicture& p = Pictures().rgb;
         TStopper stopper{stop};
         bool cancel = false;
         return Caught([&] {
           WriteJpegFile(path, p.pBIHeader, p.pBits, 80, false, 0,
                         TProgressCallback::Of<TStopper, &TStopper::Report>(stopper), cancel);
         });
       }},
      {"atomic file", ".ini", true,
       [](const std::string& path, TStop stop) {
         TAtomicFile file;
         const std::string text(100000, 'n');
         // Half of the 100000 bytes are written before the stop, so it hits a file that has data
         // but no Commit. On failure the error text is built before the destructor of file runs
         // and could change errno.
         if (!file.Open(path) || !file.Write(text.data(), text.size() / 2)) return std::string(std::strerror(errno));
         TStopper stopper{stop};
         bool cancel = false;
         stopper.Report(0, 50, "", cancel);
         // Leaving without Commit is how this writer cancels: file goes out of scope here, and the
         // cancel case then expects the old content and no leftover.
         if (cancel) return std::string();
         if (!file.Write(text.data(), text.size() / 2) || !file.Commit()) return std::string(std::strerror(errno));
         return std::string();
       }},
  };
  return writers;
}

// The folder's entries other than those named.
std::vector<std::string> OtherEntries(const std::string& folder, const std::vector<std::string>& known) {
  std::vector<std::string> others;
  // The listing covers one level, names with a leading dot included. A leftover in a subfolder
  // needs a call of its own, as the symbolic link case makes for "real".
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

// The umask as the kernel reports it, read without changing it.
std::string ProcessUmask() {
  // umask() can be read only by setting it, which would disturb the writers being watched. From a
  // line such as "Umask:", a tab and "0027", the search starting at index 6 skips the label and
  // the blanks and leaves "0027".
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 6));
  return "";
}

// lstat describes a symbolic link itself, which lets a case see that the link is still one; Inode
// uses stat and follows it. A path that cannot be read gives 0.
mode_t Mode(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode;
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// Runs the writer in a child process (as the unprivileged user "nobody" when asked and running as
// root) and returns how the child ended: its exit code, or 128 + the signal that ended it.
int InChild(const std::function<bool()>& body, bool unprivileged) {
  pid_t pid = fork();
  if (pid == 0) {
    // The group goes first, because after setuid the process may no longer change it. Exit code 3
    // keeps a failed switch apart from a body that returned false, which gives 1.
    if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    // _exit skips the exit handlers and buffered output inherited from the parent, which would
    // otherwise run or appear twice. A failed EXPECT in the child does not reach the parent, so
    // the body's bool must carry the result.
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

struct TCase {
  const char* name;
  bool needsStop;    // only for writers that can be stopped half-way
  bool unnamedOnly;  // a killed process can remove no named temporary
  std::function<void(const TTempFolder&, const TWriter&)> run;
};

// Written with the old content 'old' and the mode, the file's path.
std::string OldFile(const TTempFolder& folder, const std::string& name, mode_t mode) {
  std::string path = folder.Path() + "/" + name;
  WriteFileBytes(path, kOld);
  // chmod is not subject to the umask, so the file has exactly this mode whatever the test runs
  // under.
  chmod(path.c_str(), mode);
  return path;
}

const TCase kCases[] = {
    {"new files get 0666 less the umask, also while other threads write", false, false,
     [](const TTempFolder& folder, const TWriter& w) {
       // 0666 without the bits of 027 leaves 0640, the mode checked for each file below.
       const mode_t old = umask(027);
       // The umask is shared by all threads: watched while they write, it must never change.
       std::atomic<bool> done{false};
       // A plain int is enough: the watcher alone writes it, and it is read after the watcher has
       // been joined.
       int changes = 0;
       std::thread watcher([&] {
         while (!done.load())
           if (ProcessUmask() != "0027") ++changes;
       });
       std::vector<std::thread> threads;
       for (int t = 0; t < 4; ++t)
         threads.emplace_back([&, t] {
           // t * 10 + i gives the names 0 to 39 without a repeat, so no two threads write the same
           // file and the count below must be 40.
           for (int i = 0; i < 10; ++i)
             EXPECT_EQ(w.write(folder.Path() + "/" + std::to_string(t * 10 + i) + w.extension, TStop::None), "");
         });
       for (auto& thread : threads) thread.join();
       done.store(true);
       watcher.join();
       EXPECT_EQ(changes, 0);
       // umask returns the value it replaces, so this one call restores the old umask and checks
       // that 027 was still in force.
       EXPECT_EQ(umask(old), mode_t(027));
       int files = 0;
       for (const auto& entry : fs::directory_iterator(folder.Path())) {
         EXPECT_EQ(Mode(entry.path().string()) & 07777, mode_t(0640)) << entry.path();
         ++files;
       }
       EXPECT_EQ(files, 40);
     }},
    {"a private file stays private", false, false,
     [](const TTempFolder& folder, const TWriter& w) {
       // Under a umask such as 022 a new file would get 0644, so 0600 after the write shows that
       // the mode came from the earlier file.
       std::string path = OldFile(folder, std::string("private") + w.extension, 0600);
       EXPECT_EQ(w.write(path, TStop::None), "");
       EXPECT_EQ(Mode(path) & 07777, mode_t(0600));
       EXPECT_NE(ReadFileBytes(path), kOld);
     }},
    {"a symbolic link stays and its target is replaced", false, false,
     [](const TTempFolder& folder, const TWriter& w) {
       std::string target = folder.Put(std::string("real/picture") + w.extension, "old");
       std::string link = folder.Path() + "/link" + w.extension;
       // The link text is relative and counts from the link's own folder. A writer that resolved
       // it from the working directory would miss the target.
       ASSERT_EQ(symlink((std::string("real/picture") + w.extension).c_str(), link.c_str()), 0);
       EXPECT_EQ(w.write(link, TStop::None), "");
       EXPECT_TRUE(S_ISLNK(Mode(link)));
       EXPECT_NE(ReadFileBytes(target), kOld);
       EXPECT_EQ(OtherEntries(folder.Path() + "/real", {std::string("picture") + w.extension}).size(), 0u);
       EXPECT_EQ(OtherEntries(folder.Path(), {"real", std::string("link") + w.extension}).size(), 0u);
     }},
    {"names up to the file system's limit", false, false,
     [](const TTempFolder& folder, const TWriter& w) {
       // With ".bmp" this gives 83 characters of 3 bytes, then two "x": 249 + 2 + 4 = 255. A
       // temporary named by adding anything to this name would be too long to create.
       std::string name;
       while (name.size() + 3 + std::strlen(w.extension) <= 255) name += "あ";  // 3 bytes of UTF-8 each
       while (name.size() + std::strlen(w.extension) < 255) name += "x";
       name += w.extension;
       ASSERT_EQ(name.size(), 255u);
       std::string path = OldFile(folder, name, 0644);
       EXPECT_EQ(w.write(path, TStop::None), "");
       EXPECT_NE(ReadFileBytes(path), kOld);
       EXPECT_EQ(OtherEntries(folder.Path(), {name}).size(), 0u);
     }},
    {"a writable file in a folder the user may not write is overwritten in place", false, false,
     [](const TTempFolder& folder, const TWriter& w) {
       std::string sub = folder.Path() + "/locked";
       fs::create_directory(sub);
       std::string path = sub + "/picture" + w.extension;
       WriteFileBytes(path, kOld);
       chmod(path.c_str(), 0644);
       // The child gives up root before writing, so the file must belong to the user it becomes,
       // or mode 0644 would refuse the write.
       if (geteuid() == 0 && chown(path.c_str(), 65534, 65534) != 0) FAIL();
       chmod(folder.Path().c_str(), 0755);
       // Without write permission on the folder, no temporary can be created beside the file and
       // nothing renamed over it. The unchanged inode below then proves that the file itself was
       // rewritten.
       chmod(sub.c_str(), 0555);
       const ino_t inode = Inode(path);
       EXPECT_EQ(InChild([&] { return w.write(path, TStop::None).empty(); }, true), 0);
       // Write permission returns before the case ends, since an ordinary user could not delete
       // the file from the locked folder.
       chmod(sub.c_str(), 0755);
       EXPECT_NE(ReadFileBytes(path), kOld);
       EXPECT_EQ(Inode(path), inode);
       EXPECT_EQ(Mode(path) & 07777, mode_t(0644));
       EXPECT_EQ(OtherEntries(sub, {std::string("picture") + w.extension}).size(), 0u);
     }},
    {"every hard link sees the new content", false, false,
     [](const TTempFolder& folder, const TWriter& w) {
       std::string path = OldFile(folder, std::string("a") + w.extension, 0644);
       std::string other = folder.Path() + "/b" + w.extension;
       // Renaming a new file over one name would leave the other with the old content. Both names
       // must therefore still share one inode afterwards.
       ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
       EXPECT_EQ(w.write(path, TStop::None), "");
       EXPECT_NE(ReadFileBytes(path), kOld);
       EXPECT_EQ(ReadFileBytes(other), ReadFileBytes(path));
       EXPECT_EQ(Inode(path), Inode(other));
     }},
    {"a full disk keeps the earlier file, leaves no temporary and names the cause", false, false,
     [](const TTempFolder& folder, const TWriter& w) {
       std::string path = OldFile(folder, std::string("full") + w.extension, 0644);
       struct rlimit old {};
       getrlimit(RLIMIT_FSIZE, &old);
       struct rlimit small = old;
       // A file size limit of 64 bytes stands in for the full disk. Only the soft limit is
       // lowered, so it can be raised again without privileges.
       small.rlim_cur = 64;
       // This must come before the limit: by default SIGXFSZ ends the process, and only when it is
       // ignored does the write fail with EFBIG.
       auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
       setrlimit(RLIMIT_FSIZE, &small);
       std::string message = w.write(path, TStop::None);
       // The limit holds for the whole process, including test output sent to a file, so it is
       // lifted before the checks can print.
       setrlimit(RLIMIT_FSIZE, &old);
       std::signal(SIGXFSZ, oldHandler);
       EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
       EXPECT_EQ(ReadFileBytes(path), kOld);
       EXPECT_EQ(OtherEntries(folder.Path(), {std::string("full") + w.extension}).size(), 0u);
     }},
    {"a folder in the file's place is refused and stays", false, false,
     [](const TTempFolder& folder, const TWriter& w) {
       std::string path = folder.Path() + "/dir" + w.extension;
       fs::create_directory(path);
       EXPECT_NE(w.write(path, TStop::None), "");
       EXPECT_TRUE(fs::is_directory(path));
       EXPECT_EQ(OtherEntries(folder.Path(), {std::string("dir") + w.extension}).size(), 0u);
     }},
    {"a cancel keeps the earlier file and leaves no temporary", true, false,
     [](const TTempFolder& folder, const TWriter& w) {
       std::string path = OldFile(folder, std::string("cancel") + w.extension, 0644);
       EXPECT_EQ(w.write(path, TStop::Cancel), "");
       EXPECT_EQ(ReadFileBytes(path), kOld);
       EXPECT_EQ(OtherEntries(folder.Path(), {std::string("cancel") + w.extension}).size(), 0u);
     }},
    {"a killed process leaves no temporary", true, true,
     [](const TTempFolder& folder, const TWriter& w) {
       std::string path = OldFile(folder, std::string("kill") + w.extension, 0644);
       EXPECT_EQ(InChild([&] { return w.write(path, TStop::Kill).empty(); }, false), 128 + SIGKILL);
       EXPECT_EQ(ReadFileBytes(path), kOld);
       EXPECT_EQ(OtherEntries(folder.Path(), {std::string("kill") + w.extension}).size(), 0u);
     }},
    {"SIGTERM removes a named temporary where there are no unnamed ones", true, false,
     [](const TTempFolder& folder, const TWriter& w) {
       std::string path = OldFile(folder, std::string("term") + w.extension, 0644);
       const int how = InChild(
           [&] {
             // This runs after the fork, so it changes the child's copy of the setting and leaves
             // the parent's as the runner set it.
             TAtomicFile::AllowUnnamed(false);
             return w.write(path, TStop::Terminate).empty();
           },
           false);
       // The child must still die of the signal, 128 + 15 = 143, after the temporary is gone; an
       // ordinary exit would not pass.
       EXPECT_EQ(how, 128 + SIGTERM);
       EXPECT_EQ(ReadFileBytes(path), kOld);
       EXPECT_EQ(OtherEntries(folder.Path(), {std::string("term") + w.extension}).size(), 0u);
     }},
};

TEST(FileReplacement, EveryCaseWithEveryWriter) {
  for (const bool unnamed : {true, false}) {
    // The setting is shared by the whole process, so it is switched back on after the loops; the
    // next test expects the unnamed method.
    TAtomicFile::AllowUnnamed(unnamed);
    for (const TCase& c : kCases)
      for (const TWriter& w : Writers()) {
        if ((c.needsStop && !w.stoppable) || (c.unnamedOnly && !unnamed)) continue;
        SCOPED_TRACE(std::string(c.name) + ", " + w.name + (unnamed ? "" : ", named temporaries"));
        TTempFolder folder;
        c.run(folder, w);
      }
  }
  TAtomicFile::AllowUnnamed(true);
}

TEST(FileReplacement, UnnamedTemporariesWhereTheFileSystemHasThem) {
  TTempFolder folder;
  TAtomicFile file;
  ASSERT_TRUE(file.Open(folder.Path() + "/x"));
  EXPECT_EQ(file.Method(), TAtomicFile::TMethod::Unnamed);
  // The file is still open and not committed here, so a named temporary would show up in the
  // listing.
  EXPECT_EQ(OtherEntries(folder.Path(), {}).size(), 0u);
}

}  // namespace
