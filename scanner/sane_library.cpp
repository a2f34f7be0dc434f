/*
 * Opens a scanner library with dlopen, fills a TSaneApi with its functions and initialises it.
 * LoadSaneApi hands out the table only when both steps succeed; otherwise it closes the handle and
 * returns null.
 */
#include "scanner/sane_library.h"

#include <dlfcn.h>

#include <memory>

namespace {

template <class F>
bool Resolve(void* handle, const char* name, F& entry) {
  entry = reinterpret_cast<F>(dlsym(handle, name));
  // A null address counts as missing, and the && chain in ResolveAll stops at the first one.
  return entry != nullptr;
}

bool ResolveAll(void* handle, TSaneApi& api) {
  return Resolve(handle, "sane_init", api.init) && Resolve(handle, "sane_exit", api.exit) &&
         Resolve(handle, "sane_get_devices", api.get_devices) && Resolve(handle, "sane_open", api.open) &&
         Resolve(handle, "sane_close", api.close) &&
         Resolve(handle, "sane_get_option_descriptor", api.get_option_descriptor) &&
         Resolve(handle, "sane_control_option", api.control_option) &&
         Resolve(handle, "sane_get_parameters", api.get_parameters) && Resolve(handle, "sane_start", api.start) &&
         Resolve(handle, "sane_read", api.read) && Resolve(handle, "sane_cancel", api.cancel) &&
         Resolve(handle, "sane_strstatus", api.strstatus);
}

}  // namespace

const TSaneApi* LoadSaneApi(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  auto api = std::make_unique<TSaneApi>();
  SANE_Int version = 0;
  // The order matters: || calls init only after every entry point has resolved, so a null pointer
  // is never called.
  if (!ResolveAll(handle, *api) || api->init(&version, nullptr) != SANE_STATUS_GOOD) {
    dlclose(handle);
    return nullptr;
  }
  // Kept for the rest of the run together with the library.
  return api.release();
}
