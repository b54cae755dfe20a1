// Projects of format 1536 and later built at test time: the object index,
// the stream directory, the record cipher with a made-up table, layouts and
// the story index, and libraries.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkItemRecordsTestBytes.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkTestProject2048.h"
#include "engine/readers/quark/VKQuarkHeader.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "engine/readers/quark/testing/QuarkTestProject.h"

namespace {

namespace fs = std::filesystem;
using quarktest::FileBuilder;
using namespace quarktest;

// The defaults make a plain, unenciphered project of format 1536 with both layouts and both
// stories. Each test changes only the fields it is about, so a new default here changes what the
// other tests read.
struct ProjectOptions {
  // The letter goes up by one for each 256 of format: 67 gives 1536, 68 ('D') 1792 and 69 ('E')
  // 2048.
  char versionLetter = 'C';  // 67: format 1536
  const char *kind = "XP";
  const quarktest::MadeUpCipher *cipher = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> extraDirectoryEntries;
  // Written to the file as it stands, not counted from the entries. With layouts the three
  // standard entries match it; without them only two are real and the closing zero pair is the
  // third. Extra entries do not raise it.
  uint32_t directoryCount = 3;
  bool withLayouts = true;
  // These are indexes into the block table, not block numbers: slot 11 leads to the block that
  // holds the record of story 13. The table has 16 slots, so 99 points outside it.
  std::vector<uint32_t> storySlots = {11, 12};
  // Eight bytes hold the two 32-bit words 13 and 100. A smaller size cuts the record short and a
  // larger one pads it with zeros.
  size_t firstStorySize = 8;
};

// A little-endian project: header, object index of 16 slots, stream
// directory, key words, a layout list of two layouts and a story index of
// two stories (slots 11 and 12 holding stories 13 and 14).
std::vector<uint8_t> buildProject(const ProjectOptions &options) {
  // The header bytes and chains 2 and 3 are written at fixed places further down, so their blocks
  // must exist before any new chain is added.
  FileBuilder file(1024, true);
  file.ensureBlocks(3);
  // The count is given outright because the text starts with two NULs, which would end a string
  // copy at once. Eight bytes leave out the literal's own terminator.
  std::memcpy(file.bytes.data(), "\0\0IIXPR3", 8);
  file.bytes[8] = file.bytes[10] = static_cast<uint8_t>(options.versionLetter);
  std::memcpy(file.bytes.data() + 12, options.kind, 2);

  const bool enciphered = options.cipher != nullptr;
  // Only the story list and the story records pass through here. The key words, layout list,
  // object index and directory are written plain even in an enciphered project.
  auto record = [&](const std::vector<uint8_t> &data) {
    return enciphered ? file.encipheredRecord(options.cipher->state, data) : file.plainRecord(data);
  };

  // Sixteen bytes either way: the cipher's four raw key words, or zeros when there is no cipher.
  const int32_t keyBlock = file.newChain(
      enciphered ? file.words32({options.cipher->rawKeyWords[0], options.cipher->rawKeyWords[1],
                                 options.cipher->rawKeyWords[2], options.cipher->rawKeyWords[3]})
                 : std::vector<uint8_t>(16, 0));
  // A count, then for each layout a tag word, the name's length and the name without a NUL or
  // padding, then the current layout. With these two names that is 4 + 13 + 14 + 4 = 35 bytes.
  std::vector<uint8_t> layoutList = file.word32(2);
  for (const char *name : {"Print", "Tablet"}) {
    FileBuilder::append(&layoutList, file.word32(0x4C41594F));
    FileBuilder::append(&layoutList, file.word32(static_cast<uint32_t>(std::strlen(name))));
    layoutList.insert(layoutList.end(), name, name + std::strlen(name));
  }
  // The zero-based index of the current layout, so "Tablet" is the one selected after reading.
  FileBuilder::append(&layoutList, file.word32(1));
  const int32_t layoutBlock = file.newChain(layoutList);
  const int32_t storyList = file.newChain(record(file.words32(options.storySlots)));
  std::vector<uint8_t> firstStory = file.words32({13, 100});
  firstStory.resize(options.firstStorySize);
  const int32_t story13 = file.newChain(record(firstStory));
  const int32_t story14 = file.newChain(record(file.words32({14, 200})));

  // The table serves two look-ups. Slots 11 and 12 lead to the story records, and the story ids
  // found there, 13 and 14, are slots in turn, whose values 2 and 3 come back as each story's
  // storyBlock.
  std::vector<uint32_t> blockTable(16, 1);
  blockTable[11] = static_cast<uint32_t>(story13);
  blockTable[12] = static_cast<uint32_t>(story14);
  blockTable[13] = 2;
  blockTable[14] = 3;
  // Ten header words, then 16 block numbers, 16 kind bytes and 16 ids: 40 + 64 + 16 + 64 = 184
  // bytes. The third word is the slot count and must agree with the sizes of the three tables that
  // follow.
  std::vector<uint8_t> index = file.words32({0, 0, 16, 0, 0, 64, 16, 0, 0, 0});
  FileBuilder::append(&index, file.words32(blockTable));
  index.insert(index.end(), 16, 0);  // slot kinds
  std::vector<uint32_t> ids(16);
  for (uint32_t slot = 0; slot < 16; ++slot) ids[slot] = slot;
  FileBuilder::append(&index, file.words32(ids));
  // The index can be written only now, because it holds the block numbers that the story chains
  // were given above.
  file.writeChain(2, index);

  std::vector<uint8_t> directory = {'I', 'I', 'M', 'L', 'T', 'S'};
  FileBuilder::append(&directory, file.word32(options.directoryCount));
  // Stream starts are stored one lower than the block number from newChain, so a chain at block 5
  // is entered as 4. Ids 1, 13 and 103 stand for the key words, the story list and the layout
  // list.
  std::vector<std::pair<uint32_t, uint32_t>> entries = {{1, static_cast<uint32_t>(keyBlock - 1)},
                                                        {13, static_cast<uint32_t>(storyList - 1)}};
  if (options.withLayouts) entries.push_back({103, static_cast<uint32_t>(layoutBlock - 1)});
  entries.insert(entries.end(), options.extraDirectoryEntries.begin(),
                 options.extraDirectoryEntries.end());
  // The zero pair closes the directory after any extra entries, so it has to stay last.
  entries.push_back({0, 0});
  for (const auto &[id, value] : entries)
    FileBuilder::append(&directory, file.words32({id, value}));
  file.writeChain(3, directory);
  return file.bytes;
}

class QuarkProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder_ = fs::temp_directory_path() / ("quark-project-test-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  // Runs after a failed assertion too, so the table files do not outlast their test.
  void TearDown() override { fs::remove_all(folder_); }

  // Holds the document together with its stream, so that a test can go on to postRead after read()
  // has returned.
  struct Opened {
    VKRef<vkReader::QuarkDocument> document;
    VKRef<VKInputStream> stream;
    int32_t status = 0;
    // The model may have no error array at all, which counts as no errors.
    int64_t errorCount() const {
      return document->dataRec->errors != nullptr ? document->dataRec->errors->count() : 0;
    }
    // Does not test for a missing array, so check errorCount() first, with an ASSERT where the
    // index depends on it.
    const vkReader::VKDocumentError *error(int64_t index) const {
      return static_cast<vkReader::VKDocumentError *>(
          document->dataRec->errors->objectAtIndex(index));
    }
    vkReader::QuarkFileMgr *manager() const { return document->quarkFileManager(); }
  };

  // Opens and reads bytes with the cipher table setting.
  Opened read(const std::vector<uint8_t> &bytes, const std::string &tablePath) {
    VKRef<VKAppPreferences> settings = VKRef<VKAppPreferences>::adopt(
        VKAppPreferences::create(VKPreferencesDomain().c_str(), kVKLibraryName));
    // The table path has to be in the settings before the document is created with them.
    settings->quarkCipherTables = VKRef<VKString>::adopt(new VKString(tablePath.c_str()));
    Opened opened;
    opened.stream = VKRef<VKInputStream>::adopt(
        new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
    opened.document = VKRef<vkReader::QuarkDocument>::adopt(
        vkReader::QuarkDocument::create(nullptr, settings.get()));
    // Opening must give 0 even for the empty and cut files that some tests pass in; what is wrong
    // with the contents shows in the status of read(). The three calls are made in this order:
    // open, prepare, read.
    EXPECT_EQ(opened.document->openFile(opened.stream.get()), 0);
    opened.document->prepareToRead();
    opened.status = opened.document->read();
    return opened;
  }

  // Calls with the same name write the same path, so a later table replaces an earlier one. Give a
  // name of its own to a table whose path is looked for in an error text.
  std::string tableFile(const nlohmann::json &json, const char *name = "tables.json") {
    const std::string path = (folder_ / name).string();
    quarktest::writeJson(path, json);
    return path;
  }

  // Takes no settings, so it gives the format number of an enciphered project without any cipher
  // table.
  static int32_t recognize(const std::vector<uint8_t> &bytes) {
    VKRef<VKInputStream> stream = VKRef<VKInputStream>::adopt(
        new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
    return VKRecognizeQuarkXPress(stream.get(), 0);
  }

  fs::path folder_;
};

TEST_F(QuarkProjectTest, EncipheredProjectReadsWithItsTable) {
  // The second argument comes back as the third key word, here 7. It is the key index and has to
  // lie in 0 .. 24.
  const quarktest::MadeUpCipher cipher = quarktest::makeCipher(1234, 7);
  ProjectOptions options;
  options.cipher = &cipher;
  const std::vector<uint8_t> bytes = buildProject(options);
  Opened opened = read(bytes, tableFile(cipher.json));
  ASSERT_EQ(opened.status, 0);
  EXPECT_EQ(opened.errorCount(), 0);
  EXPECT_EQ(opened.document->fileVersion, 1536);
  EXPECT_EQ(opened.manager()->cipherKeyWords[2], 7u);
  EXPECT_EQ(opened.document->layoutNames(), (std::vector<std::string>{"Print", "Tablet"}));
  EXPECT_EQ(opened.document->currentLayout(), 1);
  EXPECT_EQ(opened.manager()->layouts[1].selected, 1);
  EXPECT_EQ(opened.manager()->layouts[0].selected, 0);
  EXPECT_EQ(opened.manager()->firstContentSlot, 11);

  const auto &stories = opened.manager()->storyIndex;
  ASSERT_EQ(stories.size(), 2u);
  // Traced for the first story: slot 11 gives the record's block, the record gives id 13 and value
  // 100, and slot 13 gives block 2.
  EXPECT_EQ(stories[0].storyId, 13);
  EXPECT_EQ(stories[0].storyValue, 100);
  EXPECT_EQ(stories[0].storyBlock, 2);
  EXPECT_EQ(stories[0].recordBlock, opened.manager()->blockTable[11]);
  EXPECT_EQ(stories[1].storyId, 14);
  EXPECT_EQ(stories[1].storyValue, 200);
  EXPECT_EQ(stories[1].storyBlock, 3);
  EXPECT_EQ(opened.manager()->documentCounts[3], 2);

  // A negative index falls back to the first layout, while one past the end, such as 5, leaves
  // both layouts unselected.
  opened.document->selectLayout(-1);
  EXPECT_EQ(opened.manager()->layouts[0].selected, 1);
  opened.document->selectLayout(5);
  EXPECT_EQ(opened.manager()->layouts[0].selected + opened.manager()->layouts[1].selected, 0);

  // A second set-up without clearing the key changes nothing.
  const uint32_t p0 = opened.manager()->cipherState.p[0];
  EXPECT_EQ(VKQuarkSetUpCipher(opened.manager()), 0);
  EXPECT_EQ(opened.manager()->cipherState.p[0], p0);

  // Damaged copies end with a status.
  for (size_t length = 0; length < bytes.size(); length += 256) {
    read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)),
         tableFile(cipher.json));
  }
  std::vector<uint8_t> flipped = bytes;
  // The changes add up: each round alters one more byte and keeps the earlier ones, so the later
  // reads meet a file with many wrong bytes.
  for (size_t offset = 0; offset < flipped.size(); offset += 97) {
    flipped[offset] = static_cast<uint8_t>(flipped[offset] ^ 0xA5);
    read(flipped, tableFile(cipher.json));
  }
}

