// The first pass of versions 1536 to 1791, its post-read dispatch and the
// spread step of the passes below 1536, on projects made in the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKReadingObserver.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkTestRecords.h"

namespace {

using quarktest::record;
using quarktest::RecordProject;

// A version-6 project whose chain (block index 1) starts with the version
// record; the layout list names one layout whose properties lie in the
// zero block 4 (1-based) unless told otherwise.
struct Project1536 : RecordProject {
  explicit Project1536(const std::vector<uint8_t> &version = record({6, 0, 0, 0}),
                       int32_t properties = 4)
      : RecordProject(version, 1536, {{8, 'C'}, {10, 'C'}}) {
    manager->cipherKeyWords[0] = 1;
    manager->streamDirectory[vkReader::kQuarkStreamVersionInfo] = 1;
    vkReader::QuarkLayout layout;
    layout.oneBasedBlocks = true;
    layout.chainStarts[0] = properties;
    layout.chainStarts[1] = properties + 1;
    layout.chainStarts[2] = 0;
    manager->layouts.assign(1, layout);
    manager->layoutCount = 1;
    manager->activeLayout = 0;
  }
};

TEST(QuarkPass1536Test, RunsOnceAndChecksItsVersion) {
  Project1536 project;
  EXPECT_EQ(project.document->buildDocument1536(), 0);
  EXPECT_EQ(project.manager->formatVersion, 1536);
  // A second call reads nothing: not even the layout properties again.
  project.manager->header[100] = 0x5A;
  project.manager->formatVersion = 1600;
  EXPECT_EQ(project.document->buildDocument1536(), 0);
  EXPECT_EQ(project.manager->header[100], 0x5A);
  EXPECT_EQ(project.manager->formatVersion, 1600);

  Project1536 older(record({4, 0, 0, 0}));
  EXPECT_EQ(older.document->buildDocument1536(), -3);

  Project1536 withoutProperties(record({6, 0, 0, 0}), 0);
  EXPECT_EQ(withoutProperties.document->buildDocument1536(), -3);

  Project1536 outOfRange;
  outOfRange.manager->formatVersion = 6000;
  EXPECT_EQ(outOfRange.document->buildDocument1536(), -8);
}

TEST(QuarkPass1536Test, PropertiesInABlockWithoutLinkMoveTheLayoutOn) {
  // Block 1 is the header: its first word is not 0 and its end link is 0.
  Project1536 project(record({6, 0, 0, 0}), 1);
  project.manager->layouts[0].chainStarts[2] = 7;
  EXPECT_EQ(project.document->readLayoutProperties(), 0);
  const vkReader::QuarkLayout &layout = project.manager->layouts[0];
  EXPECT_EQ(layout.chainStarts[0], 2);
  EXPECT_EQ(layout.chainStarts[1], 3);
  EXPECT_EQ(layout.chainStarts[2], 8);
  // The header's own first bytes stay as they were opened.
  EXPECT_EQ(project.manager->header[2], 'I');

  // A zero block stays where it is.
  Project1536 still;
  EXPECT_EQ(still.document->readLayoutProperties(), 0);
  EXPECT_EQ(still.manager->layouts[0].chainStarts[0], 4);
}

TEST(QuarkPass1536Test, LibrariesReadNoXTensionData) {
  // The chain holds the document's XTension data: one layer list.
  std::vector<uint8_t> layer(56, 0);
  layer[10] = 1;
  layer[20] = 'L';
  std::vector<uint8_t> entry;
  quarktest::put32(&entry, 0, static_cast<uint32_t>(layer.size()));
  entry.insert(entry.end(), {'Q', 'L', 'Y', 5, 0, 0, 0, 0});
  entry.insert(entry.end(), layer.begin(), layer.end());
  for (const bool library : {false, true}) {
    SCOPED_TRACE(library ? "library" : "project");
    Project1536 project(record(entry));
    vkReader::QuarkFileMgr *manager = project.manager;
    manager->streamDirectory[vkReader::kQuarkStreamVersionInfo] = 0;
    manager->streamDirectory[vkReader::kQuarkStreamDocumentXTension] = 1;
    if (library) {
      manager->documentSettings.readerFlags |= vkReader::kQuarkLibrary;
      manager->streamDirectory[201] = 3;
    }
    EXPECT_EQ(project.document->buildDocument1536(), 0);
    const VKBinaryDict *layers = project.document->dataRec->layers;
    EXPECT_EQ(layers != nullptr ? layers->count() : 0, library ? 0 : 1);
  }
}

TEST(QuarkPass1536Test, PostReadDispatch) {
  Project1536 project;
  // The first pass reads; the spread pass then finds no version words behind
  // the layout properties of this project and refuses it.
  EXPECT_EQ(project.document->postRead(0), -3);
  project.manager->formatVersion = 1536;
  EXPECT_EQ(project.document->postRead(0), -1);

  // Version 7.0 runs its own first pass, then the same spread pass.
  Project1536 newer;
  newer.manager->formatVersion = 1792;
  EXPECT_EQ(newer.document->postRead(0), -3);
  EXPECT_NE(newer.manager->documentSettings.passFlags & vkReader::kQuarkPassBefore1024Ran, 0);
  newer.manager->formatVersion = 1792;
  EXPECT_EQ(newer.document->postRead(0), -1);

  Project1536 withoutLayouts;
  withoutLayouts.manager->layoutCount = 0;
  EXPECT_EQ(withoutLayouts.document->postRead(0), -8);
}

// The spread step of the passes below 1536 with a spread reader of the
// test: what a failing spread reports, by pass.
TEST(QuarkSpreadStepTest, FailuresByPass) {
  using Rules = vkReader::QuarkDocument::SpreadStepRules;
  struct Case {
    const char *what;
    const Rules *rules;
    int32_t failAt;  // call number that fails (0-based), -1 none
    int32_t failure;
    int32_t status;
    std::vector<std::string> errors;  // "text level id"
    bool loaded;
  };
  const Rules *before1024 = &vkReader::QuarkDocument::kSpreadStepBefore1024;
  const Rules *before1536 = &vkReader::QuarkDocument::kSpreadStepBefore1536;
  const Case cases[] = {
      {"version 3, all read", before1024, -1, 0, 0, {}, true},
      {"version 4, all read", before1536, -1, 0, 0, {}, true},
      {"version 3, master fails", before1024, 1, -3, -3, {}, false},
      {"version 4, master fails",
       before1536,
       1,
       -3,
       -3,
       {"Master Spread 3 16", "Master Spread 4 1"},
       false},
      {"version 3, spread fails", before1024, 3, -3, -3, {"- 3 17"}, false},
      {"version 4, spread fails", before1536, 3, -3, -3, {"Spread 3 16"}, false},
      {"version 3, master cancelled", before1024, 0, -2, -2, {}, false},
      {"version 4, master cancelled goes on", before1536, 0, -2, 0, {}, true},
      {"version 4, spread cancelled", before1536, 3, -2, -2, {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Two master records and two spreads in the header.
    RecordProject project({}, 1024, {{117, 2}, {64, 2}});
    int32_t calls = 0;
    const int32_t status = project.document->runSpreadStep(
        *c.rules, [&](int32_t) { return calls++ == c.failAt ? c.failure : 0; });
    EXPECT_EQ(status, c.status);
    std::vector<std::string> errors;
    VKArray *list = project.document->dataRec->errors;
    for (int64_t index = 0; list != nullptr && index < list->count(); ++index) {
      const auto *error =
          static_cast<const vkReader::VKDocumentError *>(list->objectAtIndex(index));
      const std::string text = error->parameters[0] != 0 ? error->parameters : "-";
      errors.push_back(text + " " + std::to_string(error->level) + " " +
                       std::to_string(error->errorID));
    }
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(project.document->loaded, c.loaded);
    if (c.loaded) {
      // The step leaves at least one master spread and, from version 4, a spread.
      EXPECT_GE(project.document->dataRec->masterSpreads->count(), 1);
      EXPECT_EQ(project.document->dataRec->spreads->count(), c.rules == before1536 ? 1 : 0);
    }
  }
}

}  // namespace

namespace {

// The page-item block scan: either byte-order mark, the kind letters in
// either order at each place, the start again from the file's beginning.
TEST(QuarkSpreadPassTest, PageItemBlockScan) {
  struct Case {
    std::string signature;
    int64_t start;
    int32_t found;
  };
  const Case cases[] = {
      {std::string("MM\0\0\0\0CHTP", 10), 1, 1}, {std::string("II\0\0\0\0PTHC", 10), 1, 1},
      {std::string("MM\0\0\0\0CTTP", 10), 1, 1}, {std::string("MM\0\0\0\0CXTP", 10), 1, 0},
      {std::string("MX\0\0\0\0CHTP", 10), 1, 0}, {std::string("II\0\0\0\0PHTC", 10), 1900, 1},
  };
  constexpr int64_t kAt = 1500;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.signature.substr(0, 2) + c.signature.substr(6));
    // The chain's records start at block 2 (file offset 1024).
    std::vector<uint8_t> records(kAt - 1024 + c.signature.size(), 0);
    std::memcpy(records.data() + (kAt - 1024), c.signature.data(), c.signature.size());
    RecordProject project(records, 1792);
    vkReader::QuarkFileMgr *manager = project.manager;
    EXPECT_EQ(project.document->findPageItemBlock(0, c.start), c.found);
    if (c.found == 1) EXPECT_EQ(manager->filePosition, kAt - 4);
  }
}

TEST(QuarkSpreadPassTest, WithoutPropertiesTheModelIsUntouched) {
  Project1536 project(record({6, 0, 0, 0}), 0);
  VKBinaryDict *masters = project.document->dataRec->masterSpreads;
  EXPECT_EQ(project.document->buildSpreads(), -3);
  EXPECT_EQ(project.document->dataRec->masterSpreads, masters);
  EXPECT_FALSE(project.document->loaded);
}

}  // namespace

