/*
 * Keeps a fixed table of temporary file names that a signal handler can walk without allocating.
 * The first RegisterTemporary installs the handlers, each registration claims a slot, and
 * ReleaseTemporary frees it; the folder descriptor must stay open until then, as the handler
 * unlinks through it.
 */
#include "platform/temporary_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

constexpr int kSlots = 64;
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A slot is free while its folder is -1; the name is written before the folder is published.
struct TSlot {
  std::atomic<int> folder{-1};
  std::atomic<bool> taken{false};
  char name[NAME_MAX + 1];
};

TSlot gSlots[kSlots];

extern "C" void RemoveTemporaries(int signal) {
  int saved = errno;
  for (TSlot& slot : gSlots) {
    int folder = slot.folder.load();
    if (folder >= 0) unlinkat(folder, slot.name, 0);
  }
  errno = saved;
  ::signal(signal, SIG_DFL);
  // The signal is blocked while its handler runs, so this one is delivered on return, with the
  // default action.
  raise(signal);
}

void InstallHandlers() {
  for (int signal : kSignals) {
    struct sigaction old {};
    // An ignored signal, such as SIGHUP under nohup, stays ignored.
    if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporaries;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int RegisterTemporary(int folder, const char* name) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  if (std::strlen(name) > NAME_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!gSlots[i].taken.compare_exchange_strong(expected, true)) continue;
    std::strcpy(gSlots[i].name, name);
    gSlots[i].folder.store(folder);
    return i;
  }
  return -1;
}

void ReleaseTemporary(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  // The folder goes first: once taken is false another thread may claim the slot, and a later -1
  // would wipe its registration.
  gSlots[slot].folder.store(-1);
  gSlots[slot].taken.store(false);
}