TEST_F(QuarkProjectTest, StoryIndexSkipsBadRecordsAndStopsAtABadSlot) {
  const quarktest::MadeUpCipher cipher = quarktest::makeCipher(21, 12);
  ProjectOptions options;
  options.cipher = &cipher;
  // Slot 99 lies outside the 16-slot table and ends the walk with one error. The 12 after it is
  // there to show this: had the walk gone on, there would be three stories instead of two.
  options.storySlots = {11, 12, 99, 12};
  Opened outOfRange = read(buildProject(options), tableFile(cipher.json));
  ASSERT_EQ(outOfRange.status, 0);
  EXPECT_EQ(outOfRange.manager()->storyIndex.size(), 2u);
  ASSERT_EQ(outOfRange.errorCount(), 1);
  EXPECT_STREQ(outOfRange.error(0)->parameters, "Block Lookup");

  options.storySlots = {11, 12};
  // Six bytes hold the id 13 but only half of the value. That record is passed over with an error
  // and the walk goes on, so story 14 becomes the first entry.
  options.firstStorySize = 6;
  Opened shortRecord = read(buildProject(options), tableFile(cipher.json));
  ASSERT_EQ(shortRecord.manager()->storyIndex.size(), 1u);
  EXPECT_EQ(shortRecord.manager()->storyIndex[0].storyId, 14);
  ASSERT_EQ(shortRecord.errorCount(), 1);
  EXPECT_STREQ(shortRecord.error(0)->parameters, "Block Data Size");
}

