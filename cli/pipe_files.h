// Standard input and output as picture files: pikra-cli reads "-" by saving standard input into a
// private folder (the loader then finds its type by its content), and writes "-" only once the
// whole file is made in memory, so that an error leaves nothing partial in the pipe.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A folder only this user may enter (mode 0700) under $TMPDIR, else /tmp, removed with everything
// in it when the object ends. Path() is empty when it could not be made.
class TPrivateFolder {
 public:
  TPrivateFolder();
  ~TPrivateFolder();
  TPrivateFolder(const TPrivateFolder&) = delete;
  TPrivateFolder& operator=(const TPrivateFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Copies standard input into folder/"stdin"; false with the reason when it cannot be read or
// written.
bool SaveStandardInput(const std::string& folder, std::string& path, std::string& reason);

// Writes the bytes of a complete file to standard output (after what stdio holds); false with the
// reason when a write fails (a closed pipe among them: SIGPIPE is ignored, so it is EPIPE).
bool WriteToStandardOutput(const std::vector<uint8_t>& bytes, std::string& reason);
