// The text set-up records of versions 1024 to 1791: character and paragraph
// style sheets, H&J sets and lists, read into the reader's lists for the
// style conversion.

#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkHostOrder.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/QuarkStyleRecordReader.h"
#include "engine/readers/quark/QuarkStyleSheetConverter.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

// These sizes are the strides between the entries of a record, and the offsets used below have to
// stay inside them. A character sheet is 84 bytes of name and words plus a 56-byte format, 140 in
// all. A paragraph sheet is 96 + 92 + 56 = 244. An H&J entry ends with its 64-byte name: 48 + 64 =
// 112, or 84 + 64 = 148 in the longer form.
constexpr int64_t kCharacterSheetSize = 140;
constexpr int64_t kParagraphSheetSize = 244;
constexpr int64_t kHyphenationSize = 112;
constexpr int64_t kHyphenationSizeXPRa = 148;
// A list keeps 68 bytes ahead of its slots, so 324 leaves 256 bytes, which is 32 slots of 8 bytes.
constexpr int64_t kListSize = 324;
constexpr int64_t kNameSize = 64;
constexpr const char *kStyleFlagLayout = "1B,1b,1b,1b,1b,1b,1b,2b";

using namespace quarkHostOrder;

// The three flag bits of a style flag word (host order).
uint32_t styleFlags(const uint8_t *word) {
  // Packs the flags into bits 0 to 2: the low bit of the second byte becomes 1, flag 9 becomes 2
  // and flag 10 becomes 4. A word with the first and the last of them set gives 1 | 4 = 5. The
  // word must have gone through kStyleFlagLayout first when the file is big-endian.
  const uint32_t value = u16(word);
  return (word[1] & 1u) | (flag(value, 9) ? 2u : 0u) | (flag(value, 10) ? 4u : 0u);
}

// The new record of the next data record, or null.
VKRef<VKData> nextRecord(QuarkFileMgr *manager) {
  // The reference takes ownership of what the manager hands back. A record without bytes is turned
  // into an empty reference, so one test in the callers covers both a missing and an empty record.
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  if (record && record.get()->bytes() == nullptr) return {};
  return record;
}

// A paragraph sheet takes its character attributes from the character style
// sheet it names, whatever its own character format says; nothing when that
// sheet is not (yet) read.
void takeCharacterSheet(const QuarkStyleLists &styles, QuarkStyleSheetConverter &sheets,
                        VKParaStyleRec *rec, QuarkStyleSheetExtras *extras) {
  // The sheet is looked up by the id in values[1], so that value must be set before this is
  // called. When no sheet answers to it, the function returns before the release and the paragraph
  // keeps its own character attributes.
  int32_t characterIndex = 0;
  const VKCharStyle *character = sheets.charStyleSheetById(rec->values[1], &characterIndex);
  if (character == nullptr) return;
  // The old attributes are released before the copy overwrites them, since the paragraph's own
  // format has already been converted into this place.
  VKReleaseCharAttribs(&rec->characterAttributes);
  VKCopyCharAttribs(&character->record.attributes, &rec->characterAttributes);
  // The extras are found by the sheet's position in the list, which works because both lists grow
  // together. The bound keeps a sheet without extras from reading past the vector.
  if (static_cast<size_t>(characterIndex) < styles.characterStyleSheetExtras.size())
    extras->character =
        styles.characterStyleSheetExtras[static_cast<size_t>(characterIndex)].character;
}

}  // namespace

// A name field of size bytes: a counted string in "MM" files, else bytes up
// to a NUL; both bounded by the field.
static VKString *fieldName(const QuarkFileContext &context, uint32_t encoding, const uint8_t *field,
                           int64_t size, bool little) {
  // The text stays inside the field in both forms. Without a NUL the whole field is the name. A
  // counted name loses one byte to its count, so in a 64-byte field a count of 70 is cut to 63.
  int64_t length = 0;
  const uint8_t *text = field;
  if (little) {
    const void *end = std::memchr(field, 0, static_cast<size_t>(size));
    length = end != nullptr ? static_cast<const uint8_t *>(end) - field : size;
  } else {
    length = field[0] < size ? field[0] : size - 1;
    text = field + 1;
  }
  return VKQuarkTextToString(context.fileManager(), &context.document, text, length, encoding);
}

