/*
 * Checks the parsing of build numbers, where −1 stands for none, and which files are given one.
 */
#include "platform/program_info.h"

#include <gtest/gtest.h>

namespace {

// Just the fourth field must be a number that fits an int, hence 7 for "a.b.c.7"; a fifth field
// spoils the version.
TEST(ProgramInfoTest, BuildNumberIsTheFourthField) {
  const std::pair<const char*, int> cases[] = {
      {"1.2.3.45", 45}, {"0.1.0.1", 1},  {"1.2.3", -1},   {"1.2.3.x", -1}, {"1.2.3.", -1},
      {"1.2.3.4.5", -1}, {"1.2.3.-4", -1}, {"1.2.3.4x", -1}, {"", -1},
      {"1.2.3.99999999999", -1}, {"a.b.c.7", 7},
  };
  for (const auto& [version, expected] : cases) EXPECT_EQ(ParseBuildNumber(version), expected) << version;
}

TEST(ProgramInfoTest, OnlyTheRunningProgramHasABuildNumber) {
  int own = ParseBuildNumber(ProgramVersion());
  EXPECT_GE(own, 0);
  EXPECT_EQ(GetFileBuildNumber(""), own);
  EXPECT_EQ(GetFileBuildNumber(PIKRA_BIN_DIR "/test_platform"), own);
  EXPECT_EQ(GetFileBuildNumber("/bin/sh"), -1);
  EXPECT_EQ(GetFileBuildNumber("/no/such/file"), -1);
}

}  // namespace
