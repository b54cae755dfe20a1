// The character and paragraph formats of versions 1024 to 1791: the
// document's format tables and the conversion of one format into the
// model's attributes, which the style-sheet readers share.

#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkHostOrder.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace vkReader {

namespace {

// An entry is 8 bytes of run header followed by a 56-byte format. The repair of a bad format
// clears exactly those 56 bytes, so it stays inside its own entry.
constexpr int64_t kCharacterEntrySize = 64;
// 8 bytes of run header and a 92-byte format, whose last swapped field is the 16-bit one at offset
// 90.
constexpr int64_t kParagraphEntrySize = 100;
constexpr int64_t kFormatOffset = 8;
// 1.0 in 16.16 fixed point; 12 points is stored as 12 << 16 = 786432.
constexpr int32_t kFixedOne = 1 << 16;
// Document flags the right-to-left languages set.
constexpr uint32_t kArabicTextFlag = 0x100000;
constexpr uint32_t kHebrewTextFlag = 0x800000;
// These are values of the model's appliedLanguage, not the region byte stored in the format.
constexpr int32_t kArabicLanguage = 115;
constexpr int32_t kHebrewLanguage = 114;
constexpr int32_t kWorldReadyComposer = 8312;

// Values of a converted (host, little-endian) format.
using namespace quarkHostOrder;



}  // namespace

// Turns a big-endian format into little-endian order in place; bytes of little-endian files stay
// as they are. It must run exactly once per format, before conversion, because a second pass would
// reverse the fields again.
void QuarkDocument::swapCharacterFormat1024(uint8_t *format) const {
  if (fileManager_ == nullptr || fileManager_->byteOrder == kVKQuarkLittleEndian) return;
  reverse16(format);
  reverse16(format + 2);
  reverse32(format + 4);
  reverse32(format + 8);
  // The second 16-bit word is a set of bit fields, so it goes through a layout string instead of a
  // plain byte reversal. From version 1280 the tail of that word is divided differently; both
  // layouts add up to 16 bits.
  convertLayout(format + 12, 4,
                fileManager_->formatVersion < 1280 ? "1W,1b,1b,3b,1b,1b,1b,1b,7b"
                                                    : "1W,1b,1b,3b,1b,1b,1b,2b,2b,4b");
  // Offsets 40 to 43 are in neither list: the conversion reads 41 and 42 as single bytes, which
  // have no byte order.
  for (int at : {16, 20, 24, 28, 32, 36, 48}) reverse32(format + at);
  for (int at : {44, 46, 52, 54}) reverse16(format + at);
}

void QuarkDocument::swapParagraphFormat1024(uint8_t *format) const {
  if (fileManager_ == nullptr || fileManager_->byteOrder == kVKQuarkLittleEndian) return;
  convertLayout(format, 2, "1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,5b");
  for (int at : {8, 44, 46, 68, 70, 88, 90}) reverse16(format + at);
  for (int at : {12, 16, 20, 24, 28, 32, 36, 40, 48, 52, 56, 60, 64, 72, 76, 80, 84})
    reverse32(format + at);
}

// Expects a format already in little-endian order. The attributes are reset first, so whatever the
// format does not supply keeps the reset value. The format is not const because an invalid one is
// rewritten in place.
void QuarkDocument::convertCharacterFormat1024(VKCharAttribs *attributes,
                                               QuarkCharacterExtras *extras, uint8_t *format) {
  VKResetCharAttribs(dataRec, attributes);
  *extras = QuarkCharacterExtras();
  const uint16_t storedFont = u16(format);
  const int32_t size = i32(format + 4);
  // Sizes from 2 to 720 points pass. A size of 1.5 points (98304) is below 131072, so the whole
  // format is replaced, not just its size.
  const bool invalid = storedFont == 0 || storedFont == 0xFFFF || size < 2 * kFixedOne ||
                       size > 720 * kFixedOne || u16(format + 2) == 0xFFFF || i32(format + 8) <= 0;
  if (invalid) {
    // A zero size leaves the reset attributes and empty extras, with the bytes unrepaired.
    if (size == 0) return;
    // Repaired where it stands, so that later uses of these bytes agree.
    std::memset(format, 0, 56);
    VKStoreLE16(format, 21);
    VKStoreLE32(format + 4, 12u << 16);
    VKStoreLE32(format + 8, 1u << 16);
    VKStoreLE16(format + 12, 1);
    VKStoreLE32(format + 16, 1u << 16);
  }
  // The fields are read from the bytes again, since the repair above may have replaced the values
  // tested earlier.
  storeCharacterFont(u16(format), u16(format + 2), attributes, extras);
  attributes->pointSize = fixed(format + 4);
  attributes->fillColor = u16(format + 12);
  attributes->fillTint = VKQuarkFixedToPercent(i32(format + 16));
  attributes->horizontalScale = fixed(format + 8);
  attributes->verticalScale = 1;
  attributes->strokeColor = -3;
  attributes->strokeTint = -1;
  attributes->strokeWeight = -1;

  const uint32_t effects = u16(format + 14);
  extras->flagWord = characterFlagWord(effects);
  extras->flagValue = static_cast<int32_t>(bits(effects, 2, 3));

  extras->characterValue = VKQuarkFixedTimesHalfPercent(i32(format + 20));
  attributes->tracking = VKQuarkFixedTimesHalfPercent(i32(format + 24));
  // Needs pointSize, set above: the stored shift is scaled by the type size, and its sign is
  // turned.
  attributes->baselineShift = -VKQuarkFixedScale(i32(format + 28), attributes->pointSize);
  extras->rawText = i32(format + 32);
  extras->furtherValue = i32(format + 36);

  const uint16_t byteOrder =
      fileManager_ != nullptr ? static_cast<uint16_t>(fileManager_->byteOrder) : kVKQuarkBigEndian;
  int32_t language = format[41];
  // Without a region byte, the language derived from byte 42 serves only to choose the text
  // encoding; appliedLanguage keeps its reset value.
  if (language == 0) {
    language = VKLanguageCodeForTextEncoding(byteOrder, format[42]);
  } else {
    attributes->appliedLanguage = VKLanguageForRegionCode(language);
  }
  extras->textEncoding = VKTextEncodingForLanguageCode(byteOrder, language);

  const int32_t applied = attributes->appliedLanguage;
  // Bit 14 alone is enough to select the composer and ligatures, but only the two languages mark
  // the document. The document flags accumulate over all converted formats.
  if (applied == kArabicLanguage || applied == kHebrewLanguage || flag(extras->flagWord, 14)) {
    if (applied == kArabicLanguage) dataRec->documentFlags |= kArabicTextFlag;
    if (applied == kHebrewLanguage) dataRec->documentFlags |= kHebrewTextFlag;
    attributes->composer = kWorldReadyComposer;
    extras->flagWord |= 1u << 14;
    attributes->ligatures = 1;
  }
}