// Replaces the character sheets with those of the next data record. The old list goes before the
// record is read, so a missing record leaves an empty list and not the sheets of an earlier call.
// Paragraph sheets that are already there are then brought up to date.
void QuarkStyleRecordReader::readCharacterStyleSheets1024() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  styles.characterStyleSheets = VKRef<VKArray>::adopt(new VKArray());
  styles.characterStyleSheetExtras.clear();
  auto record = nextRecord(manager);
  if (!record) return;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  // The division drops an incomplete entry at the end: 300 bytes hold two sheets, and the last 20
  // bytes are not touched.
  const int64_t count = record.get()->length() / kCharacterSheetSize;
  for (int64_t index = 0; index < count; ++index) {
    uint8_t *entry = record.get()->bytes() + index * kCharacterSheetSize;
    // The values are swapped in place, inside the record's own buffer, so this must happen once
    // per entry and before anything is read from it. The flag word at 70 is left out of the plain
    // swaps because it is converted by its bit fields.
    if (!little) {
      convertLayout(entry + 70, 2, kStyleFlagLayout);
      for (int at : {64, 66, 68, 72, 74, 80, 82}) manager->swaps.swap16(entry + at);
      manager->swaps.swap32(entry + 76);
      formats_.swapCharacterFormat1024(entry + 84);
    }
    auto sheet = VKRef<VKCharStyle>::adopt(new VKCharStyle());
    VKCharStyleRec &rec = sheet.get()->record;
    rec.name = VKRef<VKString>::adopt(fieldName(context_, textEncoding_, entry, kNameSize, little));
    QuarkStyleSheetExtras extras;
    // Sheets are numbered from 1 in file order. The same number goes into values[0], which is
    // where characterStyleSheetOfId looks for an id.
    extras.number = static_cast<int32_t>(index + 1);
    extras.styleFlags = styleFlags(entry + 70);
    // The cast brings back the sign that u16 drops: 0xFFFF becomes -1, not 65535.
    extras.nextStyle = static_cast<int16_t>(u16(entry + 72));
    extras.basedOn = static_cast<int16_t>(u16(entry + 74));
    rec.values[0] = extras.number;
    formats_.convertCharacterFormat1024(&rec.attributes, &extras.character, entry + 84);
    // The sheet and its extras are added together so that one index serves both lists;
    // takeCharacterSheet relies on this.
    styles.characterStyleSheets.get()->addObject(sheet.get());
    styles.characterStyleSheetExtras.push_back(extras);
  }
  // Version 4 files store the paragraph sheets first: those read before
  // their character sheets take them over now, before either is normalised.
  if (!styles.styleSheets) return;
  const VKArray *paragraphs = styles.styleSheets.get();
  for (int64_t index = 0; index < paragraphs->count(); ++index) {
    auto *paragraph = dynamic_cast<VKParaStyle *>(paragraphs->objectAtIndex(index));
    // Entries of another type, or without extras at the same index, are passed over, because
    // takeCharacterSheet writes to both.
    if (paragraph == nullptr || static_cast<size_t>(index) >= styles.styleSheetExtras.size())
      continue;
    takeCharacterSheet(styleLists_, styleSheets_, &paragraph->record,
                       &styles.styleSheetExtras[static_cast<size_t>(index)]);
  }
}

