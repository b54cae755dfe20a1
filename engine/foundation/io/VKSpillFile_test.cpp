#include "engine/foundation/io/VKSpillFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "testing/ScopedEnvironment.h"

namespace {

VKRef<VKData> dataOf(const std::vector<uint8_t> &bytes) {
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

bool holds(const VKRef<VKData> &data, const std::vector<uint8_t> &bytes) {
  return data && data->length() == static_cast<int64_t>(bytes.size()) &&
         memcmp(data->bytes(), bytes.data(), bytes.size()) == 0;
}

TEST(VKSpillFile, GivesBackEveryBlockAndLeavesNoNameBehind) {
  ardix::testing::TemporaryDirectory folder;
  ardix::testing::ScopedEnvironmentVariable tmpdir("TMPDIR", folder.path().c_str());
  std::vector<uint8_t> first(200000);
  for (size_t index = 0; index < first.size(); ++index) first[index] = static_cast<uint8_t>(index * 7);
  const std::vector<uint8_t> second = {1, 2, 3};
  VKRef<VKSpillFile> file;
  VKSpilledBytes one;
  VKSpilledBytes two;
  ASSERT_TRUE(VKSpillBytes(&file, dataOf(first).get(), &one));
  ASSERT_TRUE(VKSpillBytes(&file, dataOf(second).get(), &two));
  EXPECT_EQ(one.file.get(), two.file.get());
  EXPECT_EQ(two.offset, static_cast<int64_t>(first.size()));
  EXPECT_TRUE(holds(VKLoadSpilledBytes(two), second));
  EXPECT_TRUE(holds(VKLoadSpilledBytes(one), first));
  // The file has no name in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  // Reads past the end or of nothing give nothing.
  EXPECT_EQ(file->load(two.offset, 4), nullptr);
  EXPECT_EQ(file->load(-1, 3), nullptr);
  EXPECT_FALSE(VKLoadSpilledBytes(VKSpilledBytes{}));
}

TEST(VKSpillFile, RefusesWhatItCannotKeep) {
  VKRef<VKSpillFile> file;
  VKSpilledBytes spilled;
  EXPECT_FALSE(VKSpillBytes(&file, nullptr, &spilled));
  EXPECT_FALSE(VKSpillBytes(&file, dataOf({}).get(), &spilled));
  EXPECT_FALSE(file);
  ardix::testing::ScopedEnvironmentVariable tmpdir("TMPDIR", "/nonexistent/ardix-spill");
  EXPECT_FALSE(VKSpillBytes(&file, dataOf({1}).get(), &spilled));
  EXPECT_TRUE(spilled.empty());
}

}  // namespace
