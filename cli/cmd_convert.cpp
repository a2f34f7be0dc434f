// pikra-cli convert IN OUT: writes IN as a 24-bit BMP file OUT, through a temporary file in OUT's
// folder renamed over it only when complete.
#include <cerrno>
#include <cstring>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/picture_input.h"
#include "picture/bmp_file.h"

int RunConvert(const TCliArgList& args) {
  constexpr const char* kSynopsis = "convert IN OUT";
  TCliParsed parsed;
  std::string error;
  if (!ParseCliArgs(args, {}, 2, parsed, error)) return CliUsageError(error, kSynopsis);
  const std::string& in = parsed.positional[0];
  const std::string& out = parsed.positional[1];
  TCliPicture input;
  if (!input.Load(in, error)) return CliFailure(in, error);
  const TrecPicture& rgb = input.Rgb();
  if (!SaveBmpFile(out, rgb.pBIHeader, rgb.pBits, true))
    return CliFailure(out, std::string("cannot be created: ") + std::strerror(errno));
  return 0;
}
