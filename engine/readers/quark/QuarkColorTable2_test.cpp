// The colour heap of format versions 1024 to 1791 and the text encoding of
// those versions, read from records made in the test.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkTestRecords.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace {

using quarktest::put16;
using quarktest::put32;
using quarktest::record;
using quarktest::RecordProject;

constexpr uint16_t kText = 0xF001;

// One heap block without its 4-byte header, so an offset in data is 4 less than the offset in the
// block. The types made here are 1 for the head, 2 for entries, 3 for extra data and 4 for the ink
// values.
struct Block {
  uint16_t type = 0;
  std::vector<uint8_t> data;
};

// Stores neither a length nor a terminator; where the text ends follows from the block's size and
// its padding count.
Block text(const std::string &value) {
  return {kText, std::vector<uint8_t>(value.begin(), value.end())};
}

// A little-endian heap: handle n (from 1) names blocks[n - 1]; a block of
// type 0 leaves its handle 0.
std::vector<uint8_t> heap(const std::vector<Block> &blocks) {
  // A 32-byte header comes first, then the 4-byte handles. Handle n lies at 32 + 4 * n, and the
  // two extra slots are handle 0 and one behind the last. With 20 blocks the first block starts at
  // 32 + 88 = 120.
  std::vector<uint8_t> bytes(32 + 4 * (blocks.size() + 2), 0);
  for (size_t index = 0; index < blocks.size(); ++index) {
    if (blocks[index].type == 0) continue;
    const size_t start = bytes.size();
    // The block header: where the data begins, counted from the block's start, and then the type.
    put16(&bytes, start, 4);
    put16(&bytes, start + 2, blocks[index].type);
    bytes.insert(bytes.end(), blocks[index].data.begin(), blocks[index].data.end());
    uint32_t padding = 0;
    // Blocks start at even offsets. "QCMK#" has 5 bytes and gets a zero behind it, and the 1 in
    // the handle's top four bits lets a reader leave that byte out of the text.
    if (bytes.size() % 2 != 0) {
      bytes.push_back(0);
      padding = 1;
    }
    put32(&bytes, 32 + 4 * (index + 1), static_cast<uint32_t>(start) | padding << 28);
  }
  // The header's size word can only be filled in here, after the last block is appended.
  put32(&bytes, 24, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Starts the colour chain: how many entries to walk and the handle of the first.
Block head(uint32_t count, uint16_t first) {
  Block block{1, std::vector<uint8_t>(16, 0)};
  put32(&block.data, 0, count);   // block offset 4
  put16(&block.data, 12, first);  // block offset 16
  return block;
}

// The members next, name, extra, libraryText, valueText and alternate are handles, with 0 for
// none. The three values are stored as complements, so the default 65535 is 0 % and a stored 0 is
// 100 %.
struct Entry {
  uint16_t next = 0;
  uint16_t name = 0;
  uint16_t extra = 0;
  const char *libraryCode = "";
  uint16_t libraryText = 0;
  const char *valueCode = "";
  uint16_t valueText = 0;
  uint16_t number = 0;
  uint16_t kind = 0;
  uint32_t flags = 1u << 30;
  uint16_t values[3] = {65535, 65535, 65535};
  uint16_t alternate = 0;
};

// Stops at the end of a code shorter than four characters and leaves the remaining bytes zero.
void putCode(std::vector<uint8_t> *data, size_t at, const char *code) {
  for (size_t k = 0; k < 4 && code[k] != 0; ++k) (*data)[at + k] = static_cast<uint8_t>(code[k]);
}

Block entry(const Entry &e) {
  Block block{2, std::vector<uint8_t>(104, 0)};
  std::vector<uint8_t> &d = block.data;
  put16(&d, 2, e.next);
  put16(&d, 8, e.name);
  put16(&d, 10, e.extra);
  putCode(&d, 18, e.libraryCode);
  put16(&d, 22, e.libraryText);
  putCode(&d, 24, e.valueCode);
  put16(&d, 28, e.valueText);
  put16(&d, 30, e.number);
  put16(&d, 32, e.kind);
  // The flag word as an "II" file keeps it: the big-endian field layout,
  // its bytes reversed.
  uint8_t wanted[4];
  // Bits in e.flags are numbered as the reader tests them, bit 24 for instance. The conversion
  // moves them to the big-endian field layout, and the loop after it writes those bytes last to
  // first. Storing e.flags directly would put the fields in the wrong bits.
  for (int k = 0; k < 4; ++k) wanted[k] = static_cast<uint8_t>(e.flags >> (8 * k));
  uint8_t stored[4] = {};
  VKConvertRecordLayout(wanted, stored, kVKQuarkLayoutLittleEndian, kVKQuarkLayoutBigEndian,
                        "1W,5b,1b,1b,1b,1b,1b,2b,1b,1b,1b,1b");
  for (int k = 0; k < 4; ++k) d[42 + k] = stored[3 - k];
  for (int k = 0; k < 3; ++k) put16(&d, 96 + 2 * k, e.values[k]);
  put16(&d, 102, e.alternate);
  return block;
}

// Extra data forms a chain of its own through next; values is the handle of the block that holds
// the tagged data.
Block extra(const char *tag, uint16_t next, uint16_t values) {
  Block block{3, std::vector<uint8_t>(36, 0)};
  putCode(&block.data, 4, tag);
  put16(&block.data, 14, values);
  put16(&block.data, 20, next);
  return block;
}

// Null means either no colour table or no such colour, so a test that expects null should check
// the table first.
VKColorData *colorAt(RecordProject &project, int32_t number) {
  VKBinaryDict *colors = project.document->dataRec->swatches;
  return colors != nullptr ? static_cast<VKColorData *>(colors->objectForKey(number)) : nullptr;
}

// Handles: 1 head, 2-13 entries and their texts, 14-17 extra data.
std::vector<Block> sampleTable() {
  // blocks[k] has handle k + 1, so the entries in blocks[1] to blocks[6] are handles 2 to 7. The
  // last three blocks stay at type 0 and leave handles 18 to 20 empty.
  std::vector<Block> blocks(20);
  blocks[0] = head(6, 2);
  Entry black;  // stored as colour 1 with another name
  black.next = 3, black.name = 8, black.number = 1, black.libraryCode = "QCMK";
  blocks[1] = entry(black);
  Entry cmyk;
  cmyk.next = 4, cmyk.name = 9, cmyk.number = 20, cmyk.libraryCode = "QCMK";
  // Handle 10 is "QCMK!!!#". After the four-letter code each character is one component, "!" for
  // none and "#" for full, which gives 0, 0, 0, 100.
  cmyk.valueCode = "QCMK", cmyk.valueText = 10;
  blocks[2] = entry(cmyk);
  Entry single;
  single.next = 5, single.name = 9, single.number = 21, single.libraryCode = "QCMK";
  single.valueCode = "QCMK", single.valueText = 11;
  blocks[3] = entry(single);
  Entry hidden;
  // Only the flag keeps this entry out of the table. Its next handle must still be followed, or
  // colour 24 would be lost.
  hidden.next = 6, hidden.name = 9, hidden.number = 22, hidden.flags |= 1u << 24;
  blocks[4] = entry(hidden);
  Entry badAlternate;  // its alternate handle leads to a text block: passed over
  badAlternate.next = 7, badAlternate.name = 9, badAlternate.number = 23,
  badAlternate.alternate = 9;
  blocks[5] = entry(badAlternate);
  Entry mixed;
  // Links to itself. The head's count of 6 ends the walk here, so the link is not followed and no
  // warning appears.
  mixed.next = 7, mixed.name = 12, mixed.number = 24, mixed.kind = 2, mixed.extra = 14;
  mixed.values[0] = 0;  // stored complement: 100 %
  blocks[6] = entry(mixed);
  blocks[7] = text("Dark");
  blocks[8] = text("Named");
  blocks[9] = text("QCMK!!!#");
  blocks[10] = text("QCMK#");
  blocks[11] = text("Ink mix");
  blocks[12] = text("x");
  // The ink values hang on the second link of the extra chain, so the reader has to go past the
  // first tag to find "MSRC".
  blocks[13] = extra("TRPD", 15, 0);
  blocks[14] = extra("MSRC", 0, 16);
  blocks[15] = Block{4, std::vector<uint8_t>(8, 0)};
  put16(&blocks[15].data, 0, 3);
  // The ink is colour 20 of this same table. Its tint is a fraction of 65536: 0x8000 is 32768, or
  // 0.5.
  put16(&blocks[15].data, 2, 20);
  put32(&blocks[15].data, 4, 0x8000);  // 0.5
  blocks[16] = text("end");
  return blocks;
}

TEST(QuarkColorTable2Test, EntriesValuesAndMixedInks) {
  RecordProject project(record(heap(sampleTable())), 1280);
  project.document->swatches.readColorTable2();
  VKBinaryDict *colors = project.document->dataRec->swatches;
  ASSERT_NE(colors, nullptr);
  EXPECT_EQ(colors->count(), 4);  // 1, 20, 21 and 24

  VKColorData *black = colorAt(project, 1);
  ASSERT_NE(black, nullptr);
  // Colour 1 ignores what is stored: the entry's name text is "Dark", yet the result is "Black"
  // with full black.
  EXPECT_STREQ(black->record.Name.get()->cString(), "Black");
  EXPECT_DOUBLE_EQ(black->record.ColorValue[3], 100);

  VKColorData *cmyk = colorAt(project, 20);
  ASSERT_NE(cmyk, nullptr);
  EXPECT_STREQ(cmyk->record.Name.get()->cString(), "Named");
  EXPECT_EQ(cmyk->record.Space, 1);
  EXPECT_EQ(cmyk->record.colorValueCount, 4);
  const double expected[4] = {0, 0, 0, 100};
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(cmyk->record.ColorValue[k], expected[k]);
  EXPECT_EQ(cmyk->record.Model, 1);

  VKColorData *single = colorAt(project, 21);
  ASSERT_NE(single, nullptr);
  // "QCMK#" carries a single character after its code, so there is one value although the code is
  // a CMYK one.
  EXPECT_EQ(single->record.colorValueCount, 1);
  EXPECT_DOUBLE_EQ(single->record.ColorValue[0], 100);

  EXPECT_EQ(colorAt(project, 22), nullptr);  // flag bit 24
  EXPECT_EQ(colorAt(project, 23), nullptr);  // broken alternate block

  VKColorData *mixed = colorAt(project, 24);
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(mixed->record.spotLibraryKind, 17);
  EXPECT_EQ(mixed->record.Space, 3);
  ASSERT_TRUE(mixed->record.mixedInks);
  // The 8-byte block of type 4 holds one ink.
  ASSERT_EQ(mixed->record.mixedInks.get()->count(), 1);
  auto *ink = static_cast<VKMixedInkInfo *>(mixed->record.mixedInks.get()->objectAtIndex(0));
  EXPECT_EQ(ink->record.inkID, 20);
  EXPECT_DOUBLE_EQ(ink->record.tint, 0.5);
  // Neither the hidden entry nor the broken alternate block counts as an error; both are passed
  // over quietly.
  EXPECT_EQ(project.errorCount(), 0);
}

// QuarkXPress 4 keeps its RGB colours with the library code "QRGB", no
// value code and the values in the library text: they stay RGB (green
// drew magenta when the missing value code made them CMYK).
TEST(QuarkColorTable2Test, ColoursWithoutAValueCodeTakeTheSpaceOfTheirText) {
  // Handles: 1 head, 2 and 3 entries, 4-6 texts.
  std::vector<Block> blocks(7);
  blocks[0] = head(2, 2);
  Entry rgb;
  // No value code or value text is set, so the space and the values can only come from the library
  // text.
  rgb.next = 3, rgb.name = 4, rgb.number = 20, rgb.libraryCode = "QRGB", rgb.libraryText = 5;
  blocks[1] = entry(rgb);
  Entry cmyk;
  cmyk.next = 3, cmyk.name = 4, cmyk.number = 21, cmyk.libraryCode = "QCMK", cmyk.libraryText = 6;
  blocks[2] = entry(cmyk);
  blocks[3] = text("Colour");
  blocks[4] = text("QRGB!#!");
  blocks[5] = text("QCMK!!#!");
  blocks[6] = text("end");
  RecordProject project(record(heap(blocks)), 1024);
  project.document->swatches.readColorTable2();
  VKColorData *green = colorAt(project, 20);
  ASSERT_NE(green, nullptr);
  EXPECT_EQ(green->record.Space, 0);
  EXPECT_EQ(green->record.colorValueCount, 3);
  // The same "#" means 255 in RGB and 100 in CMYK, as the yellow below shows.
  const double expectedRGB[3] = {0, 255, 0};
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(green->record.ColorValue[k], expectedRGB[k]);
  VKColorData *yellow = colorAt(project, 21);
  ASSERT_NE(yellow, nullptr);
  EXPECT_EQ(yellow->record.Space, 1);
  EXPECT_EQ(yellow->record.colorValueCount, 4);
  const double expectedCMYK[4] = {0, 0, 100, 0};
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(yellow->record.ColorValue[k], expectedCMYK[k]);
}

TEST(QuarkColorTable2Test, ChainsThatLoopEndWithAWarning) {
  // Colour chain A -> B -> A with a count that would go on for ever.
  std::vector<Block> blocks(8);
  // Only two entries exist, so a walk that trusted the count of 100 would go round between them.
  blocks[0] = head(100, 2);
  Entry a;
  a.next = 3, a.name = 4, a.number = 30;
  blocks[1] = entry(a);
  Entry b;
  b.next = 2, b.name = 4, b.number = 31, b.extra = 5;
  blocks[2] = entry(b);
  blocks[3] = text("Loop");
  blocks[4] = extra("MSRC", 6, 7);  // extra chain 5 -> 6 -> 5
  blocks[5] = extra("TRPD", 5, 0);
  blocks[6] = Block{4, std::vector<uint8_t>(8, 0)};
  blocks[7] = text("end");
  RecordProject project(record(heap(blocks)), 1280);
  project.document->swatches.readColorTable2();
  EXPECT_NE(colorAt(project, 30), nullptr);
  ASSERT_NE(colorAt(project, 31), nullptr);
  // The ink block is reachable again on each turn of the extra chain, and must be added once only.
  EXPECT_EQ(colorAt(project, 31)->record.mixedInks.get()->count(), 1);
  // The two loops together leave a single error.
  EXPECT_EQ(project.errorCount(), 1);
}

TEST(QuarkColorTable2Test, DamagedHeapsEndWithoutReadingOutside) {
  const std::vector<uint8_t> good = heap(sampleTable());
  // Truncations and flipped bytes, including handles that point past the
  // record, odd offsets and block headers whose data offset leaves the block.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    RecordProject project(record(bytes), 1280);
    project.document->swatches.readColorTable2();
    EXPECT_NE(project.document->dataRec->swatches, nullptr);
  }
  for (size_t at = 0; at < good.size(); ++at) {
    std::vector<uint8_t> bytes = good;
    // Damages one byte of a fresh copy per run. No result is checked: the run passes if the read
    // returns.
    bytes[at] ^= 0xA5;
    RecordProject project(record(bytes), 1280);
    project.document->swatches.readColorTable2();
  }
}

TEST(QuarkTextEncodingTest, FromTheFirstParagraphStyleSheet) {
  std::vector<uint8_t> sheet(120, 0);
  sheet[107] = 20;
  const uint32_t wanted = VKTextEncodingForLanguageCode(kVKQuarkLittleEndian, 20);
  // Guards the test itself: if code 20 gave the same encoding as code 0, a reader that missed byte
  // 107 would pass unnoticed.
  ASSERT_NE(wanted, VKTextEncodingForLanguageCode(kVKQuarkLittleEndian, 0));
  {
    // From 1024: the ninth record after offset 512, after the version words.
    std::vector<uint8_t> records = record({0x04, 0x00, 0, 0});
    // With the version record in front, seven skipped records make eight, and the style sheet
    // becomes the ninth.
    for (int k = 0; k < 7; ++k) {
      const std::vector<uint8_t> skipped = record({1, 2, 3});
      records.insert(records.end(), skipped.begin(), skipped.end());
    }
    const std::vector<uint8_t> r = record(sheet);
    records.insert(records.end(), r.begin(), r.end());
    RecordProject project(records, 1280);
    project.document->readDocumentTextEncoding();
    EXPECT_EQ(project.document->textEncoding, wanted);
    EXPECT_EQ(project.manager->defaultScriptCode, static_cast<int32_t>(wanted));
    EXPECT_EQ(project.manager->scriptCodeResolved, 1);
    // The version words in the first record don't replace the format version already set.
    EXPECT_EQ(project.manager->formatVersion, 1280);
  }
  {
    // 1536: the first record of the paragraph style-sheet chain; none, none.
    RecordProject project(record(sheet), 1536);
    // Entry 6 of the directory tells where the style-sheet chain starts. The next project leaves
    // it unset and gets 0 for both encodings.
    project.manager->streamDirectory[6] = 1;
    project.document->readDocumentTextEncoding();
    EXPECT_EQ(project.document->textEncoding, wanted);
    RecordProject without(record(sheet), 1536);
    without.document->readDocumentTextEncoding();
    EXPECT_EQ(without.document->textEncoding, 0u);
    EXPECT_EQ(without.manager->defaultScriptCode, 0);
    // The data and the directory entry are those that worked for 1536, yet format 1600 gets no
    // encoding from them.
    RecordProject later(record(sheet), 1600);
    later.manager->streamDirectory[6] = 1;
    later.document->readDocumentTextEncoding();
    EXPECT_EQ(later.document->textEncoding, 0u);
  }
}

}  // namespace
