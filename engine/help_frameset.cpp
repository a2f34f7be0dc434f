/*
 * Finds the help folder and writes the frameset page that opens one help context.
 * WriteHelpFrameset builds the lines with HelpFramesetLines, has Joined turn them into Shift-JIS
 * bytes and hands those to WriteWhole, trying the help folder first unless it is an installed one,
 * and then the user's data folder. WriteWhole reports its failure through errno, which the error
 * messages depend on.
 */
#include "engine/help_frameset.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/settings_layout.h"
#include "platform/atomic_file.h"
#include "platform/program_folders.h"
#include "platform/user_error.h"

namespace {

namespace fs = std::filesystem;

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The error code overload makes a missing or unreachable path read as false instead of throwing.
bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// UTF-8 text in code page 932; characters it lacks become "?".
std::string ToShiftJis(const std::string& text) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  // Twice the input is ample room, since no character grows: ASCII stays at one byte and a
  // three-byte kanji becomes two.
  std::string out(text.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  // iconv moves both pointers and both counts past what it has converted, so after a "?" the next
  // call resumes behind the bad character.
  while (inLeft > 0 && iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) {
    if (errno != EILSEQ && errno != EINVAL) break;
    // Skip the unconvertible character (one UTF-8 sequence) and put "?" in its place.
    size_t length = 1;
    while (length < inLeft && (static_cast<unsigned char>(in[length]) & 0xC0) == 0x80) ++length;
    in += length;
    inLeft -= length;
    if (outLeft == 0) break;
    *dst++ = '?';
    --outLeft;
  }
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// Writes the bytes through a temporary file; false with errno when the folder refuses them.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  // A folder that cannot be created is not reported here; it shows when the file in it cannot be
  // opened.
  std::error_code ignored;
  fs::create_directories(fs::path(path).parent_path(), ignored);
  TAtomicFile file;
  if (!file.Open(path) || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
    errno = file.Error() ? file.Error() : errno;
    return false;
  }
  return true;
}

// A folder as a file URL: bytes other than letters, digits, "/", "-", ".", "_" and "~" percent-encoded.
std::string FileUrl(const std::string& folder) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : WithSlash(folder)) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

// The help folder of an installation (<prefix>/share/pikra/help) belongs to its package: Pikra only
// reads it, whether or not the user may write there.
bool IsInstalledHelpFolder(const std::string& folder) {
  // This compares only the end of the path text, so any prefix matches, with or without a final
  // slash.
  return WithSlash(folder).ends_with("/share/pikra/help/");
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return ToShiftJis(text);
}

}  // namespace

std::string HelpFolder() {
  const std::string stored = ReadPikraValue("Help");
  if (!stored.empty()) return WithSlash(stored);
  const fs::path program = ProgramFolder();
  const fs::path beside = program / "help";
  // A "help" folder beside the program wins over the installed one. When neither exists, the path
  // beside the program is returned all the same, so the result need not exist.
  if (!IsFolder(beside) && program.filename() == "bin") {
    const fs::path installed = program.parent_path() / "share/pikra/help";
    if (IsFolder(installed)) return WithSlash(installed.string());
  }
  return WithSlash(beside.string());
}

std::string HelpPageOf(int context) {
  char page[40];
  // The precision pads to four digits but does not cut: context 2147483647 gives
  // "f214748.html#3647", well within the buffer.
  std::snprintf(page, sizeof page, "f%.4d.html#%.4d", context / 10000, context % 10000);
  return page;
}

std::vector<std::string> HelpFramesetLines(int context, const std::string& baseFolder) {
  const std::string page = "  <frame name=\"main\" src=\"" + HelpPageOf(context) + "\">";
  std::vector<std::string> lines = {
      "<html>",
      "<head>",
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">",
      "<title>Pikraのヘルプ</title>",
      "</head>",
      "<frameset cols=\"170,*\">",
      "  <frame name=\"contents\" target=\"main\" src=\"menu.html\"",
      "   scrolling=\"auto\" marginwidth=\"0\" marginheight=\"0\">",
      page,
      "  <noframes>",
      "  <body>",
      "  <p>このページにはフレームが使用されていますが、お使いのブラウザではサポートされていません。</p>",
      "  </body>",
      "  </noframes>",
      "</frameset>",
      "</html>",
  };
  // Position 3 is directly after the Content-Type line, so this offset has to follow any change to
  // the lines above it.
  if (!baseFolder.empty()) lines.insert(lines.begin() + 3, "<base href=\"" + FileUrl(baseFolder) + "\">");
  return lines;
}

std::string WriteHelpFrameset(int context, const std::string& helpFolder) {
  const std::string data = LocalAppDataFolder();
  const std::string inData = data + "/Pikra/tmpindex.html";
  // The check of data comes first, so with no data folder nothing is written to inData, which
  // would then start at the root.
  const auto writeInData = [&] {
    return !data.empty() && WriteWhole(inData, Joined(HelpFramesetLines(context, helpFolder)));
  };
  if (!IsInstalledHelpFolder(helpFolder)) {
    const std::string inHelp = WithSlash(helpFolder) + "tmpindex.html";
    if (WriteWhole(inHelp, Joined(HelpFramesetLines(context)))) return inHelp;
    // The second attempt can change errno, so the help folder's reason is saved for the message.
    const int helpError = errno;
    if (writeInData()) return inData;
    throw EUserError("WriteHelpFrameset: " + inHelp + ": " + std::strerror(helpError));
  }
  if (writeInData()) return inData;
  throw EUserError("WriteHelpFrameset: " +
                   (data.empty() ? "Pikra/tmpindex.html: no user data folder (neither XDG_DATA_HOME nor a home folder)"
                                 : inData + ": " + std::strerror(errno)));
}
