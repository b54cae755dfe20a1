// Stories of format 1536 and later made in the test: the information and run
// chains the story index names, the raw text blocks the index tables name,
// both byte orders, and the block reader's place kept across the read.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/testing/QuarkTestProject.h"

namespace {

using quarktest::FileBuilder;

// Lays out story files in memory, opens each as a document and checks what readTextStory makes of
// it. StoryProject turns each StorySpec into raw text blocks, an information chain and a run
// chain, then fills the manager's story index and reference tables by hand, so that the box's
// content id leads to them. Its run argument decides whether the story is read at once or left to
// the test, which can first change the box or add footnote records. The footnote tests join
// several stories through references in the text and follow them to the footnotes' own stories.
constexpr int32_t kContentId = 7;
// The block number as writeChain counts it; startBlockChain is given one less.
constexpr int32_t kCallerBlock = 2;
// A story gets this many text blocks and references whether it uses them or not, so its raw text
// must fit in 8 x 1024 = 8192 bytes.
constexpr int32_t kTextBlocksPerStory = 8;

// One entry of the information chain's list. reference leads through the manager's tables to a
// text block, and count is in bytes, not characters: 1024 means 512 characters of two-byte text.
struct Pair {
  int32_t reference;
  int32_t count;
};

// What a story of the project holds.
struct StorySpec {
  // From 1792 on a character takes two bytes in the text blocks, below that one.
  int32_t version = 1792;
  bool little = true;
  std::u16string text = u"Hello world";
  std::optional<int32_t> headerLength;  // none: the text's length
  std::vector<Pair> pairs;              // empty: one pair per 1024 bytes of text
  // A run is a format index and a length in characters. The length may go past the text, as 1000
  // does for the 11 characters here.
  std::vector<std::vector<int32_t>> characterRuns = {{0, 1000}};
  std::vector<std::vector<int32_t>> paragraphRuns = {{0, 1000, 5}};
  int32_t paragraphRunWidth = 0;  // 0: what the version reads
  // With -1 a third record is still written from version 1792 on, but it holds no bytes.
  int32_t flagWord = -1;          // -1: no third record
  // Cuts the information header to 8 bytes, so that its third word is missing.
  bool headerTooShort = false;
  int32_t contentId = kContentId;
};

// Owns the file's bytes and the objects that read them. Members are destroyed in reverse order, so
// bytes, declared first, outlives the stream that was given its address. When the document has no
// manager after opening, the constructor returns early and box stays unset, so a test that damages
// the bytes must check manager first.
struct StoryProject {
  std::vector<uint8_t> bytes;
  VKRef<VKInputStream> stream;
  VKRef<vkReader::QuarkDocument> document;
  vkReader::QuarkFileMgr *manager = nullptr;
  VKRef<vkReader::QuarkPageItem> box;
  int32_t status = 0;
  // The bytes the caller's chain holds, written at kCallerBlock.
  std::vector<uint8_t> callerBytes;

  explicit StoryProject(const StorySpec &spec, bool run = true)
      : StoryProject(std::vector<StorySpec>{spec}, run) {}

