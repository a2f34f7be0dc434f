// pikra-cli info FILE: "width=W height=H bits=B colors=C" — B the depth the file stores, C the
// distinct colours of its 24-bit form (4096 meaning 4096 or more).
#include <cstdio>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/picture_input.h"
#include "picture/colour_count.h"

int RunInfo(const TCliArgList& args) {
  constexpr const char* kSynopsis = "info FILE";
  TCliParsed parsed;
  std::string error;
  if (!ParseCliArgs(args, {}, 1, parsed, error)) return CliUsageError(error, kSynopsis);
  const std::string& file = parsed.positional[0];
  TCliPicture input;
  if (!input.Load(file, error)) return CliFailure(file, error);
  const TrecPicture& rgb = input.Rgb();
  const int colours = BmpGetUsedColorNum(rgb.pBIHeader, rgb.pBits, nullptr, 0, nullptr);
  std::printf("width=%d height=%d bits=%d colors=%d\n", RecPictureWidth(rgb), RecPictureHeight(rgb),
              input.FileBits(), colours);
  return 0;
}