TEST_F(QuarkProjectTest, Format1792TakesItsKeyFromBlocks) {
  quarktest::MadeUpCipher cipher = quarktest::makeCipher(77, 19);
  ProjectOptions options;
  options.versionLetter = 'D';
  options.cipher = &cipher;
  options.withLayouts = false;
  std::vector<uint8_t> bytes = buildProject(options);
  // The call is handed the cipher as well as the bytes, so keep it ahead of tableFile, which
  // writes the table as it then stands.
  addKeyBlocks(&bytes, &cipher);
  Opened opened = read(bytes, tableFile(cipher.json));
  ASSERT_EQ(opened.status, 0);
  EXPECT_EQ(opened.manager()->formatVersion, 1792);
  EXPECT_EQ(opened.manager()->cipherKeyWords[2], 19u);
  EXPECT_EQ(opened.manager()->storyIndex.size(), 2u);
  EXPECT_EQ(opened.errorCount(), 0);
}

TEST_F(QuarkProjectTest, WithoutAUsableTableTheReadStops) {
  const quarktest::MadeUpCipher cipher = quarktest::makeCipher(99, 3);
  ProjectOptions options;
  options.cipher = &cipher;
  const std::vector<uint8_t> bytes = buildProject(options);
  // The project is still recognized, so the failures below come from reading it and not from an
  // unknown format.
  EXPECT_EQ(recognize(bytes), 1536);

  Opened none = read(bytes, "");
  EXPECT_EQ(none.status, -9);
  ASSERT_EQ(none.errorCount(), 1);
  EXPECT_EQ(none.error(0)->level, vkReader::kVKDocumentErrorCritical);
  EXPECT_EQ(none.error(0)->errorID, 17);
  EXPECT_STREQ(none.error(0)->parameters, vkReader::kQuarkUnsupportedEncryptionText);

  // Three ways to spoil a table: an array one entry short, a permutation with one value twice and
  // so another one lost, and a key row of the wrong length.
  nlohmann::json shortP = cipher.json;
  shortP["pArray"].erase(0);
  nlohmann::json notPermutation = cipher.json;
  notPermutation["keyBitPermutation"][0] = notPermutation["keyBitPermutation"][1];
  nlohmann::json badRow = cipher.json;
  badRow["keyRows"][3] = "short";
  for (const auto &[json, name] :
       {std::pair{shortP, "p.json"}, std::pair{notPermutation, "perm.json"},
        std::pair{badRow, "rows.json"}}) {
    // Each spoiled table gets its own file, because the error text must name the path of the very
    // table that was refused.
    const std::string path = tableFile(json, name);
    Opened malformed = read(bytes, path);
    EXPECT_EQ(malformed.status, -9);
    ASSERT_EQ(malformed.errorCount(), 1);
    EXPECT_NE(std::string(malformed.error(0)->parameters).find(path), std::string::npos)
        << malformed.error(0)->parameters;
  }
  Opened missing = read(bytes, (folder_ / "absent.json").string());
  EXPECT_EQ(missing.status, -9);

  // A table that gives a key index outside 0 .. 24 refuses the file.
  const quarktest::MadeUpCipher badIndex = quarktest::makeCipher(5, 40);
  ProjectOptions badOptions;
  badOptions.cipher = &badIndex;
  Opened refused = read(buildProject(badOptions), tableFile(badIndex.json, "bad-index.json"));
  // The status differs from the -9 of a missing or malformed table: here it is the key index 40
  // that is refused.
  EXPECT_EQ(refused.status, -3);
}

