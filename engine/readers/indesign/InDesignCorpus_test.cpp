// The InDesign reader on the shared sample documents: recognition, the
// container's structure, every object's packets, version texts, path
// geometry against the IDML twins, and damaged copies.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentError.h"
#include "engine/readers/indesign/InDesignDocument.h"
#include "engine/readers/indesign/InDesignStructureDump.h"
#include "engine/readers/indesign/VKRecognizeInDesign.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;
using vkReader::InDesignDocument;

std::vector<uint8_t> fileBytes(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct OpenedDocument {
  VKRef<InDesignDocument> document;
  VKRef<VKInputStream> stream;
};

OpenedDocument openBytes(const std::vector<uint8_t> &bytes) {
  OpenedDocument opened;
  opened.document = VKRef<InDesignDocument>::adopt(InDesignDocument::create(nullptr, nullptr));
  opened.stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), kVKByteOrderLittleEndian));
  EXPECT_EQ(opened.document->openFile(opened.stream.get()), 0);
  opened.document->prepareToRead();
  return opened;
}

struct ErrorEntry {
  int32_t level;
  int32_t id;
  std::string text;
  bool operator==(const ErrorEntry &) const = default;
};

std::vector<ErrorEntry> errorsOf(InDesignDocument *document) {
  std::vector<ErrorEntry> entries;
  if (const VKArray *errors = document->dataRec->errors) {
    for (int64_t index = 0; index < errors->count(); ++index) {
      const auto *error = static_cast<const vkReader::VKDocumentError *>(errors->objectAtIndex(index));
      EXPECT_EQ(error->type, 0);
      entries.push_back({error->level, error->errorID, error->parameters});
    }
  }
  return entries;
}

TEST(InDesignCorpus, RecognitionOfEveryCorpusFile) {
  const fs::path folder = ardix::testing::corpusDirectory();
  ARDIX_REQUIRE_SHARED(folder / "indd");
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"exiftool-InDesign.indd", 768},
      {"jorisros-IDMLlib-example.indd", 2048},
      {"simpleidml-4-pages.indd", 1872},
      {"simpleidml-article-1photo.indd", 2560},
  };
  int checked = 0;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath(entry.path().string(), false, false));
    auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
    ASSERT_TRUE(stream) << entry.path();
    int32_t wanted = -1;
    for (const auto &[name, code] : expected) {
      if (entry.path().filename() == name) wanted = code;
    }
    EXPECT_EQ(VKRecognizeInDesign(stream.get(), 0), wanted) << entry.path();
    ++checked;
  }
  EXPECT_GT(checked, 4);
}

struct TwinCase {
  const char *file;
  int32_t spreads;
  int32_t masterSpreads;
  int32_t pages;
  int32_t stories;
  const char *domVersion;
  const char *product;
  // Tag records whose object has no data, and objects that end with a
  // status (id by class), as the files hold them.
  int objectsWithoutData;
};

class InDesignTwins : public ::testing::TestWithParam<TwinCase> {};

