/*
 * Keeps text values under named keys in an INI-like file, one for the user and one for the system,
 * in the role of the Windows registry. GetRegistryVal parses the whole file into a TStore and
 * looks the value up, without taking the lock. Setting and deleting both go through ModifyStore,
 * which holds an exclusive lock while it reads, parses, edits and rewrites the user's file. A
 * failed read gives an empty value, while a failed write raises ERegistryError.
 */
#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/hex_digit.h"
#include "platform/program_folders.h"
#include "platform/user_error.h"

namespace {

constexpr const char* kStoreFolder = "/QUILLO";
constexpr const char* kStoreFile = "/QUILLO/registry.ini";
// A settings file is a few kilobytes; anything far beyond is not ours and is not read into memory.
constexpr std::uintmax_t kMaxStoreSize = 64u << 20;

constexpr std::string_view kKeySpecials = "%[]";
constexpr std::string_view kNameSpecials = "%=[];#";
// A value may keep "=" and brackets: a line is split at its first "=", and it counts as a key only
// if it starts with "[", which names escape.
constexpr std::string_view kValueSpecials = "%";

struct TStoredValue {
  std::string Name, Value;
};
// Keys and values stay in vectors, so a rewrite keeps the order of the file.
struct TStoredKey {
  std::string Name;
  std::vector<TStoredValue> Values;
};
using TStore = std::vector<TStoredKey>;

// Folds ASCII letters only: "Path" matches "PATH", but bytes outside ASCII must be identical. The
// locale plays no part.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

std::string Escape(std::string_view text, std::string_view specials) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Control characters are escaped everywhere, because a raw line break would split the entry
    // when it is parsed; a newline becomes %0A. Bytes from 0x80 up pass through, so UTF-8 text
    // stays readable.
    if (byte < 0x20 || byte == 0x7F || specials.find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is kept as it stands: "50%" survives, while "%3D"
    // becomes "=".
    int high = text[i] == '%' && i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
    int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The result points into the vector and is valid only until a key is added.
TStoredKey* FindKey(TStore& store, std::string_view name) {
  for (TStoredKey& key : store)
    if (SameName(key.Name, name)) return &key;
  return nullptr;
}

TStoredKey& KeyCreated(TStore& store, std::string_view name) {
  if (TStoredKey* key = FindKey(store, name)) return *key;
  store.push_back({std::string(name), {}});
  return store.back();
}

// An existing entry keeps its place and its spelling and only gets the new text, so the last line
// wins when a file repeats a name.
void PutValue(TStoredKey& key, std::string name, std::string value) {
  for (TStoredValue& stored : key.Values)
    if (SameName(stored.Name, name)) {
      stored.Value = std::move(value);
      return;
    }
  key.Values.push_back({std::move(name), std::move(value)});
}

// Repeated headings of one key merge. Lines before the first heading and lines without "=" are
// skipped, and so are gone after the next rewrite.
TStore ParseStore(std::string_view text) {
  TStore store;
  TStoredKey* current = nullptr;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Accepts files with CR LF line ends; a return that belongs to a value is written as %0D and
    // so is not lost here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = &KeyCreated(store, Unescape(line.substr(1, line.size() - 2)));
      continue;
    }
    size_t equals = line.find('=');
    if (current && equals != std::string_view::npos)
      PutValue(*current, Unescape(line.substr(0, equals)), Unescape(line.substr(equals + 1)));
  }
  return store;
}

std::string FormatStore(const TStore& store) {
  std::string text;
  for (const TStoredKey& key : store) {
    if (!text.empty()) text += '\n';
    text += '[' + Escape(key.Name, kKeySpecials) + "]\n";
    for (const TStoredValue& value : key.Values)
      text += Escape(value.Name, kNameSpecials) + '=' + Escape(value.Value, kValueSpecials) + '\n';
  }
  return text;
}

// The file's bytes; "" when it does not exist; nothing when it exists but cannot be read whole.
std::optional<std::string> ReadStoreFile(const std::string& path) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  // Tested before error, because status may set error for a missing file too.
  if (status.type() == std::filesystem::file_type::not_found) return std::string();
  if (error || status.type() != std::filesystem::file_type::regular) return std::nullopt;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxStoreSize) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The first folder that has a store wins. When none has, the first folder's path is returned and