// Reads the paragraph sheets of the next data record and gives each the attributes of its
// character sheet. It may run before or after readCharacterStyleSheets1024: when the character
// sheets are not there yet, that method does the takeover later.
void QuarkStyleRecordReader::readParagraphStyleSheets1024() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  styles.styleSheets = VKRef<VKArray>::adopt(new VKArray());
  styles.styleSheetExtras.clear();
  auto record = nextRecord(manager);
  if (!record) return;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  // Numbers follow the file and not the list. Of three entries the list holds numbers 3, 2, 1, so
  // a sheet has to be found by values[0] and not by its position.
  const int64_t count = record.get()->length() / kParagraphSheetSize;
  // From the last entry to the first: the list holds the last sheet first.
  for (int64_t index = count - 1; index >= 0; --index) {
    uint8_t *entry = record.get()->bytes() + index * kParagraphSheetSize;
    if (!little) {
      convertLayout(entry + 70, 2, kStyleFlagLayout);
      for (int at : {64, 66, 68, 72, 74, 80, 82, 84, 86, 88, 90}) manager->swaps.swap16(entry + at);
      manager->swaps.swap32(entry + 76);
      manager->swaps.swap32(entry + 92);
      formats_.swapParagraphFormat1024(entry + 96);
      formats_.swapCharacterFormat1024(entry + 188);
    }
    auto sheet = VKRef<VKParaStyle>::adopt(new VKParaStyle());
    VKParaStyleRec &rec = sheet.get()->record;
    rec.name = VKRef<VKString>::adopt(fieldName(context_, textEncoding_, entry, kNameSize, little));
    QuarkStyleSheetExtras extras;
    extras.number = static_cast<int32_t>(index + 1);
    extras.styleFlags = styleFlags(entry + 70);
    extras.nextStyle = static_cast<int16_t>(u16(entry + 72));
    extras.basedOn = static_cast<int16_t>(u16(entry + 74));
    rec.values[0] = extras.number;
    // This is the id of the character sheet that takeCharacterSheet looks up further down.
    rec.values[1] = static_cast<int16_t>(u16(entry + 84));
    rec.values[2] = static_cast<int16_t>(u16(entry + 80));
    formats_.convertParagraphFormat1024(&rec.paragraphAttributes, &extras.paragraph, entry + 96);
    // Both values are set after the conversion, which is handed the same extras, so that what
    // stays here comes from the sheet's own words.
    extras.paragraph.paragraphValue = u16(entry + 88);
    extras.paragraph.hjNextValue = u16(entry + 90);
    // The stored value serves as a yes or no: when it is not zero, a tab list is read for this
    // sheet. The call passes no position, so the lists are taken in the order of this loop, last
    // sheet first.
    if (i32(entry + 92) != 0) {
      VKData *tabs = nullptr;
      formats_.readTabList(&tabs, !little);
      rec.paragraphAttributes.tabList = VKRef<VKData>::adopt(tabs);
    }
    // The sheet's own character format is converted first and replaced afterwards, so it remains
    // as the fallback when the named character sheet is not found.
    formats_.convertCharacterFormat1024(&rec.characterAttributes, &extras.character, entry + 188);
    takeCharacterSheet(styleLists_, styleSheets_, &rec, &extras);
    styles.styleSheets.get()->addObject(sheet.get());
    styles.styleSheetExtras.push_back(extras);
  }
}

void QuarkStyleRecordReader::readHyphenationSets1024() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  // From version 1536 on, a file marked "XPRa" has the longer entries. Reading them with the
  // 112-byte stride would misplace every entry after the first.
  if (manager->formatVersion >= 1536 &&
      (manager->documentSettings.readerFlags & kQuarkMarkerXPRa) != 0) {
    readHyphenationSetsXPRa();
    return;
  }
  styles.hyphenationSets = VKRef<VKArray>::adopt(new VKArray());
  styles.hjSets.clear();
  auto record = nextRecord(manager);
  if (!record) return;
  const bool convert = manager->byteOrder != kVKQuarkLittleEndian;
  const int64_t count = record.get()->length() / kHyphenationSize;
  for (int64_t index = 0; index < count; ++index) {
    // H&J sets are numbered from 0, unlike the style sheets, which start at 1.
    uint8_t *entry = record.get()->bytes() + index * kHyphenationSize;
    readHyphenationEntry(entry, static_cast<int32_t>(index), convert, false);
  }
}

