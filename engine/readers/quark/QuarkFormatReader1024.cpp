// The character formats of versions 1024 to 1791 and the format tables of
// versions below 1792: one table reader for both generations, their entry
// layouts and the conversion of a format into the model's attributes, which
// the style-sheet readers share.

#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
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

// One in 16.16 fixed point. The point-size limits below are compared in these units, so 2 points
// are 131072 and 720 points are 47185920.
constexpr int32_t kFixedOne = 1 << 16;

// Values of a converted (host, little-endian) format.
using namespace quarkHostOrder;

}  // namespace

// The first number is the offset of three consecutive 32-bit words, so from 1024 the character
// value lies at 20, tracking at 24 and the baseline shift at 28. These offsets must agree with the
// ones the swap functions reverse.
const QuarkCharacterFormatLayout QuarkCharacterFormatLayout::kBefore1024 = {18, 30, 34, false};
const QuarkCharacterFormatLayout QuarkCharacterFormatLayout::kFrom1024 = {20, 32, 36, false};
const QuarkCharacterFormatLayout QuarkCharacterFormatLayout::kFrom1792 = {16, -1, 28, true};

// Expects a format already in host order. The stroke values it leaves mean unset, so a caller that
// finds a real outline must store it after this call, as the 1792 conversion does.
void VKQuarkConvertCharacterValues(VKCharAttribs *attributes, QuarkCharacterExtras *extras,
                                   const uint8_t *format,
                                   const QuarkCharacterFormatLayout &layout) {
  attributes->pointSize = fixed(format + 4);
  extras->characterValue = VKQuarkFixedTimesHalfPercent(i32(format + layout.values));
  attributes->tracking = VKQuarkFixedTimesHalfPercent(i32(format + layout.values + 4));
  // Scaled by the point size stored above, so that assignment has to come first. The sign flips
  // between the file and the model.
  attributes->baselineShift =
      -VKQuarkFixedScale(i32(format + layout.values + 8), attributes->pointSize);
  extras->rawText = layout.rawText >= 0 ? i32(format + layout.rawText) : 0;
  extras->furtherValue = i32(format + layout.furtherValue);
  attributes->strokeColor = -3;
  attributes->strokeTint = -1;
  attributes->strokeWeight = -1;
}

// Reads the applied language and bit 14 of the flag word, so both must be set before the call.
// Text marked only by bit 14 gets the composer and ligatures but leaves the document flags alone.
// Those flags are only ever added to, so one such format marks the whole document.
void VKQuarkApplyWorldReadyText(VKCharAttribs *attributes, QuarkCharacterExtras *extras,
                                uint32_t *documentFlags, const QuarkCharacterFormatLayout &layout) {
  const int32_t applied = attributes->appliedLanguage;
  if (applied != kVKLanguageNumberArabic && applied != kVKLanguageNumberHebrew &&
      !flag(extras->flagWord, 14))
    return;
  if (applied == kVKLanguageNumberArabic) *documentFlags |= kQuarkArabicTextFlag;
  if (applied == kVKLanguageNumberHebrew) *documentFlags |= kQuarkHebrewTextFlag;
  attributes->composer = vkComposer::kWorldReadyComposer;
  if (layout.characterDirection) attributes->characterDirection = 1;
  extras->flagWord |= 1u << 14;
  attributes->ligatures = 1;
}

// Works in place and must run exactly once per format, since a second pass would reverse the bytes
// back. Bytes 40 to 43 are left alone: the conversion reads its language and encoding as single
// bytes at 41 and 42.
void QuarkFormatReader::swapCharacterFormat1024(uint8_t *format) const {
  if (context_.littleEndian()) return;
  reverse16(format);
  reverse16(format + 2);
  reverse32(format + 4);
  reverse32(format + 8);
  // One 16-bit word at 12, then 16 bits of flags at 14. Only the division of the last bits depends
  // on the version: 1+7 before 1280, 2+2+4 from then on.
  convertLayout(format + 12, 4,
                context_.fileManager()->formatVersion < 1280 ? "1W,1b,1b,3b,1b,1b,1b,1b,7b"
                                                             : "1W,1b,1b,3b,1b,1b,1b,2b,2b,4b");
  for (int at : {16, 20, 24, 28, 32, 36, 48}) reverse32(format + at);
  for (int at : {44, 46, 52, 54}) reverse16(format + at);
}