TEST_F(QuarkProjectTest, NewerProjectsWithoutATableStopWithOneError) {
  quarktest::MadeUpCipher cipher = quarktest::makeCipher(31, 7);
  ProjectOptions options;
  options.versionLetter = 'E';
  options.cipher = &cipher;
  std::vector<uint8_t> bytes = buildProject(options);
  addKeyBlocks(&bytes, &cipher);
  EXPECT_EQ(recognize(bytes), 2048);
  Opened none = read(bytes, "");
  EXPECT_EQ(none.status, -9);
  ASSERT_EQ(none.errorCount(), 1);
  EXPECT_STREQ(none.error(0)->parameters, vkReader::kQuarkUnsupportedEncryptionText);
  // With the table the same project reads; its post-read step runs the
  // first pass of 7.0 and later, and the spread pass then refuses this
  // project, which holds no spreads.
  Opened opened = read(bytes, tableFile(cipher.json));
  ASSERT_EQ(opened.status, 0);
  EXPECT_EQ(opened.manager()->formatVersion, 2048);
  EXPECT_EQ(opened.document->postRead(0), -3);
  // The status alone does not tell which pass refused the project; this flag shows that the first
  // pass had already run.
  EXPECT_NE(opened.manager()->documentSettings.passFlags & vkReader::kQuarkPassBefore1024Ran, 0);
}

