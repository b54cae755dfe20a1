// The formats of version 7 and later made in the test: every paragraph and
// character format size read alike from both byte orders, and the repairs
// and rules of their conversion.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkTestRecords.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace {

using quarktest::RecordProject;

// One field of a format at its offset in the newest layout. A layout string
// marks a bit-field word whose value is given in host bit order.
struct Field {
  int32_t offset;
  int32_t width;
  int64_t value;
  const char *layout = nullptr;
};

// Truncates towards zero: 0.8 becomes 52428, slightly less than 0.8 when read back, while values
// such as 12.5 are exact. The signed result lets -6 through as -393216.
int64_t fx(double value) { return static_cast<int64_t>(value * 65536); }

// The format bytes of version in the byte order; paragraph fields from
// offset 204 lie 32 bytes earlier before 4096 and character fields from 72
// lie 16 bytes earlier before 2048.
std::vector<uint8_t> encode(const std::vector<Field> &fields, int32_t version, bool little,
                            bool paragraph, int64_t size) {
  // The buffer is 652 bytes whatever the size given; size only decides which fields are written,
  // and the rest stays zero.
  std::vector<uint8_t> bytes(size_t{652}, 0);
  for (const Field &field : fields) {
    int32_t at = field.offset;
    if (paragraph && version < 4096) {
      // Fields that start at 165 to 171 are left out before 4096, and the later shift moves offset
      // 312, for example, to 280.
      if (at >= 165 && at < 172) continue;
      if (at >= 204) at -= 32;
    }
    if (!paragraph && version < 2048 && at >= 72) at -= 16;
    // Dropping fields that run past the end lets one list serve every version: with a size of 148,
    // the field at offset 148 is not written.
    if (at + field.width > size) continue;
    uint8_t host[8] = {};
    // Shifting builds the value low byte first whatever machine runs the test; a negative value
    // gives its two's complement bytes.
    for (int k = 0; k < field.width; ++k) host[k] = static_cast<uint8_t>(field.value >> (8 * k));
    // Reversing the bytes is not enough for a bit-field word, because the fields are also packed
    // from the other end of the word. The layout string tells the conversion where each field
    // ends.
    if (field.layout != nullptr && !little) {
      VKConvertRecordLayout(host, bytes.data() + at, kVKQuarkLayoutLittleEndian,
                            kVKQuarkLayoutBigEndian, field.layout);
    } else if (field.layout != nullptr || little || field.width == 1) {
      std::memcpy(bytes.data() + at, host, static_cast<size_t>(field.width));
    } else {
      for (int k = 0; k < field.width; ++k)
        bytes[static_cast<size_t>(at + k)] = host[field.width - 1 - k];
    }
  }
  return bytes;
}

// Runs a single format through the reader without any file data. The order is fixed: the swap
// brings the bytes to host order in place, and the conversion then reads them. The bytes are taken
// by value because the swap overwrites them, so a test can pass the same buffer twice. The last
// two members keep what the latest paragraph left in its extras, which would otherwise be lost on
// return.
struct FormatDocument {
  RecordProject project;
  vkReader::QuarkDocument *doc;
  explicit FormatDocument(int32_t version, bool little = true) : project({}, version) {
    doc = project.document.get();
    project.manager->byteOrder = little ? kVKQuarkLittleEndian : kVKQuarkBigEndian;
    // The defaults must be set before any conversion, since a character format of size 0 is
    // expected to come out with them.
    VKInitDefaultTextAttribs(doc->dataRec);
  }
  VKParaAttribs paragraph(std::vector<uint8_t> bytes, bool fromStyle = false) {
    VKParaAttribs attributes;
    vkReader::QuarkParagraphExtras extras;
    // Both calls get the same fromStyle, because it affects how the flag word is stored as well as
    // how the format is read.
    doc->formatReader.swapParagraphFormat(bytes.data(), fromStyle);
    doc->formatReader.convertParagraphFormat(&attributes, &extras, bytes.data(), fromStyle);
    lastHJ = extras.hjId;
    lastListKind = extras.listKind;
    return attributes;
  }
  VKCharAttribs character(std::vector<uint8_t> bytes, bool fromStyle = false) {
    VKCharAttribs attributes;
    vkReader::QuarkCharacterExtras extras;
    doc->formatReader.swapCharacterFormat(bytes.data(), fromStyle);
    doc->formatReader.convertCharacterFormat1792(&attributes, &extras, bytes.data());
    return attributes;
  }
  int32_t lastHJ = 0;
  int32_t lastListKind = 0;
};

