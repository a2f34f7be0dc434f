// The scanner library, loaded at run time by the scanning helper: libsane.so.1 (or the library the
// helper is told to use) is opened with dlopen and initialised, so that Pikra runs where SANE is not
// installed. The library is never unloaded (backends may keep threads alive).
#pragma once
#include <sane/sane.h>

// The entry points of one loaded scanner library.
struct TSaneApi {
  decltype(&sane_init) init = nullptr;
  decltype(&sane_exit) exit = nullptr;
  decltype(&sane_get_devices) get_devices = nullptr;
  decltype(&sane_open) open = nullptr;
  decltype(&sane_close) close = nullptr;
  decltype(&sane_get_option_descriptor) get_option_descriptor = nullptr;
  decltype(&sane_control_option) control_option = nullptr;
  decltype(&sane_get_parameters) get_parameters = nullptr;
  decltype(&sane_start) start = nullptr;
  decltype(&sane_read) read = nullptr;
  decltype(&sane_cancel) cancel = nullptr;
  decltype(&sane_strstatus) strstatus = nullptr;
};

// The library's usual name.
constexpr const char* kSaneLibrary = "libsane.so.1";

// Opens the library of that name and resolves every entry point; null when the library is missing,
// lacks an entry point or refuses to initialise. Each call loads anew; what it returns lives for the
// run.
const TSaneApi* LoadSaneApi(const char* soname);