TEST_F(QuarkProjectTest, LibrariesAndTheDirectory) {
  // A library of format 1792 is not enciphered and needs no table.
  ProjectOptions library;
  library.versionLetter = 'D';
  library.kind = "LB";
  library.extraDirectoryEntries = {{201, 9}};
  // No cipher is set, so the records are plain, and recordsEnciphered must agree with that.
  Opened opened = read(buildProject(library), "");
  ASSERT_EQ(opened.status, 0);
  EXPECT_EQ(opened.manager()->formatVersion, 1792);
  EXPECT_EQ(opened.manager()->recordsEnciphered, 0);
  // The file still carries the list of two layouts, since withLayouts is left on, yet a library
  // comes out with a single layout.
  ASSERT_EQ(opened.manager()->layouts.size(), 1u);
  EXPECT_EQ(opened.manager()->layouts[0].chainStarts[2], 11);
  EXPECT_EQ(opened.manager()->storyIndex.size(), 2u);

  // The first id 103 stands, the last of other ids; unknown ids are ignored.
  ProjectOptions repeated = library;
  // These six follow the three standard entries, so 77 is the second value for id 103 and loses,
  // while 6 is the second for id 40 and wins. All nine are walked although the stated count is 3.
  repeated.extraDirectoryEntries = {{103, 77}, {40, 5}, {40, 6}, {201, 9}, {12, 3}, {500, 1}};
  Opened directory = read(buildProject(repeated), "");
  EXPECT_NE(directory.manager()->streamDirectory[103], 77);
  EXPECT_EQ(directory.manager()->streamDirectory[40], 6);
  EXPECT_EQ(directory.manager()->streamDirectory[12], 0);
  EXPECT_EQ(directory.manager()->directoryCount, 3);

  // A count above 256 leaves the whole directory unread.
  ProjectOptions tooMany = library;
  tooMany.directoryCount = 300;
  Opened ignored = read(buildProject(tooMany), "");
  // The entries themselves are unchanged, so the story list's slot staying 0 shows that the count
  // alone is enough to drop them.
  EXPECT_EQ(ignored.manager()->streamDirectory[13], 0);
  EXPECT_EQ(ignored.manager()->directoryCount, 0);

  // Without a layout stream a project has one implicit layout.
  const quarktest::MadeUpCipher cipher = quarktest::makeCipher(3, 0);
  ProjectOptions noLayouts;
  noLayouts.cipher = &cipher;
  noLayouts.withLayouts = false;
  Opened implicit = read(buildProject(noLayouts), tableFile(cipher.json));
  ASSERT_EQ(implicit.status, 0);
  ASSERT_EQ(implicit.manager()->layouts.size(), 1u);
  EXPECT_EQ(implicit.manager()->layouts[0].layoutId, vkReader::kQuarkImplicitLayoutID);
  EXPECT_EQ(implicit.manager()->layouts[0].selected, 1);
}