  // The box reads the first story; the others are there for footnotes. The
  // text-block references of story s are 10 + 8 s onwards.
  StoryProject(const std::vector<StorySpec> &specs, bool run,
               const std::vector<vkReader::QuarkCharacterExtras> &formats = {},
               const std::function<void(std::vector<uint8_t> *)> &damage = nullptr) {
    // The first story sets the manager's version and byte order for the whole file, so specs used
    // together must agree in both.
    const StorySpec &first = specs.front();
    FileBuilder file(1024, first.little);
    file.ensureBlocks(1);
    // The count is explicit because the text contains zero bytes. The mark is II for big-endian
    // specs too; their byte order is set on the manager after opening.
    std::memcpy(file.bytes.data(), "\0\0IIXPR3?\0?\0\0\0", 14);
    // A chain of the caller's own, read across the story.
    for (int k = 0; k < 1500; ++k) callerBytes.push_back(static_cast<uint8_t>(k * 7 + 3));
    file.writeChain(kCallerBlock, callerBytes);
    // An entry with another content id comes first, so the reader has to match the id and cannot
    // simply take the first entry.
    std::vector<vkReader::QuarkStoryIndexEntry> index = {{3, 99, 90, 91}};
    std::vector<int32_t> textBlocks;
    for (size_t s = 0; s < specs.size(); ++s) {
      const StorySpec &spec = specs[s];
      const bool wide = spec.version >= 1792;
      // The raw text bytes, in blocks of their own.
      std::vector<uint8_t> raw;
      for (char16_t unit : spec.text) {
        if (!wide) {
          // Just the low byte is kept, so specs below 1792 must use one-byte characters.
          raw.push_back(static_cast<uint8_t>(unit));
        } else if (spec.little) {
          raw.insert(raw.end(), {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)});
        } else {
          raw.insert(raw.end(), {static_cast<uint8_t>(unit >> 8), static_cast<uint8_t>(unit)});
        }
      }
      // Story 0 has the references 10 to 17, story 1 has 18 to 25.
      const int32_t base = 10 + kTextBlocksPerStory * static_cast<int32_t>(s);
      std::vector<Pair> pairs = spec.pairs;
      // Rounded up: 1300 two-byte characters are 2600 bytes and need three blocks, holding 1024,
      // 1024 and 552 bytes.
      const int32_t used = static_cast<int32_t>((raw.size() + 1023) / 1024);
      for (int32_t k = 0; k < kTextBlocksPerStory; ++k) {
        // The block is added even when this story has no text for it, which keeps references and
        // blocks in step for the next story.
        const int32_t block = file.addBlock();
        textBlocks.push_back(block);
        if (k >= used) continue;
        const size_t piece = std::min<size_t>(1024, raw.size() - 1024 * static_cast<size_t>(k));
        std::memcpy(file.bytes.data() + file.offsetOf(block), raw.data() + 1024 * k, piece);
        if (spec.pairs.empty()) pairs.push_back({base + k, static_cast<int32_t>(piece)});
      }
      // The information chain.
      std::vector<uint8_t> header = file.words32({static_cast<uint32_t>(spec.headerLength.value_or(
                                                      static_cast<int32_t>(spec.text.size()))),
                                                  static_cast<uint32_t>(pairs.size()), 0});
      for (const Pair &pair : pairs) {
        FileBuilder::append(&header, file.words32({static_cast<uint32_t>(pair.reference),
                                                   static_cast<uint32_t>(pair.count)}));
      }
      if (spec.headerTooShort) header.resize(8);
      std::vector<uint8_t> info = file.plainRecord(header);
      // The first test expects storyExtraData to be 4 bytes long, the length of this second
      // record.
      FileBuilder::append(&info, file.plainRecord({1, 2, 3, 4}));
      if (wide) {
        std::vector<uint8_t> flag;
        if (spec.flagWord >= 0) flag = file.word32(static_cast<uint32_t>(spec.flagWord));
        FileBuilder::append(&info, file.plainRecord(flag));
      }
      const int32_t infoBlock = file.newChain(info);
      // The run chain.
      const int32_t width = spec.paragraphRunWidth != 0                   ? spec.paragraphRunWidth
                            : spec.version >= 2304 && spec.version < 4096 ? 12
                                                                          : 8;
      std::vector<uint8_t> characterRuns, paragraphRuns;
      for (const auto &run : spec.characterRuns) {
        for (int32_t word : run)
          FileBuilder::append(&characterRuns, file.word32(static_cast<uint32_t>(word)));
      }
      for (const auto &run : spec.paragraphRuns) {
        // A 12-byte run takes three words of the spec, an 8-byte run the first two. Any further
        // word would be zero.
        for (int32_t k = 0; k < width / 4; ++k) {
          FileBuilder::append(
              &paragraphRuns,
              file.word32(static_cast<uint32_t>(k < 3 ? run[static_cast<size_t>(k)] : 0)));
        }
      }
      // Holds the first place in the chain; the character runs must come second and the paragraph
      // runs third.
      std::vector<uint8_t> runs = file.plainRecord({9, 9});
      FileBuilder::append(&runs, file.plainRecord(characterRuns));
      FileBuilder::append(&runs, file.plainRecord(paragraphRuns));
      const int32_t runBlock = file.newChain(runs);
      index.push_back({spec.contentId, static_cast<int32_t>(s + 1), infoBlock, runBlock});
    }

