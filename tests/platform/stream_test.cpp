/*
 * Checks reading, writing, seeking and cutting on a memory stream, and the file streams' handling
 * of replacement and failure. The atomic stream is compared with the file on disk both without and
 * with a commit.
 */
#include "platform/stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The process id keeps parallel test runs from sharing a file.
std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + name)).string();
}

}  // namespace

TEST(MemoryStream, WritesReadsSeeksAndCuts) {
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  EXPECT_EQ(s.Size(), 6);
  s.SetPosition(2);
  s.WriteBuffer("XY", 2);
  EXPECT_EQ(s.Position(), 4);
  s.SetPosition(0);
  char buf[6];
  s.ReadBuffer(buf, 6);
  EXPECT_EQ(std::string(buf, 6), "abXYef");
  // At the end, Read reports 0 bytes where ReadBuffer would raise an error.
  EXPECT_EQ(s.Read(buf, 1), 0u);
  s.SetSize(0);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

TEST(MemoryStream, ShortReadRaisesReadError) {
  TMemoryStream s(std::vector<uint8_t>{1, 2, 3});
  uint8_t buf[4];
  try {
    s.ReadBuffer(buf, 4);
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
}

TEST(AtomicFileStream, ReplacesTheFileOnlyOnCommit) {
  std::string path = TempPath("stream_test.bin");
  { std::ofstream(path) << "old"; }
  {
    // Leaves the scope without Commit, so the old content must survive.
    TAtomicFileStream s(path);
    s.WriteBuffer("new data", 8);
  }
  EXPECT_EQ(ReadAll(path), "old");
  {
    TAtomicFileStream s(path);
    s.WriteBuffer("new data", 8);
    // Cutting from 8 to 3 bytes also pulls the position back to 3, so "!" lands right after "new".
    s.SetSize(3);
    s.WriteBuffer("!", 1);
    s.Commit();
  }
  EXPECT_EQ(ReadAll(path), "new!");
  TFileStream in(path);
  EXPECT_EQ(in.Size(), 4);
  std::filesystem::remove(path);
}

TEST(FileStream, MissingFileRaisesOpenError) {
  try {
    TFileStream s("/nonexistent/dir/file.png");
    FAIL();
  } catch (const EStreamError& e) {
    // Compares only the start, leaving room for a reason after the file name.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"/nonexistent/dir/file.png\"", 0), 0u);
  }
  EXPECT_THROW(TAtomicFileStream("/nonexistent/dir/file.png"), EStreamError);
}