namespace {

// A project of format 1536 whose layout holds its properties and version
// words and nothing else: no master spread and no spread is stored.
struct EmptyLayoutProject : RecordProject {
  // tail: bytes placed 60 bytes after the version words, inside the
  // layout's block.
  static std::vector<uint8_t> payload(const std::vector<uint8_t> &tail = {}) {
    // The chain's blocks hold 1020 bytes each; the properties start the
    // layout's block (the chain's third), the version words follow them.
    std::vector<uint8_t> bytes = record({6, 0, 0, 0});
    bytes.resize(2 * 1020 + 492, 0);
    const std::vector<uint8_t> version = record({6, 0, 0, 0});
    bytes.insert(bytes.end(), version.begin(), version.end());
    if (!tail.empty()) {
      bytes.resize(bytes.size() + 60, 0);
      bytes.insert(bytes.end(), tail.begin(), tail.end());
    }
    return bytes;
  }
  explicit EmptyLayoutProject(vkReader::QuarkDocument *made = nullptr,
                              const std::vector<uint8_t> &tail = {})
      : RecordProject(payload(tail), 1536, {{8, 'C'}, {10, 'C'}}, made) {
    manager->cipherKeyWords[0] = 1;
    manager->streamDirectory[vkReader::kQuarkStreamVersionInfo] = 1;
    vkReader::QuarkLayout layout;
    layout.oneBasedBlocks = true;
    layout.chainStarts[0] = 4;
    layout.chainStarts[1] = 5;
    manager->layouts.assign(1, layout);
    manager->layoutCount = 1;
    manager->activeLayout = 0;
  }
};

class CancellingDocument : public vkReader::QuarkDocument {
 public:
  CancellingDocument() : QuarkDocument(nullptr, nullptr) {}
  bool isCancelled() override { return ++questions > 1; }
  int questions = 0;
};

// No master count is stored: after the retry of the first, the masters
// end quietly where the data ends. The spreads the header counts are
// missing, which fails the pass.
TEST(QuarkSpreadPassTest, MastersNotStoredStopAtTheEndOfTheData) {
  EmptyLayoutProject project;
  ASSERT_EQ(project.document->buildDocument1536(), 0);
  ASSERT_EQ(project.manager->header8(117), 0);
  EXPECT_EQ(project.document->buildSpreads(), -3);
  std::vector<std::string> errors;
  for (int64_t e = 0; e < project.errorCount(); ++e) {
    auto *error = static_cast<vkReader::VKDocumentError *>(
        project.document->dataRec->errors->objectAtIndex(e));
    errors.push_back(std::string(error->parameters) + " " + std::to_string(error->level) + " " +
                     std::to_string(error->errorID));
  }
  EXPECT_EQ(errors, (std::vector<std::string>{"Master Spread 3 16", "Spread 4 1"}));
  // One master spread stands in for the ones not stored.
  EXPECT_EQ(project.document->dataRec->masterSpreads->count(), 1);
  EXPECT_FALSE(project.document->loaded);
}

// The spread pass takes the kind of the current layout from its code,
// stored either way round.
TEST(QuarkSpreadPassTest, LayoutKindFollowsTheLayoutCode) {
  struct Case {
    const char *code;
    bool reversed;
    int32_t kind;
  };
  const Case cases[] = {{"XDOC", false, 0}, {"XWEB", false, 1}, {"XAPS", false, 3},
                        {"XTAU", false, 3}, {"XWEB", true, 1},  {"ABCD", false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.code) + (c.reversed ? " reversed" : ""));
    EmptyLayoutProject project;
    ASSERT_EQ(project.document->buildDocument1536(), 0);
    uint32_t code = 0;
    for (int k = 0; k < 4; ++k) code = code << 8 | static_cast<uint8_t>(c.code[k]);
    if (c.reversed) code = __builtin_bswap32(code);
    project.manager->layouts[0].layoutId = static_cast<int32_t>(code);
    project.document->layoutKind = -1;
    project.document->buildSpreads();
    EXPECT_EQ(project.document->layoutKind, c.kind);
  }
}

