// Version-3 stories made in the test: the text header, its block map and run
// records, the switch to the version-4 layout, and the decoding of the text
// bytes by each run's format.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkTestRecords.h"
#include "platform/TextEncodings.h"

namespace {

using quarktest::put16;
using quarktest::put32;
using quarktest::record;

// The bytes of a story header starting at block 3 whose text, when given,
// starts block 4 (the chain holds 254 bytes of each block).
std::vector<uint8_t> storyRecords(int32_t length, const std::vector<uint8_t> &blockMap,
                                  const std::vector<uint8_t> &characterRuns,
                                  const std::vector<uint8_t> &paragraphRuns,
                                  const std::vector<uint8_t> &text) {
  // Lays out the four length bytes and the three records one after the other. The order is fixed:
  // block map, character runs, paragraph runs.
  std::vector<uint8_t> bytes;
  put32(&bytes, 0, static_cast<uint32_t>(length));
  for (const auto *part : {&blockMap, &characterRuns, &paragraphRuns}) {
    const auto data = record(*part);
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  // Zero padding brings the header to exactly 254 bytes, so the text begins with the first data
  // byte of the next block. The header must fit in those 254 bytes, because a longer one would be
  // cut here.
  bytes.resize(254, 0);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// Version-3 run entries: a 16-bit format index and a 32-bit count.
std::vector<uint8_t> runs3(const std::vector<std::pair<int, int>> &entries) {
  // Six bytes an entry, so {{0, 2}, {1, 2}} gives a 12-byte record.
  std::vector<uint8_t> bytes;
  for (const auto &[index, count] : entries) {
    const size_t at = bytes.size();
    put16(&bytes, at, static_cast<uint16_t>(index));
    put32(&bytes, at + 2, static_cast<uint32_t>(count));
  }
  return bytes;
}

// Version-4 run entries: 32-bit index and count.
std::vector<uint8_t> runs4(const std::vector<std::pair<int, int>> &entries) {
  // Eight bytes an entry. RecordLengthsChooseTheLayout relies on this size differing from the six
  // bytes of runs3.
  std::vector<uint8_t> bytes;
  for (const auto &[index, count] : entries) {
    const size_t at = bytes.size();
    put32(&bytes, at, static_cast<uint32_t>(index));
    put32(&bytes, at + 4, static_cast<uint32_t>(count));
  }
  return bytes;
}

// Block-map entries: a 16-bit block number and a 16-bit count of text bytes. {{4, 3}} names the
// first three bytes of block 4. Counts pass through a 16-bit cast, so 0xFFFF stands for -1 when
// read as signed.
std::vector<uint8_t> blockMap(const std::vector<std::pair<int, int>> &entries) {
  std::vector<uint8_t> bytes;
  for (const auto &[block, count] : entries) {
    const size_t at = bytes.size();
    put16(&bytes, at, static_cast<uint16_t>(block));
    put16(&bytes, at + 2, static_cast<uint16_t>(count));
  }
  return bytes;
}

// A project with one text box whose story is read while the object is built. Tests construct it,
// then look at status, the text and the layout flag.
struct StoryProject {
  quarktest::RecordProject project;
  VKRef<vkReader::QuarkPageItem> box;
  int32_t status = 0;

  StoryProject(const std::vector<uint8_t> &records,
               const std::vector<vkReader::QuarkCharacterExtras> &formats)
      : project(records) {
    vkReader::QuarkDocument *document = project.document.get();
    // The document defaults are set up before the story is read, because they are the base for a
    // run with no style sheet.
    VKInitDefaultTextAttribs(document->dataRec);
    document->styleLists.characterFormats = VKRef<VKArray>::adopt(new VKArray());
    document->styleLists.paragraphFormats = VKRef<VKArray>::adopt(new VKArray());
    for (const auto &extras : formats) {
      auto format = VKRef<VKCharAttribsRun>::adopt(new VKCharAttribsRun());
      // The format and its extras go into two parallel lists under the same index, the one that
      // run entries name. Adding to one list alone would shift the pairs.
      document->styleLists.characterFormats.get()->addObject(format.get());
      document->styleLists.characterFormatExtras.push_back(extras);
    }
    // There is just one paragraph format, so the paragraph runs in these tests use index 0.
    auto paragraph = VKRef<VKParaAttribsRun>::adopt(new VKParaAttribsRun());
    document->styleLists.paragraphFormats.get()->addObject(paragraph.get());
    document->styleLists.paragraphFormatExtras.emplace_back();
    box = VKRef<vkReader::QuarkPageItem>::adopt(new vkReader::QuarkPageItem(document->dataRec));
    VKInitPageItemRecord(document->dataRec, &box.get()->record);
    box.get()->record.itemKind = 3;
    // Block 3 is where storyRecords places the header; the two must agree.
    box.get()->quark.dataBlock = 3;
    status = document->storyTexts.readStoryBefore1024(box.get());
  }
  std::u16string text() const {
    const VKStoryRec *story = box.get()->record.storyLink->story;
    if (story == nullptr || !story->text) return u"<none>";
    return std::u16string(reinterpret_cast<const char16_t *>(story->text.get()->bytes()),
                          static_cast<size_t>(story->text.get()->length() / 2));
  }
  bool newerLayout() const {
    return (project.manager->documentSettings.readerFlags & vkReader::kQuarkNewerTextLayout) != 0;
  }
};

// Extras with their default values, so the text bytes are converted by the file's own encoding and
// not kept raw.
vkReader::QuarkCharacterExtras plainFormat() { return {}; }

vkReader::QuarkCharacterExtras rawFormat() {
  vkReader::QuarkCharacterExtras extras;
  extras.rawText = 1;
  return extras;
}

TEST(QuarkStoriesBefore1024Test, TextBytesDecodeByTheirFormat) {
  // 0xE9 falls in the plain run and becomes U+00E9. 0x80 falls in the raw run and stays U+0080,
  // where Windows-1252 would have given the euro sign. The closing return is not among the file's
  // bytes.
  const std::vector<uint8_t> bytes = {'A', 0xE9, 0x80, 'b'};
  // Format 0 plain, format 1 raw: "II" bytes through Windows-1252, raw bytes as they are.
  StoryProject story(
      storyRecords(4, blockMap({{4, 4}}), runs3({{0, 2}, {1, 2}}), runs3({{0, 4}}), bytes),
      {plainFormat(), rawFormat()});
  EXPECT_EQ(story.status, 0);
  EXPECT_EQ(story.text(), std::u16string(u"A\u00E9\u0080b\r"));
  EXPECT_FALSE(story.newerLayout());
  // The box's own copies of the text and runs are gone.
  EXPECT_FALSE(story.box.get()->quark.textData);
  EXPECT_FALSE(story.box.get()->quark.charRunTable);
}

TEST(QuarkStoriesBefore1024Test, AShortStringIsFilledWithMarkers) {
  // Run counts are in bytes of the file, but 0x82 0xA0 gives one unit. The three bytes decode to
  // two units, and one U+EF11 makes up the third, so a run count of 3 still covers the run's text.
  vkReader::QuarkCharacterExtras japanese;
  japanese.textEncoding = ardix::platform::kStringEncodingMacJapanese;
  // Two bytes of one Shift-JIS character decode to one unit.
  StoryProject story(
      storyRecords(3, blockMap({{4, 3}}), runs3({{0, 3}}), runs3({{0, 3}}), {0x82, 0xA0, 'x'}),
      {japanese});
  EXPECT_EQ(story.status, 0);
  EXPECT_EQ(story.text(), std::u16string(u"\u3042x\xEF11\r"));
}

TEST(QuarkStoriesBefore1024Test, ScriptsWithoutATableFallBackToMacRoman) {
  // VKEnsureAvailableEncoding replaces the value when the platform lacks the encoding. If it comes
  // back unchanged no fallback can happen, and the test has nothing to check.
  uint32_t hebrew = ardix::platform::kStringEncodingMacHebrew;
  VKEnsureAvailableEncoding(&hebrew);
  if (hebrew == ardix::platform::kStringEncodingMacHebrew)
    GTEST_SKIP() << "the platform converts Mac Hebrew";
  vkReader::QuarkCharacterExtras extras;
  extras.textEncoding = ardix::platform::kStringEncodingMacHebrew;
  // Two runs share the one format, so the encoding is met twice, yet the count below expects a
  // single warning for the story.
  StoryProject story(
      storyRecords(2, blockMap({{4, 2}}), runs3({{0, 1}, {0, 1}}), runs3({{0, 2}}), {0xE9, 'a'}),
      {extras});
  EXPECT_EQ(story.status, 0);
  EXPECT_EQ(story.text(), std::u16string(u"\u00E9a\r"));
  // Counts entries of warning level only; other errors in the list don't matter here. A document
  // without an error list counts as zero.
  int64_t warnings = 0;
  const VKArray *errors = story.project.document->dataRec->errors;
  for (int64_t index = 0; errors != nullptr && index < errors->count(); ++index) {
    auto *error = dynamic_cast<vkReader::VKDocumentError *>(errors->objectAtIndex(index));
    if (error != nullptr && error->level == vkReader::kVKDocumentErrorWarn) ++warnings;
  }
  EXPECT_EQ(warnings, 1);
}

TEST(QuarkStoriesBefore1024Test, RunsAndBlocksAreCutToTheText) {
  // A run past the text end is cut; a block-map entry with a negative count
  // names no bytes.
  StoryProject story(storyRecords(3, blockMap({{4, 0xFFFF}, {4, 3}}), runs3({{0, 10}, {0, 5}}),
                                  runs3({{0, 3}}), {'a', 'b', 'c'}),
                     {plainFormat()});
  EXPECT_EQ(story.status, 0);
  EXPECT_EQ(story.text(), std::u16string(u"abc\r"));
  const VKStoryRec *rec = story.box.get()->record.storyLink->story;
  ASSERT_NE(rec, nullptr);
  ASSERT_GE(rec->characterRuns.get()->count(), 1);
  EXPECT_EQ(dynamic_cast<VKAttributesRun *>(rec->characterRuns.get()->objectAtIndex(0))->record.end,
            3);
}

// Six-byte entries point to the version-3 layout and eight-byte entries to version 4. 16 bytes
// divide by 8 but not by 6, and 14 divide by neither, so that story is refused. The last case
// shows that the newer layout can be recognised and the story still refused for want of a block
// map.
TEST(QuarkStoriesBefore1024Test, RecordLengthsChooseTheLayout) {
  struct Case {
    const char *what;
    std::vector<uint8_t> map;
    std::vector<uint8_t> characterRuns;
    std::vector<uint8_t> paragraphRuns;
    int32_t status;
    bool newer;
    std::u16string text;
  };
  const Case cases[] = {
      {"version-3 layout", blockMap({{4, 2}}), runs3({{0, 2}}), runs3({{0, 2}}), 0, false, u"hi\r"},
      {"16-byte runs: version-4 layout", blockMap({{4, 2}}), runs4({{0, 1}, {0, 1}}),
       runs4({{0, 2}}), 0, true, u"hi\r"},
      {"14-byte runs", blockMap({{4, 2}}), std::vector<uint8_t>(14, 0), runs3({{0, 2}}), -108,
       false, u"<none>"},
      {"empty block map", {}, runs4({{0, 2}}), runs4({{0, 2}}), -108, true, u"<none>"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    // Each case gets a project of its own, since the layout flag is kept in the file manager and
    // would carry over to the next case.
    StoryProject story(
        storyRecords(2, test.map, test.characterRuns, test.paragraphRuns, {'h', 'i'}),
        {plainFormat()});
    EXPECT_EQ(story.status, test.status);
    EXPECT_EQ(story.newerLayout(), test.newer);
    EXPECT_EQ(story.text(), test.text);
  }
}

TEST(QuarkStoriesBefore1024Test, ALengthBeyondTheFileIsRefused) {
  // A negative length, one close to the int32 limit and one far beyond the 256 bytes made here.
  // The map and runs are valid for two characters, so the length alone causes the refusal.
  for (const int32_t length : {-1, 0x7FFFFFF0, 200000}) {
    SCOPED_TRACE(length);
    StoryProject story(
        storyRecords(length, blockMap({{4, 2}}), runs3({{0, 2}}), runs3({{0, 2}}), {'h', 'i'}),
        {plainFormat()});
    EXPECT_EQ(story.status, -108);
    EXPECT_EQ(story.text(), u"<none>");
  }
}

}  // namespace
