// pikra-scan: Pikra's scanning helper. Pikra starts it with a socket as descriptor 3 and talks to it
// there (scan_service.h); --library FILE loads another scanner library than libsane.so.1.
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "scanner/sane_library.h"
#include "scanner/scan_service.h"

// Backends keep buffers until the process ends; those leaks are the library's.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libsane\n"; }

int main(int argc, char** argv) {
  const bool libraryGiven = argc == 3 && std::strcmp(argv[1], "--library") == 0;
  struct stat socketState {};
  if ((argc != 1 && !libraryGiven) || fstat(3, &socketState) != 0 || !S_ISSOCK(socketState.st_mode)) {
    std::fputs("pikra-scan: Pikra がスキャナーを使うための補助プログラムです (単独では使いません)\n", stderr);
    return 2;
  }
  // A backend writing to a closed pipe, or Pikra gone, must not end the helper unannounced.
  signal(SIGPIPE, SIG_IGN);
  return ServeScanRequests(3, libraryGiven ? argv[2] : kSaneLibrary);
}
