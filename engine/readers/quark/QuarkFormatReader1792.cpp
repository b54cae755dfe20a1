// The character and paragraph formats of version 7 and later: their sizes by
// version, their conversion into host order (style sheets keep some bit-field
// words in big-endian layout in every file), their conversion into the
// model's attributes, and the two attribute-run tables the stories index.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkFontReader.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkHostOrder.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace vkReader {

namespace {

constexpr int32_t kFixedOne = 1 << 16;
constexpr const char *kBorderSideLayout = "1b,1b,4b,1b,1b,8b";

using namespace quarkHostOrder;

int32_t versionOf(const QuarkFileMgr *manager) {
  return manager != nullptr ? manager->formatVersion : 0;
}

// Where a field of the newest paragraph format lies in the format of
// version: 32 bytes earlier from offset 204 before 4096; -1 when absent.
int32_t paragraphOffset(int32_t offset, int32_t version) {
  if (version >= 4096) return offset;
  if (offset >= 165 && offset < 172) return -1;
  return offset >= 204 ? offset - 32 : offset;
}

// Where a field of the newest character format lies: 16 bytes earlier from
// offset 72 before 2048.
int32_t characterOffset(int32_t offset, int32_t version) {
  return version < 2048 && offset >= 72 ? offset - 16 : offset;
}

// The 16- and 32-bit fields of a border side block (weight, stroke, tint,
// shade, colour, gap style, then the gap's tint, shade, colour and style).
void addSideBlock(std::vector<int32_t> *words16, std::vector<int32_t> *words32, int32_t at) {
  for (int32_t k : {0, 8, 12, 32, 36}) words32->push_back(at + k);
  for (int32_t k : {6, 16, 18, 40, 42}) words16->push_back(at + k);
}

}  // namespace

int64_t QuarkFormatReader::paragraphFormatSize1792(int32_t version) {
  if (version >= 4096) return 652;
  if (version >= 3840) return 620;
  if (version >= 3328) return 592;
  if (version >= 2816) return 212;
  if (version >= 2304) return 188;
  if (version >= 2048) return 148;
  return 136;
}

int64_t QuarkFormatReader::characterFormatSize1792(int32_t version, bool runs) {
  if (runs && version >= 5120) return 564;
  if (version >= 3328) return 504;
  if (version >= 2048) return 112;
  return 88;
}

void QuarkFormatReader::swapParagraphFormat(uint8_t *format, bool fromStyle) const {
  const int32_t version = versionOf(context_.fileManager());
  const bool little = context_.littleEndian();
  constexpr const char *kFlagLayout = "1b,1b,1b,1b,1b,1b,1b,2b,2b,1b,1b,1b,2b";
  if (little) {
    if (fromStyle) convertLayout(format, 2, kFlagLayout);
    return;
  }
  convertLayout(format, 2, kFlagLayout);
  const int64_t size = paragraphFormatSize1792(version);
  std::vector<int32_t> words16 = {8, 44, 56, 58, 88, 100, 102, 128};
  std::vector<int32_t> words32 = {12,  16,  20,  24,  28,  32,  36,  40,  48,  52,
                                  72,  76,  80,  84,  92,  96,  116, 120, 124, 132,
                                  136, 140, 144, 148, 152, 156, 160, 168, 204, 208};
  if (version >= 3328) {
    for (int32_t at : {220, 222, 248, 260, 262, 302, 320, 322, 362}) words16.push_back(at);
    for (int32_t at : {224, 228, 232, 236, 244, 252, 256, 292, 296, 304, 312,
                       316, 336, 340, 344, 348, 364, 596, 600, 604, 608, 624})
      words32.push_back(at);
    for (int32_t at : {372, 428, 484, 540}) addSideBlock(&words16, &words32, at);
    if (version >= 4352) words16.push_back(630);
  }
  const auto place = [&](int32_t offset, int32_t width) {
    const int32_t at = paragraphOffset(offset, version);
    return at >= 0 && at + width <= size ? at : -1;
  };
  for (int32_t offset : words16) {
    if (const int32_t at = place(offset, 2); at >= 0) reverse16(format + at);
  }
  for (int32_t offset : words32) {
    if (const int32_t at = place(offset, 4); at >= 0) reverse32(format + at);
  }
  if (fromStyle || version < 3328) return;
  if (const int32_t at = place(240, 2); at >= 0) convertLayout(format + at, 2, "1b,2b,1b,12b");
  if (const int32_t at = place(300, 4); at >= 0) convertLayout(format + at, 4, "1b,2b,1b,12b,16b");
  if (const int32_t at = place(360, 4); at >= 0)
    convertLayout(format + at, 4, "1b,1b,1b,1b,12b,16b");
  for (int32_t offset : {376, 432, 488, 544}) {
    if (const int32_t at = place(offset, 2); at >= 0)
      convertLayout(format + at, 2, kBorderSideLayout);
  }
  if (version >= 4096) {
    if (const int32_t at = place(628, 2); at >= 0) convertLayout(format + at, 2, "2b,14b");
  }
}

