#include "engine/foundation/io/VKSpillFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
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

// Bytes that do not compress.
std::vector<uint8_t> noiseBytes(size_t count, uint64_t seed) {
  std::vector<uint8_t> bytes(count);
  for (uint8_t &byte : bytes) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

// Bytes of a short repeating ramp, which compress well.
std::vector<uint8_t> patternBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t index = 0; index < bytes.size(); ++index)
    bytes[index] = static_cast<uint8_t>(index * 7 / 3);
  return bytes;
}

TEST(VKSpillFile, GivesBackEveryBlockAndLeavesNoNameBehind) {
  ardix::testing::TemporaryDirectory folder;
  ardix::testing::ScopedEnvironmentVariable tmpdir("TMPDIR", folder.path().c_str());
  std::vector<uint8_t> first(200000);
  for (size_t index = 0; index < first.size(); ++index)
    first[index] = static_cast<uint8_t>(index * 7);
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

TEST(VKSpillFile, CompressedAndPlainBlocksReadWholeAndInParts) {
  // Blocks that compress (a blank image area, a repeating pattern, grainy
  // shades whose frame is larger than one read of the file), blocks that do
  // not (noise, a few bytes) and a block that would but is written as it is
  // are read back whole, from their first bytes, from inside, and across the
  // boundary between two blocks.
  std::vector<uint8_t> blank(3 * 1024 * 1024 + 5, 0xFF);
  blank[1234567] = 3;
  const std::vector<uint8_t> pattern = patternBytes(70000);
  std::vector<uint8_t> grainy = noiseBytes(1500000, 3);
  for (size_t index = 0; index < grainy.size(); ++index)
    grainy[index] = static_cast<uint8_t>((index / 4096) * 16 + (grainy[index] & 7));
  // Not a copy of pattern, which would be read from the first one's block.
  std::vector<uint8_t> plainPattern(70000);
  for (size_t index = 0; index < plainPattern.size(); ++index)
    plainPattern[index] = static_cast<uint8_t>(index * 5 / 2);
  const std::vector<std::vector<uint8_t>> blocks = {
      blank, noiseBytes(300000, 11), pattern, grainy, {1, 2, 3}, noiseBytes(600, 5), plainPattern};
  std::vector<uint8_t> all;
  for (const std::vector<uint8_t> &block : blocks)
    all.insert(all.end(), block.begin(), block.end());
  VKRef<VKSpillFile> file;
  std::vector<VKSpilledBytes> spilled(blocks.size());
  // Stored, and reserved then filled from another thread.
  for (size_t index = 0; index < blocks.size(); ++index) {
    const auto length = static_cast<int64_t>(blocks[index].size());
    if (index + 1 == blocks.size()) {
      spilled[index].file = file;
      spilled[index].offset = file->store(blocks[index].data(), length, false);
      spilled[index].length = length;
      ASSERT_GE(spilled[index].offset, 0);
    } else if (index % 2 == 0) {
      ASSERT_TRUE(VKSpillBytes(&file, dataOf(blocks[index]).get(), &spilled[index]));
    } else {
      ASSERT_TRUE(VKReserveSpilledBytes(&file, length, &spilled[index]));
      std::thread([&] { file->fill(spilled[index].offset, blocks[index].data(), length); }).join();
    }
  }
  for (size_t index = 0; index < blocks.size(); ++index) {
    SCOPED_TRACE(index);
    const std::vector<uint8_t> &bytes = blocks[index];
    const int64_t offset = spilled[index].offset;
    EXPECT_TRUE(holds(VKLoadSpilledBytes(spilled[index]), bytes));
    const auto head = std::min<size_t>(16, bytes.size());
    EXPECT_TRUE(holds(VKRef<VKData>::adopt(file->load(offset, static_cast<int64_t>(head))),
                      std::vector<uint8_t>(bytes.begin(), bytes.begin() + head)));
    // Inside the first bytes, and from them on past them.
    for (const auto &[from, count] : {std::pair<size_t, size_t>{5, 20}, {3, 60}, {0, 33}}) {
      if (from + count > bytes.size()) continue;
      EXPECT_TRUE(holds(VKRef<VKData>::adopt(file->load(offset + static_cast<int64_t>(from),
                                                        static_cast<int64_t>(count))),
                        std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + from + count)));
    }
    // The middle third, and from the middle on into the next block.
    const size_t third = bytes.size() / 3;
    if (third > 0) {
      EXPECT_TRUE(holds(VKRef<VKData>::adopt(file->load(offset + static_cast<int64_t>(third),
                                                        static_cast<int64_t>(third))),
                        std::vector<uint8_t>(bytes.begin() + third, bytes.begin() + 2 * third)));
    }
    if (index + 1 < blocks.size()) {
      const size_t from = static_cast<size_t>(offset) + bytes.size() / 2;
      const size_t count = bytes.size() - bytes.size() / 2 + 10;
      EXPECT_TRUE(holds(
          VKRef<VKData>::adopt(file->load(static_cast<int64_t>(from), static_cast<int64_t>(count))),
          std::vector<uint8_t>(all.begin() + from, all.begin() + from + count)));
    }
  }
  // Past the last block's end there is nothing.
  EXPECT_EQ(file->load(spilled.back().offset, static_cast<int64_t>(blocks.back().size()) + 1),
            nullptr);
}