// The widths add up to 16 bits. Counting from the low end, seven single bits come first, so 1 << 7
// is the low bit of the first two-bit field.
constexpr const char *kParagraphFlags = "1b,1b,1b,1b,1b,1b,1b,2b,2b,1b,1b,1b,2b";
// Four single bits, then 12 and 16, fill the 32-bit word; 0x8 sets the fourth of the single bits.
constexpr const char *kBorderSides = "1b,1b,1b,1b,12b,16b";

// Offsets are those of the newest layout, and encode moves or drops them for the version at hand.
// Most values differ from one another, so a field read from the wrong place shows up.
std::vector<Field> paragraphFields(int32_t version) {
  // Relative leading, both rules on, the rule above across the column.
  std::vector<Field> fields = {{0, 2, (1 << 2) | (1 << 5) | (1 << 6) | (1 << 7), kParagraphFlags},
                               {3, 1, 1},
                               {4, 1, 2},
                               {8, 2, 3},
                               {12, 4, fx(12.5)},
                               {16, 4, fx(-6)},
                               {20, 4, fx(4)},
                               {24, 4, fx(14)},
                               {28, 4, fx(3)},
                               {32, 4, fx(2)},
                               {40, 4, fx(1.5)},
                               {48, 4, fx(0.5)},
                               {52, 4, fx(1)},
                               {56, 2, 5},
                               {72, 4, fx(1)},
                               {76, 4, fx(2)},
                               {80, 4, fx(3)},
                               {84, 4, fx(2)},
                               {92, 4, fx(1)},
                               {96, 4, fx(0.5)},
                               {100, 2, 6},
                               {116, 4, fx(0.25)},
                               {148, 4, 9},
                               {152, 4, 11},
                               {160, 4, 4},
                               {164, 1, 1}};
  if (version >= 3328) {
    // Both stored weights must be read as 2 points: 512 is 2 * 256 before version 3840, and fx(2)
    // is 2 * 65536 from there on.
    const int64_t weight = version >= 3840 ? fx(2) : 512;
    fields.insert(fields.end(), {{312, 4, fx(0.5)},
                                 {316, 4, fx(1)},
                                 {320, 2, 7},
                                 {336, 4, fx(1)},
                                 {348, 4, fx(4)},
                                 {360, 4, 0x8, kBorderSides},
                                 {428, 4, weight},
                                 {436, 4, fx(1)},
                                 {440, 4, fx(0.5)},
                                 {444, 2, 3},
                                 {372, 4, weight},
                                 {600, 4, fx(1.5)},
                                 {624, 4, fx(6)}});
  }
  return fields;
}

