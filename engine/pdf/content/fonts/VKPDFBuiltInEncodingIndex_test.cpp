/*
 * Checks that looking up a built-in encoding entry gives the same answer by scan and by index,
 * including for repeated codes, codes past one byte and a list that grows after indexing. The
 * fixture owns a font record and appends entries to its list without indexing them, so a test
 * decides when the index comes into being. Results taken before indexing serve as the reference
 * for those taken after.
 */
#include "engine/pdf/content/fonts/VKPDFBuiltInEncodingIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/fonts_colours/programs/VKFontProgramTables.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"

namespace {

struct TestFont {
  // The member initializer has already allocated the record when this body runs, and the
  // destructor releases its contents before the pointer frees it.
  TestFont() { VKPDFFontInit(font.get()); }
  ~TestFont() { VKPDFFontRelease(font.get()); }
  void add(uint16_t code, uint16_t unicode) {
    // A reference to the font's own field, so the list made on the first call is stored in the
    // font.
    VKData *&list = font->programTables.type1Encoding;
    if (list == nullptr) list = new VKData(sizeof(VKType1EncodingEntry), 0, 4, 4, true);
    auto *entry = static_cast<VKType1EncodingEntry *>(list->appendElements(1, true));
    entry->code = code;
    entry->unicode = unicode;
  }
  // The Unicode value of the entry found for every code, 0 for none.
  std::vector<uint16_t> lookUpAll() const {
    std::vector<uint16_t> values;
    // The counter is wider than a code: a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would not end.
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
      const VKType1EncodingEntry *entry =
          VKPDFBuiltInEncodingEntry(font.get(), static_cast<uint16_t>(code));
      values.push_back(entry != nullptr ? entry->unicode : 0);
    }
    return values;
  }
  std::unique_ptr<VKPDFFont> font = std::make_unique<VKPDFFont>();
};

TEST(VKPDFBuiltInEncodingIndex, FindsTheFirstEntryOfACodeAsAScanDoes) {
  TestFont font;
  EXPECT_EQ(VKPDFBuiltInEncodingEntry(font.font.get(), 65), nullptr);
  VKPDFIndexBuiltInEncoding(font.font.get());
  EXPECT_EQ(font.font->builtInEncodingIndex, nullptr);

  font.add(65, 0x41);
  font.add(66, 0x42);
  font.add(65, 0x61);  // a later entry of a code found before
  font.add(0, 0x30);
  font.add(255, 0xFF);
  font.add(300, 0x12C);  // codes past one byte
  // The remainder is 4464, another code beyond the byte table, added between the two entries for
  // 300 so that sorting has to move one.
  font.add(70000 % 65536, 0x1234);
  font.add(300, 0x999);
  font.add(65535, 0xFFFD);
  const std::vector<uint16_t> scanned = font.lookUpAll();
  EXPECT_EQ(scanned[65], 0x41);
  EXPECT_EQ(scanned[300], 0x12C);
  EXPECT_EQ(scanned[65535], 0xFFFD);
  EXPECT_EQ(scanned[67], 0);

  VKPDFIndexBuiltInEncoding(font.font.get());
  ASSERT_NE(font.font->builtInEncodingIndex, nullptr);
  EXPECT_EQ(font.lookUpAll(), scanned);

  // An entry added after the index was made is found: the index no longer
  // covers the list and the list is scanned.
  font.add(67, 0x43);
  // The index recorded nine entries and the list now has ten, so both lookups scan.
  EXPECT_EQ(VKPDFBuiltInEncodingEntry(font.font.get(), 67)->unicode, 0x43);
  EXPECT_EQ(VKPDFBuiltInEncodingEntry(font.font.get(), 65)->unicode, 0x41);
}

TEST(VKPDFBuiltInEncodingIndex, ATypeOneEncodingAnswersTheSameWithOrWithoutTheIndex) {
  TestFont font;
  font.font->programFlags |= kVKProgramType1EncodingRead;
  font.add(65, 0x41);
  font.add(65, 0x61);
  font.add(66, 0x42);
  // Codes 32 and 67 both lack an entry, yet 32 is expected to give 32 and 67 to give 0.
  const struct {
    uint16_t code;
    uint16_t unicode;
  } kCases[] = {{65, 0x41}, {66, 0x42}, {32, 32}, {67, 0}};
  // The unindexed pass must come first, since the index stays on the font once made.
  for (bool indexed : {false, true}) {
    if (indexed) VKPDFIndexBuiltInEncoding(font.font.get());
    EXPECT_EQ(VKPDFBuiltInEncodingIsIndexed(font.font.get()), indexed);
    for (const auto &each : kCases) {
      SCOPED_TRACE(each.code);
      EXPECT_EQ(VKPDFBuiltInEncodingUnicode(font.font.get(), each.code), each.unicode);
    }
  }
}

}  // namespace