// The flag word at 0 goes through its bit layout, the rest by plain reversal. The last field ends
// at byte 92, exactly the room a 100-byte entry leaves after its 8-byte head.
void QuarkFormatReader::swapParagraphFormat1024(uint8_t *format) const {
  if (context_.littleEndian()) return;
  convertLayout(format, 2, "1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,5b");
  for (int at : {8, 44, 46, 68, 70, 88, 90}) reverse16(format + at);
  for (int at : {12, 16, 20, 24, 28, 32, 36, 40, 48, 52, 56, 60, 64, 72, 76, 80, 84})
    reverse32(format + at);
}

// Needs the format in host order with 56 writable bytes. The record and extras are reset first, so
// every way out leaves them in a defined state.
void QuarkFormatReader::convertCharacterFormat1024(VKCharAttribs *attributes,
                                                   QuarkCharacterExtras *extras, uint8_t *format) {
  VKDocument &document = context_.document;
  VKResetCharAttribs(document.dataRec, attributes);
  *extras = QuarkCharacterExtras();
  const uint16_t storedFont = u16(format);
  const int32_t size = i32(format + 4);
  // Sizes of exactly 2 and 720 points are still valid. A size of 0 also counts as invalid but is
  // handled apart below.
  const bool invalid = storedFont == 0 || storedFont == 0xFFFF || size < 2 * kFixedOne ||
                       size > 720 * kFixedOne || u16(format + 2) == 0xFFFF || i32(format + 8) <= 0;
  if (invalid) {
    // A format without a size keeps the reset attributes, and its bytes stay untouched.
    if (size == 0) return;
    // Repaired where it stands, so that later uses of these bytes agree.
    std::memset(format, 0, 56);
    // The default is font 21 at 12 points (786432 in 16.16) with a horizontal scale of 1. The
    // memset has also cleared the type style, effects and language bytes.
    VKStoreLE16(format, 21);
    VKStoreLE32(format + 4, 12u << 16);
    VKStoreLE32(format + 8, 1u << 16);
    VKStoreLE16(format + 12, 1);
    VKStoreLE32(format + 16, 1u << 16);
  }
  // Reads the font again instead of using storedFont, because the repair may have replaced it.
  fonts_.storeCharacterFont(u16(format), u16(format + 2), attributes, extras);
  VKQuarkConvertCharacterValues(attributes, extras, format, QuarkCharacterFormatLayout::kFrom1024);
  attributes->fillColor = u16(format + 12);
  attributes->fillTint = VKQuarkFixedToPercent(i32(format + 16));
  attributes->horizontalScale = fixed(format + 8);
  attributes->verticalScale = 1;

  const uint32_t effects = u16(format + 14);
  extras->flagWord = characterFlagWord(effects);
  // Bits 2 to 4, the three-bit field of the swap layout: effects 0x14 gives 5.
  extras->flagValue = static_cast<int32_t>(bits(effects, 2, 3));

  const uint16_t byteOrder = context_.byteOrder();
  int32_t language = format[41];
  // Without a language byte, the encoding byte at 42 supplies a language for decoding text only;
  // the applied language keeps its reset value.
  if (language == 0) {
    language = VKLanguageCodeForTextEncoding(byteOrder, format[42]);
  } else {
    attributes->appliedLanguage = VKLanguageForRegionCode(language);
  }
  extras->textEncoding = VKTextEncodingForLanguageCode(byteOrder, language);
  // Comes last because it tests the applied language and flag word set above.
  VKQuarkApplyWorldReadyText(attributes, extras, &document.dataRec->documentFlags,
                             QuarkCharacterFormatLayout::kFrom1024);
}

const QuarkFormatTableLayout QuarkFormatTableLayout::kBefore1024 = {46, 48, 256, 2, false};
const QuarkFormatTableLayout QuarkFormatTableLayout::kFrom1024 = {64, 64, 100, 8, true};

