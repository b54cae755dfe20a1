// Style sheets and H&J sets of version 7 and later, read from their own
// chains: a count, then per entry a name, a 24-byte header and the entry's
// formats or values. Counts are bounded by the bytes the file can hold.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkHostOrder.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/QuarkStyleRecordReader.h"
#include "engine/readers/quark/QuarkStyleSheetConverter.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

// Reads three chains of entries straight from the file manager: paragraph sheets, character sheets
// and H&J sets. Entries are taken field by field in stored order, put in host order, converted,
// and appended to a model array and a parallel list. Unwanted fields must still be read, because
// the next entry begins where the last read stopped. Character sheets have to be read before
// paragraph sheets, which take character attributes and extras from them. A failed read ends a
// loop before its next entry.
constexpr int64_t kHeaderSize = 24;
constexpr int64_t kNameFieldSize = 64;
constexpr const char *kStyleFlagLayout = "1B,1b,1b,1b,1b,1b,1b,2b";

using namespace quarkHostOrder;

// Sheets the model makes itself: read in full, never added.
bool isModelParagraphStyle(const VKString *name) {
  // A sheet without a name is not one of the model's own, so it is kept.
  if (name == nullptr) return false;
  for (const char *own : {"[No paragraph style]", "NormalParagraphStyle", "DefaultTOCStyleName",
                          "TOC title", "TOC body text"}) {
    if (name->isEqualToCString(own)) return true;
  }
  return false;
}

// The style flags and the based-on and next-style ids of a swapped sheet
// header.
QuarkStyleSheetExtras sheetExtras(const uint8_t *header) {
  // Needs a header that has been through swapStyleSheetHeader. The number is left to the caller,
  // which knows the entry's place in the chain.
  QuarkStyleSheetExtras extras;
  const uint32_t flags = u16(header + 4);
  extras.styleFlags = (header[5] & 1u) | (flag(flags, 9) ? 2u : 0u) | (flag(flags, 10) ? 4u : 0u);
  extras.basedOn = i32(header + 6);
  extras.nextStyle = i32(header + 10);
  return extras;
}

}  // namespace

// A style sheet's or H&J set's name: a counted UTF-16 string from 2048, a
// 64-byte field holding a C string before.
VKString *QuarkStyleRecordReader::readStyleName() {
  VKDocument &document = context_.document;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager->formatVersion >= 2048) return manager->readString();
  uint8_t field[kNameFieldSize] = {};
  manager->readBytes(field, kNameFieldSize);
  // Forces an end inside the field, so strlen stops there even when all 64 bytes are text; a name
  // keeps at most 63 bytes.
  field[kNameFieldSize - 1] = 0;
  const auto length = static_cast<int64_t>(std::strlen(reinterpret_cast<const char *>(field)));
  return VKQuarkTextToString(manager, &document, field, length, textEncoding_);
}

// Covers all 24 bytes in place: five 16-bit words, one word of bit fields at 4, and 32-bit values
// at 6, 10 and 14. Call it once per header, before any field is read; a second call would undo the
// first.
void QuarkStyleRecordReader::swapStyleSheetHeader(uint8_t *header) const {
  if (context_.littleEndian()) return;
  for (int32_t at : {0, 2, 18, 20, 22}) reverse16(header + at);
  convertLayout(header + 4, 2, kStyleFlagLayout);
  for (int32_t at : {6, 10, 14}) reverse32(header + at);
}

