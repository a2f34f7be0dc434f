/*
 * Shows message boxes at once or queues them for another thread. While a deferral is in force,
 * requests from other threads go to g_pending, and Flush() shows them on the thread that calls it.
 * g_deferralLock guards the deferral state and the queue, but not g_hook.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TMessageBoxHook g_hook = nullptr;

struct TPendingBox {
  std::string text, caption;
  TMessageIcon icon;
};

// The deferral in force: its thread and the boxes waiting for it.
std::mutex g_deferralLock;
const TDeferredMessageBoxes* g_deferral = nullptr;
std::thread::id g_deferralThread;
std::vector<TPendingBox> g_pending;

void Show(const std::string& text, const std::string& caption, TMessageIcon icon) {
  if (g_hook) {
    g_hook(text, caption, icon);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace

void SetMessageBoxHook(TMessageBoxHook hook) { g_hook = hook; }

void ShowMessageBoxV(const std::string& text, const std::string& caption, TMessageIcon icon) {
  {
    std::lock_guard<std::mutex> guard(g_deferralLock);
    if (g_deferral && std::this_thread::get_id() != g_deferralThread) {
      g_pending.push_back({text, caption, icon});
      return;
    }
  }
  // Outside the lock, so a hook that itself asks for a box does not deadlock.
  Show(text, caption, icon);
}

TDeferredMessageBoxes::TDeferredMessageBoxes() {
  std::lock_guard<std::mutex> guard(g_deferralLock);
  // A nested object leaves the first in force; its own Flush() then finds another owner and does
  // nothing.
  if (g_deferral) return;
  g_deferral = this;
  g_deferralThread = std::this_thread::get_id();
}

TDeferredMessageBoxes::~TDeferredMessageBoxes() {
  Flush();
  std::lock_guard<std::mutex> guard(g_deferralLock);
  if (g_deferral == this) g_deferral = nullptr;
}

void TDeferredMessageBoxes::Flush() {
  std::vector<TPendingBox> boxes;
  {
    std::lock_guard<std::mutex> guard(g_deferralLock);
    if (g_deferral != this) return;
    // Taken out under the lock but shown after it, so workers can queue more boxes while one is
    // open.
    boxes.swap(g_pending);
  }
  for (const TPendingBox& box : boxes) Show(box.text, box.caption, box.icon);
}