TEST_F(QuarkProjectTest, Format2048ProjectReadsItsSpreads) {
  quarktest::MadeUpCipher cipher = quarktest::makeCipher(2048, 11);
  Project2048 project = buildProject2048(cipher);
  addKeyBlocks(&project.bytes, &cipher);
  ASSERT_EQ(recognize(project.bytes), 2048);

  Opened none = read(project.bytes, "");
  EXPECT_EQ(none.status, -9);
  ASSERT_EQ(none.errorCount(), 1);
  EXPECT_STREQ(none.error(0)->parameters, vkReader::kQuarkUnsupportedEncryptionText);

  Opened opened = read(project.bytes, tableFile(cipher.json));
  ASSERT_EQ(opened.status, 0);
  ASSERT_EQ(opened.manager()->layouts.size(), 1u);
  EXPECT_EQ(opened.document->layoutNames(), (std::vector<std::string>{"Layout 1"}));
  EXPECT_EQ(opened.manager()->layouts[0].chainStarts[0], project.layoutBlock);
  EXPECT_EQ(opened.document->postRead(0), 0);
  // Lists each error with its number and text, so that a failure names its cause and not just a
  // count.
  for (int64_t e = 0; e < opened.errorCount(); ++e)
    ADD_FAILURE() << "error " << opened.error(e)->errorID << ": " << opened.error(e)->parameters;
  EXPECT_EQ(opened.manager()->formatVersion, 2048);
  EXPECT_EQ(opened.document->dataRec->masterSpreads->count(), 1);
  EXPECT_EQ(opened.document->dataRec->spreads->count(), 1);
  // Half of this page, 306 by 396, is the centre from which the frame bounds further down are
  // measured.
  EXPECT_EQ(opened.document->dataRec->documentPreference.PageWidth, 612);
  EXPECT_EQ(opened.document->dataRec->documentPreference.PageHeight, 792);

  // The document's records: two fonts, three colours, a character and a
  // paragraph style sheet.
  vkReader::QuarkDocument *doc = opened.document.get();
  ASSERT_NE(doc->fonts.fontList(), nullptr);
  EXPECT_EQ(doc->fonts.fontList()->count(), 2);
  EXPECT_EQ(doc->dataRec->fontFamilies->count(), 2);
  ASSERT_NE(doc->dataRec->swatches, nullptr);
  EXPECT_EQ(doc->dataRec->swatches->count(), 3);
  auto *red = static_cast<VKColorData *>(doc->dataRec->swatches->objectForKey(21));
  ASSERT_NE(red, nullptr);
  EXPECT_STREQ(red->record.Name.get()->cString(), "Red");
  EXPECT_EQ(std::vector<double>(red->record.ColorValue, red->record.ColorValue + 4),
            (std::vector<double>{0, 100, 100, 0}));
  // New frames draw their column rules in a colour the file holds.
  EXPECT_NE(doc->dataRec->swatches->objectForKey(
                doc->dataRec->textFramePreference.columnRule.ColumnRuleStrokeColor),
            nullptr);
  ASSERT_NE(doc->dataRec->indexTopics, nullptr);
  ASSERT_EQ(doc->dataRec->indexTopics->count(), 1);
  EXPECT_EQ(static_cast<VKTopicIndex *>(doc->dataRec->indexTopics->objectAtIndex(0))
                ->record.topics->count(),
            1);
  ASSERT_TRUE(doc->styleLists.characterStyleSheets);
  EXPECT_EQ(doc->styleLists.characterStyleSheets.get()->count(), 1);
  ASSERT_TRUE(doc->styleLists.styleSheets);
  EXPECT_EQ(doc->styleLists.styleSheets.get()->count(), 1);

  // The spread holds both text boxes (the spread's origin is the page's
  // centre), the last read first.
  auto *spread = static_cast<VKSpread *>(opened.document->dataRec->spreads->objectAtIndex(0));
  ASSERT_GE(spread->record.itemLayers.get()->count(), 1);
  auto *layer = static_cast<VKSpreadLayer *>(spread->record.itemLayers.get()->objectAtIndex(0));
  ASSERT_TRUE(layer->record.items);
  const VKArray *items = layer->record.items.get();
  // Must be exactly two, as both boxes are reached by index below.
  ASSERT_EQ(items->count(), 2);
  std::vector<const VKPageItem *> boxes;
  for (int64_t k = 0; k < items->count(); ++k)
    boxes.push_back(static_cast<const VKPageItem *>(items->objectAtIndex(k)));
  for (const VKPageItem *box : boxes) EXPECT_EQ(box->record.itemKind, kVKPageItemTextFrame);
  // Stored page positions less half the page: the first box's top of 72 becomes -324 and the
  // second's 400 becomes 4. The first box is at index 1 because of the reversed order.
  EXPECT_DOUBLE_EQ(boxes[1]->record.geometricBounds.top, 72 - 396);
  EXPECT_DOUBLE_EQ(boxes[0]->record.geometricBounds.top, 400 - 396);
  EXPECT_DOUBLE_EQ(boxes[1]->record.geometricBounds.left, 72 - 306);
  // A rectangle's stored bottom and right lie 2 pt beyond its edges.
  EXPECT_DOUBLE_EQ(boxes[0]->record.geometricBounds.bottom, 650 - 2 - 396);
  EXPECT_DOUBLE_EQ(boxes[1]->record.geometricBounds.right, 540 - 2 - 306);

  // Both frames show the one story, its text as written and a closing return.
  const VKStoryRec *story = boxes[1]->record.storyLink->story;
  ASSERT_NE(story, nullptr);
  // Compares the pointers, not the texts: two equal copies of the story would fail here.
  EXPECT_EQ(boxes[0]->record.storyLink->story, story);
  ASSERT_TRUE(story->text);
  // The text is held as bytes, two for each UTF-16 unit, hence the halved length.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(story->text.get()->bytes()),
                           static_cast<size_t>(story->text.get()->length() / 2)),
            std::u16string(kStoryText) + u"\r");

  // Cut and flipped copies end with a status.
  const std::string table = tableFile(cipher.json);
  auto readAll = [&](const std::vector<uint8_t> &bytes) {
    Opened damaged = read(bytes, table);
    // The model is built only when the read gave 0. A changed byte often leaves the file readable,
    // and then the later steps have to cope with it too.
    if (damaged.status == 0) damaged.document->postRead(0);
  };
  for (size_t length = 0; length < project.bytes.size(); length += 97) {
    readAll(std::vector<uint8_t>(project.bytes.begin(),
                                 project.bytes.begin() + static_cast<std::ptrdiff_t>(length)));
  }
  // Each round starts from a fresh copy, so just one byte is wrong at a time and a failure points
  // to a single offset.
  for (size_t offset = 7; offset < project.bytes.size(); offset += 23) {
    std::vector<uint8_t> flipped = project.bytes;
    flipped[offset] = static_cast<uint8_t>(flipped[offset] ^ 0x5A);
    readAll(flipped);
  }
}

}  // namespace

