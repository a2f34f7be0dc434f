// Points the scanner library at the test configuration (tests/data/sane: only the library's
// virtual "test" backend), before anything in the test program loads it, so that tests never
// reach a real scanner. Include it in every test file that scans.
#pragma once
#include <cstdlib>

namespace sane_test {
inline const bool kConfigured = [] {
  setenv("SANE_CONFIG_DIR", PIKRA_TEST_FIXTURES "/sane", 1);
  return true;
}();
}  // namespace sane_test