void QuarkStyleRecordReader::readHyphenationSetsXPRa() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  styles.hyphenationSets = VKRef<VKArray>::adopt(new VKArray());
  styles.hjSets.clear();
  // Two bytes ahead of the record give the byte order of the entries, so they must be read before
  // nextRecord. "II" means little-endian; anything else, including the zeros that stay when
  // nothing is read, means the values are reversed.
  uint8_t mark[2] = {};
  manager->readBytes(mark, sizeof mark);
  const bool convert = !(mark[0] == 'I' && mark[1] == 'I');
  auto record = nextRecord(manager);
  if (!record) return;
  const int64_t count = record.get()->length() / kHyphenationSizeXPRa;
  for (int64_t index = 0; index < count; ++index) {
    uint8_t *entry = record.get()->bytes() + index * kHyphenationSizeXPRa;
    readHyphenationEntry(entry, static_cast<int32_t>(index), convert, true);
  }
}

// Turns one entry into a VKHandJ for the model and a QuarkHJSet for the reader, added side by
// side. Both lists must exist already; the two callers create them. The entry is changed in place
// when convert is set, so it can be passed once.
void QuarkStyleRecordReader::readHyphenationEntry(uint8_t *entry, int32_t number, bool convert,
                                                  bool xpra) {
  QuarkStyleLists &styles = styleLists_;
  // Big-endian values are reversed here, whatever the file's own mark says.
  auto reverse16 = [](uint8_t *p) { std::swap(p[0], p[1]); };
  auto reverse32 = [](uint8_t *p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
  };
  // The 32-bit values end where the name begins (at 48, or 84 in the
  // "XPRa" form): reversing past them would scramble the name's first bytes.
  const int valueCount = xpra ? 17 : 7;
  if (convert) {
    reverse16(entry);
    reverse16(entry + 2);
    reverse32(entry + 8);
    convertLayout(entry + 12, 2, "6b,1b,1b,1b,1b,6b");
    for (int value = 0; value < valueCount; ++value) reverse32(entry + 16 + 4 * value);
  }
  // The spacing values come in three groups, each with a word value and a letter value 4 bytes
  // after it. The groups lie 8 bytes apart in the short form (16, 24, 32) and 20 bytes apart in
  // the long one (16, 36, 56).
  const int wordAt[3] = {16, xpra ? 36 : 24, xpra ? 56 : 32};
  const int letterAt[3] = {20, xpra ? 40 : 28, xpra ? 60 : 36};
  const int furtherAt = xpra ? 76 : 40;
  const int nameAt = xpra ? 84 : 48;

  const uint32_t flags = u16(entry + 2);
  const uint32_t options = u16(entry + 12);
  // Gathers the scattered flags into one word. Flags 8 to 10 go to bits 1 to 3, the low bit of
  // byte 14 to bit 4, the low six option bits to bits 5 to 10 and the next four to bits 11 to 14.
  // Options of 0x41 thus add 0x20 and 0x800. Bit 0 stays clear, and the result fits the 16 bits of
  // hj.flags.
  uint32_t word = 0;
  if (flag(flags, 8)) word |= 1u << 1;
  if (flag(flags, 9)) word |= 1u << 2;
  if (flag(flags, 10)) word |= 1u << 3;
  if ((entry[14] & 1) != 0) word |= 1u << 4;
  word |= (options & 0x3F) << 5;
  word |= (options >> 6 & 0xF) << 11;

  auto set = VKRef<VKHandJ>::adopt(new VKHandJ());
  VKHandJRec &rec = set.get()->record;
  // The form of the name follows the byte order of the values: a counted string when they were
  // reversed, else text up to a NUL.
  rec.name = VKRef<VKString>::adopt(
      fieldName(context_, textEncoding_, entry + nameAt, kNameSize, !convert));
  rec.values[0] = number;
  rec.values[1] = static_cast<int32_t>(word);
  rec.values[2] = entry[4];
  rec.values[3] = entry[15];
  QuarkHJSet hj;
  hj.id = number;
  hj.flags = static_cast<uint16_t>(word);
  hj.smallestWord = entry[4];
  hj.minimumBefore = entry[5];
  hj.minimumAfter = entry[6];
  hj.hyphensInARow = entry[7];
  hj.noCapitalizedBreak = entry[15];
  hj.hyphenationZone = VKQuarkFixedToDouble(i32(entry + 8));
  // In the model record, spacing holds the zone at 0, the word values at 1 to 3, the letter values
  // at 4 to 6 and one further value at 7. That last one has no counterpart in the QuarkHJSet.
  rec.spacing[0] = hj.hyphenationZone;
  for (int k = 0; k < 3; ++k) {
    hj.wordSpacing[k] = VKQuarkFixedToDouble(i32(entry + wordAt[k]));
    hj.letterSpacing[k] = VKQuarkFixedToDouble(i32(entry + letterAt[k]));
    rec.spacing[1 + k] = hj.wordSpacing[k];
    rec.spacing[4 + k] = hj.letterSpacing[k];
  }
  rec.spacing[7] = VKQuarkFixedToDouble(i32(entry + furtherAt));
  styles.hyphenationSets.get()->addObject(set.get());
  styles.hjSets.push_back(hj);
}