    bytes = file.bytes;
    // Damage is done before the stream is made, so the stream's size and the block count follow a
    // shortened file, while the index and tables filled below keep the undamaged positions.
    if (damage) damage(&bytes);
    stream = VKRef<VKInputStream>::adopt(
        new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
    document =
        VKRef<vkReader::QuarkDocument>::adopt(vkReader::QuarkDocument::create(nullptr, nullptr));
    document->openFile(stream.get());
    manager = document->quarkFileManager();
    if (manager == nullptr) return;
    // These values replace what opening found, since the header bytes are the same for each
    // version and byte order tested.
    manager->formatVersion = first.version;
    manager->byteOrder = first.little ? kVKQuarkLittleEndian : kVKQuarkBigEndian;
    manager->linkWidth = 4;
    manager->blockCount = static_cast<int32_t>(bytes.size() / 1024);
    manager->storyIndex = index;
    manager->indexHeader[1] = 10 + kTextBlocksPerStory * static_cast<int32_t>(specs.size());
    manager->indexHeader[3] = 100;
    for (size_t k = 0; k < textBlocks.size(); ++k) {
      // Two steps lead from a reference to a block: reference 18 gives slot 8, and extraTable[8]
      // is the number of the second story's first text block.
      manager->secondarySlots[10 + static_cast<int32_t>(k)] = static_cast<int32_t>(k);
      manager->extraTable.push_back(textBlocks[k]);
    }

    vkReader::QuarkDocument *doc = document.get();
    VKInitDefaultTextAttribs(doc->dataRec);
    doc->styleLists.characterFormats = VKRef<VKArray>::adopt(new VKArray());
    doc->styleLists.paragraphFormats = VKRef<VKArray>::adopt(new VKArray());
    std::vector<vkReader::QuarkCharacterExtras> extras = formats;
    // With no formats given, one plain format is made, which serves the default runs of index 0.
    if (extras.empty()) extras.emplace_back();
    for (const auto &format : extras) {
      auto character = VKRef<VKCharAttribsRun>::adopt(new VKCharAttribsRun());
      character.get()->record.attributes.pointSize = 12;
      doc->styleLists.characterFormats.get()->addObject(character.get());
      // A run's format index is used for both lists, so a format must add one entry to each.
      doc->styleLists.characterFormatExtras.push_back(format);
    }
    auto paragraph = VKRef<VKParaAttribsRun>::adopt(new VKParaAttribsRun());
    doc->styleLists.paragraphFormats.get()->addObject(paragraph.get());
    doc->styleLists.paragraphFormatExtras.emplace_back();

    box = VKRef<vkReader::QuarkPageItem>::adopt(new vkReader::QuarkPageItem(doc->dataRec));
    VKInitPageItemRecord(doc->dataRec, &box.get()->record);
    box.get()->record.Self = VKNextObjectID(doc->dataRec);
    box.get()->record.itemKind = 3;
    box.get()->quark.linkId = box.get()->record.Self;
    // This id picks the story out of the index.
    box.get()->quark.contentId = first.contentId;
    if (run) status = document->storyConverter.readTextStory(box.get());
  }
  // Runs while box and document still exist; the members themselves are destroyed after this body.
  ~StoryProject() { document->releaseDocumentData(); }