// The bytes must already be in little-endian order; unlike the character conversion, this one
// cannot repair them, as the format is const.
void QuarkDocument::convertParagraphFormat1024(VKParaAttribs *attributes,
                                               QuarkParagraphExtras *extras,
                                               const uint8_t *format) {
  convertParagraphFields(attributes, extras, format, QuarkParagraphFormatLayout::kFrom1024);
}

// Rebuilds the character format table and its extras from the next data record. Both lists get one
// element per entry, so one index serves both; a missing record leaves them empty.
void QuarkDocument::readCharacterFormats1024() {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return;
  characterFormats = VKRef<VKArray>::adopt(new VKArray());
  characterFormatExtras.clear();
  // From version 1280 another record comes first; it is read without being kept, so that the next
  // read gets the formats.
  if (manager->formatVersion >= 1280) manager->readDataRecord(nullptr);
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  if (!record || record.get()->bytes() == nullptr) return;
  // A partial entry at the end is dropped: 200 bytes give 3 entries and leave 8 bytes unread.
  const int64_t count = record.get()->length() / kCharacterEntrySize;
  for (int64_t index = 0; index < count; ++index) {
    uint8_t *entry = record.get()->bytes() + index * kCharacterEntrySize;
    manager->swap32(entry);
    manager->swap16(entry + 4);
    manager->swap16(entry + 6);
    swapCharacterFormat1024(entry + kFormatOffset);
    auto run = VKRef<VKCharAttribsRun>::adopt(new VKCharAttribsRun());
    run.get()->record.values[0] = i32(entry);
    // The cast keeps the sign: a stored 0xFFFF becomes -1, not 65535.
    run.get()->record.values[1] = static_cast<int16_t>(u16(entry + 4));
    QuarkCharacterExtras extras;
    convertCharacterFormat1024(&run.get()->record.attributes, &extras, entry + kFormatOffset);
    characterFormats.get()->addObject(run.get());
    characterFormatExtras.push_back(extras);
  }
}

// Works like the character table but skips no record in any version. It consumes the manager's
// next data record, so its place in the order of reads matters.
void QuarkDocument::readParagraphFormats1024() {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return;
  paragraphFormats = VKRef<VKArray>::adopt(new VKArray());
  paragraphFormatExtras.clear();
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  if (!record || record.get()->bytes() == nullptr) return;
  const int64_t count = record.get()->length() / kParagraphEntrySize;
  for (int64_t index = 0; index < count; ++index) {
    uint8_t *entry = record.get()->bytes() + index * kParagraphEntrySize;
    manager->swap32(entry);
    manager->swap16(entry + 4);
    manager->swap16(entry + 6);
    // The swap has to come before the conversion, which reads the fields as little-endian values.
    swapParagraphFormat1024(entry + kFormatOffset);
    auto run = VKRef<VKParaAttribsRun>::adopt(new VKParaAttribsRun());
    run.get()->record.values[0] = i32(entry);
    run.get()->record.values[1] = static_cast<int16_t>(u16(entry + 4));
    QuarkParagraphExtras extras;
    convertParagraphFormat1024(&run.get()->record.attributes, &extras, entry + kFormatOffset);
    paragraphFormats.get()->addObject(run.get());
    paragraphFormatExtras.push_back(extras);
  }
}

}  // namespace vkReader