void QuarkFormatReader::convertParagraphFormat(VKParaAttribs *attributes,
                                               QuarkParagraphExtras *extras, const uint8_t *format,
                                               bool fromStyle) {
  VKDocument &document = context_.document;
  convertParagraphHead(attributes, extras, format);
  const int32_t version = versionOf(context_.fileManager());
  const int64_t size = paragraphFormatSize1792(version);
  // Values of the format that neither the model's paragraph attributes nor
  // any later conversion reads are put in host order but not kept: the
  // length at 36, the values at 128 to 144 (the list kind at 132 among
  // them: lists are bound through the list style id and type at 148 and
  // 152), 156, 165 to 168, 204 to 212, and
  // from 3328 the values at 220 to 296 and the gap blocks of the rules,
  // shading and border sides.
  // A field of the newest layout, read where the version keeps it (0 when
  // the version has none).
  const auto at = [&](int32_t offset, int32_t width) -> const uint8_t * {
    static const uint8_t zeros[4] = {};
    const int32_t place = paragraphOffset(offset, version);
    return place >= 0 && place + width <= size ? format + place : zeros;
  };
  const auto fx = [&](int32_t offset) { return fixed(at(offset, 4)); };
  const auto word = [&](int32_t offset) { return i32(at(offset, 4)); };
  const auto half = [&](int32_t offset) { return u16(at(offset, 2)); };
  const auto percent = [&](int32_t offset) { return VKQuarkFixedToPercent(word(offset)); };

  const uint32_t flags = u16(format);
  const bool relative = flag(flags, 2);
  const bool percentage = flag(flags, 15);
  extras->hjId = u16(format + 8);
  extras->paragraphValue = static_cast<int8_t>(format[10]);
  const uint16_t byteOrder = context_.byteOrder();
  extras->textEncoding = VKTextEncodingForLanguageCode(byteOrder, format[11]);
  attributes->appliedLanguage = VKLanguageForRegionCode(format[11]);
  VKQuarkApplyRightToLeftParagraph(attributes, &document.dataRec->documentFlags, true);

  attributes->leftIndent = fx(12);
  attributes->firstLineIndent = fx(16);
  attributes->rightIndent = fx(20);
  attributes->lastLineIndent = 0;
  const int32_t leading = word(24);
  double leadingPoints = 0;
  if (relative || percentage) {
    leadingPoints = VKQuarkFixedToDouble(leading);
  } else if (leading == 0) {
    leadingPoints = -1;
  } else {
    leadingPoints = context_.leadingValue(VKQuarkFixedToDouble(leading));
  }
  // Leading stored just short of 14.4 points is 14.4.
  if (leadingPoints >= 14.39 && leadingPoints < 14.4) leadingPoints = 14.4;
  attributes->leading = leadingPoints;
  extras->autoLeading = context_.leadingValue(0);
  attributes->spaceBefore = fx(28);
  attributes->spaceAfter = fx(32);

  // Rule above at 40, rule below at 84: weight, stroke, tint, shade, colour,
  // gap style, then left and right indent and offset 32 bytes on.
  const auto rule = [&](int32_t base, int onBit, int modeBit) {
    QuarkParagraphRule r;
    r.on = flag(flags, onBit);
    r.weight = fx(base);
    r.type = VKQuarkStrokeTypeForLineStyle(half(base + 4), nullptr, 0);
    r.tint = percent(base + 8) * percent(base + 12) / 100;
    if (r.tint == 0) r.on = 0;
    r.colour = half(base + 16);
    const uint32_t mode = bits(flags, modeBit, 2);
    r.leftIndent = fx(base + 32) + (mode == 0 ? attributes->leftIndent : 0);
    r.rightIndent = fx(base + 36);
    r.offset = fx(base + 40);
    r.width = mode == 1 ? 2 : 1;
    return r;
  };
  VKQuarkStoreParagraphRules(attributes, rule(40, 5, 7), rule(84, 6, 9));
  extras->ruleOffsetShares = (flag(flags, 11) ? 1 : 0) | (flag(flags, 12) ? 2 : 0);

  // Lists.
  const int32_t listStyleId = word(148);
  const int32_t listType = word(152);
  extras->listStyleId = listStyleId;
  extras->listKind = listType == 11 || listType == 12 ? listType : 0;
  attributes->numberingLevel = 3;
  if (format[paragraphOffset(164, version)] != 0) {
    attributes->numberingStartAt = word(160);
  } else {
    attributes->numberingStartAt = 1;
    attributes->numberingContinue = 1;
  }
  attributes->numberingApplyRestartPolicy = format[paragraphOffset(164, version)];

  if (version < 3328) {
    attributes->sameParaStyleSpacing = -1;
    return;
  }

  // Shading.
  const uint32_t shadingFlags = half(300);
  attributes->shadingFlags = static_cast<int32_t>(
      (flag(shadingFlags, 0) ? kVKShadingClipToFrame : 0) | (bits(shadingFlags, 1, 2) << 1));
  const double shadingTint = percent(312);
  const double shadingShade = percent(316);
  const auto shadingColour = static_cast<int16_t>(half(320));
  attributes->shadingColor = shadingColour;
  attributes->shadingTint = shadingTint * shadingShade / 100;
  attributes->shadingTintPercentage = 100;
  attributes->paragraphShadingOn = shadingColour >= 0 ? 1 : 0;
  if (attributes->paragraphShadingOn != 0) attributes->paragraphShadingTopOrigin = 2;
  attributes->shadingOffsets[kVKBorderTop] = fx(336);
  attributes->shadingOffsets[kVKBorderLeft] = fx(340);
  attributes->shadingOffsets[kVKBorderBottom] = fx(344);
  attributes->shadingOffsets[kVKBorderRight] = fx(348);

  // Borders: the left block names the border; the other sides copy it.
  const uint32_t sideBits = half(360);
  const auto side = [&](int32_t base) {
    VKParagraphBorderSide s;
    const int32_t weight = word(base);
    s.lineWeight = version < 3840 ? weight / 256.0 : VKQuarkFixedToDouble(weight);
    s.type = VKQuarkStrokeTypeForLineStyle(half(base + 6), nullptr, 0);
    s.tint = percent(base + 8) * percent(base + 12) / 100;
    s.color = static_cast<int16_t>(half(base + 16));
    return s;
  };
  const VKParagraphBorderSide left = side(428);
  attributes->paragraphBorderColor = left.color;
  attributes->paragraphBorderTint = percent(436);
  attributes->paragraphBorderOn = left.lineWeight != 0 && (sideBits & 0xF) != 0 ? 1 : 0;
  for (int k = 0; k < kVKBorderSideCount; ++k) attributes->borderSides[k] = side(372 + 56 * k);
  if (attributes->paragraphBorderOn != 0) {
    uint16_t mask = 0;
    for (int k : {kVKBorderTop, kVKBorderBottom, kVKBorderRight}) {
      if (flag(sideBits, k)) {
        attributes->borderSides[k] = left;
        mask |= static_cast<uint16_t>(1u << k);
      } else {
        attributes->borderSides[k].lineWeight = 0;
      }
    }
    if (flag(sideBits, kVKBorderLeft)) {
      mask |= 1u << kVKBorderLeft;
    } else {
      attributes->borderSides[kVKBorderLeft].lineWeight = 0;
    }
    attributes->borderSideMask = mask;
  }
  attributes->borderOffsets[kVKBorderTop] = fx(596);
  attributes->borderOffsets[kVKBorderLeft] = fx(600);
  attributes->borderOffsets[kVKBorderBottom] = fx(604);
  attributes->borderOffsets[kVKBorderRight] = fx(608);
  if (version >= 3840 && fx(624) > 0) attributes->sameParaStyleSpacing = fx(624);
  (void)fromStyle;
}

