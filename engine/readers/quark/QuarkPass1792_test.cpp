// The first pass of version 7 and later on projects made in the test: one
// chain per record kind, in either byte order, with the style sheets, H&J
// sets, style records, attribute runs and design grids the pass reads.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/testing/QuarkTestProject.h"

namespace {

using quarktest::FileBuilder;
using ByteVector = std::vector<uint8_t>;

// Counts from 1, as the layout's chain starts do; where a directory entry needs the same block, it
// is written as kPropertiesBlock - 1, which is 3.
constexpr int32_t kPropertiesBlock = 4;

// Record bytes in a file's byte order.
struct Writer {
  // Has to match the byte order set on the file manager, or each multi-byte field is read with its
  // bytes swapped.
  bool little;
  ByteVector bytes;
  Writer &u8(uint8_t value) {
    bytes.push_back(value);
    return *this;
  }
  // Takes the low 16 bits and drops the rest. 0x1234 becomes 34 12 when little is set and 12 34
  // otherwise, because the shift runs 0, 8 or 8, 0.
  Writer &w16(uint32_t value) {
    for (int k = 0; k < 2; ++k)
      bytes.push_back(static_cast<uint8_t>(value >> (8 * (little ? k : 1 - k))));
    return *this;
  }
  Writer &w32(uint32_t value) {
    for (int k = 0; k < 4; ++k)
      bytes.push_back(static_cast<uint8_t>(value >> (8 * (little ? k : 3 - k))));
    return *this;
  }
  Writer &zeros(size_t count) {
    bytes.insert(bytes.end(), count, 0);
    return *this;
  }
  // The length prefix counts UTF-16 units, not bytes, and no terminator follows. An empty text is
  // therefore just four zero bytes.
  Writer &text(const std::u16string &units) {
    w32(static_cast<uint32_t>(units.size()));
    for (char16_t unit : units) w16(unit);
    return *this;
  }
  Writer &raw(const ByteVector &more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  // The prefix is the byte length of the data without the prefix itself, so an empty record is a
  // single zero word.
  Writer &record(const ByteVector &data) {
    w32(static_cast<uint32_t>(data.size()));
    return raw(data);
  }
};

// Builds a file in memory, opens it, then overrides what the manager holds so that a pass can
// start straight away. The stream is made from a pointer into bytes; bytes is declared first and
// so is destroyed after the stream and the document.
struct PassProject {
  ByteVector bytes;
  VKRef<VKInputStream> stream;
  VKRef<vkReader::QuarkDocument> document;
  // Null when opening gave no file manager, which damaged bytes can cause. Tests that pass a
  // damage function have to check it before they run a pass.
  vkReader::QuarkFileMgr *manager = nullptr;