// Collects the status texts of a read.
class TextRecorder : public VKReadingObserver {
 public:
  void readingProgress(uint16_t) override {}
  void readingProgressText(const char *text) override {
    texts.emplace_back(text != nullptr ? text : "");
  }
  bool readingShouldStop() override { return false; }
  std::vector<std::string> texts;
};

// From format 1792 a first master spread that fails again after its retry
// is recovered from the next page-item block the scan finds: its two
// records and item count in this little-endian project.
TEST(QuarkSpreadPassTest, FromFormat1792AFailedMasterIsRecoveredFromTheNextItemBlock) {
  std::vector<uint8_t> block = record({'I', 'I', 0, 0, 0, 0, 'P', 'T', 'H', 'C'});
  block.resize(block.size() + 8, 0);  // an empty second record and an item count of 0
  for (const bool withBlock : {false, true}) {
    SCOPED_TRACE(withBlock ? "a block to recover from" : "no block");
    EmptyLayoutProject project(nullptr, withBlock ? block : std::vector<uint8_t>{});
    TextRecorder recorder;
    project.document->conversionObserver = &recorder;
    ASSERT_EQ(project.document->buildDocument1536(), 0);
    // The header's letters now say 1792 for the spreads pass's version read.
    project.manager->headerFields.w1 =
        static_cast<uint16_t>((project.manager->headerFields.w1 & ~0xFFu) | 'D');
    project.manager->headerFields.w2 =
        static_cast<uint16_t>((project.manager->headerFields.w2 & ~0xFFu) | 'D');
    project.document->buildSpreads();
    EXPECT_EQ(project.manager->formatVersion, 1792);
    std::vector<std::string> errors;
    for (int64_t e = 0; e < project.errorCount(); ++e) {
      auto *error = static_cast<vkReader::VKDocumentError *>(
          project.document->dataRec->errors->objectAtIndex(e));
      errors.push_back(std::string(error->parameters) + " " + std::to_string(error->level) + " " +
                       std::to_string(error->errorID));
    }
    const bool recovering = std::find(recorder.texts.begin(), recorder.texts.end(),
                                      "Recovering Document...") != recorder.texts.end();
    const bool warned = std::find(errors.begin(), errors.end(),
                                  "Recovery Percentage is Unknown 1 3") != errors.end();
    EXPECT_EQ(project.document->recoveryFlag, withBlock ? 1 : 0);
    EXPECT_EQ(project.manager->recovery, withBlock);
    EXPECT_EQ(recovering, withBlock);
    EXPECT_EQ(warned, withBlock);
    // The retry of the first master is reported once either way.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "Master Spread 3 16"), 1);
  }
}

TEST(QuarkSpreadPassTest, CancelledInTheMasterLoopStillPostProcesses) {
  EmptyLayoutProject project(new CancellingDocument());
  ASSERT_EQ(project.document->buildDocument1536(), 0);
  EXPECT_EQ(project.document->buildSpreads(), -2);
  EXPECT_TRUE(project.document->loaded);
}

}  // namespace