void QuarkFormatReader::swapCharacterFormat(uint8_t *format, bool fromStyle) const {
  const int32_t version = versionOf(context_.fileManager());
  const bool little = context_.littleEndian();
  const int64_t size = characterFormatSize1792(version, false);
  const auto place = [&](int32_t offset, int32_t width) {
    const int32_t at = characterOffset(offset, version);
    return at + width <= size ? at : -1;
  };
  constexpr const char *kFlagLayout = "1W,1b,1b,3b,1b,1b,1b,2b,2b,4b";
  constexpr const char *kSecondLayout = "2b,3b,2b,2b,1b,6b,1W";
  if (little) {
    if (fromStyle) {
      convertLayout(format + 12, 4, kFlagLayout);
      if (const int32_t at = place(76, 4); at >= 0) convertLayout(format + at, 4, kSecondLayout);
    }
    return;
  }
  convertLayout(format + 12, 4, kFlagLayout);
  if (const int32_t at = place(76, 4); at >= 0) convertLayout(format + at, 4, kSecondLayout);
  std::vector<int32_t> words16 = {0, 2, 42, 48, 50, 88, 90};
  std::vector<int32_t> words32 = {4, 8, 16, 20, 24, 28, 32, 44, 52, 72, 80, 84, 104};
  // The feature words at 56 to 68 exist from 2048; before, the later fields
  // lie there.
  if (version >= 2048) words32.insert(words32.end(), {56, 60, 64, 68});
  if (version >= 3328) {
    for (int32_t at : {140, 142, 448, 450}) words16.push_back(at);
    for (int32_t at :
         {132, 136, 156, 160, 164, 168, 184, 188, 416, 420, 424, 428, 440, 444, 464, 468})
      words32.push_back(at);
    for (int32_t at : {192, 248, 304, 360}) addSideBlock(&words16, &words32, at);
  }
  for (int32_t offset : words16) {
    if (const int32_t at = place(offset, 2); at >= 0) reverse16(format + at);
  }
  for (int32_t offset : words32) {
    if (const int32_t at = place(offset, 4); at >= 0) reverse32(format + at);
  }
  if (version >= 3328) {
    convertLayout(format + 120, 4, "1b,2b,1b,12b,16b");
    convertLayout(format + 180, 4, "1b,1b,1b,1b,12b,16b");
    for (int32_t at : {196, 252, 308, 364}) convertLayout(format + at, 2, kBorderSideLayout);
  }
}