  // streams: the chain of each stream id; layoutXTension: the chain of the
  // layout's XTension data (none when empty).
  // damage: changes the finished bytes (cut or flip them) before opening.
  PassProject(int32_t version, bool little, const std::map<int32_t, ByteVector> &streams,
              const ByteVector &layoutXTension = {}, bool library = false,
              const std::function<void(ByteVector *)> &damage = nullptr) {
    FileBuilder file(1024, little);
    // The layout set up below points at blocks 4 and 5, so both have to exist before the chains
    // are added.
    file.ensureBlocks(kPropertiesBlock + 1);
    // The length is given as 14 because the text contains zero bytes. The header says II for
    // either byte order; the order and version under test are set on the manager after opening.
    std::memcpy(file.bytes.data(), "\0\0IIXPR3?\0?\0\0\0", 14);
    std::map<int32_t, int32_t> starts;
    for (const auto &[id, payload] : streams) {
      ByteVector padded = payload;
      // The zeros behind the payload give a read that runs a little past the last field something
      // defined to find.
      padded.resize(padded.size() + 64, 0);
      starts[id] = file.newChain(padded);
    }
    // Stays 0 when there is no such data, and 0 as a chain start means that the layout has none.
    int32_t xtension = 0;
    if (!layoutXTension.empty()) {
      ByteVector padded = layoutXTension;
      padded.resize(padded.size() + 64, 0);
      xtension = file.newChain(padded);
    }
    bytes = file.bytes;
    // Damage comes before the stream is made, since a resize can move the storage and changes the
    // size handed over. The block count below is taken from the damaged size too.
    if (damage) damage(&bytes);
    stream = VKRef<VKInputStream>::adopt(
        new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
    document =
        VKRef<vkReader::QuarkDocument>::adopt(vkReader::QuarkDocument::create(nullptr, nullptr));
    document->openFile(stream.get());
    manager = document->quarkFileManager();
    if (manager == nullptr) return;
    // These values have to be set after openFile, which creates the manager, and before the test
    // calls a pass that depends on them.
    manager->formatVersion = version;
    manager->byteOrder = little ? kVKQuarkLittleEndian : kVKQuarkBigEndian;
    manager->linkWidth = 4;
    manager->blockCount = static_cast<int32_t>(bytes.size() / 1024);
    manager->cipherKeyWords[0] = 1;
    // Chain numbers from the builder count from 1 and directory entries from 0: a chain starting
    // at block 6 is entered as 5. The layout's own chain starts keep the 1-based number because
    // oneBasedBlocks is set.
    for (const auto &[id, block] : starts) manager->streamDirectory[id] = block - 1;
    vkReader::QuarkLayout layout;
    layout.oneBasedBlocks = true;
    layout.chainStarts[0] = kPropertiesBlock;
    layout.chainStarts[1] = kPropertiesBlock + 1;
    layout.chainStarts[2] = xtension;
    manager->layouts.assign(1, layout);
    manager->layoutCount = 1;
    manager->activeLayout = 0;
    // A library gets one more directory entry, which leads to the same zero block as the layout's
    // properties, here as 0-based index 3.
    if (library) {
      manager->documentSettings.readerFlags |= vkReader::kQuarkLibrary;
      manager->streamDirectory[201] = kPropertiesBlock - 1;
    }
  }
  // Runs before the members are destroyed, so the document data is released while the stream and
  // the bytes still exist.
  ~PassProject() {
    if (document) document->releaseDocumentData();
  }
};

// A character format of 112 bytes (versions 2048 to 3327) of size points.
ByteVector characterFormat1792(bool little, double size) {
  // Sizes are 16.16 fixed point: 10 points are stored as 10 * 65536 = 0xA0000. The four fields
  // take 2 + 2 + 4 + 4 = 12 bytes, and the zeros fill up to 112.
  Writer w{little, {}};
  w.w16(21).w16(0).w32(static_cast<uint32_t>(size * 65536)).w32(1u << 16).zeros(112 - 12);
  // Fill colour 1 at 88.
  w.bytes[88 + (little ? 0 : 1)] = 1;
  return w.bytes;
}

// The paragraph format's size in a version's files.
size_t paragraphSize(int32_t version) {
  // Has to agree with the size the reader uses for the version, otherwise everything behind the
  // paragraph format is read from the wrong offset. Version 2303 gives 148 and version 2304 gives
  // 188.
  return version >= 2816 ? 212 : version >= 2304 ? 188 : version >= 2048 ? 148 : 136;
}

// Both marked bytes hold the same letter, so the header needs no byte order and serves either kind
// of file.
ByteVector styleHeader() {
  ByteVector header(24, 0);
  header[22] = header[23] = 'I';
  return header;
}

// The sheet is stored with id 0 and so takes the sheet count, 1, as its id. The paragraph sheets
// refer to it by that number.
ByteVector characterSheets(bool little) {
  Writer w{little, {}};
  w.w32(1).text(u"Emphasis").raw(styleHeader()).raw(characterFormat1792(little, 10)).w32(0);
  return w.bytes;
}

// Both sheets name character sheet 1 and also carry a 12 point format of their own. Since the
// character sheet has 10 points, the size that ends up in the model shows which of the two won.
ByteVector paragraphSheets(bool little, int32_t version) {
  Writer w{little, {}};
  w.w32(2);
  for (const auto &[name, id] : std::vector<std::pair<std::u16string, uint32_t>>{
           {u"NormalParagraphStyle", 5}, {u"Body", 0}}) {
    w.text(name).raw(styleHeader()).w32(1).zeros(4).w16(0).record({});
    w.zeros(paragraphSize(version)).raw(characterFormat1792(little, 12)).w32(id);
  }
  return w.bytes;
}

// The byte at offset 2 comes back as the smallest word length, 6. The name and then the id follow
// the fixed 78 bytes.
ByteVector hyphenationSets(bool little) {
  Writer w{little, {}};
  w.w32(1);
  ByteVector entry(78, 0);
  entry[2] = 6;
  w.raw(entry).text(u"Standard").w32(7);
  return w.bytes;
}

// The word after the two empty texts selects the kind: 0 is followed by the bullet's text, 1 by a
// number format code. The id closes each record.
ByteVector bulletStyles(bool little) {
  Writer w{little, {}};
  w.w32(3);
  // A bullet with an empty text, a bullet with its own, a number of code 7.
  w.text(u"Dot").w32(0).zeros(8).w32(0).text(u"").text(u"").w32(0).text(u"").u8(0).w16(0).w32(11);
  // The bullet text has two characters, but the test expects the en dash alone: the first
  // character becomes the bullet.
  w.text(u"Dash")
      .w32(0)
      .zeros(8)
      .w32(0)
      .text(u"")
      .text(u"")
      .w32(0)
      .text(u"\u2013x")
      .u8(0)
      .w16(0)
      .w32(12);
  w.text(u"Num").w32(0).zeros(8).w32(0).text(u"").text(u"").w32(1).w32(7).u8(0).w16(0).w32(13);
  return w.bytes;
}

// All 32 levels are stored whether used or not, 12 bytes each. 0xFFFFFFFF in the first word leaves
// a level unused, so the list ends up with no entries in use.
ByteVector listStyles(bool little) {
  Writer w{little, {}};
  w.w32(1).text(u"Unused").w16(0);
  for (int level = 0; level < 32; ++level) w.w32(0xFFFFFFFF).u8(0).u8(0).w16(0).w32(0);
  w.w32(4);
  return w.bytes;
}

// The 42 segment values are 16.16 fixed point and each equals its index, so a shifted read shows
// up as a wrong value: segment 41 has to come back as 41.0.
ByteVector lineStyles(bool little) {
  Writer w{little, {}};
  w.w32(1);
  for (int k = 0; k < 42; ++k) w.w32(static_cast<uint32_t>(k) << 16);
  w.u8(0).u8(0).w16(50).zeros(2).text(u"Dots").w16(0).w32(0).w16(0).w16(0).w16(0).w32(9);
  return w.bytes;
}

// Three records in fixed order, the first one empty. A run is two words followed by its format, so
// the character record has 8 + 112 = 120 bytes and, for version 2816, the paragraph record has 8 +
// 212 = 220.
ByteVector attributeRuns(bool little, int32_t version) {
  Writer w{little, {}};
  Writer characterRuns{little, {}};
  characterRuns.w32(0).w32(0).raw(characterFormat1792(little, 11));
  Writer paragraphRuns{little, {}};
  paragraphRuns.w32(0).w32(0).zeros(paragraphSize(version));
  w.record({}).record(characterRuns.bytes).record(paragraphRuns.bytes);
  return w.bytes;
}

// Here the id, 21, comes directly after the name and not at the end as in the other style records.
ByteVector footnoteStyles(bool little) {
  Writer w{little, {}};
  w.w32(1)
      .text(u"Notes")
      .w32(21)
      .w32(1)
      .w32(0)
      .w32(0)
      .w32(0)
      .w32(1)
      .u8(0)
      .u8(0)
      .w16(0)
      .zeros(20)
      .w32(0);
  return w.bytes;
}

// The tag comes first and decides whether the stories are read at all. The 40 becomes the key
// under which the one story is kept.
ByteVector footnoteStories(bool little, uint32_t tag) {
  Writer w{little, {}};
  w.w32(tag).w32(1).w32(40).w32(1).w32(2).u8(0).zeros(8);
  return w.bytes;
}

// A grid setting whose values at 12 and 20 are the division and the start.
ByteVector gridSetting(bool little, double division, double start) {
  // A setting takes 67 bytes, with both values in 16.16 fixed point: 14 is stored as 0xE0000. The
  // fields end at byte 24, which leaves 43 zeros.
  Writer w{little, {}};
  w.zeros(12)
      .w32(static_cast<uint32_t>(division * 65536))
      .zeros(4)
      .w32(static_cast<uint32_t>(start * 65536));
  w.zeros(67 - 24);
  return w.bytes;
}

// The layout's XTension data (one empty record), then the design grids
// behind some bytes the search steps over.
ByteVector layoutXTension(bool little) {
  // The search has to pass 11 bytes (5 + 2 + 2 + 2) between the empty record and the grid count of
  // 2.
  Writer w{little, {}};
  w.w32(0).zeros(5).w16(0x1234).w16(0x5678).zeros(2);
  w.w32(2);
  // The two grids differ in their values, 1 and 2 against 14 and 36, so the test can tell which of
  // them reached the baseline preference.
  for (uint16_t id : {1, 3}) {
    w.w16(id).w32(5);
    for (int k = 0; k < 5; ++k) w.raw(gridSetting(little, id == 3 ? 14 : 1, id == 3 ? 36 : 2));
    w.zeros(4);
  }
  return w.bytes;
}

// The version changes only the paragraph sheets and the attribute runs, through the size of the
// paragraph format. The other payloads are the same for each version.
std::map<int32_t, ByteVector> allStreams(bool little, int32_t version = 2816) {
  using namespace vkReader;
  return {{kQuarkStreamCharStyleSheets, characterSheets(little)},
          {kQuarkStreamParaStyleSheets, paragraphSheets(little, version)},
          {kQuarkStreamHJSets, hyphenationSets(little)},
          {kQuarkStreamBulletStyles, bulletStyles(little)},
          {kQuarkStreamOutlineStyles, Writer{little, {}}.w32(0).bytes},
          {kQuarkStreamConditionalStyles, Writer{little, {}}.w32(0).bytes},
          {kQuarkStreamLineStyles, lineStyles(little)},
          {kQuarkStreamLists, listStyles(little)},
          {kQuarkStreamFormats, attributeRuns(little, version)},
          {kQuarkStreamFootnoteStyles, footnoteStyles(little)},
          {kQuarkStreamFootnoteContainers, Writer{little, {}}.w32(0).bytes},
          {kQuarkStreamFootnoteStories, footnoteStories(little, 0x466E4D67)},
          {kQuarkStreamGridStyles, Writer{little, {}}.record({}).bytes}};
}

// A missing name or missing characters give an empty string, so a comparison fails with a message
// instead of reading through a null pointer.
std::u16string unicodeNameOf(VKString *name) {
  return name != nullptr && name->uniChars() != nullptr
             ? std::u16string(name->uniChars(), static_cast<size_t>(name->uniLength()))
             : u"";
}

TEST(QuarkPass1792, ReadsEveryRecordKindInBothByteOrders) {
  for (bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    PassProject project(2816, little, allStreams(little), layoutXTension(little));
    vkReader::QuarkDocument *doc = project.document.get();
    ASSERT_EQ(doc->buildDocumentFrom1792(), 0);

    // Style sheets: the model's own normal style is consumed, not added; a
    // stored id of 0 takes the sheet count.
    ASSERT_TRUE(doc->styleLists.characterStyleSheets);
    ASSERT_EQ(doc->styleLists.characterStyleSheets.get()->count(), 1);
    ASSERT_TRUE(doc->styleLists.styleSheets);
    // Two sheets are stored, but NormalParagraphStyle goes into the model's own normal style,
    // which leaves Body as the only one added.
    ASSERT_EQ(doc->styleLists.styleSheets.get()->count(), 1);
    auto *body = dynamic_cast<VKParaStyle *>(doc->styleLists.styleSheets.get()->objectAtIndex(0));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(unicodeNameOf(body->record.name.get()), u"Body");
    EXPECT_EQ(body->record.values[0], 2);
    // Its character style sheet's attributes replace its own.
    EXPECT_DOUBLE_EQ(body->record.characterAttributes.pointSize, 10);

    ASSERT_EQ(doc->styleLists.hjSets.size(), 1u);
    EXPECT_EQ(doc->styleLists.hjSets[0].id, 7);
    EXPECT_EQ(doc->styleLists.hjSets[0].smallestWord, 6);

    ASSERT_EQ(doc->styleLists.bulletNumberingStyles.size(), 3u);
    // The text after is stored empty and filled in by kind: a tab code for bullets, the number
    // code and a tab code for numbers. An empty bullet text likewise becomes U+2022.
    EXPECT_EQ(doc->styleLists.bulletNumberingStyles[0].textAfter, u"^t");
    EXPECT_EQ(doc->styleLists.bulletNumberingStyles[0].bulletCharacter, u'\u2022');
    EXPECT_EQ(doc->styleLists.bulletNumberingStyles[1].bulletCharacter, u'\u2013');
    EXPECT_EQ(doc->styleLists.bulletNumberingStyles[2].modelNumberFormat, kVKNumberingFormatArabic);
    EXPECT_EQ(doc->styleLists.bulletNumberingStyles[2].textAfter, u"^#^t");
    EXPECT_EQ(doc->styleLists.bulletNumberingStyles[2].id, 13);

    ASSERT_TRUE(doc->styleLists.listStyles);
    ASSERT_EQ(doc->styleLists.listStyles.get()->count(), 1);
    EXPECT_EQ(dynamic_cast<VKListStyle *>(doc->styleLists.listStyles.get()->objectAtIndex(0))
                  ->record.entriesInUse,
              0);

    ASSERT_EQ(doc->styleLists.lineStyles.size(), 1u);
    EXPECT_EQ(doc->styleLists.lineStyles[0].segmentCount, 42);
    ASSERT_EQ(doc->styleLists.lineStyles[0].segments.size(), 42u);
    EXPECT_DOUBLE_EQ(doc->styleLists.lineStyles[0].segments[41], 41);
    EXPECT_EQ(doc->styleLists.lineStyles[0].id, 9);

    ASSERT_TRUE(doc->styleLists.characterFormats);
    ASSERT_EQ(doc->styleLists.characterFormats.get()->count(), 1);
    EXPECT_DOUBLE_EQ(
        dynamic_cast<VKCharAttribsRun *>(doc->styleLists.characterFormats.get()->objectAtIndex(0))
            ->record.attributes.pointSize,
        11);
    ASSERT_TRUE(doc->styleLists.paragraphFormats);
    EXPECT_EQ(doc->styleLists.paragraphFormats.get()->count(), 1);

    ASSERT_EQ(doc->styleLists.footnoteStyles.size(), 1u);
    EXPECT_EQ(doc->styleLists.footnoteStyles[0].id, 21);
    ASSERT_EQ(doc->styleLists.footnoteStories.size(), 1u);
    EXPECT_EQ(doc->styleLists.footnoteStories.begin()->first, 40);

    // The design grid with id 3 sets the baseline grid.
    ASSERT_TRUE(doc->styleLists.designGrids);
    EXPECT_EQ(doc->styleLists.designGrids.get()->count(), 2);
    // Grid 3 was written with division 14 and start 36. The top margin is added to the start, but
    // not to the division.
    EXPECT_DOUBLE_EQ(doc->dataRec->gridPreference.BaselineDivision, 14);
    EXPECT_DOUBLE_EQ(doc->dataRec->gridPreference.BaselineStart,
                     36 + doc->dataRec->marginPreference.Top);
    EXPECT_NE(project.manager->documentSettings.readerFlags & vkReader::kQuarkDesignGridBaseline,
              0u);

    // A second call reads nothing.
    project.manager->formatVersion = 4000;
    EXPECT_EQ(doc->buildDocumentFrom1792(), 0);
    EXPECT_EQ(project.manager->formatVersion, 4000);
  }
}

// Each limit is tested from both sides: design grids begin at 2048, bullet styles at 2304 and
// footnote styles at 2816.
TEST(QuarkPass1792, RowsFollowTheVersion) {
  struct Case {
    int32_t version;
    bool bullets;
    bool footnotes;
    bool designGrid;
  };
  for (const Case &c : {Case{2047, false, false, false}, Case{2048, false, false, true},
                        Case{2303, false, false, true}, Case{2304, true, false, true},
                        Case{2815, true, false, true}, Case{2816, true, true, true}}) {
    SCOPED_TRACE(c.version);
    auto streams = allStreams(true, c.version);
    // The bullet and footnote chains stay in the file, so their empty results below come from the
    // version check and not from absent data.
    if (c.version < 2048) {
      streams.erase(vkReader::kQuarkStreamCharStyleSheets);
      streams.erase(vkReader::kQuarkStreamParaStyleSheets);
      streams.erase(vkReader::kQuarkStreamHJSets);
      streams.erase(vkReader::kQuarkStreamLists);
      streams.erase(vkReader::kQuarkStreamLineStyles);
    }
    PassProject project(c.version, true, streams, layoutXTension(true));
    vkReader::QuarkDocument *doc = project.document.get();
    ASSERT_EQ(doc->buildDocumentFrom1792(), 0);
    EXPECT_EQ(!doc->styleLists.bulletNumberingStyles.empty(), c.bullets);
    EXPECT_EQ(!doc->styleLists.footnoteStyles.empty(), c.footnotes);
    EXPECT_EQ(static_cast<bool>(doc->styleLists.designGrids), c.designGrid);
  }
}

// A wrong tag costs only the stories: the pass still returns 0 and the footnote styles are kept.
TEST(QuarkPass1792, FootnoteStoriesNeedTheirTag) {
  auto streams = allStreams(true);
  streams[vkReader::kQuarkStreamFootnoteStories] = footnoteStories(true, 0x12345678);
  PassProject project(2816, true, streams);
  ASSERT_EQ(project.document->buildDocumentFrom1792(), 0);
  EXPECT_EQ(project.document->styleLists.footnoteStyles.size(), 1u);
  EXPECT_TRUE(project.document->styleLists.footnoteStories.empty());
}

TEST(QuarkPass1792, LibrariesReadTheirPropertiesAndStylesButNoXTensionData) {
  // The document's XTension data: one layer list.
  ByteVector layer(544, 0);
  layer[10] = 1;
  Writer entry{true, {}};
  // The entry is the layer's length, 8 bytes of identification and the layer itself: 4 + 8 + 544 =
  // 556 bytes. Wrapping it in a record later puts that total in front.
  entry.w32(static_cast<uint32_t>(layer.size())).raw({'Q', 'L', 'Y', 5, 0, 0, 0, 0}).raw(layer);
  for (bool library : {false, true}) {
    SCOPED_TRACE(library ? "library" : "project");
    auto streams = allStreams(true);
    streams[vkReader::kQuarkStreamDocumentXTension] = Writer{true, {}}.record(entry.bytes).bytes;
    PassProject project(2816, true, streams, {}, library);
    ASSERT_EQ(project.document->buildDocumentFrom1792(), 0);
    EXPECT_TRUE(project.document->styleLists.styleSheets);
    EXPECT_FALSE(project.document->styleLists.hjSets.empty());
    const VKBinaryDict *layers = project.document->dataRec->layers;
    // A null dictionary counts as no layers, so the library case holds whether the dictionary is
    // absent or empty.
    EXPECT_EQ(layers != nullptr ? layers->count() : 0, library ? 0 : 1);
  }
  // Without a properties block nothing is read.
  PassProject empty(2816, true, allStreams(true));
  // A first chain start of 0 means no properties. The pass stops with -3 before any style sheet is
  // read, whereas a version out of range gives -8.
  empty.manager->layouts[0].chainStarts[0] = 0;
  EXPECT_EQ(empty.document->buildDocumentFrom1792(), -3);
  EXPECT_FALSE(empty.document->styleLists.styleSheets);
  PassProject outOfRange(2816, true, allStreams(true));
  outOfRange.manager->formatVersion = 6000;
  EXPECT_EQ(outOfRange.document->buildDocumentFrom1792(), -8);
  EXPECT_FALSE(outOfRange.document->styleLists.styleSheets);
}

TEST(QuarkPass1792, RepairedHeaderTakesItsVersionFromTheParagraphRuns) {
  struct Case {
    int64_t length;
    int32_t version;
    uint16_t word;
  };
  // 2640 bytes are 12 runs of 220 (8 + 212), and 1960 are 10 runs of 196 (8 + 188). 2512 divides
  // by neither and stays at 3840, yet the header word is still filled in. With length 0, version
  // and word stay as they were.
  for (const Case &c : {Case{2640, 5120, 0x2054}, Case{1960, 2560, 0x2049},
                        Case{2512, 3840, 0x204F}, Case{0, 3840, 0}}) {
    SCOPED_TRACE(c.length);
    Writer runs{true, {}};
    // The paragraph runs are the third record, so two empty records have to come before them.
    runs.record({}).record({}).record(ByteVector(static_cast<size_t>(c.length), 0));
    PassProject project(3840, true, {{vkReader::kQuarkStreamFormats, runs.bytes}});
    project.manager->header[8] = 0;
    project.manager->header[9] = 0;
    project.document->correctFormatVersion();
    EXPECT_EQ(project.manager->formatVersion, c.version);
    EXPECT_EQ(project.manager->header[8] | project.manager->header[9] << 8, c.word);
  }
}

// Cut and flipped projects end the pass with a status, never a fault.
TEST(QuarkPass1792, DamagedProjectsEndWithAStatus) {
  for (bool little : {true, false}) {
    // This undamaged project is built only for its size and is gone once the statement ends.
    const size_t full =
        PassProject(3328, little, allStreams(little, 3328), layoutXTension(little)).bytes.size();
    // Cuts start at 1024 to leave the header block whole. The step of 331 has no common factor
    // with 1024, so the cuts fall at varying offsets within a block.
    for (size_t cut = 1024; cut < full; cut += 331) {
      PassProject project(3328, little, allStreams(little, 3328), layoutXTension(little), false,
                          [cut](ByteVector *bytes) { bytes->resize(cut); });
      if (project.manager == nullptr) continue;
      const int32_t status = project.document->buildDocumentFrom1792();
      // A status of 0 passes as well, since a cut may fall behind everything the pass needs. What
      // matters is that the call returns and reports no positive value.
      EXPECT_LE(status, 0) << cut;
    }
    // Fixed seeds make the damage repeatable. A round's flips depend on the draws of the rounds
    // before it, so a failing round has to be reproduced by running the loop from its start.
    std::mt19937 random(little ? 11 : 12);
    for (int round = 0; round < 150; ++round) {
      // The generator is captured by reference so that each round continues the sequence; the
      // function is called inside the constructor, while the generator is still alive.
      PassProject project(3328, little, allStreams(little, 3328), layoutXTension(little), false,
                          [&random](ByteVector *bytes) {
                            for (int flip = 0; flip < 8; ++flip) {
                              // Offsets begin at 1024, so the header block is never flipped and
                              // the damage falls on the blocks behind it.
                              const size_t at = 1024 + random() % (bytes->size() - 1024);
                              (*bytes)[at] =
                                  static_cast<uint8_t>((*bytes)[at] ^ (1u << (random() % 8)));
                            }
                          });
      if (project.manager == nullptr) continue;
      EXPECT_LE(project.document->buildDocumentFrom1792(), 0) << round;
    }
  }
}

}  // namespace