TEST(VKSpillFile, RepeatedBlocksAreWrittenOnceAndReadFromTheOneCopy) {
  // Once the file refuses any write, bytes already in it can still be
  // stored again (stored or reserved and filled), and read back as every
  // other block, while bytes that differ, even by one byte, are refused.
  const std::vector<uint8_t> pattern = patternBytes(300000);
  const std::vector<uint8_t> noise = noiseBytes(128 * 1024, 9);
  std::vector<uint8_t> nearNoise = noise;
  nearNoise[70000] ^= 1;
  VKRef<VKSpillFile> file;
  std::vector<VKSpilledBytes> spilled(4);
  ASSERT_TRUE(VKSpillBytes(&file, dataOf(noise).get(), &spilled[0]));
  ASSERT_TRUE(VKSpillBytes(&file, dataOf(pattern).get(), &spilled[1]));

  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 4096;
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool repeated = VKSpillBytes(&file, dataOf(noise).get(), &spilled[2]);
  const bool reserved =
      VKReserveSpilledBytes(&file, static_cast<int64_t>(pattern.size()), &spilled[3]);
  if (reserved) {
    std::thread([&] {
      file->fill(spilled[3].offset, pattern.data(), static_cast<int64_t>(pattern.size()));
    }).join();
  }
  VKSpilledBytes refused;
  const bool near = VKSpillBytes(&file, dataOf(nearNoise).get(), &refused);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(repeated);
  ASSERT_TRUE(reserved);
  EXPECT_FALSE(near);

  const std::vector<std::vector<uint8_t>> blocks = {noise, pattern, noise, pattern};
  std::vector<uint8_t> all;
  for (const std::vector<uint8_t> &block : blocks)
    all.insert(all.end(), block.begin(), block.end());
  for (size_t index = 0; index < blocks.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(holds(VKLoadSpilledBytes(spilled[index]), blocks[index]));
    EXPECT_TRUE(holds(VKRef<VKData>::adopt(file->load(spilled[index].offset, 16)),
                      std::vector<uint8_t>(blocks[index].begin(), blocks[index].begin() + 16)));
  }
  // Across the repeated blocks and the ones they repeat.
  const auto from = static_cast<size_t>(spilled[1].offset) + 1000;
  const size_t count = all.size() - from - 1000;
  EXPECT_TRUE(holds(
      VKRef<VKData>::adopt(file->load(static_cast<int64_t>(from), static_cast<int64_t>(count))),
      std::vector<uint8_t>(all.begin() + from, all.begin() + from + count)));
}