  // The byte length is halved to get UTF-16 units. A box without a story gives a marker text
  // instead of an empty string, which keeps a refused story apart from an empty one.
  std::u16string text() const {
    const VKStoryRec *story = box.get()->record.storyLink->story;
    if (story == nullptr || !story->text) return u"<none>";
    return std::u16string(reinterpret_cast<const char16_t *>(story->text.get()->bytes()),
                          static_cast<size_t>(story->text.get()->length() / 2));
  }
  // Errors of the id; with bare, only those without a parameter text.
  int64_t errorCount(int32_t id, bool bare = false) const {
    // A document without an error list counts as one without errors.
    int64_t count = 0;
    const VKArray *errors = document->dataRec->errors;
    for (int64_t index = 0; errors != nullptr && index < errors->count(); ++index) {
      auto *error = dynamic_cast<vkReader::VKDocumentError *>(errors->objectAtIndex(index));
      if (error != nullptr && error->errorID == id && (!bare || error->parameters[0] == '\0'))
        ++count;
    }
    return count;
  }
};

TEST(QuarkTextStory, ReadsTheTextInEveryGenerationAndByteOrder) {
  for (int32_t version : {1536, 1792, 2304, 4095, 4096}) {
    for (bool little : {true, false}) {
      SCOPED_TRACE(testing::Message() << "version " << version << (little ? " II" : " MM"));
      StorySpec spec;
      spec.version = version;
      spec.little = little;
      // One-byte text could not hold these characters: U+4E16 would shrink to 0x16.
      if (version >= 1792) spec.text = u"Gr\u00FC\u00DFe \u4E16\u754C";
      StoryProject project(spec);
      EXPECT_EQ(project.status, 0);
      // The reader adds a closing return that the file does not hold.
      EXPECT_EQ(project.text(), spec.text + u"\r");
      // The raw tables are released once the story holds the text.
      EXPECT_FALSE(project.box.get()->quark.textData);
      EXPECT_FALSE(project.box.get()->quark.charRunTable);
      EXPECT_FALSE(project.box.get()->quark.paraRunTable);
      ASSERT_TRUE(project.box.get()->quark.storyExtraData);
      EXPECT_EQ(project.box.get()->quark.storyExtraData.get()->length(), 4);
    }
  }
}

TEST(QuarkTextStory, TextSpreadOverSeveralBlocksAndCutPairs) {
  StorySpec spec;
  // 1300 characters fill two blocks of 512 and part of a third. The marks at 600 and 1299 lie in
  // the second and third, so blocks read twice or out of order would show.
  spec.text = std::u16string(1300, u'a');
  spec.text[600] = u'b';
  spec.text[1299] = u'z';
  {
    StoryProject project(spec);
    EXPECT_EQ(project.status, 0);
    EXPECT_EQ(project.text(), spec.text + u"\r");
  }
  // A pair naming more than a block ends the text there: what came before
  // stays, closed by the final return.
  spec.pairs = {{10, 1024}, {11, 1025}};
  {
    StoryProject project(spec);
    EXPECT_EQ(project.status, 0);
    // The first pair's 1024 bytes are 512 characters. The second pair is dropped whole, not cut
    // down to 1024, and the status is still 0.
    EXPECT_EQ(project.text(), spec.text.substr(0, 512) + u"\r");
  }
  // A reference outside the index, or one whose block number is not valid,
  // ends it too.
  for (int32_t reference : {-1, 100, 40}) {
    // The fixture fills the references 10 to 17 and no others, while the header goes on asking for
    // 1300 characters.
    spec.pairs = {{10, 1024}, {reference, 100}};
    StoryProject project(spec);
    EXPECT_EQ(project.text(), spec.text.substr(0, 512) + u"\r") << reference;
  }
  // The header's length wins over longer pairs: only what it asks for is read.
  spec.pairs = {};
  // The pairs cover the full 2600 bytes again, of which five characters take 10.
  spec.headerLength = 5;
  StoryProject shortText(spec);
  EXPECT_EQ(shortText.text(), spec.text.substr(0, 5) + u"\r");
}

TEST(QuarkTextStory, EmptyTextGivesTheClosingReturnAlone) {
  StorySpec spec;
  // The text block and its pair still hold 11 characters, so the length alone makes the story
  // empty.
  spec.headerLength = 0;
  StoryProject project(spec);
  EXPECT_EQ(project.status, 0);
  EXPECT_EQ(project.text(), u"\r");
}

TEST(QuarkTextStory, RunTablesOfEachGeneration) {
  // Paragraph runs are 12 bytes wide from 2304 to 4095 and 8 otherwise: a
  // record of the other width is refused.
  struct Case {
    int32_t version;
    int32_t width;
    int32_t status;
  };
  for (const Case &c : {Case{2304, 12, 0}, Case{2304, 8, -108}, Case{4096, 8, 0},
                        Case{4096, 12, -108}, Case{2303, 8, 0}, Case{2303, 12, -108}}) {
    StorySpec spec;
    spec.version = c.version;
    spec.paragraphRunWidth = c.width;
    // Two runs so that the record length is not a multiple of the other width.
    spec.paragraphRuns = {{0, 5, 1}, {0, 1000, 2}};
    // Two 12-byte runs would be 24 bytes, which 8 divides as well; a third makes 36, which it does
    // not. Two 8-byte runs are 16 bytes, which 12 does not divide.
    if (c.width == 12) spec.paragraphRuns.push_back({0, 1, 1});
    StoryProject project(spec);
    // A refused run record costs the whole story: the box gets no text, though the text blocks are
    // intact.
    EXPECT_EQ(project.status, c.status) << c.version << " " << c.width;
    EXPECT_EQ(project.text(), c.status == 0 ? spec.text + u"\r" : u"<none>")
        << c.version << " " << c.width;
  }
  StorySpec empty;
  // An empty character run record is refused as well, with the same status as a wrong width.
  empty.characterRuns = {};
  EXPECT_EQ(StoryProject(empty).status, -108);
}

TEST(QuarkTextStory, ErrorsOfTheIndexAndTheHeader) {
  {
    StoryProject project(StorySpec{}, false);
    // No index entry has this id.
    project.box.get()->quark.contentId = 55;
    EXPECT_EQ(project.document->storyConverter.readTextStory(project.box.get()), -1);
    // Errors 4 and 17 are shown by their own texts: no parameters.
    EXPECT_EQ(project.errorCount(4, true), 1);
    // A box continuing a chain has no story of its own.
    project.box.get()->quark.chainPrevious = 3;
    // The id is still 55, but a box with a previous one in its chain is let through before that
    // matters: the call succeeds and the error count stays at 1.
    EXPECT_EQ(project.document->storyConverter.readTextStory(project.box.get()), 0);
    EXPECT_EQ(project.errorCount(4), 1);
  }
  {
    StoryProject project(StorySpec{}, false);
    // Without the paragraph format list the read fails, although the story is in the index.
    project.document->styleLists.paragraphFormats = VKRef<VKArray>();
    EXPECT_EQ(project.document->storyConverter.readTextStory(project.box.get()), -1);
  }
  {
    StorySpec spec;
    spec.headerTooShort = true;
    StoryProject project(spec);
    EXPECT_EQ(project.status, -3);
    EXPECT_EQ(project.errorCount(4, true), 1);
  }
  for (int32_t length : {-1, 0x6400001}) {
    StorySpec spec;
    // 0x6400001 is 104857601, one more than 100 x 1024 x 1024. Such lengths are refused outright,
    // not cut to what the pairs hold, and the box gets no story.
    spec.headerLength = length;
    StoryProject project(spec);
    EXPECT_EQ(project.status, -108) << length;
    EXPECT_EQ(project.errorCount(17, true), 1) << length;
    EXPECT_EQ(project.text(), u"<none>");
  }
}

TEST(QuarkTextStory, ThirdInformationRecordSetsTheStoryFlag) {
  constexpr uint64_t kBit = 1ull << 41;
  for (const auto &[word, expected] :
       std::vector<std::pair<int32_t, bool>>{{1, true}, {0, false}, {-1, true}}) {
    StorySpec spec;
    spec.flagWord = word;
    StoryProject project(spec, false);
    // When the record holds no word the flag must keep its value, so it is set beforehand. For the
    // other two cases it starts clear and the word decides.
    project.box.get()->quark.secondFlags = word == -1 ? kBit : 0;
    project.document->storyConverter.readTextStory(project.box.get());
    EXPECT_EQ((project.box.get()->quark.secondFlags & kBit) != 0, expected) << word;
  }
}

TEST(QuarkTextStory, BlockReaderGoesOnWhereItWas) {
  for (bool little : {true, false}) {
    StorySpec spec;
    spec.little = little;
    StoryProject project(spec, false);
    vkReader::QuarkFileMgr *manager = project.manager;
    // 1016 + 4 link bytes per block: read across a block's end.
    manager->startBlockChain(kCallerBlock - 1);
    // 1010 bytes stop just short of the first block's end, and the next 400 cross into the second,
    // so the link to it must have survived the story read in between.
    std::vector<uint8_t> first(1010), second(400);
    manager->readBytes(first.data(), static_cast<int64_t>(first.size()));
    // The story's chains are read with this same manager, so readTextStory has to put back its
    // place in the caller's chain before it returns.
    EXPECT_EQ(project.document->storyConverter.readTextStory(project.box.get()), 0);
    EXPECT_EQ(project.text(), spec.text + u"\r");
    manager->readBytes(second.data(), static_cast<int64_t>(second.size()));
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(first, std::vector<uint8_t>(project.callerBytes.begin(),
                                          project.callerBytes.begin() + 1410));
    EXPECT_EQ(manager->readFailed, 0);

    // A chain just started, its first link only in the block buffer.
    manager->startBlockChain(kCallerBlock - 1);
    // The first read left a story in the link; a fresh record lets the second read start as the
    // first did.
    project.box.get()->record.storyLink.get() = VKTextLinkRec();
    EXPECT_EQ(project.document->storyConverter.readTextStory(project.box.get()), 0);
    std::vector<uint8_t> again(1410);
    manager->readBytes(again.data(), static_cast<int64_t>(again.size()));
    // first holds the joined 1410 bytes by now, so one comparison covers both blocks.
    EXPECT_EQ(again, first);
  }
}

// Stories with footnote references: a tag run, then a two-unit data run
// whose value (second unit x 256 + first) names the footnote story.
constexpr int32_t kFootnoteTag = 0x58505804;

// The place in this list is the format index a run names: 0 is plain text, 1 the one-unit tag and
// 2 the two-unit data.
std::vector<vkReader::QuarkCharacterExtras> footnoteFormats() {
  std::vector<vkReader::QuarkCharacterExtras> formats(3);
  formats[1].specialKind = kFootnoteTag;
  formats[2].specialKind = 128;
  return formats;
}

// Text with a reference of value after each piece but the last.
StorySpec footnoteSpec(int32_t contentId, const std::vector<std::u16string> &pieces,
                       const std::vector<int32_t> &values) {
  StorySpec spec;
  spec.contentId = contentId;
  spec.text.clear();
  spec.characterRuns.clear();
  // For the pieces A and B and the value 3 the text is A, *, 3, 0, B, with runs of 1, 1, 2 and 1
  // units in the formats 0, 1, 2 and 0.
  for (size_t k = 0; k < pieces.size(); ++k) {
    spec.text += pieces[k];
    spec.characterRuns.push_back({0, static_cast<int32_t>(pieces[k].size())});
    // The count of values decides where references go: one piece with one value ends in a
    // reference, and no values give plain text.
    if (k < values.size()) {
      spec.text.push_back(u'*');
      spec.text.push_back(static_cast<char16_t>(values[k]));
      // The high unit is zero, so the value is simply the unit before it.
      spec.text.push_back(0);
      spec.characterRuns.push_back({1, 1});
      spec.characterRuns.push_back({2, 2});
    }
  }
  return spec;
}

// count() is taken as the number of UTF-16 units here, where StoryProject::text() halves the byte
// length.
std::u16string storyText(const VKStory *story) {
  if (story == nullptr || !story->record.text) return u"<none>";
  return std::u16string(reinterpret_cast<const char16_t *>(story->record.text.get()->bytes()),
                        static_cast<size_t>(story->record.text.get()->count()));
}

// The box's link leads to the story's record; the story object is looked up in the document's
// stories under that record's Self. The result is null when the box has no story.
const VKStory *mainStory(const StoryProject &project) {
  const VKStoryRec *rec = project.box.get()->record.storyLink->story;
  return rec != nullptr
             ? dynamic_cast<VKStory *>(project.document->dataRec->stories->objectForKey(rec->Self))
             : nullptr;
}

// The footnote story and class of each reference value.
void addFootnoteRecords(vkReader::QuarkDocument *doc,
                        const std::vector<std::array<int32_t, 3>> &records) {
  // A triple is a reference value, the content id of the footnote's story and a class. The map
  // finds the story by value, while the list keeps the order of the triples.
  for (const auto &[value, story, footnoteClass] : records) {
    vkReader::QuarkFootnoteStory entry;
    entry.key = value;
    entry.values[0] = story;
    entry.values[1] = footnoteClass;
    doc->styleLists.footnoteStories[value] = entry;
    vkReader::QuarkFootnoteRecord reference;
    reference.id = value;
    reference.footnoteClass = footnoteClass;
    doc->styleLists.footnoteRecords.push_back(reference);
  }
}

TEST(QuarkStoryFootnotes, FootnotesFollowInMarkerOrderWithClassOneLast) {
  StoryProject project({footnoteSpec(7, {u"A", u"B", u"C"}, {3, 4}), footnoteSpec(8, {u"One"}, {}),
                        footnoteSpec(9, {u"Two"}, {})},
                       false, footnoteFormats());
  vkReader::QuarkDocument *doc = project.document.get();
  // Value 3 comes first in the text but has class 1, and value 4 comes second with class 0, so
  // text order and class order disagree.
  addFootnoteRecords(doc, {{3, 8, 1}, {4, 9, 0}});
  doc->styleLists.footnoteOptions.hasSeparatorText = true;
  doc->styleLists.footnoteOptions.SeparatorText = u"\t";
  ASSERT_EQ(doc->storyConverter.readTextStory(project.box.get()), 0);
  const VKStory *story = mainStory(project);
  ASSERT_NE(story, nullptr);
  // The references stay in the text as footnote markers; the texts are the
  // footnotes' own stories, class 1 after the others.
  const std::u16string text = storyText(story);
  EXPECT_EQ(text.substr(0, 2), u"A\xEF18");
  EXPECT_EQ(text[2], kVKFootnoteMarker);
  ASSERT_TRUE(story->record.footnotes);
  ASSERT_EQ(story->record.footnotes.get()->count(), 2);
  // Index 0 is the footnote of value 4: second in the text, first in the list.
  const auto *second = dynamic_cast<VKFootnote *>(story->record.footnotes.get()->objectAtIndex(0));
  const auto *first = dynamic_cast<VKFootnote *>(story->record.footnotes.get()->objectAtIndex(1));
  EXPECT_EQ(second->record.value, 4);
  // A reference takes three units: A is at 0, the first reference at 1 to 3, B at 4 and the second
  // at 5 to 7. An anchor is the place of the first data unit, here 6 and for the other footnote 2.
  EXPECT_EQ(second->record.anchorPosition, 6);
  // The footnote's text is the number character, the separator, the text of its story and the
  // closing return.
  EXPECT_EQ(storyText(second->record.story.get()), u"\xEF13\tTwo\r");
  EXPECT_EQ(first->record.value, 3);
  EXPECT_EQ(first->record.anchorPosition, 2);
  EXPECT_EQ(storyText(first->record.story.get()), u"\xEF13\tOne\r");
  // The number follows the place in the list, not the place in the text.
  EXPECT_EQ(first->record.number, 2);
  // Keys count from 1: "FN" and the list's count after adding.
  EXPECT_EQ(second->record.key, kVKFootnoteKeyTag + 1);
  EXPECT_EQ(first->record.key, kVKFootnoteKeyTag + 2);
  // The footnote stories are the footnotes', not the document's.
  EXPECT_EQ(doc->dataRec->stories->count(), 1);
  EXPECT_EQ(project.errorCount(4), 0);
}

// The footnote character and separator at the head of a footnote's text
// are a run of their own in the marker's formatting.
TEST(QuarkStoryFootnotes, FootnoteNumbersTakeTheMarkerFormatting) {
  const auto rangeKey = [](const char *name) {
    // The key is looked up by its name in the schema, so the test does not depend on key values.
    return VKIDMLSchemaEntryByName(VKIDMLSchemaElement(vkIDMLKind::kCharacterStyleRange), name)
        ->key;
  };
  const auto runAt = [](const VKStory *story, int64_t index) {
    return dynamic_cast<const VKAttributesRun *>(
        story->record.characterRuns.get()->objectAtIndex(index));
  };
  for (const bool markerStyle : {false, true}) {
    SCOPED_TRACE(markerStyle);
    StoryProject project({footnoteSpec(7, {u"A", u"B"}, {3}), footnoteSpec(8, {u"One"}, {})}, false,
                         footnoteFormats());
    vkReader::QuarkDocument *doc = project.document.get();
    addFootnoteRecords(doc, {{3, 8, 0}});
    vkReader::QuarkFootnoteOptions &options = doc->styleLists.footnoteOptions;
    options.hasSeparatorText = true;
    options.SeparatorText = u"\t";
    options.markerPosition = 1;  // superscript
    // No sheet is given for this id in the first pass, so the formatting comes from
    // markerPosition.
    options.markerStyleId = -1;
    if (markerStyle) {
      // A marker style of 5 points: its characters, not the position, apply.
      auto sheet = VKRef<VKCharStyle>::adopt(new VKCharStyle());
      // The defaults are copied first, so that the point size is what sets the sheet apart from
      // them.
      VKCopyCharAttribs(&doc->dataRec->defaultCharAttribs, &sheet.get()->record.attributes);
      // The sheet's number, which markerStyleId has to match.
      sheet.get()->record.values[0] = 12;
      sheet.get()->record.attributes.pointSize = 5;
      doc->styleLists.characterStyleSheets = VKRef<VKArray>::adopt(new VKArray());
      doc->styleLists.characterStyleSheets.get()->addObject(sheet.get());
      options.markerStyleId = 12;
    }
    ASSERT_EQ(doc->storyConverter.readTextStory(project.box.get()), 0);
    const VKStory *story = mainStory(project);
    ASSERT_TRUE(story->record.footnotes);
    const auto *note = dynamic_cast<VKFootnote *>(story->record.footnotes.get()->objectAtIndex(0));
    const VKStory *text = note->record.story.get();
    EXPECT_EQ(storyText(text), u"\xEF13\tOne\r");
    ASSERT_GE(text->record.characterRuns.get()->count(), 2);
    const VKAttributesRun *number = runAt(text, 0);
    const VKAttributesRun *rest = runAt(text, 1);
    EXPECT_EQ(number->record.start, 0);
    // The first run covers two units, the number character and the tab; the story's own text
    // begins at 2.
    EXPECT_EQ(number->record.end, 2);
    EXPECT_EQ(rest->record.start, 2);
    const VKBinaryDict *marked = number->record.attributes.get();
    // A pass must show one of the two attributes and lack the other: with a marker style the
    // position is left out, not added to the style.
    EXPECT_EQ(VKGetAttribute(marked, rangeKey("Position"), nullptr) != nullptr, !markerStyle);
    EXPECT_EQ(VKGetAttribute(marked, rangeKey("PointSize"), nullptr) != nullptr, markerStyle);
  }
}

TEST(QuarkStoryFootnotes, CyclesAreSkippedWithAWarning) {
  {
    // A footnote whose story is the box's own.
    StoryProject project({footnoteSpec(7, {u"A", u"B"}, {3})}, false, footnoteFormats());
    // Value 3 leads from story 7 back to story 7.
    addFootnoteRecords(project.document.get(), {{3, 7, 0}});
    ASSERT_EQ(project.document->storyConverter.readTextStory(project.box.get()), 0);
    // The reference is dropped and reported once, while the story around it is still read with
    // status 0.
    EXPECT_FALSE(mainStory(project)->record.footnotes);
    EXPECT_EQ(project.errorCount(4), 1);
  }
  {
    // A -> B -> A: B is read once, its footnote back to A is not.
    StoryProject project({footnoteSpec(7, {u"A", u"B"}, {3}), footnoteSpec(8, {u"x", u"y"}, {5})},
                         false, footnoteFormats());
    // Value 3 leads from story 7 to story 8, and value 5 from story 8 back to 7.
    addFootnoteRecords(project.document.get(), {{3, 8, 0}, {5, 7, 0}});
    ASSERT_EQ(project.document->storyConverter.readTextStory(project.box.get()), 0);
    const VKStory *story = mainStory(project);
    ASSERT_TRUE(story->record.footnotes);
    ASSERT_EQ(story->record.footnotes.get()->count(), 1);
    const auto *note = dynamic_cast<VKFootnote *>(story->record.footnotes.get()->objectAtIndex(0));
    // The cycle is cut at its second step: B's story is there, but it has no footnote list.
    EXPECT_FALSE(note->record.story.get()->record.footnotes);
    EXPECT_EQ(project.errorCount(4), 1);
  }
}

// Cut and flipped stories with footnotes end with a status, never a fault.
TEST(QuarkStoryFootnotes, DamagedStoriesEndWithAStatus) {
  // Story 9 is named twice, by value 4 in story 7 and by value 5 in story 8. Story 8 is itself a
  // footnote, so the damage meets footnotes nested two deep.
  const std::vector<StorySpec> specs = {footnoteSpec(7, {u"A", u"B", u"C"}, {3, 4}),
                                        footnoteSpec(8, {u"One"}, {5}),
                                        footnoteSpec(9, {u"Two"}, {})};
  const auto run = [&specs](const std::function<void(std::vector<uint8_t> *)> &damage) {
    StoryProject project(specs, false, footnoteFormats(), damage);
    // Damage may leave the document without a manager, and then there is no box to read.
    if (project.manager == nullptr) return;
    addFootnoteRecords(project.document.get(), {{3, 8, 1}, {4, 9, 0}, {5, 9, 0}});
    const int32_t status = project.document->storyConverter.readTextStory(project.box.get());
    // Damage may miss the parts that are read, so 0 is accepted along with the negative codes. The
    // point is that the call returns at all.
    EXPECT_LE(status, 0);
  };
  // An undamaged project is built once to learn the full size.
  const size_t full = StoryProject(specs, false, footnoteFormats()).bytes.size();
  // The first block stays whole in each cut. The step is odd, so the cuts fall at changing offsets
  // inside the 1024-byte blocks and not just on their borders.
  for (size_t cut = 1024; cut < full; cut += 257)
    run([cut](std::vector<uint8_t> *bytes) { bytes->resize(cut); });
  // The fixed seed gives the same flips in each run, so a failing round can be repeated.
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    // The generator is captured by reference, so its state goes on from round to round and the
    // rounds differ.
    run([&random](std::vector<uint8_t> *bytes) {
      for (int flip = 0; flip < 6; ++flip) {
        // Positions start at 1024, which leaves the header block as it is. A flip inverts one bit,
        // so two flips on the same bit cancel out.
        const size_t at = 1024 + random() % (bytes->size() - 1024);
        (*bytes)[at] = static_cast<uint8_t>((*bytes)[at] ^ (1u << (random() % 8)));
      }
    });
  }
}

}  // namespace
