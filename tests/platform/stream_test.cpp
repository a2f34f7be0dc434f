/*
 * Checks position, size and failure behaviour of the in-memory, read-only and file streams. The
 * memory cases work on short byte strings whose expected positions can be counted by hand. The
 * file cases compare what is on disk before and after a commit, and the errors raised for a path
 * that cannot be opened.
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

// The process id keeps test processes running at the same time from sharing a file.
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
  // Overwriting in the middle moves the position from 2 to 4 and leaves the length at 6.
  EXPECT_EQ(s.Position(), 4);
  s.SetPosition(0);
  char buf[6];
  s.ReadBuffer(buf, 6);
  EXPECT_EQ(std::string(buf, 6), "abXYef");
  // At the end Read reports 0 bytes, whereas ReadBuffer raises an error when it cannot deliver the
  // full count.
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

// A view reads, seeks and ends like a memory stream over the same bytes, and refuses writing.
TEST(ByteView, ReadsTheBytesItIsGivenAndRefusesWriting) {
  const std::vector<uint8_t> bytes{'a', 'b', 'c', 'd', 'e'};
  TByteView v(bytes);
  EXPECT_EQ(v.Size(), 5);
  v.SetPosition(3);
  char buf[4];
  EXPECT_EQ(v.Read(buf, 4), 2u);
  EXPECT_EQ(std::string(buf, 2), "de");
  EXPECT_EQ(v.Read(buf, 1), 0u);
  // Four back from the end of five bytes is position 1, so "bc" follows and two bytes remain, too
  // few for the next ReadBuffer. Six back would be position -1.
  v.Seek(-4, TSeekOrigin::End);
  v.ReadBuffer(buf, 2);
  EXPECT_EQ(std::string(buf, 2), "bc");
  EXPECT_THROW(v.ReadBuffer(buf, 4), EStreamError);
  EXPECT_THROW(v.Seek(-6, TSeekOrigin::End), EStreamError);
  EXPECT_THROW(v.WriteBuffer("x", 1), EStreamError);
  EXPECT_THROW(v.SetSize(0), EStreamError);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e'}));
}

TEST(AtomicFileStream, ReplacesTheFileOnlyOnCommit) {
  std::string path = TempPath("stream_test.bin");
  { std::ofstream(path) << "old"; }
  {
    TAtomicFileStream s(path);
    s.WriteBuffer("new data", 8);
  }
  // The first stream was destroyed without Commit, so the old content must still be there.
  EXPECT_EQ(ReadAll(path), "old");
  {
    TAtomicFileStream s(path);
    s.WriteBuffer("new data", 8);
    // Cuts "new data" to "new" and pulls the position back from 8 to 3, so "!" lands directly
    // behind it.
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
    // rfind with position 0 matches only at the start, so the message may go on after the path.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"/nonexistent/dir/file.png\"", 0), 0u);
  }
  EXPECT_THROW(TAtomicFileStream("/nonexistent/dir/file.png"), EStreamError);
}