// Each entry has its head read, its format swapped and then converted, in that order. The lists
// are replaced before the record is read, so an unreadable record leaves them empty and not stale.
void QuarkFormatReader::readCharacterFormats(const QuarkFormatTableLayout &layout) {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  styles.characterFormats = VKRef<VKArray>::adopt(new VKArray());
  styles.characterFormatExtras.clear();
  // This record's content is not used, but it must be read to reach the format table behind it.
  if (layout.longHead && manager->formatVersion >= 1280) manager->readDataRecord(nullptr);
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  if (!record || record.get()->bytes() == nullptr) return;
  const bool xpra = (manager->documentSettings.readerFlags & kQuarkMarkerXPRa) != 0;
  const int64_t size = xpra ? layout.characterEntryXPRa : layout.characterEntry;
  // A partial entry at the end is dropped: 650 bytes of 64-byte entries give 10 formats.
  const int64_t count = record.get()->length() / size;
  for (int64_t index = 0; index < count; ++index) {
    uint8_t *entry = record.get()->bytes() + index * size;
    uint8_t *format = entry + layout.formatOffset;
    auto run = VKRef<VKCharAttribsRun>::adopt(new VKCharAttribsRun());
    QuarkCharacterExtras extras;
    if (layout.longHead) {
      readFormatHead(entry, run.get()->record.values);
      swapCharacterFormat1024(format);
      convertCharacterFormat1024(&run.get()->record.attributes, &extras, format);
    } else {
      run.get()->record.values[0] =
          VKLoad16(entry, VKByteOrderLittleIf(manager->byteOrder == kVKQuarkLittleEndian));
      swapCharacterFormat(format);
      convertCharacterFormat(&run.get()->record.attributes, &extras, format);
    }
    // Both lists grow together, so a format and its extras share one index.
    styles.characterFormats.get()->addObject(run.get());
    styles.characterFormatExtras.push_back(extras);
  }
}

void QuarkFormatReader::readParagraphFormats(const QuarkFormatTableLayout &layout) {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  styles.paragraphFormats = VKRef<VKArray>::adopt(new VKArray());
  styles.paragraphFormatExtras.clear();
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  if (!record || record.get()->bytes() == nullptr) return;
  const int64_t count = record.get()->length() / layout.paragraphEntry;
  for (int64_t index = 0; index < count; ++index) {
    uint8_t *entry = record.get()->bytes() + index * layout.paragraphEntry;
    uint8_t *format = entry + layout.formatOffset;
    auto run = VKRef<VKParaAttribsRun>::adopt(new VKParaAttribsRun());
    QuarkParagraphExtras extras;
    if (layout.longHead) {
      readFormatHead(entry, run.get()->record.values);
      swapParagraphFormat1024(format);
      convertParagraphFormat1024(&run.get()->record.attributes, &extras, format);
    } else {
      run.get()->record.values[0] =
          VKLoad16(entry, VKByteOrderLittleIf(manager->byteOrder == kVKQuarkLittleEndian));
      // The format fills bytes 2 to 249 of the 256-byte entry, which is why the second head value
      // comes from byte 250.
      swapParagraphFormat(format);
      // The byte after the format.
      run.get()->record.values[1] = static_cast<int8_t>(entry[250]);
      convertParagraphFormat(&run.get()->record.attributes, &extras, format);
    }
    styles.paragraphFormats.get()->addObject(run.get());
    styles.paragraphFormatExtras.push_back(extras);
  }
}

// Swaps the head in place, so it may run only once per entry, and the caller must have checked the
// file manager. The second value is sign-extended: a stored 0xFFFF becomes -1. The word at 6 is
// swapped but not returned.
void QuarkFormatReader::readFormatHead(uint8_t *entry, int32_t values[2]) const {
  context_.fileManager()->swaps.swap32(entry);
  context_.fileManager()->swaps.swap16(entry + 4);
  context_.fileManager()->swaps.swap16(entry + 6);
  values[0] = i32(entry);
  values[1] = static_cast<int16_t>(u16(entry + 4));
}

}  // namespace vkReader