TEST(VKSpillFile, RepeatedBlocksAreKnownEqualWithoutReading) {
  // A repeated block (stored, or reserved and filled from another thread)
  // reads from its first copy's place; a block of the same length one bit
  // apart, a small block stored twice and any range that is not one whole
  // block are not known to share.
  const std::vector<uint8_t> pattern = patternBytes(300000);
  const std::vector<uint8_t> noise = noiseBytes(128 * 1024, 5);
  std::vector<uint8_t> nearNoise = noise;
  nearNoise[100000] ^= 1;
  const std::vector<uint8_t> small(100, 0x21);
  VKRef<VKSpillFile> file;
  std::vector<VKSpilledBytes> spilled(7);
  ASSERT_TRUE(VKSpillBytes(&file, dataOf(noise).get(), &spilled[0]));
  ASSERT_TRUE(VKSpillBytes(&file, dataOf(pattern).get(), &spilled[1]));
  ASSERT_TRUE(VKSpillBytes(&file, dataOf(noise).get(), &spilled[2]));
  ASSERT_TRUE(VKSpillBytes(&file, dataOf(nearNoise).get(), &spilled[3]));
  ASSERT_TRUE(VKReserveSpilledBytes(&file, static_cast<int64_t>(pattern.size()), &spilled[4]));
  ASSERT_TRUE(VKSpillBytes(&file, dataOf(small).get(), &spilled[5]));
  ASSERT_TRUE(VKSpillBytes(&file, dataOf(small).get(), &spilled[6]));
  VKSpillFile *raw = file.get();
  std::thread filler([raw, &pattern, offset = spilled[4].offset] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The filler learns the hash kept without asking the file again.
    std::optional<uint64_t> hash;
    EXPECT_TRUE(raw->fill(offset, pattern.data(), static_cast<int64_t>(pattern.size()), &hash));
    EXPECT_EQ(hash, VKSpillFile::hashBytes(pattern.data(), static_cast<int64_t>(pattern.size())));
  });
  // Waits for the block being filled.
  EXPECT_TRUE(file->sharesStoredBytes(spilled[1].offset, spilled[4].offset,
                                      static_cast<int64_t>(pattern.size())));
  filler.join();

  const int64_t noiseLength = static_cast<int64_t>(noise.size());
  EXPECT_TRUE(file->sharesStoredBytes(spilled[0].offset, spilled[2].offset, noiseLength));
  EXPECT_TRUE(file->sharesStoredBytes(spilled[2].offset, spilled[0].offset, noiseLength));
  EXPECT_TRUE(file->sharesStoredBytes(spilled[0].offset, spilled[0].offset, noiseLength));
  EXPECT_FALSE(file->sharesStoredBytes(spilled[0].offset, spilled[3].offset, noiseLength));
  EXPECT_FALSE(file->sharesStoredBytes(spilled[0].offset, spilled[2].offset, noiseLength - 1));
  EXPECT_FALSE(file->sharesStoredBytes(spilled[0].offset + 1, spilled[2].offset + 1, 100));
  EXPECT_FALSE(file->sharesStoredBytes(spilled[5].offset, spilled[6].offset, 100));
  EXPECT_FALSE(file->sharesStoredBytes(-1, spilled[0].offset, noiseLength));
  EXPECT_FALSE(file->sharesStoredBytes(spilled[0].offset, spilled[2].offset, 0));

  // The hash kept is the one the bytes have; there is none for a small
  // block or a part of one.
  EXPECT_EQ(file->storedHash(spilled[0].offset, noiseLength),
            VKSpillFile::hashBytes(noise.data(), noiseLength));
  EXPECT_EQ(file->storedHash(spilled[2].offset, noiseLength),
            VKSpillFile::hashBytes(noise.data(), noiseLength));
  EXPECT_EQ(file->storedHash(spilled[3].offset, noiseLength),
            VKSpillFile::hashBytes(nearNoise.data(), noiseLength));
  EXPECT_EQ(file->storedHash(spilled[4].offset, static_cast<int64_t>(pattern.size())),
            VKSpillFile::hashBytes(pattern.data(), static_cast<int64_t>(pattern.size())));
  EXPECT_NE(file->storedHash(spilled[0].offset, noiseLength),
            file->storedHash(spilled[3].offset, noiseLength));
  EXPECT_FALSE(file->storedHash(spilled[5].offset, 100));
  EXPECT_FALSE(file->storedHash(spilled[0].offset, noiseLength - 1));
  EXPECT_FALSE(file->storedHash(spilled[0].offset + 1, 100));
  EXPECT_FALSE(file->storedHash(-5, 100));
  // Every one still reads back whole.
  const std::vector<std::vector<uint8_t>> blocks = {noise,   pattern, noise, nearNoise,
                                                    pattern, small,   small};
  for (size_t index = 0; index < blocks.size(); ++index)
    EXPECT_TRUE(holds(VKLoadSpilledBytes(spilled[index]), blocks[index])) << index;
}

