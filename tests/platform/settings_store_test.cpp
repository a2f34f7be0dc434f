/*
 * Checks a settings store that keeps registry-style keys and values in an INI-like text file. Each
 * test points XDG_CONFIG_HOME at a fresh temporary folder, so the store starts without a user
 * file. Tests write and read through the registry calls, then compare values, error texts or the
 * file's raw bytes. The later tests plant damaged or unusable files, and the last two let several
 * processes or threads write the same file at once.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/user_error.h"
#include "common/temp_folder.h"

namespace {

const std::string kKey = "SOFTWARE\\QUILLO\\Pikra";
const std::string kHistKey = "SOFTWARE\\QUILLO\\Pikra\\FileHist";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Get(const std::string& key, const std::string& name,
                TRegistryRoot root = HKEY_CURRENT_USER) {
  // Starting from "stale" proves that a failed lookup overwrites the output: if the call left it
  // alone, the tests expecting "" would fail.
  std::string value = "stale";
  GetRegistryVal(root, key, name, value);
  return value;
}

// Turns the exception into its text so a test can tell which stage refused the write. Exceptions
// of another type pass through and fail the test.
std::string SetError(TRegistryRoot root, const std::string& key, const std::string& name) {
  try {
    SetRegistryVal(root, key, name, "v");
  } catch (const ERegistryError& e) {
    return e.what();
  }
  return "no error";
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  // Must stay the first member, since the initializers of config_ and file_ both call its Path().
  TTempFolder folder_;
  TScopedEnv config_{"XDG_CONFIG_HOME", folder_.Path()};
  std::string file_ = folder_.Path() + "/QUILLO/registry.ini";
};

TEST_F(SettingsStoreTest, StoresInTheXdgConfigFolder) {
  EXPECT_EQ(RegistryFilePath(HKEY_CURRENT_USER), file_);
  SetRegistryVal(HKEY_CURRENT_USER, kKey, "Btn", "1,2,3");
  SetRegistryVal(HKEY_CURRENT_USER, kHistKey, "H1", "/home/a/b.png");
  EXPECT_EQ(ReadAll(file_),
            "[SOFTWARE\\QUILLO\\Pikra]\nBtn=1,2,3\n\n"
            "[SOFTWARE\\QUILLO\\Pikra\\FileHist]\nH1=/home/a/b.png\n");
}

TEST_F(SettingsStoreTest, MissingKeyValueOrFileReadsEmpty) {
  // This read comes before any write, so it covers the missing file; the two after the write cover
  // a missing value name and a missing key.
  EXPECT_EQ(Get(kKey, "Btn"), "");
  SetRegistryVal(HKEY_CURRENT_USER, kKey, "Btn", "x");
  EXPECT_EQ(Get(kKey, "Flags"), "");
  EXPECT_EQ(Get("SOFTWARE\\QUILLO\\LIB", "Btn"), "");
  // A sub-key is a key of its own: its values are not the parent's.
  SetRegistryVal(HKEY_CURRENT_USER, kHistKey, "H1", "h");
  EXPECT_EQ(Get(kKey, "H1"), "");
}

TEST_F(SettingsStoreTest, KeyAndValueNamesIgnoreCase) {
  SetRegistryVal(HKEY_CURRENT_USER, kKey, "SpiDir", "/a");
  EXPECT_EQ(Get("software\\quillo\\PIKRA", "spidir"), "/a");
  SetRegistryVal(HKEY_CURRENT_USER, "Software\\Quillo\\pikra", "SPIDIR", "/b");
  EXPECT_EQ(Get(kKey, "SpiDir"), "/b");
  // One key, one value: the first spelling is kept.
  EXPECT_EQ(ReadAll(file_), "[SOFTWARE\\QUILLO\\Pikra]\nSpiDir=/b\n");
}

TEST_F(SettingsStoreTest, DeleteRemovesOnlyThatValue) {
  SetRegistryVal(HKEY_CURRENT_USER, kHistKey, "H0", "/old.png");
  SetRegistryVal(HKEY_CURRENT_USER, kHistKey, "Count", "1");
  DeleteRegistryVal(HKEY_CURRENT_USER, kHistKey, "h0");
  // Deleting a name that does not exist must pass without an exception.
  DeleteRegistryVal(HKEY_CURRENT_USER, kHistKey, "absent");
  EXPECT_EQ(Get(kHistKey, "H0"), "");
  EXPECT_EQ(Get(kHistKey, "Count"), "1");
}

TEST_F(SettingsStoreTest, AnyValueRoundTripsExactly) {
  // These values collide with the file's own syntax: line ends, brackets, "=", "%" and outer
  // blanks. The NUL case needs its explicit length of 10, because a plain literal would end after
  // "nul".
  const std::string values[] = {
      "",
      "plain",
      std::string(255, 'a'),  // a long folder path must not read back empty
      "/" + std::string(5000, 'p') + "/end",
      "line\nbreak\r\nand\ttab",
      "C:\\back\\slashes\\",
      "%41 stays %41, 100%",
      "a=b=c",
      "[section]",
      ";comment #hash",
      "  padded  ",
      "日本語のフォルダ",
      std::string("nul\0inside", 10),
      "\x7f\x01",
  };
  // All values are written before the first is read, so one that spoils the file's structure also
  // shows up as damage to its neighbours.
  for (size_t n = 0; n < std::size(values); ++n)
    SetRegistryVal(HKEY_CURRENT_USER, kKey, std::to_string(n), values[n]);
  for (size_t n = 0; n < std::size(values); ++n) EXPECT_EQ(Get(kKey, std::to_string(n)), values[n]);
}

TEST_F(SettingsStoreTest, OddKeyAndValueNamesRoundTrip) {
  const std::pair<std::string, std::string> names[] = {
      {"", ""}, {"k[1]", "a=b"}, {"k\nline", "[x"}, {"k%41", ";c"}, {"k#", "#d"}, {"k", "%zz"},
  };
  int n = 0;
  for (const auto& [key, name] : names)
    SetRegistryVal(HKEY_CURRENT_USER, key, name, std::to_string(n++));
  // Restarting the count regenerates the same number for each pair in the same order.
  n = 0;
  for (const auto& [key, name] : names) EXPECT_EQ(Get(key, name), std::to_string(n++)) << key;
}

TEST_F(SettingsStoreTest, CorruptFileKeepsWhatParses) {
  // The length 11 keeps the leading NUL byte in the string. The broken header does not end the
  // section before it, so "Flags" still belongs to Pikra, and the second header, differing only in
  // case, adds to the same key.
  folder_.Put("QUILLO/registry.ini", std::string("\0\xff garbage\n", 11) +
                      "no section=lost\n[SOFTWARE\\QUILLO\\Pikra]\r\n"
                      "Btn=kept\r\nnot a value line\n[broken\nFlags=%4\n"
                      "[software\\quillo\\pikra]\nDefSize=also kept");
  EXPECT_EQ(Get(kKey, "Btn"), "kept");
  EXPECT_EQ(Get(kKey, "DefSize"), "also kept");
  EXPECT_EQ(Get(kKey, "Flags"), "%4");
  EXPECT_EQ(Get("no section", ""), "");
  // A write to the damaged file must carry over the values that could be read from it.
  SetRegistryVal(HKEY_CURRENT_USER, kKey, "New", "n");
  EXPECT_EQ(Get(kKey, "Btn"), "kept");
  EXPECT_EQ(Get(kKey, "DefSize"), "also kept");
  EXPECT_EQ(Get(kKey, "New"), "n");
}

TEST_F(SettingsStoreTest, RandomBytesNeverCrash) {
  // The fixed seed makes each run produce the same bytes, so a failure can be repeated.
  uint32_t seed = 12345;
  for (int round = 0; round < 50; ++round) {
    std::string bytes(2000, '\0');
    for (char& c : bytes) {
      seed = seed * 1103515245u + 12345u;
      // Picks among the 11 characters that matter most to the parser; the next line replaces about
      // one in seven with an arbitrary byte.
      c = "[]=%\n\r;#aA\\"[(seed >> 16) % 11];
      if ((seed >> 8) % 7 == 0) c = static_cast<char>(seed >> 24);
    }
    folder_.Put("QUILLO/registry.ini", bytes);
    // The result is ignored because random content may hold any value; only surviving the read
    // counts.
    Get(kKey, "Btn");
    SetRegistryVal(HKEY_CURRENT_USER, kKey, "Btn", "after");
    EXPECT_EQ(Get(kKey, "Btn"), "after");
  }
}

TEST_F(SettingsStoreTest, UncreatableFolderRaisesCreateKeyError) {
  // A plain file in the folder's place blocks its creation even for root, which permission bits
  // would not.
  folder_.Put("QUILLO", "a file where the folder belongs");
  EXPECT_EQ(SetError(HKEY_CURRENT_USER, kKey, "Btn"), "SetRegistryVal: RegCreateKeyEx failed");
  EXPECT_EQ(Get(kKey, "Btn"), "");
}

TEST_F(SettingsStoreTest, UnreadableFileRaisesSetValueErrorAndStaysUntouched) {
  // The parent folder exists here, so the failure comes at the value stage and not at the key
  // stage.
  std::filesystem::create_directories(file_ + "/inside");
  EXPECT_EQ(SetError(HKEY_CURRENT_USER, kKey, "Btn"), "SetRegistryVal: RegSetValueEx failed");
  EXPECT_TRUE(std::filesystem::is_directory(file_ + "/inside"));
  EXPECT_EQ(Get(kKey, "Btn"), "");
}

TEST_F(SettingsStoreTest, ValueBeyondWhatReadsAcceptIsRefused) {
  SetRegistryVal(HKEY_CURRENT_USER, kKey, "Btn", "kept");
  try {
    // One byte more than 64 MiB, or 67,108,865 bytes.
    SetRegistryVal(HKEY_CURRENT_USER, kKey, "Huge", std::string((64 << 20) + 1, 'h'));
    ADD_FAILURE() << "no error";
  } catch (const ERegistryError& e) {
    EXPECT_STREQ(e.what(), "SetRegistryVal: RegSetValueEx failed");
  }
  EXPECT_EQ(ReadAll(file_), "[SOFTWARE\\QUILLO\\Pikra]\nBtn=kept\n");
}

TEST_F(SettingsStoreTest, SystemRootIsReadOnly) {
  TTempFolder system;
  // The search must pass over a relative entry and a folder without the file before it reaches the
  // third entry.
  TScopedEnv dirs("XDG_CONFIG_DIRS", "relative:" + folder_.Path() + "/none:" + system.Path());
  std::string systemFile =
      system.Put("QUILLO/registry.ini", "[SOFTWARE\\QUILLO\\LIB]\nSpiDir=/opt/spi\n");
  EXPECT_EQ(RegistryFilePath(HKEY_LOCAL_MACHINE), systemFile);
  EXPECT_EQ(Get("SOFTWARE\\QUILLO\\LIB", "SpiDir", HKEY_LOCAL_MACHINE), "/opt/spi");
  // The user root does not fall back to the system file.
  EXPECT_EQ(Get("SOFTWARE\\QUILLO\\LIB", "SpiDir"), "");
  EXPECT_EQ(SetError(HKEY_LOCAL_MACHINE, "SOFTWARE\\QUILLO\\LIB", "SpiDir"),
            "SetRegistryVal: RegCreateKeyEx failed");
  EXPECT_EQ(ReadAll(systemFile), "[SOFTWARE\\QUILLO\\LIB]\nSpiDir=/opt/spi\n");
}

constexpr int kWriters = 4;
constexpr int kValuesEach = 25;

// Writer 2 with n = 7 gives "W2_7", so no two writers share a value name.
std::string Name(int writer, int n) { return "W" + std::to_string(writer) + "_" + std::to_string(n); }

// Odd n goes to kKey and even n to kHistKey, so writers keep changing both sections. Writer 2 with
// n = 3 stores 30 times "x" and then "2".
void WriteMany(int writer) {
  for (int n = 0; n < kValuesEach; ++n)
    SetRegistryVal(HKEY_CURRENT_USER, n % 2 ? kKey : kHistKey, Name(writer, n),
                   std::string(n * 10, 'x') + std::to_string(writer));
}

void ExpectAllValues() {
  for (int writer = 0; writer < kWriters; ++writer)
    for (int n = 0; n < kValuesEach; ++n)
      EXPECT_EQ(Get(n % 2 ? kKey : kHistKey, Name(writer, n)),
                std::string(n * 10, 'x') + std::to_string(writer));
}

TEST_F(SettingsStoreTest, ConcurrentProcessesLoseNothing) {
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        WriteMany(writer);
      } catch (...) {
        // The exit code carries the failure to the parent. _exit also skips destructors and the
        // rest of the test run, so the child does not clean up the folder its siblings still use.
        _exit(1);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectAllValues();
}

TEST_F(SettingsStoreTest, ConcurrentThreadsLoseNothing) {
  std::vector<std::thread> threads;
  // Threads need their own test, because locks owned by a process, such as those of fcntl, do not
  // keep its threads apart.
  for (int writer = 0; writer < kWriters; ++writer) threads.emplace_back(WriteMany, writer);
  for (std::thread& thread : threads) thread.join();
  ExpectAllValues();
}

}  // namespace