// Encodes the same fields once in each byte order and expects the same attributes from both, over
// versions whose formats differ in length and in the place of their later fields.
TEST(QuarkFormats1792, ParagraphFormatsReadAlikeFromBothByteOrders) {
  for (int32_t version : {1792, 2048, 2304, 2816, 3328, 3840, 4096}) {
    SCOPED_TRACE(version);
    // The size comes from the reader itself, so the test writes just the fields that the version's
    // format has room for.
    const int64_t size = vkReader::QuarkFormatReader::paragraphFormatSize1792(version);
    FormatDocument ii(version, true), mm(version, false);
    const auto fields = paragraphFields(version);
    const VKParaAttribs a = ii.paragraph(encode(fields, version, true, true, size));
    const VKParaAttribs b = mm.paragraph(encode(fields, version, false, true, size));
    for (const VKParaAttribs *p : {&a, &b}) {
      EXPECT_EQ(p->justification, 1);
      EXPECT_EQ(p->dropCapLines, 2);
      EXPECT_DOUBLE_EQ(p->leftIndent, 12.5);
      EXPECT_DOUBLE_EQ(p->firstLineIndent, -6);
      EXPECT_DOUBLE_EQ(p->rightIndent, 4);
      EXPECT_DOUBLE_EQ(p->leading, 14);
      EXPECT_DOUBLE_EQ(p->spaceBefore, 3);
      EXPECT_DOUBLE_EQ(p->spaceAfter, 2);
      EXPECT_EQ(p->ruleAbove, 1);
      EXPECT_DOUBLE_EQ(p->ruleAboveLineWeight, 1.5);
      EXPECT_DOUBLE_EQ(p->ruleAboveTint, 50);
      EXPECT_EQ(p->ruleAboveColor, 5);
      EXPECT_EQ(p->ruleAboveWidth, 2);
      // Across the column: the paragraph's indent is not added.
      EXPECT_DOUBLE_EQ(p->ruleAboveLeftIndent, 1);
      EXPECT_DOUBLE_EQ(p->ruleAboveRightIndent, 2);
      EXPECT_DOUBLE_EQ(p->ruleAboveOffset, 3);
      EXPECT_EQ(p->ruleBelow, 1);
      EXPECT_DOUBLE_EQ(p->ruleBelowTint, 50);
      EXPECT_EQ(p->ruleBelowColor, 6);
      // The rule below has no full-width flag, so the paragraph's indent is added: 12.5 + 0.25 =
      // 12.75.
      EXPECT_DOUBLE_EQ(p->ruleBelowLeftIndent, 12.75);
      // The start number is stored at offset 160, beyond the end of the shorter formats, so it is
      // checked only where the format runs past 164 bytes.
      if (size > 164) {
        EXPECT_EQ(p->numberingStartAt, 4);
      }
      if (version >= 3328) {
        EXPECT_EQ(p->paragraphShadingOn, 1);
        EXPECT_EQ(p->shadingColor, 7);
        EXPECT_DOUBLE_EQ(p->shadingTint, 50);
        EXPECT_DOUBLE_EQ(p->shadingOffsets[kVKBorderTop], 1);
        EXPECT_DOUBLE_EQ(p->shadingOffsets[kVKBorderRight], 4);
        EXPECT_EQ(p->paragraphBorderOn, 1);
        EXPECT_EQ(p->paragraphBorderColor, 3);
        EXPECT_DOUBLE_EQ(p->borderOffsets[kVKBorderLeft], 1.5);
      } else {
        // Formats before 3328 are expected to leave this spacing at -1. Version 3328 itself is
        // held to neither value, as the check for 6 begins at 3840.
        EXPECT_EQ(p->sameParaStyleSpacing, -1);
      }
      if (version >= 3840) {
        EXPECT_DOUBLE_EQ(p->sameParaStyleSpacing, 6);
      }
    }
    EXPECT_EQ(ii.lastHJ, 3);
    EXPECT_EQ(mm.lastHJ, 3);
    // The 11 is stored at offset 152; a format that ends there or earlier leaves the list kind at
    // 0.
    EXPECT_EQ(mm.lastListKind, size > 152 ? 11 : 0);
    // Here the two byte orders are only compared with each other; the next test checks the weight
    // itself.
    EXPECT_DOUBLE_EQ(a.borderSides[kVKBorderRight].lineWeight,
                     b.borderSides[kVKBorderRight].lineWeight);
  }
}

// Uses the big-endian form, in which the word of side bits has to be repacked before bit 3 can be
// found.
TEST(QuarkFormats1792, BorderOfOneSideCopiesTheLeftBlock) {
  for (int32_t version : {3328, 3840, 4096}) {
    SCOPED_TRACE(version);
    const int64_t size = vkReader::QuarkFormatReader::paragraphFormatSize1792(version);
    FormatDocument document(version, false);
    const VKParaAttribs p =
        document.paragraph(encode(paragraphFields(version), version, false, true, size));
    // Only bit 3 (right): the right side takes the left block, the rest none.
    EXPECT_EQ(p.paragraphBorderOn, 1);
    EXPECT_DOUBLE_EQ(p.borderSides[kVKBorderRight].lineWeight, 2);
    EXPECT_EQ(p.borderSides[kVKBorderRight].color, 3);
    EXPECT_DOUBLE_EQ(p.borderSides[kVKBorderRight].tint, 50);
    EXPECT_DOUBLE_EQ(p.borderSides[kVKBorderTop].lineWeight, 0);
    EXPECT_DOUBLE_EQ(p.borderSides[kVKBorderBottom].lineWeight, 0);
    // The left side supplied the values for the right one, but its own bit is clear, so it must
    // have no weight itself.
    EXPECT_DOUBLE_EQ(p.borderSides[kVKBorderLeft].lineWeight, 0);
  }
}