TEST(VKSpillFile, AHashGivenWithTheBytesIsTheOneKept) {
  // A filler that hashed the bytes already hands the hash over: the block
  // keeps it and is known to share a stored copy of the same bytes, as it
  // would have, had the file hashed them itself.
  const std::vector<uint8_t> noise = noiseBytes(64 * 1024, 11);
  const int64_t length = static_cast<int64_t>(noise.size());
  const uint64_t hash = VKSpillFile::hashBytes(noise.data(), length);
  VKRef<VKSpillFile> file;
  std::vector<VKSpilledBytes> spilled(3);
  ASSERT_TRUE(VKReserveSpilledBytes(&file, length, &spilled[0]));
  ASSERT_TRUE(VKReserveSpilledBytes(&file, length, &spilled[1]));
  ASSERT_TRUE(VKSpillBytes(&file, dataOf(noise).get(), &spilled[2]));
  std::optional<uint64_t> kept;
  EXPECT_TRUE(file->fill(spilled[0].offset, noise.data(), length, &kept, hash));
  EXPECT_EQ(kept, hash);
  EXPECT_TRUE(file->fill(spilled[1].offset, noise.data(), length, nullptr, hash));
  for (const VKSpilledBytes &block : spilled) {
    EXPECT_EQ(file->storedHash(block.offset, length), hash);
    EXPECT_TRUE(holds(VKLoadSpilledBytes(block), noise));
  }
  EXPECT_TRUE(file->sharesStoredBytes(spilled[0].offset, spilled[1].offset, length));
  EXPECT_TRUE(file->sharesStoredBytes(spilled[2].offset, spilled[0].offset, length));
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

TEST(VKSpillFile, BlockTheFileRefusesIsKeptAndReadInPart) {
  // A file-size limit below the block's offset makes its write fail; the
  // bytes are then kept in memory and any leading part of them is served.
  std::vector<uint8_t> bytes(4096);
  for (size_t index = 0; index < bytes.size(); ++index)
    bytes[index] = static_cast<uint8_t>(index * 7);
  VKRef<VKSpillFile> file;
  VKSpilledBytes gap;
  VKSpilledBytes refused;
  ASSERT_TRUE(VKReserveSpilledBytes(&file, int64_t{1} << 20, &gap));
  ASSERT_TRUE(VKReserveSpilledBytes(&file, static_cast<int64_t>(bytes.size()), &refused));
  // Bytes that do not compress take the file past the limit.
  const std::vector<uint8_t> noise = noiseBytes(128 * 1024, 7);
  VKSpilledBytes filler;
  ASSERT_TRUE(VKSpillBytes(&file, dataOf(noise).get(), &filler));
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 64 * 1024;
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::optional<uint64_t> hash = 1;
  const bool kept =
      file->fill(refused.offset, bytes.data(), static_cast<int64_t>(bytes.size()), &hash);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  file->fill(gap.offset, nullptr, 0);
  EXPECT_TRUE(kept);

  EXPECT_TRUE(holds(VKLoadSpilledBytes(refused), bytes));
  VKRef<VKData> head = VKRef<VKData>::adopt(file->load(refused.offset, 16));
  EXPECT_TRUE(holds(head, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16)));
  EXPECT_EQ(file->load(refused.offset, static_cast<int64_t>(bytes.size()) + 1), nullptr);
  // Bytes kept in memory are not in the file: no hash or copy is known.
  EXPECT_FALSE(hash);
  EXPECT_FALSE(file->storedHash(refused.offset, static_cast<int64_t>(bytes.size())));
  EXPECT_FALSE(
      file->sharesStoredBytes(refused.offset, refused.offset, static_cast<int64_t>(bytes.size())));
  EXPECT_FALSE(VKLoadSpilledBytes(gap));
}

TEST(VKSpillFile, ReservedBlocksAreReadOnceFilledFromAnotherThread) {
  // A block reserved now and filled by another thread later: reads wait for
  // it, blocks stored meanwhile go after it, and the file's end waits for
  // the fill too.
  std::vector<uint8_t> late(100000);
  for (size_t index = 0; index < late.size(); ++index)
    late[index] = static_cast<uint8_t>(index * 13);
  const std::vector<uint8_t> after = {9, 8, 7, 6};
  VKRef<VKSpillFile> file;
  VKSpilledBytes reserved;
  VKSpilledBytes stored;
  ASSERT_TRUE(VKReserveSpilledBytes(&file, static_cast<int64_t>(late.size()), &reserved));
  ASSERT_TRUE(VKSpillBytes(&file, dataOf(after).get(), &stored));
  EXPECT_EQ(stored.offset, reserved.offset + static_cast<int64_t>(late.size()));
  EXPECT_TRUE(holds(VKLoadSpilledBytes(stored), after));
  VKSpillFile *raw = file.get();
  std::thread filler([raw, &late, &reserved] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(raw->fill(reserved.offset, late.data(), static_cast<int64_t>(late.size())));
  });
  EXPECT_TRUE(holds(VKLoadSpilledBytes(reserved), late));
  filler.join();

  // The last reference going waits for a block still being filled.
  VKSpilledBytes second;
  ASSERT_TRUE(VKReserveSpilledBytes(&file, 3, &second));
  const int64_t offset = second.offset;
  std::thread lateFiller([raw, offset] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint8_t bytes[] = {1, 2, 3};
    raw->fill(offset, bytes, 3);
  });
  second = VKSpilledBytes();
  reserved = VKSpilledBytes();
  stored = VKSpilledBytes();
  file = VKRef<VKSpillFile>();
  lateFiller.join();

  EXPECT_FALSE(VKReserveSpilledBytes(&file, 0, &second));
}

