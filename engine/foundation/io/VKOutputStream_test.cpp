/*
 * Writes real files through the output stream and reads them back to compare bytes, then checks
 * the statuses of streams without a file and of a full device. Streams come from openOutputStream,
 * or from a constructor where the unopened state itself is wanted. The contents are read only
 * after close, because bytes may sit in the buffer until then.
 */
#include "engine/foundation/io/VKOutputStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/io/VKFilePath.h"
#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::TemporaryDirectory;

std::string contentsOf(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

VKRef<VKFilePath> pathTo(const std::filesystem::path &path) {
  return VKRef<VKFilePath>::adopt(new VKFilePath(path.c_str(), false, false));
}

TEST(VKOutputStream, WritesLittleEndianAndOverwritesAfterSeeking) {
  TemporaryDirectory folder;
  const std::filesystem::path file = folder.path() / "out.bin";
  VKRef<VKFilePath> path = pathTo(file);
  VKRef<VKOutputStream> stream = VKRef<VKOutputStream>::adopt(path->openOutputStream());
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->filePath(), path.get());
  EXPECT_EQ(stream->writeUInt32LE(0x04030201u), 0);
  EXPECT_EQ(stream->writeUInt16LE(0x0605), 0);
  const std::vector<char> filler(94, 'x');
  // Brings the file to 4 + 2 + 94 = 100 bytes.
  EXPECT_EQ(stream->write(filler.data(), static_cast<int64_t>(filler.size())), 0);

  ASSERT_EQ(stream->seek(10), 0);
  // Measuring moves to the end and back, so the position must still be 10 afterwards.
  EXPECT_EQ(stream->length(), 100);
  int64_t position = -1;
  EXPECT_EQ(stream->getPosition(&position), 0);
  EXPECT_EQ(position, 10);
  // Gives 0 but cuts nothing: the file still has 100 bytes at the end.
  EXPECT_EQ(stream->setLength(3), 0);
  EXPECT_EQ(stream->write("AB", 2), 0);
  EXPECT_EQ(stream->close(), 0);
  EXPECT_EQ(stream->write("C", 1), -1);

  const std::string bytes = contentsOf(file);
  ASSERT_EQ(bytes.size(), 100u);
  // Six bytes of values, four of filler, then "AB" over offsets 10 and 11.
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x01\x02\x03\x04\x05\x06xxxxAB", 12));
}

TEST(VKOutputStream, ReportsFilesThatDoNotOpenAndStreamsWithoutFile) {
  TemporaryDirectory folder;
  VKRef<VKFilePath> path = pathTo(folder.path() / "missing" / "out.bin");
  EXPECT_EQ(path->openOutputStream(), nullptr);
  VKRef<VKOutputStream> unopened = VKRef<VKOutputStream>::adopt(new VKOutputStream(path.get()));
  EXPECT_EQ(unopened->status(), -1);

  VKRef<VKOutputStream> bare = VKRef<VKOutputStream>::adopt(new VKOutputStream());
  // The 7 must survive, as a failed call leaves the caller's variable alone.
  int64_t position = 7;
  EXPECT_EQ(bare->write("a", 1), -1);
  EXPECT_EQ(bare->getPosition(&position), -1);
  EXPECT_EQ(position, 7);
  EXPECT_EQ(bare->seek(0), -1);
  EXPECT_EQ(bare->length(), 0);
  EXPECT_EQ(bare->status(), -1);
  EXPECT_EQ(bare->close(), -1);
}

// On Linux this device opens for writing and fails each write that reaches it with ENOSPC.
TEST(VKOutputStream, ReportsAFullDevice) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  VKRef<VKFilePath> path = pathTo("/dev/full");
  // A small write sits in the buffer; completing the file shows the failure.
  VKRef<VKOutputStream> small = VKRef<VKOutputStream>::adopt(path->openOutputStream());
  ASSERT_TRUE(small);
  EXPECT_EQ(small->writeUInt32LE(1), 0);
  EXPECT_EQ(small->errorNumber(), 0);
  EXPECT_EQ(small->close(), -1);
  EXPECT_EQ(small->errorNumber(), ENOSPC) << "the error says why";

  VKRef<VKOutputStream> large = VKRef<VKOutputStream>::adopt(path->openOutputStream());
  ASSERT_TRUE(large);
  // At 1 MiB the block exceeds the usual stdio buffer, so the failure shows in write itself, as a
  // short count, and not first in close.
  const std::vector<char> block(1 << 20, 'x');
  EXPECT_EQ(large->write(block.data(), static_cast<int64_t>(block.size())), 1);
  EXPECT_EQ(large->errorNumber(), ENOSPC);
}

}  // namespace