// reads as an empty store. The folder list must not be empty, as front() is called on it.
std::string SystemStorePath() {
  std::vector<std::string> folders = ConfigSystemFolders();
  for (const std::string& folder : folders) {
    std::error_code error;
    if (std::filesystem::exists(folder + kStoreFile, error)) return folder + kStoreFile;
  }
  return folders.front() + kStoreFile;
}

// An exclusive flock on the store's lock file, released on destruction.
class TStoreLock {
 public:
  explicit TStoreLock(const std::string& path) {
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would hold
    // the lock beyond this object's life.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return;
    int result;
    // The call waits for the current holder; a signal can interrupt the wait, which is then begun
    // again.
    do result = flock(fd_, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~TStoreLock() {
    if (fd_ >= 0) close(fd_);
  }
  TStoreLock(const TStoreLock&) = delete;
  TStoreLock& operator=(const TStoreLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

[[noreturn]] void RaiseCreateKeyFailed() { throw ERegistryError("SetRegistryVal: RegCreateKeyEx failed"); }
[[noreturn]] void RaiseSetValueFailed() { throw ERegistryError("SetRegistryVal: RegSetValueEx failed"); }

}  // namespace

std::string RegistryFilePath(TRegistryRoot root) {
  if (root == HKEY_LOCAL_MACHINE) return SystemStorePath();
  std::string home = ConfigHomeFolder();
  // Callers must test for the empty result, since kStoreFile alone would name a file under the
  // root folder.
  return home.empty() ? std::string() : home + kStoreFile;
}

void GetRegistryVal(TRegistryRoot root, const std::string& key, const std::string& valueName,
                    std::string& value) {
  // Cleared first, so an unreadable file and a missing key or value all give "", the same as a
  // stored empty text.
  value.clear();
  std::string path = RegistryFilePath(root);
  if (path.empty()) return;
  std::optional<std::string> text = ReadStoreFile(path);
  if (!text) return;
  TStore store = ParseStore(*text);
  if (TStoredKey* stored = FindKey(store, key))
    for (TStoredValue& entry : stored->Values)
      if (SameName(entry.Name, valueName)) value = entry.Value;
}

namespace {

// Read-merge-write of the whole file under the lock: `change` edits the parsed store.
template <class Change>
void ModifyStore(TRegistryRoot root, Change change) {
  // Only the user's store can be written; the system root fails as if its key could not be
  // created.
  if (root != HKEY_CURRENT_USER) RaiseCreateKeyFailed();
  std::string home = ConfigHomeFolder();
  if (home.empty()) RaiseCreateKeyFailed();
  std::error_code error;
  // The folder must exist before the lock file can be created in it.
  std::filesystem::create_directories(home + kStoreFolder, error);
  if (error) RaiseCreateKeyFailed();
  std::string path = home + kStoreFile;
  // The lock is on a file of its own, so replacing the store does not disturb it.
  TStoreLock lock(path + ".lock");
  if (!lock.Held()) RaiseCreateKeyFailed();

  // Read only once the lock is held, so that a change just saved by another process is merged and
  // not overwritten.
  std::optional<std::string> text = ReadStoreFile(path);
  // An unreadable file must stop the write: going on with an empty store would replace all
  // existing settings with this one change.
  if (!text) RaiseSetValueFailed();
  TStore store = ParseStore(*text);
  change(store);
  std::string bytes = FormatStore(store);
  // A file that later reads would refuse is not written.
  if (bytes.size() > kMaxStoreSize) RaiseSetValueFailed();
  TAtomicFile file;
  if (!file.Open(path) || !file.Write(bytes.data(), bytes.size()) || !file.Commit())
    RaiseSetValueFailed();
}

}  // namespace

void SetRegistryVal(TRegistryRoot root, const std::string& key, const std::string& valueName,
                    const std::string& value) {
  ModifyStore(root, [&](TStore& store) { PutValue(KeyCreated(store, key), valueName, value); });
}

// A missing key or value is no error, but the file is rewritten all the same. A key that loses its
// last value stays as an empty heading.
void DeleteRegistryVal(TRegistryRoot root, const std::string& key, const std::string& valueName) {
  ModifyStore(root, [&](TStore& store) {
    if (TStoredKey* stored = FindKey(store, key))
      std::erase_if(stored->Values, [&](const TStoredValue& v) { return SameName(v.Name, valueName); });
  });
}