void QuarkFormatReader::convertCharacterFormat1792(VKCharAttribs *attributes,
                                                   QuarkCharacterExtras *extras, uint8_t *format) {
  VKDocument &document = context_.document;
  VKResetCharAttribs(document.dataRec, attributes);
  *extras = QuarkCharacterExtras();
  const int32_t version = versionOf(context_.fileManager());
  const int64_t size = characterFormatSize1792(version, false);
  const int32_t pointSize = i32(format + 4);
  if (pointSize == 0) return;
  if (pointSize < 2 * kFixedOne || pointSize > 720 * kFixedOne) {
    // Replaced where it stands by the default format: 12-point font 21.
    std::memset(format, 0, static_cast<size_t>(size));
    VKStoreLE16(format, 21);
    VKStoreLE32(format + 4, 12u << 16);
    VKStoreLE32(format + 8, 1u << 16);
    VKStoreLE16(format + characterOffset(88, version), 1);
    VKStoreLE32(format + characterOffset(80, version), 1u << 16);
    VKStoreLE32(format + characterOffset(84, version), 1u << 16);
  }
  const auto at = [&](int32_t offset, int32_t width) -> const uint8_t * {
    static const uint8_t zeros[4] = {};
    const int32_t place = characterOffset(offset, version);
    return place + width <= size ? format + place : zeros;
  };
  fonts_.storeCharacterFont(u16(format), u16(format + 2), attributes, extras);
  VKQuarkConvertCharacterValues(attributes, extras, format, QuarkCharacterFormatLayout::kFrom1792);

  const uint32_t effects = u16(format + 14);
  if (flag(effects, 0)) {
    attributes->verticalScale = fixed(format + 8);
    attributes->horizontalScale = 1;
  } else {
    attributes->horizontalScale = fixed(format + 8);
    attributes->verticalScale = 1;
  }
  extras->flagWord = characterFlagWord(effects);
  extras->flagValue = static_cast<int32_t>(bits(effects, 2, 3));

  const uint16_t byteOrder = context_.byteOrder();
  int32_t language = format[37];
  if (language == 0) language = VKLanguageCodeForTextEncoding(byteOrder, format[39]);
  attributes->appliedLanguage = VKLanguageForRegionCode(language);
  extras->textEncoding = VKTextEncodingForLanguageCode(byteOrder, language);
  // The four feature words at 56 exist only in the 112-byte and larger
  // formats (from 2048): the 88-byte format keeps its fill values there, so
  // below 2048 the one word at 52 is read. Of the four, the first two carry
  // the features the runs use; the other two are not kept, nor are the
  // values at 32, 36, 38, 42 to 50, 72, 76 and 90 and, from 2048, 104,
  // which no conversion reads.
  if (version < 2048) {
    extras->openTypeFeatures[0] = static_cast<uint32_t>(i32(format + 52));
  } else {
    extras->openTypeFeatures[0] = static_cast<uint32_t>(i32(format + 56));
    extras->openTypeFeatures[1] = static_cast<uint32_t>(i32(format + 60));
  }

  attributes->fillTint = VKQuarkFixedToPercent(i32(at(80, 4)));
  extras->fillShade = VKQuarkFixedToPercent(i32(at(84, 4)));
  attributes->fillColor = u16(at(88, 2));
  extras->strokeShade = 100;

  if (version >= 3328) {
    // The character shading and border blocks (132 to 428) are put in host
    // order with the rest but not kept: the model's character attributes,
    // like IDML's character styles, have neither shading nor borders.
    // The text outline.
    const double weight = fixed(format + 464);
    if (weight > 0) {
      attributes->strokeColor = u16(format + 448);
      attributes->strokeTint = VKQuarkFixedToPercent(i32(format + 440));
      attributes->strokeWeight = weight;
      extras->strokeShade = VKQuarkFixedToPercent(i32(format + 444));
      extras->outline = std::max(i32(format + 468), 4);
      if ((format[474] & 1) != 0) extras->textFlags |= 0x200;
    }
  }
  VKQuarkApplyWorldReadyText(attributes, extras, &document.dataRec->documentFlags,
                             QuarkCharacterFormatLayout::kFrom1792);
}

