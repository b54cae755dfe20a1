// The generation decision of the pass of versions 1024 to 1535 on projects
// made in the test.

#include <gtest/gtest.h>

#include <vector>

#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkTestRecords.h"

namespace {

using quarktest::record;
using quarktest::RecordProject;

std::vector<std::pair<size_t, uint8_t>> header(bool keyed, uint8_t letter) {
  std::vector<std::pair<size_t, uint8_t>> bytes = {{8, letter}, {10, letter}};
  if (keyed) {
    bytes.push_back({388, 1});
    bytes.push_back({392, 1});
  }
  return bytes;
}

TEST(QuarkPassBefore1536Test, GenerationDecision) {
  struct Case {
    const char *what;
    bool emptyFirstRecord;  // the first word after 512 is then 0
    bool keyed;
    uint8_t letter;
    int32_t status;
    int32_t version;
  };
  const Case cases[] = {
      {"length 4 and version words: plain", false, true, 'C', 0, 1024},
      {"1280 candidate without key words", true, false, 'C', 0, 1024},
      // Read as 1024, its header counts three spreads that the project does
      // not hold: the spread step fails on the first.
      {"1280 candidate with old version letters", true, true, 'A', -3, 1024},
      {"1280 without a cipher table", true, true, 'C', -9, 1280},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes;
    if (c.emptyFirstRecord) bytes = record({});
    const std::vector<uint8_t> version = record({4, 0, 0, 0});
    bytes.insert(bytes.end(), version.begin(), version.end());
    RecordProject project(bytes, 1024, header(c.keyed, c.letter));
    EXPECT_EQ(project.document->buildDocumentBefore1536(), c.status);
    vkReader::QuarkFileMgr *manager = project.manager;
    EXPECT_EQ(manager->formatVersion, c.version);
    EXPECT_EQ(manager->recordsEnciphered, 0);
    EXPECT_EQ(project.errorCount(), c.status != 0 ? 1 : 0);
    // A second run reads nothing and answers 0.
    EXPECT_EQ(project.document->buildDocumentBefore1536(), 0);
    EXPECT_EQ(project.errorCount(), c.status != 0 ? 1 : 0);
  }
}

}  // namespace

namespace {

// The settings records to step over are no more than the file holds: a
// count of 2^31 - 1 in a damaged file, read in recovery (where the end of
// the file is no failure), ends at the file's end.
TEST(QuarkPassBefore1536Test, SettingsRecordCountIsBoundedByTheFile) {
  RecordProject project(record({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}), 1024);
  vkReader::QuarkFileMgr *manager = project.manager;
  manager->recovery = true;
  project.document->printSettings.skipSettingsRecords();
  EXPECT_LE(manager->filePosition, manager->fileLength);
}

}  // namespace
