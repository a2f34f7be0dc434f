// Points the scanner library at the test configuration (tests/data/sane: only the library's
// virtual "test" backend), before anything in the test program loads it, so that tests never
// reach a real scanner. Include it in every test file that scans.
#pragma once
#include <cstdlib>

// The virtual backend's reader keeps one buffer when a scan is cancelled; that leak is the
// library's. (Weak, so that every test file of a program may include this header.)
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace sane_test {
inline const bool kConfigured = [] {
  setenv("SANE_CONFIG_DIR", PIKRA_TEST_FIXTURES "/sane", 1);
  return true;
}();
}  // namespace sane_test
