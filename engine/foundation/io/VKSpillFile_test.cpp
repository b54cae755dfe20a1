#include "engine/foundation/io/VKSpillFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>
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

std::vector<uint8_t> pattern(size_t length, int seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t index = 0; index < length; ++index) {
    bytes[index] = static_cast<uint8_t>(index * 13 + seed * 31 + index / 251);
  }
  return bytes;
}

TEST(VKSpillFile, OwnedBlocksAreWrittenBehindAndReadBackWhole) {
  ardix::testing::TemporaryDirectory folder;
  ardix::testing::ScopedEnvironmentVariable tmpdir("TMPDIR", folder.path().c_str());
  // Blocks of several sizes (past the writer's queue bound), handed
  // over and stored in between, read back at once, later, and from other
  // threads while the writer may still be at them.
  const size_t sizes[] = {100, size_t{3} << 20, 7, size_t{9} << 20, 4096, size_t{1} << 20};
  VKRef<VKSpillFile> file;
  std::vector<std::vector<uint8_t>> expected;
  std::vector<VKSpilledBytes> spilled;
  for (size_t index = 0; index < std::size(sizes); ++index) {
    expected.push_back(pattern(sizes[index], static_cast<int>(index)));
    VKRef<VKData> data = dataOf(expected.back());
    VKSpilledBytes place;
    if (index % 3 == 2) {
      ASSERT_TRUE(VKSpillBytes(&file, data.get(), &place));
      EXPECT_EQ(data->length(), static_cast<int64_t>(sizes[index]));
    } else {
      ASSERT_TRUE(VKSpillOwnedBytes(&file, data.get(), &place));
      // The block went to the file: the data holds nothing now.
      EXPECT_EQ(data->length(), 0);
      EXPECT_EQ(data->bytes(), nullptr);
    }
    if (index == 1) EXPECT_TRUE(holds(VKLoadSpilledBytes(place), expected.back()));
    spilled.push_back(place);
  }
  std::vector<std::thread> readers;
  std::vector<int> matches(spilled.size(), 0);
  for (size_t index = 0; index < spilled.size(); ++index) {
    // Workers read through a plain pointer to the file, as image workers do.
    VKSpillFile *shared = spilled[index].file.get();
    const VKSpilledBytes &place = spilled[index];
    readers.emplace_back([&, shared, index] {
      VKData *loaded = shared->load(place.offset, place.length);
      matches[index] = loaded != nullptr && holds(VKRef<VKData>::adopt(loaded), expected[index]);
    });
  }
  for (std::thread &reader : readers) reader.join();
  for (size_t index = 0; index < spilled.size(); ++index) {
    EXPECT_EQ(matches[index], 1) << index;
    EXPECT_TRUE(holds(VKLoadSpilledBytes(spilled[index]), expected[index])) << index;
  }

  // Data someone else also holds keeps its bytes.
  VKRef<VKData> shared = dataOf(expected[0]);
  VKRef<VKData> other = shared;
  VKSpilledBytes place;
  ASSERT_TRUE(VKSpillOwnedBytes(&file, shared.get(), &place));
  EXPECT_TRUE(holds(other, expected[0]));
  EXPECT_TRUE(holds(VKLoadSpilledBytes(place), expected[0]));
}

TEST(VKSpillFile, ABlockItCannotWriteIsKeptInMemory) {
  ardix::testing::TemporaryDirectory folder;
  ardix::testing::ScopedEnvironmentVariable tmpdir("TMPDIR", folder.path().c_str());
  // Files of this process may not grow past 1 MB for a moment: the
  // writer's write of a larger block fails.
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  auto *previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  small.rlim_cur = rlim_t{1} << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::vector<uint8_t> large = pattern(size_t{2} << 20, 5);
  const std::vector<uint8_t> after = pattern(1000, 6);
  VKRef<VKSpillFile> file;
  VKSpilledBytes first;
  VKSpilledBytes second;
  ASSERT_TRUE(VKSpillOwnedBytes(&file, dataOf(large).get(), &first));
  ASSERT_TRUE(VKSpillOwnedBytes(&file, dataOf(after).get(), &second));
  EXPECT_TRUE(holds(VKLoadSpilledBytes(first), large));
  EXPECT_TRUE(holds(VKLoadSpilledBytes(second), after));
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
}

}  // namespace