void QuarkFormatReader::readCharacterFormatRuns() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  const int32_t version = manager->formatVersion;
  manager->readDataRecord(nullptr);
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  styles.characterFormats = VKRef<VKArray>::adopt(new VKArray());
  styles.characterFormatExtras.clear();
  if (!record || record.get()->bytes() == nullptr) return;
  const int64_t stored = characterFormatSize1792(version, true);
  const int64_t entrySize = 8 + stored;
  const int64_t count = record.get()->length() / entrySize;
  // The conversion works on the newest layout's room, whatever is stored.
  std::vector<uint8_t> format(static_cast<size_t>(std::max<int64_t>(stored, 504)));
  for (int64_t index = 0; index < count; ++index) {
    uint8_t *entry = record.get()->bytes() + index * entrySize;
    manager->swaps.swap32(entry);
    manager->swaps.swap32(entry + 4);
    std::fill(format.begin(), format.end(), 0);
    std::memcpy(format.data(), entry + 8, static_cast<size_t>(stored));
    swapCharacterFormat(format.data(), false);
    auto run = VKRef<VKCharAttribsRun>::adopt(new VKCharAttribsRun());
    run.get()->record.values[0] = i32(entry);
    run.get()->record.values[1] = i32(entry + 4);
    QuarkCharacterExtras extras;
    convertCharacterFormat1792(&run.get()->record.attributes, &extras, format.data());
    styles.characterFormats.get()->addObject(run.get());
    styles.characterFormatExtras.push_back(extras);
  }
}

void QuarkFormatReader::readParagraphFormatRuns() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  const int32_t version = manager->formatVersion;
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  styles.paragraphFormats = VKRef<VKArray>::adopt(new VKArray());
  styles.paragraphFormatExtras.clear();
  if (!record || record.get()->bytes() == nullptr) return;
  const int64_t size = paragraphFormatSize1792(version);
  const int64_t entrySize = 8 + size;
  const int64_t count = record.get()->length() / entrySize;
  // From 3840 the runs are stored in host order of the writer: taken as they are.
  const bool convert = version < 3840;
  std::vector<uint8_t> format(652);
  for (int64_t index = 0; index < count; ++index) {
    uint8_t *entry = record.get()->bytes() + index * entrySize;
    int32_t values[2] = {};
    std::memcpy(values, entry, 8);
    if (convert) {
      manager->swaps.swap32(&values[0]);
      manager->swaps.swap32(&values[1]);
    }
    std::fill(format.begin(), format.end(), 0);
    std::memcpy(format.data(), entry + 8, static_cast<size_t>(size));
    if (convert) swapParagraphFormat(format.data(), false);
    auto run = VKRef<VKParaAttribsRun>::adopt(new VKParaAttribsRun());
    run.get()->record.values[0] = values[0];
    run.get()->record.values[1] = values[1];
    QuarkParagraphExtras extras;
    convertParagraphFormat(&run.get()->record.attributes, &extras, format.data(), false);
    styles.paragraphFormats.get()->addObject(run.get());
    styles.paragraphFormatExtras.push_back(extras);
  }
}

}  // namespace vkReader