void QuarkStyleRecordReader::readParagraphStyleSheets() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  const int32_t version = manager->formatVersion;
  styles.styleSheets = VKRef<VKArray>::adopt(new VKArray());
  styles.styleSheetExtras.clear();
  const int32_t stored = manager->read32();
  const int64_t paragraphSize = formats_.paragraphFormatSize1792(version);
  const int64_t characterSize = formats_.characterFormatSize1792(version, false);
  // Name, tabs and id are left out of the size, so it is a lower bound for an entry and the count
  // stays an upper bound on what can fit. The unbounded number is kept in stored for the ids
  // below.
  const int64_t count = chainCount(stored, kHeaderSize + paragraphSize + characterSize);
  // Reused for each entry. The sizes given for the version must not exceed these, since that many
  // bytes are read into them.
  std::vector<uint8_t> paragraph(652), character(504);
  for (int64_t index = 0; index < count && manager->readFailed == 0; ++index) {
    auto sheet = VKRef<VKParaStyle>::adopt(new VKParaStyle());
    VKParaStyleRec &rec = sheet.get()->record;
    rec.name = VKRef<VKString>::adopt(readStyleName());
    uint8_t header[kHeaderSize] = {};
    manager->readBytes(header, kHeaderSize);
    swapStyleSheetHeader(header);
    QuarkStyleSheetExtras extras = sheetExtras(header);
    // The id of the character sheet this sheet refers to, looked up once the sheet's own formats
    // have been read.
    rec.values[1] = manager->read32();
    manager->readBytes(nullptr, 4);
    rec.values[2] = manager->read16();
    extras.number = static_cast<int32_t>(index + 1);
    extras.headerValue = u16(header + 18);
    extras.tabByteOrder = u16(header + 22);
    VKData *tabs = nullptr;
    // The tabs carry their own byte order in the header word at 22, so the swap is decided by that
    // word and not by the file's order. The header must already be in host order for the
    // comparison to hold.
    formats_.readTabList(&tabs, u16(header + 22) != kVKQuarkLittleEndian);
    auto tabList = VKRef<VKData>::adopt(tabs);

    // A version's format may be shorter than the buffer; clearing it keeps the previous sheet's
    // bytes out of the tail.
    std::fill(paragraph.begin(), paragraph.end(), 0);
    manager->readBytes(paragraph.data(), paragraphSize);
    formats_.swapParagraphFormat(paragraph.data(), true);
    formats_.convertParagraphFormat(&rec.paragraphAttributes, &extras.paragraph, paragraph.data(),
                                    true);
    // The tabs come before the paragraph format in the chain but are attached after the
    // conversion, which fills the same attributes.
    rec.paragraphAttributes.tabList = tabList;
    std::fill(character.begin(), character.end(), 0);
    manager->readBytes(character.data(), characterSize);
    formats_.swapCharacterFormat(character.data(), true);
    formats_.convertCharacterFormat1792(&rec.characterAttributes, &extras.character,
                                        character.data());
    int32_t characterIndex = 0;
    // A character sheet that is found replaces the format stored in the entry, in both the
    // attributes and the extras. If none is found, the entry's own format stands.
    if (const VKCharStyle *own = styleSheets_.charStyleSheetById(rec.values[1], &characterIndex);
        own != nullptr) {
      // The converted attributes are released before the copy writes over them, so that nothing
      // they hold is lost track of.
      VKReleaseCharAttribs(&rec.characterAttributes);
      VKCopyCharAttribs(&own->record.attributes, &rec.characterAttributes);
      // The index comes from the lookup, so it is checked against the extras list before use.
      if (static_cast<size_t>(characterIndex) < styles.characterStyleSheetExtras.size())
        extras.character =
            styles.characterStyleSheetExtras[static_cast<size_t>(characterIndex)].character;
    }
    // Two bytes follow the formats from this version on. Reading them in an older file would eat
    // into the id.
    if (version >= 3584) {
      uint8_t byte = 0;
      manager->readBytes(&byte, 1);
      extras.paragraph.runFlags = byte;
      manager->readBytes(nullptr, 1);
    }
    if (version >= 5120) manager->readBytes(nullptr, 60);
    int32_t id = manager->read32();
    // An id of 0 is replaced by the stored count: in a chain that states 12 entries, it becomes
    // 12.
    if (id == 0) id = stored;
    rec.values[0] = id;
    // Tests the first word of the entry's own format, even when extras.character was taken from a
    // character sheet above.
    if (id == 1 && u16(character.data()) == 21) extras.character.typeStyle = 0;
    // Skipped only now, with the whole entry read. The number still counts skipped entries: if the
    // first is skipped, the second has number 2 but sits at index 0.
    if (isModelParagraphStyle(rec.name.get())) continue;
    styles.styleSheets.get()->addObject(sheet.get());
    styles.styleSheetExtras.push_back(extras);
  }
}

void QuarkStyleRecordReader::readCharacterStyleSheets() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  const int32_t version = manager->formatVersion;
  styles.characterStyleSheets = VKRef<VKArray>::adopt(new VKArray());
  styles.characterStyleSheetExtras.clear();
  const int32_t stored = manager->read32();
  const int64_t characterSize = formats_.characterFormatSize1792(version, false);
  // Again a lower bound per entry, without the name and the id.
  const int64_t count = chainCount(stored, kHeaderSize + characterSize);
  std::vector<uint8_t> character(504);
  for (int64_t index = 0; index < count && manager->readFailed == 0; ++index) {
    auto sheet = VKRef<VKCharStyle>::adopt(new VKCharStyle());
    VKCharStyleRec &rec = sheet.get()->record;
    rec.name = VKRef<VKString>::adopt(readStyleName());
    uint8_t header[kHeaderSize] = {};
    manager->readBytes(header, kHeaderSize);
    swapStyleSheetHeader(header);
    QuarkStyleSheetExtras extras = sheetExtras(header);
    extras.number = static_cast<int32_t>(index + 1);
    // These three header words are sign-extended, so 0xFFFF becomes -1.
    rec.values[1] = static_cast<int16_t>(u16(header + 18));
    rec.values[2] = static_cast<int16_t>(u16(header));
    rec.values[3] = static_cast<int16_t>(u16(header + 2));
    std::fill(character.begin(), character.end(), 0);
    manager->readBytes(character.data(), characterSize);
    formats_.swapCharacterFormat(character.data(), true);
    formats_.convertCharacterFormat1792(&rec.attributes, &extras.character, character.data());
    if (version >= 5120) manager->readBytes(nullptr, 60);
    int32_t id = manager->read32();
    if (id == 0) id = stored;
    rec.values[0] = id;
    // Leaves out both the sheet and its extras, which keeps the two lists in step for the index
    // used by readParagraphStyleSheets. A sheet without a name is kept.
    if (rec.name && rec.name.get()->isEqualToCString("[No character style]")) continue;
    styles.characterStyleSheets.get()->addObject(sheet.get());
    styles.characterStyleSheetExtras.push_back(extras);
  }
}

