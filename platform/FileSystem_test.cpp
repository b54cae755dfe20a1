#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/ScopedEnvironment.h"

namespace ardix::platform {
namespace {

std::string Contents(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void Write(const std::filesystem::path &path, const std::string &contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// A copy replaces the target whole, and happens only from a file of the
// size asked for.
TEST(FileSystem, CopiesOnlyAFileOfTheGivenSize) {
  testing::TemporaryDirectory folder;
  const std::filesystem::path source = folder.path() / "source.tif";
  const std::filesystem::path target = folder.path() / "target.tif";
  std::string contents(200 * 1000, 'x');
  contents[12345] = '\0';
  Write(source, contents);
  Write(target, std::string(300 * 1000, 'o'));

  EXPECT_EQ(CopyFileOfSize(source, contents.size(), target), FileCopyResult::copied);
  EXPECT_EQ(Contents(target), contents);

  const std::filesystem::path other = folder.path() / "other.tif";
  EXPECT_EQ(CopyFileOfSize(source, contents.size() - 1, other), FileCopyResult::sourceUnfit);
  EXPECT_EQ(CopyFileOfSize(folder.path() / "missing.tif", 0, other), FileCopyResult::sourceUnfit);
  EXPECT_EQ(CopyFileOfSize(folder.path(), 0, other), FileCopyResult::sourceUnfit);
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_EQ(CopyFileOfSize(source, contents.size(), folder.path() / "no folder" / "x.tif"),
            FileCopyResult::failed);

  const std::filesystem::path empty = folder.path() / "empty.tif";
  Write(empty, "");
  EXPECT_EQ(CopyFileOfSize(empty, 0, target), FileCopyResult::copied);
  EXPECT_EQ(Contents(target), "");
}

}  // namespace
}  // namespace ardix::platform
