// The shared Publisher samples through open, prepare and read, and damaged
// copies of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;

// A reader whose progress says stop from the start.
class CancelledReader : public vkReader::VK_MSPubReader {
 public:
  explicit CancelledReader(VKFilePath *path) : VK_MSPubReader(path, nullptr) {}
  bool stepProgress() override { return true; }

 protected:
  ~CancelledReader() override = default;
};

std::vector<uint8_t> fileBytes(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
}

VKRef<VKInputStream> memoryStream(const std::vector<uint8_t> &bytes) {
  return VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4949));
}

// Open, prepare and read as the conversion does; the status of the first
// step that fails, or of the read.
int32_t readBytes(const std::vector<uint8_t> &bytes) {
  auto stream = memoryStream(bytes);
  auto reader =
      VKRef<vkReader::VK_MSPubReader>::adopt(vkReader::VK_MSPubReader::create(nullptr, nullptr));
  const int32_t opened = reader->openFile(stream.get());
  if (opened != 0) return opened;
  reader->prepareToRead();
  const int32_t status = reader->read();
  reader->closeFile();
  return status;
}

struct Sample {
  const char *name;
  int32_t fileVersion;
  int32_t pages;  // pub2raw's startPage count
};

const Sample kReadable[] = {
    {"libmspub-11.0-table-merged.pub", 2003 * 256, 1},
    {"libmspub-12.0-REG-TST2-pub97-to-pub2007.pub", 2007 * 256, 4},
    {"libmspub-14.0-REG-TXT1-pub2010.pub", 2010 * 256, 1},
};

TEST(VK_MSPubReaderCorpus, ReadableSamplesOpenAndRead) {
  const fs::path folder = ardix::testing::corpusFile("pub");
  ARDIX_REQUIRE_SHARED(folder);
  for (const Sample &sample : kReadable) {
    SCOPED_TRACE(sample.name);
    auto path =
        VKRef<VKFilePath>::adopt(new VKFilePath((folder / sample.name).string(), false, false));
    auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->loadIntoMemory());
    auto reader = VKRef<vkReader::VK_MSPubReader>::adopt(
        vkReader::VK_MSPubReader::create(path.get(), nullptr));
    ASSERT_EQ(reader->openFile(stream.get()), 0);
    EXPECT_EQ(reader->fileVersion, sample.fileVersion);
    EXPECT_EQ(reader->dataRec->documentType, static_cast<uint32_t>(kVKDocumentTypePublisher));
    EXPECT_DOUBLE_EQ(reader->dataRec->documentPreference.PageWidth, 612);
    EXPECT_DOUBLE_EQ(reader->dataRec->documentPreference.PageHeight, 792);
    EXPECT_EQ(reader->pageCount(), sample.pages);
    EXPECT_EQ(reader->prepareToRead(), 2 * int64_t{sample.pages} + 2);
    EXPECT_EQ(reader->dataRec->pageCount, sample.pages);
    ASSERT_EQ(reader->read(), 0);
    EXPECT_TRUE(reader->loaded);
    ASSERT_NE(reader->masterSpreads(), nullptr);
    EXPECT_GE(reader->masterSpreads()->count(), 1);
    ASSERT_NE(reader->spreads(), nullptr);
    EXPECT_GE(reader->spreads()->count(), 1);
    reader->closeFile();
    EXPECT_EQ(reader->parser(), nullptr);
    EXPECT_EQ(reader->delegate(), nullptr);
  }
}

TEST(VK_MSPubReaderCorpus, OlderFormatsAreRefused) {
  const fs::path folder = ardix::testing::corpusFile("pub");
  ARDIX_REQUIRE_SHARED(folder);
  for (const char *name :
       {"libmspub-2.0-origami.pub", "libmspub-8.0-test97.pub", "libmspub-9.0-text-format.pub"}) {
    SCOPED_TRACE(name);
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath((folder / name).string(), false, false));
    auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
    ASSERT_TRUE(stream);
    auto reader = VKRef<vkReader::VK_MSPubReader>::adopt(
        vkReader::VK_MSPubReader::create(path.get(), nullptr));
    EXPECT_EQ(reader->openFile(stream.get()), -1);
    EXPECT_EQ(reader->parser(), nullptr);
    EXPECT_EQ(reader->delegate(), nullptr);
    reader->closeFile();
    reader->closeFile();
  }
}

TEST(VK_MSPubReaderCorpus, CancelBeforeReadLeavesTheModelUntouched) {
  const fs::path file = ardix::testing::corpusFile("pub/libmspub-14.0-REG-TXT1-pub2010.pub");
  ARDIX_REQUIRE_SHARED(file);
  auto path = VKRef<VKFilePath>::adopt(new VKFilePath(file.string(), false, false));
  auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
  ASSERT_TRUE(stream);
  auto reader = VKRef<CancelledReader>::adopt(new CancelledReader(path.get()));
  ASSERT_EQ(reader->openFile(stream.get()), 0);
  reader->prepareToRead();
  const bool hadSpreads = reader->spreads() != nullptr && reader->spreads()->count() > 0;
  EXPECT_EQ(reader->read(), kVKStatusCancelled);
  EXPECT_FALSE(reader->loaded);
  EXPECT_EQ(reader->spreads() != nullptr && reader->spreads()->count() > 0, hadSpreads);
  EXPECT_TRUE(reader->masterSpreads() == nullptr || reader->masterSpreads()->count() == 0);
}

// Truncated copies and copies with flipped bytes end with a status; the
// sanitizers catch what goes wrong on the way.
TEST(VK_MSPubReaderCorpus, DamagedCopiesEndWithAStatus) {
  const fs::path folder = ardix::testing::corpusFile("pub");
  ARDIX_REQUIRE_SHARED(folder);
  std::mt19937 random(91);
  for (const Sample &sample : kReadable) {
    SCOPED_TRACE(sample.name);
    const std::vector<uint8_t> bytes = fileBytes(folder / sample.name);
    ASSERT_FALSE(bytes.empty());
    for (size_t cut : {size_t{100}, size_t{512}, bytes.size() / 2, bytes.size() - 1}) {
      const std::vector<uint8_t> truncated(bytes.begin(),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      const int32_t status = readBytes(truncated);
      EXPECT_TRUE(status == 0 || status == -1) << "cut at " << cut << ": " << status;
    }
    for (int round = 0; round < 6; ++round) {
      std::vector<uint8_t> flipped = bytes;
      // Beyond the compound-file header, where the streams and their
      // directory lie.
      std::uniform_int_distribution<size_t> place(512, bytes.size() - 1);
      for (int flip = 0; flip < 16; ++flip)
        flipped[place(random)] ^= static_cast<uint8_t>(1 + random() % 255);
      const int32_t status = readBytes(flipped);
      EXPECT_TRUE(status == 0 || status == -1) << "round " << round << ": " << status;
    }
  }
}

}  // namespace