TEST_P(InDesignTwins, StructureVersionAndObjectsMatchTheTwin) {
  const TwinCase &twin = GetParam();
  const fs::path file = ardix::testing::corpusFile(std::string("indd/") + twin.file);
  ARDIX_REQUIRE_SHARED(file);
  const std::vector<uint8_t> bytes = fileBytes(file);
  OpenedDocument opened = openBytes(bytes);
  InDesignDocument *document = opened.document.get();
  vkReader::InDesignFileMgr *manager = document->fileMgr();
  EXPECT_EQ(document->objectByteOrder(), kVKByteOrderLittleEndian);
  EXPECT_EQ(manager->classCounter(vkReader::kIDCountSpreads), twin.spreads);
  EXPECT_EQ(manager->classCounter(vkReader::kIDCountMasterSpreads), twin.masterSpreads);
  EXPECT_EQ(manager->classCounter(vkReader::kIDCountPages), twin.pages);
  EXPECT_EQ(manager->classCounter(vkReader::kIDCountStories), twin.stories);
  EXPECT_TRUE(manager->containerErrors().empty());
  ASSERT_NE(document->documentObject(), nullptr);
  ASSERT_NE(document->resourcesObject(), nullptr);

  int withoutData = 0;
  for (const vkReader::IDTagRecord &record : manager->tagRecords()) {
    auto object = VKRef<IDMarkerPacket>::adopt(manager->readObject(record.objectId, false));
    if (!object) {
      ++withoutData;
      continue;
    }
    if (record.classCode == 297) {
      EXPECT_EQ(object->readStatus(), kIDInvalidPacketHead) << record.objectId;
      EXPECT_EQ(object->count(), 1);
      continue;
    }
    EXPECT_EQ(object->readStatus(), 0) << record.objectId << " class " << record.classCode;
  }
  EXPECT_EQ(withoutData, twin.objectsWithoutData);

  EXPECT_EQ(document->read(), 0);
  EXPECT_TRUE(errorsOf(document).empty());
  ASSERT_NE(document->dataRec->domVersion, nullptr);
  EXPECT_STREQ(document->dataRec->domVersion->cString(), twin.domVersion);
  ASSERT_NE(document->dataRec->productVersion, nullptr);
  EXPECT_STREQ(document->dataRec->productVersion->cString(), twin.product);
  EXPECT_NE(document->dataRec->textDefaults, nullptr);
  EXPECT_NE(document->dataRec->stockColors, nullptr);
  std::printf("%s\n", vkReader::InDesignStructureJSON(document).substr(0, 600).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Files, InDesignTwins,
    ::testing::Values(TwinCase{"jorisros-IDMLlib-example.indd", 1, 1, 3, 2, "8.0", "8.0(370)", 1},
                      TwinCase{"simpleidml-4-pages.indd", 3, 1, 6, 5, "7.5", "7.5(142)", 1},
                      TwinCase{"simpleidml-article-1photo.indd", 1, 1, 3, 4, "10.0", "10.0(70)", 0}));

TEST(InDesignCorpus, TruncatedBigEndianFileFailsAfterRecovery) {
  const fs::path file = ardix::testing::corpusFile("indd/exiftool-InDesign.indd");
  ARDIX_REQUIRE_SHARED(file);
  OpenedDocument opened = openBytes(fileBytes(file));
  EXPECT_EQ(opened.document->objectByteOrder(), 0x4D4D);
  EXPECT_EQ(opened.document->read(), -3);
  EXPECT_EQ(errorsOf(opened.document.get()), (std::vector<ErrorEntry>{{3, 1, ""}, {4, 1, ""}}));
  EXPECT_FALSE(opened.document->fileMgr()->containerErrors().empty());
}

TEST(InDesignCorpus, DamagedRootRecoversThroughRootSix) {
  const fs::path file = ardix::testing::corpusFile("indd/jorisros-IDMLlib-example.indd");
  ARDIX_REQUIRE_SHARED(file);
  std::vector<uint8_t> bytes = fileBytes(file);
  OpenedDocument original = openBytes(bytes);
  ASSERT_EQ(bytes[936], 6);
  bytes[936] = 7;
  OpenedDocument damaged = openBytes(bytes);
  EXPECT_EQ(damaged.document->read(), 0);
  EXPECT_EQ(errorsOf(damaged.document.get()),
            (std::vector<ErrorEntry>{{3, 1, ""}, {1, 3, "Recovery Percentage is Unknown"}}));
  vkReader::InDesignFileMgr *recovered = damaged.document->fileMgr();
  EXPECT_EQ(recovered->currentRoot(), 6);
  for (int counter = 0; counter < vkReader::kIDClassCounterCount; ++counter) {
    EXPECT_EQ(recovered->classCounter(counter), original.document->fileMgr()->classCounter(counter)) << counter;
  }
  EXPECT_EQ(recovered->tagRecords().size(), original.document->fileMgr()->tagRecords().size());
  for (int flag = 0; flag < 4; ++flag) EXPECT_EQ(damaged.document->damagedFlags()[flag], 1);
}

}  // namespace
