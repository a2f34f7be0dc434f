// pikra-cli info FILE...: "width=W height=H bits=B colors=C" per file — B the depth the file
// stores, C the exact number of distinct colours of its 24-bit form, read upright and in sRGB unless
// --no-auto-orient or --no-colour-management say otherwise (the size is the upright one) — or with
// --json one object a line ("source", "status", "width", "height", "bits", "colors", "bytes";
// "reason" on failure).
// Several files are prefixed with their names ("FILE: width=…"); "-" reads standard input.
#include <cstdio>
#include <filesystem>

#include "cli/commands.h"
#include "cli/json_line.h"
#include "cli/load_option.h"
#include "cli/options.h"
#include "cli/pipe_files.h"
#include "cli/texts.h"
#include "engine/picture_file.h"

namespace {

constexpr const char* kSynopsis = "info FILE... [--json] [--no-auto-orient] [--no-colour-management] [--keep-alpha]";

}  // namespace

int RunInfo(const TCliArgList& args) {
  TCliParsed parsed;
  std::string error;
  std::vector<TCliOption> options(std::begin(kLoadOptions), std::end(kLoadOptions));
  options.push_back({"json", false});
  if (!ParseCliArgs(args, options, 1, parsed, error, SIZE_MAX)) return CliUsageError(error, kSynopsis);
  const TLoadOptions load = ReadLoadOptions(parsed);
  const bool json = parsed.Has("json");
  const bool named = parsed.positional.size() > 1;
  TPrivateFolder temp;
  int code = kExitDone;
  bool stdinRead = false;
  for (const std::string& file : parsed.positional) {
    std::string path = file;
    TPictureFileFacts facts;
    bool ok = true;
    if (file == "-") {
      ok = !stdinRead && !temp.Path().empty() && SaveStandardInput(temp.Path(), path, error);
      if (stdinRead) error = Say(TCliText::StdinOnce);
      stdinRead = true;
    }
    std::vector<TLoadWarning> warnings;
    ok = ok && DescribePictureFile(path, facts, error, load, &warnings);
    ReportLoadWarnings(file, warnings);
    std::error_code ec;
    const uintmax_t bytes = std::filesystem::file_size(path, ec);
    if (json) {
      TJsonLine line;
      line.Text("source", file).Text("status", ok ? "read" : "failed");
      if (ok)
        line.Number("width", facts.width).Number("height", facts.height).Number("bits", facts.bits)
            .Number("colors", facts.colours).Number("bytes", static_cast<int64_t>(bytes));
      else
        line.Text("reason", Localize(error));
      line.Print();
    } else if (ok) {
      std::printf("%s%swidth=%d height=%d bits=%d colors=%d\n", named ? file.c_str() : "", named ? ": " : "", facts.width,
                  facts.height, facts.bits, facts.colours);
    } else {
      CliFailure(file, error);
    }
    if (!ok) code = kExitFailed;
  }
  return code;
}