// The manager's six counts go to the document data's six counts in order;
// the progress total is twice the spread count plus 2 while previews are
// read.
TEST_F(QuarkProjectTest, PrepareToReadCopiesTheSixCounts) {
  const std::vector<uint8_t> bytes = buildProject(ProjectOptions());
  // The read's status is not looked at, because the test needs only the file manager and the
  // model.
  Opened opened = read(bytes, tableFile(nlohmann::json::object()));
  // Six different values, so that two counts put in each other's place would show.
  const int32_t counts[6] = {2, 5, 9, 3, 4, 6};
  std::copy(counts, counts + 6, opened.manager()->documentCounts);
  // A second call, since read() has already made one; it picks up the counts just set. With 5
  // spreads the total is 2 * 5 + 2 = 12.
  EXPECT_EQ(opened.document->prepareToRead(), 12);
  const VKDocumentDataRec *rec = opened.document->dataRec;
  EXPECT_EQ(rec->masterSpreadCount, 2);
  EXPECT_EQ(rec->spreadCount, 5);
  EXPECT_EQ(rec->pageCount, 9);
  EXPECT_EQ(std::vector<int32_t>(rec->progressCounts, rec->progressCounts + 3),
            (std::vector<int32_t>{3, 4, 6}));
  EXPECT_EQ(rec->progressDone, 0);
}