void QuarkStyleRecordReader::readListStyles1024() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  // The list is dropped first and made again when there is at least one entry, so that an absent
  // list means that none was read.
  styles.listStyles = VKRef<VKArray>();
  auto record = nextRecord(manager);
  if (!record) return;
  const int64_t count = record.get()->length() / kListSize;
  if (count <= 0) return;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  styles.listStyles = VKRef<VKArray>::adopt(new VKArray());
  for (int64_t index = 0; index < count; ++index) {
    uint8_t *entry = record.get()->bytes() + index * kListSize;
    if (!little) {
      manager->swaps.swap16(entry + 64);
      convertLayout(entry + 66, 2, "15b,1b");
      // A slot holds a 16-bit value, two single bytes and two more 16-bit values. The bytes at 2
      // and 3 have no order to reverse and are left alone. Level 3, for example, starts at 68 + 24
      // = 92.
      for (int level = 0; level < kVKListStyleEntryCount; ++level) {
        uint8_t *slot = entry + 68 + 8 * level;
        manager->swaps.swap16(slot);
        manager->swaps.swap16(slot + 4);
        manager->swaps.swap16(slot + 6);
      }
    }
    auto list = VKRef<VKListStyle>::adopt(new VKListStyle());
    VKListStyleRec &rec = list.get()->record;
    rec.name = VKRef<VKString>::adopt(fieldName(context_, textEncoding_, entry, kNameSize, little));
    rec.value = static_cast<int16_t>(u16(entry + 64));
    rec.flag = flag(u16(entry + 66), 15) ? 1 : 0;
    for (int level = 0; level < kVKListStyleEntryCount; ++level) {
      const uint8_t *slot = entry + 68 + 8 * level;
      VKListStyleEntry &out = rec.entries[level];
      out.first = static_cast<int16_t>(u16(slot));
      out.byteValues[0] = slot[2];
      out.byteValues[1] = slot[3];
      out.shortValue = static_cast<int16_t>(u16(slot + 4));
      out.last = static_cast<int16_t>(u16(slot + 6));
      // A negative first value marks an unused slot. The loop does not stop there, so this is a
      // count of used slots and not the index of the last one.
      if (out.first >= 0) ++rec.entriesInUse;
    }
    styles.listStyles.get()->addObject(list.get());
  }
}

}  // namespace vkReader