void QuarkStyleRecordReader::readHyphenationSets() {
  QuarkStyleLists &styles = styleLists_;
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return;
  const int32_t version = manager->formatVersion;
  const bool wide = version >= 2048;
  const bool convert = manager->byteOrder != kVKQuarkLittleEndian;
  styles.hyphenationSets = VKRef<VKArray>::adopt(new VKArray());
  styles.hjSets.clear();
  // Fourteen bytes of flags and small values, then 16 or 7 four-byte values: 14 + 64 = 78 and 14 +
  // 28 = 42.
  const int64_t fixedSize = wide ? 78 : 42;
  // The extra 4 bytes are the id that closes each entry; the name is not counted.
  const int64_t count = chainCount(manager->read32(), fixedSize + 4);
  for (int64_t index = 0; index < count && manager->readFailed == 0; ++index) {
    uint8_t entry[78] = {};
    manager->readBytes(entry, fixedSize);
    if (convert) {
      convertLayout(entry, 2, kStyleFlagLayout);
      reverse32(entry + 6);
      // Both layouts describe the same 16 bits and differ only in how the last six are divided.
      convertLayout(entry + 10, 2, wide ? "6b,1b,1b,1b,1b,2b,4b" : "6b,1b,1b,1b,1b,6b");
      const int values = wide ? 16 : 7;
      for (int k = 0; k < values; ++k) reverse32(entry + 14 + 4 * k);
    }
    const uint32_t head = u16(entry);
    const uint32_t options = u16(entry + 10);
    uint32_t flags = 0;
    if (flag(head, 8)) flags |= 1u << 1;
    if (flag(head, 9)) flags |= 1u << 2;
    if (flag(head, 10)) flags |= 1u << 3;
    if ((entry[12] & 1) != 0) flags |= 1u << 4;
    // The low ten option bits end up in bits 5 to 14: options of 0x41 give 0x20 here and 0x800 on
    // the next line. With bits 1 to 4 from above, the result fits the 16-bit hj.flags.
    flags |= (options & 0x3F) << 5;
    flags |= (options >> 6 & 0xF) << 11;

    auto set = VKRef<VKHandJ>::adopt(new VKHandJ());
    VKHandJRec &rec = set.get()->record;
    styles.hyphenationSets.get()->addObject(set.get());
    // The name follows the fixed values here, whereas in the sheet chains it comes first.
    rec.name = VKRef<VKString>::adopt(readStyleName());
    QuarkHJSet hj;
    hj.flags = static_cast<uint16_t>(flags);
    hj.smallestWord = entry[2];
    hj.minimumBefore = entry[3];
    hj.minimumAfter = entry[4];
    hj.hyphensInARow = entry[5];
    hj.hyphenationZone = fixed(entry + 6);
    hj.noCapitalizedBreak = entry[13];
    // Word and letter values come in pairs, 20 bytes apart in the wide form and 8 in the narrow
    // one. For k = 1 the word value is at 34 or 22, and its letter value 4 bytes further on.
    const int wordAt[3] = {14, wide ? 34 : 22, wide ? 54 : 30};
    const int letterAt[3] = {18, wide ? 38 : 26, wide ? 58 : 34};
    for (int k = 0; k < 3; ++k) {
      hj.wordSpacing[k] = fixed(entry + wordAt[k]);
      hj.letterSpacing[k] = fixed(entry + letterAt[k]);
      rec.spacing[1 + k] = hj.wordSpacing[k];
      rec.spacing[4 + k] = hj.letterSpacing[k];
    }
    rec.spacing[0] = hj.hyphenationZone;
    rec.spacing[7] = fixed(entry + (wide ? 74 : 38));
    if (version >= 3584) {
      uint8_t byte = 0;
      manager->readBytes(&byte, 1);
      rec.values[3] = byte;
    }
    // Stored in the file, not counted as in the older records, and read last because it ends the
    // entry.
    hj.id = manager->read32();
    rec.values[0] = hj.id;
    rec.values[1] = static_cast<int32_t>(flags);
    rec.values[2] = hj.smallestWord;
    styles.hjSets.push_back(hj);
  }
}

}  // namespace vkReader
