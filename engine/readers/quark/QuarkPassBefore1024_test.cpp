// The version-3 pass on projects made in the test: version words, master
// and spread counts, cancellation and a second run.

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkTestRecords.h"

namespace {

using quarktest::put16;
using quarktest::put32;
using quarktest::record;
using quarktest::RecordProject;

// A version record: the first word and pairs of a word and its flags, all
// big-endian.
std::vector<uint8_t> versionRecord(uint16_t first,
                                   const std::vector<std::pair<uint16_t, uint16_t>> &words) {
  std::vector<uint8_t> data = {static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first), 0, 0};
  for (const auto &[word, flags] : words) {
    for (uint16_t value : {word, flags}) {
      data.push_back(static_cast<uint8_t>(value >> 8));
      data.push_back(static_cast<uint8_t>(value));
    }
  }
  return record(data);
}

TEST(QuarkPassBefore1024Test, VersionWords) {
  struct Case {
    std::vector<uint8_t> records;
    std::vector<std::pair<size_t, uint8_t>> header;
    int32_t version;
  };
  const Case cases[] = {
      {versionRecord(1024, {}), {}, 816},                      // a version letter below 64
      {versionRecord(1024, {}), {{8, 'A'}, {10, 'B'}}, 1024},  // both letters 64 or above
      {versionRecord(0x300, {{0x330, 0}, {0x3003, 0xA000}}),
       {},
       816},  // a word stored little-endian
      {versionRecord(500, {}), {}, 768},
      {versionRecord(900, {{950, 0}}), {}, 950},
      {record({0x03, 0x84, 0, 0, 0x03, 0xB6}), {}, 900},  // a last word without flags is not taken
  };
  for (const Case &c : cases) {
    RecordProject project(c.records, 816, c.header);
    project.document->passBefore1024.readVersionWordsBefore1024();
    EXPECT_EQ(project.manager->formatVersion, c.version);
  }

  // A header whose first word is not 0 gives 768 and leaves the record.
  std::vector<uint8_t> records = versionRecord(1024, {});
  const auto tail = record({1, 2, 3});
  records.insert(records.begin(), tail.begin(), tail.end());
  RecordProject project(records);
  project.manager->header[0] = 1;
  project.document->passBefore1024.readVersionWordsBefore1024();
  EXPECT_EQ(project.manager->formatVersion, 768);
  VKData *raw = nullptr;
  project.manager->readDataRecord(&raw);
  auto next = VKRef<VKData>::adopt(raw);
  ASSERT_TRUE(next);
  EXPECT_EQ(next.get()->length(), 3);
}

// Header bytes of the counts: master-spread records at 117, spreads at 64.
std::vector<std::pair<size_t, uint8_t>> counts(uint8_t masters, int16_t spreads) {
  return {{117, masters},
          {64, static_cast<uint8_t>(spreads)},
          {65, static_cast<uint8_t>(spreads >> 8)}};
}

TEST(QuarkPassBefore1024Test, TemplatesOnlyMakeOneMasterAndNoSpread) {
  RecordProject project(
      quarktest::spreadRecords({quarktest::templateSpread(), quarktest::templateSpread()}), 816,
      counts(2, 0));
  ASSERT_EQ(project.document->read(), 0);
  EXPECT_EQ(project.document->postRead(0), 0);
  ASSERT_NE(project.document->masterSpreads(), nullptr);
  EXPECT_EQ(project.document->masterSpreads()->count(), 1);
  ASSERT_NE(project.document->spreads(), nullptr);
  EXPECT_EQ(project.document->spreads()->count(), 0);
  EXPECT_TRUE(project.document->loaded);
  EXPECT_EQ(project.errorCount(), 0);
  // A second run returns 0 and changes nothing.
  VKBinaryDict *masters = project.document->masterSpreads();
  EXPECT_EQ(project.document->postRead(0), 0);
  EXPECT_EQ(project.document->masterSpreads(), masters);
  EXPECT_EQ(masters->count(), 1);
}

// A project whose reading is cancelled after its first question.
class CancellingDocument : public vkReader::QuarkDocument {
 public:
  CancellingDocument() : QuarkDocument(nullptr, nullptr) {}
  bool isCancelled() override { return ++questions > 1; }
  int questions = 0;
};

TEST(QuarkPassBefore1024Test, CancellingInTheMasterLoopStillPostProcesses) {
  RecordProject project(
      quarktest::spreadRecords({quarktest::templateSpread(), quarktest::templateSpread()}), 816,
      counts(3, 2), new CancellingDocument());
  ASSERT_EQ(project.document->read(), 0);
  EXPECT_EQ(project.document->postRead(0), -2);
  EXPECT_TRUE(project.document->loaded);
  EXPECT_EQ(project.document->postRead(0), 0);
}

TEST(QuarkPassBefore1024Test, WithoutFileManagerOrLayout) {
  auto document =
      VKRef<vkReader::QuarkDocument>::adopt(vkReader::QuarkDocument::create(nullptr, nullptr));
  EXPECT_EQ(document->postRead(0), -7);
  RecordProject project({});
  project.manager->layoutCount = 0;
  EXPECT_EQ(project.document->postRead(0), -8);
  document->releaseDocumentData();
}

}  // namespace
