#include "platform/message_box.h"

#include <cstdio>

namespace {

TMessageBoxHook g_hook = nullptr;

}  // namespace

void SetMessageBoxHook(TMessageBoxHook hook) { g_hook = hook; }

void ShowMessageBoxV(const std::string& text, const std::string& caption, TMessageIcon icon) {
  if (g_hook) {
    g_hook(text, caption, icon);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}