TEST(VKSpillFile, FirstBytesKeptForAPendingBlockAreReadWithoutItsFill) {
  // A reserved block whose first bytes are kept before it is filled: a read
  // of no more than them answers at once, with the bytes the filled block
  // gives; a longer read still waits for the fill. A block shorter than
  // the kept bytes and one that compresses are read alike.
  using namespace std::chrono_literals;
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"short", {0x49, 0x49, 0x2A, 0x00, 8, 0, 0, 0, 1, 2}},
      {"compressed", patternBytes(100000)},
      {"noise", noiseBytes(70000, 11)},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    const auto length = static_cast<int64_t>(test.bytes.size());
    const int64_t headLength = std::min<int64_t>(length, 16);
    const std::vector<uint8_t> head(test.bytes.begin(), test.bytes.begin() + headLength);
    VKRef<VKSpillFile> file;
    VKSpilledBytes reserved;
    ASSERT_TRUE(VKReserveSpilledBytes(&file, length, &reserved));
    file->keepFirstBytes(reserved.offset, test.bytes.data(), length);
    VKSpillFile *raw = file.get();
    // Read on a thread of its own, so that a read that waits for the fill
    // fails the test rather than hanging it.
    auto early = std::async(std::launch::async, [raw, &reserved, headLength] {
      return VKRef<VKData>::adopt(raw->load(reserved.offset, headLength));
    });
    const bool answered = early.wait_for(5s) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the first bytes waited for the fill";
    auto longer = std::async(std::launch::async, [raw, &reserved, length] {
      return VKRef<VKData>::adopt(raw->load(reserved.offset, length));
    });
    if (length > 32) EXPECT_EQ(longer.wait_for(20ms), std::future_status::timeout);
    ASSERT_TRUE(file->fill(reserved.offset, test.bytes.data(), length));
    EXPECT_TRUE(holds(early.get(), head));
    EXPECT_TRUE(holds(longer.get(), test.bytes));
    EXPECT_TRUE(holds(VKRef<VKData>::adopt(file->load(reserved.offset, headLength)), head));
  }
}

TEST(VKSpillFile, AFailedFillOfABlockWithKeptFirstBytesReadsAsMissing) {
  // The kept first bytes serve only while the block is pending: once its
  // fill fails, its bytes, the first ones too, read as missing, and first
  // bytes offered for a block no longer pending are not kept.
  const std::vector<uint8_t> bytes = patternBytes(5000);
  const auto length = static_cast<int64_t>(bytes.size());
  VKRef<VKSpillFile> file;
  VKSpilledBytes reserved;
  ASSERT_TRUE(VKReserveSpilledBytes(&file, length, &reserved));
  file->keepFirstBytes(reserved.offset, bytes.data(), length);
  VKSpillFile *raw = file.get();
  auto early = std::async(std::launch::async, [raw, &reserved] {
    return VKRef<VKData>::adopt(raw->load(reserved.offset, 16));
  });
  EXPECT_EQ(early.wait_for(std::chrono::seconds(5)), std::future_status::ready)
      << "the first bytes waited for the fill";
  EXPECT_FALSE(file->fill(reserved.offset, nullptr, 0));
  EXPECT_TRUE(holds(early.get(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16)));
  EXPECT_EQ(file->load(reserved.offset, 16), nullptr);
  EXPECT_FALSE(VKLoadSpilledBytes(reserved));
  file->keepFirstBytes(reserved.offset, bytes.data(), length);
  EXPECT_EQ(file->load(reserved.offset, 16), nullptr);
}

}  // namespace
