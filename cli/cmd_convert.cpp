// pikra-cli convert IN OUT: writes IN as a 24-bit BMP file OUT, through a temporary file in OUT's
// folder renamed over it only when complete. --size resamples the picture first, as the main
// window's output size does.
#include <cerrno>
#include <cstring>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/picture_input.h"
#include "cli/size_option.h"
#include "app/work_picture.h"
#include "picture/bmp_file.h"

int RunConvert(const TCliArgList& args) {
  constexpr const char* kSynopsis =
      "convert IN OUT [--size P%|P%xQ%|WxH] [--reduce-quality low|high] [--expand-quality low|middle|high]";
  TCliParsed parsed;
  std::string error;
  TSizeSetting size;
  if (!ParseCliArgs(args, {{"size", true}, {"reduce-quality", true}, {"expand-quality", true}}, 2, parsed, error) ||
      !ReadSizeOptions(parsed, size, error))
    return CliUsageError(error, kSynopsis);
  const std::string& in = parsed.positional[0];
  const std::string& out = parsed.positional[1];
  TCliPicture input;
  if (!input.Load(in, error)) return CliFailure(in, error);
  TrecPicture work;
  TPictureGuard guard(work);
  MakeWorkPicture(work, input.Rgb(), size);
  if (!SaveBmpFile(out, work.pBIHeader, work.pBits, true))
    return CliFailure(out, std::string("cannot be created: ") + std::strerror(errno));
  return 0;
}