TEST(QuarkFormats1792, RuleShadeLeadingAndStyleFlags) {
  // Version 3000: a rule whose shade is 0 has no tint and is off.
  {
    FormatDocument document(3000);
    const VKParaAttribs p = document.paragraph(
        encode({{0, 2, 1 << 5, kParagraphFlags}, {40, 4, fx(1)}, {48, 4, fx(1)}, {52, 4, 0}}, 3000,
               true, true, 212));
    EXPECT_DOUBLE_EQ(p.ruleAboveTint, 0);
    // The rule is off although bit 5 of the flags asks for it, because the tint has come out as 0.
    EXPECT_EQ(p.ruleAbove, 0);
  }
  // Leading stored just short of 14.4 points is 14.4.
  {
    FormatDocument document(2048);
    // 943391 / 65536 is about 14.395, inside the range from 14.39 up to 14.4 that is raised to
    // 14.4.
    const VKParaAttribs p = document.paragraph(
        encode({{0, 2, 1 << 2, kParagraphFlags}, {24, 4, 943391}}, 2048, true, true, 148));
    EXPECT_DOUBLE_EQ(p.leading, 14.4);
  }
  // A style sheet's flag word is in big-endian bit order in every file.
  {
    FormatDocument document(2048, true);
    // The file is little-endian, but this word is packed the big-endian way. Read as a style
    // sheet's format it has its first flag set; read as an ordinary paragraph's, the same bytes
    // must not give that flag.
    const auto bytes = encode({{0, 2, 1 << 0, kParagraphFlags}}, 2048, false, true, 148);
    EXPECT_EQ(document.paragraph(bytes, true).keepWithNext, 1);
    EXPECT_EQ(document.paragraph(bytes, false).keepWithNext, 0);
  }
}

// The fields from 440 on hold the stroke values. They fit only the longer format of version 3328,
// and encode drops them for the two older versions.
std::vector<Field> characterFields() {
  return {{0, 2, 30},      {2, 2, 1},       {4, 4, fx(9)},    {8, 4, fx(0.8)},  {20, 4, fx(20)},
          {24, 4, fx(2)},  {37, 1, 0},      {80, 4, fx(0.5)}, {84, 4, fx(1)},   {88, 2, 4},
          {440, 4, fx(1)}, {444, 4, fx(1)}, {448, 2, 2},      {464, 4, fx(0.5)}};
}

TEST(QuarkFormats1792, CharacterFormatsReadAlikeFromBothByteOrders) {
  for (int32_t version : {1792, 2048, 3328}) {
    SCOPED_TRACE(version);
    const int64_t size = vkReader::QuarkFormatReader::characterFormatSize1792(version, false);
    FormatDocument ii(version, true), mm(version, false);
    const VKCharAttribs a = ii.character(encode(characterFields(), version, true, false, size));
    const VKCharAttribs b = mm.character(encode(characterFields(), version, false, false, size));
    for (const VKCharAttribs *c : {&a, &b}) {
      EXPECT_DOUBLE_EQ(c->pointSize, 9);
      // 0.8 has no exact 16.16 form: 52428 / 65536 is about 0.79999, hence the tolerance.
      EXPECT_NEAR(c->horizontalScale, 0.8, 1e-4);
      EXPECT_DOUBLE_EQ(c->verticalScale, 1);
      EXPECT_DOUBLE_EQ(c->tracking, 0.1);
      EXPECT_DOUBLE_EQ(c->fillTint, 50);
      EXPECT_EQ(c->fillColor, 4);
      if (version >= 3328) {
        EXPECT_EQ(c->strokeColor, 2);
        EXPECT_DOUBLE_EQ(c->strokeWeight, 0.5);
      } else {
        // Without stroke fields in the format, colour -3 and weight -1 are expected in their
        // place.
        EXPECT_EQ(c->strokeColor, -3);
        EXPECT_DOUBLE_EQ(c->strokeWeight, -1);
      }
    }
  }
}

// Separates two cases that look alike. Size 1 is too small and brings in fixed values, 12 points
// with colour 1 at 100 percent, in spite of the stored colour 4. Size 0 leaves the document's own
// defaults, and the stored colour is ignored there too.
TEST(QuarkFormats1792, CharacterSizeOutOfRangeTakesTheDefaultFormat) {
  FormatDocument document(2048);
  auto bytes = encode({{0, 2, 30}, {4, 4, fx(1)}, {88, 2, 4}}, 2048, true, false, 112);
  const VKCharAttribs tiny = document.character(bytes);
  EXPECT_DOUBLE_EQ(tiny.pointSize, 12);
  EXPECT_EQ(tiny.fillColor, 1);
  EXPECT_DOUBLE_EQ(tiny.fillTint, 100);
  // Size 0 keeps the document's default attributes.
  VKCharAttribs defaults;
  VKResetCharAttribs(document.doc->dataRec, &defaults);
  const VKCharAttribs none =
      document.character(encode({{0, 2, 30}, {88, 2, 4}}, 2048, true, false, 112));
  EXPECT_DOUBLE_EQ(none.pointSize, defaults.pointSize);
  EXPECT_EQ(none.fillColor, defaults.fillColor);
}

}  // namespace
