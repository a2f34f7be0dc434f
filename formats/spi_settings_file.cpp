/*
 * Reads and changes single values of an INI file held as a list of text lines. Both entry points
 * load the file through ReadLines and sort its lines with SectionLine and KeyLine, which return
 * trimmed views into the line. Writing replaces or inserts one line and puts the whole list back
 * through TAtomicFile, so lines it does not understand are carried along.
 */
#include "formats/spi_settings_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include "formats/spi_file_mask.h"
#include "platform/atomic_file.h"

namespace {

// A settings file is a few lines; anything far larger is not read.
constexpr std::uintmax_t kMaxIniSize = 1 << 20;

std::string_view Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool SameName(std::string_view a, std::string_view b) { return AsciiLowerCase(a) == AsciiLowerCase(b); }

std::vector<std::string> ReadLines(const std::string& path, bool& readable) {
  std::vector<std::string> lines;
  std::error_code error;
  // A missing file counts as readable and empty, which lets WriteIniValue create it. When
  // file_size fails it returns the largest uintmax_t, so the file counts as too large.
  readable = !std::filesystem::exists(path, error) || std::filesystem::file_size(path, error) <= kMaxIniSize;
  if (!readable || error) return lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // Lines ending in CR LF lose the CR here, and WriteIniValue ends each line with LF alone.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The section name of a "[name]" line; false for other lines.
bool SectionLine(std::string_view line, std::string_view& name) {
  line = Trimmed(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
  name = Trimmed(line.substr(1, line.size() - 2));
  return true;
}

// The key of a "key=value" line, with its value; false for other lines.
bool KeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c".
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  key = Trimmed(line.substr(0, equals));
  value = Trimmed(line.substr(equals + 1));
  return true;
}

}  // namespace

std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key) {
  bool readable;
  bool inSection = false;
  for (const std::string& line : ReadLines(path, readable)) {
    std::string_view name, value;
    if (SectionLine(line, name)) {
      // Set anew at each section line, so a section that appears twice is searched in both places.
      inSection = SameName(name, section);
    } else if (inSection && KeyLine(line, name, value) && SameName(name, key)) {
      return std::string(value);
    }
  }
  return {};
}

bool WriteIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) {
  bool readable;
  std::vector<std::string> lines = ReadLines(path, readable);
  if (!readable) return false;
  std::string entry = key + "=" + value;
  // The section's header line, and where its lines end.
  std::ptrdiff_t header = -1;
  size_t sectionEnd = lines.size();
  bool written = false;
  for (size_t i = 0; i < lines.size() && !written; ++i) {
    std::string_view name, current;
    if (SectionLine(lines[i], name)) {
      // The next section line, whatever its name, ends the first matching section. With "[SPI]",
      // "A=1", "[X]" header is 0 and sectionEnd becomes 2, so a new entry goes in before "[X]".
      if (header >= 0) {
        sectionEnd = i;
        break;
      }
      if (SameName(name, section)) header = static_cast<std::ptrdiff_t>(i);
    } else if (header >= 0 && KeyLine(lines[i], name, current) && SameName(name, key)) {
      lines[i] = entry;
      written = true;
    }
  }
  if (!written && header < 0) {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  } else if (!written) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), entry);
  }

  std::error_code error;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has no parent folder, and there is nothing to create.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  TAtomicFile file;
  if (error || !file.Open(path)) return false;
  for (const std::string& line : lines) {
    std::string text = line + "\n";
    file.Write(text.data(), text.size());
  }
  return file.Commit();
}
