// The spreads of format 1024 and later: each spread's page list (one data
// record before 10.0, read field by field from 10.0) is brought into the
// shared page layout and built; the pages' and the spread's guides and
// XTension data follow, then the master name and the spread's item block.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKMacRoman.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/QuarkRecordFields.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

// A page list held in memory is 8 header bytes followed by 104 bytes a page, so a one-page list is
// 112 bytes long. The readers, the byte swap and the length test in readSpreadPages all rely on
// these two sizes.
constexpr int64_t kPageSize = 104;
constexpr int64_t kListHeader = 8;
constexpr int64_t kGuideEntrySize = 40;
// The widths add up to 16 bits. They are needed because the two byte orders pack bit-fields from
// opposite ends of the word, so reversing the two bytes alone would leave the fields in the wrong
// bits.
constexpr char kPageFlagLayout[] = "4b,2b,1b,1b,1b,7b";
constexpr int32_t kOnePoint = 0x10000;

int16_t loadS16(const uint8_t *at, bool little) {
  return static_cast<int16_t>(VKLoad16(at, VKByteOrderLittleIf(little)));
}
int32_t loadS32(const uint8_t *at, bool little) {
  return static_cast<int32_t>(VKLoad32(at, VKByteOrderLittleIf(little)));
}
void put16(uint8_t *at, int32_t value) { VKStoreLE16(at, static_cast<uint16_t>(value)); }

// A 16-bit bit-field word of a big-endian file into host bit order.
uint16_t convertFlags(const uint8_t *at, bool little, const char *layout) {
  // A little-endian file already has its fields in host order, so the layout is not applied to it.
  if (little) return VKLoadLE16(at);
  uint8_t converted[2] = {};
  VKConvertRecordLayout(at, converted, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian, layout);
  return VKLoadLE16(converted);
}

}  // namespace

// Brings a page list in the shared 104-byte layout from big-endian file order to host order, in
// place. It must run exactly once on a list: a second run would turn the words back again. Lists
// of little-endian files pass through untouched, so callers need not test the byte order.
void QuarkDocument::swapPageList(VKData *pageList) const {
  if (pageList == nullptr || fileManager_ == nullptr ||
      fileManager_->byteOrder == kVKQuarkLittleEndian)
    return;
  uint8_t *bytes = pageList->bytes();
  const int64_t length = pageList->length();
  if (bytes == nullptr || length < kListHeader) return;
  std::reverse(bytes, bytes + 2);
  // The number of entries comes from the length of the data, not from the stored count, so a wrong
  // count cannot take the loop past the end. A partial entry at the tail is left alone.
  const int64_t pages = (length - kListHeader) / kPageSize;
  for (int64_t page = 0; page < pages; ++page) {
    uint8_t *entry = bytes + kListHeader + kPageSize * page;
    // These offsets are the 4-byte fields and those of the next line the 2-byte ones. The four
    // characters at 32 to 38 are swapped one by one, and single-byte fields such as the one at 30
    // are left out. A field added to the layout has to be added here too.
    for (int at : {0, 4, 8, 12, 40, 44, 48, 52, 60}) std::reverse(entry + at, entry + at + 4);
    for (int at : {24, 28, 32, 34, 36, 38, 56, 58, 70}) std::reverse(entry + at, entry + at + 2);
    put16(entry + 26, convertFlags(entry + 26, false, kPageFlagLayout));
  }
}

// Widens a record of a format before 2048 to the shared layout. Its header is 4 bytes and its
// entries are 100 bytes from format 1280, 64 before; two pages of format 1536 thus need 4 + 200
// bytes and become 8 + 208. The caller owns the result, which is null when the record is too short
// or counts no pages.
VKData *QuarkDocument::rebuildPageList(const VKData *record, int32_t count) const {
  const bool little = fileManager_->byteOrder == kVKQuarkLittleEndian;
  const int64_t entrySize = fileManager_->formatVersion >= 1280 ? 100 : 64;
  const uint8_t *in = record->bytes();
  // A record that does not hold every page it counts is refused.
  if (in == nullptr || count <= 0 || record->length() < 4 + entrySize * count) return nullptr;
  auto *list = new VKData(kListHeader + kPageSize * count, 1, 0, 1, true);
  uint8_t *out = list->bytes();
  if (out == nullptr) {
    list->release();
    return nullptr;
  }
  std::memcpy(out, in, 4);
  for (int32_t page = 0; page < count; ++page) {
    const uint8_t *from = in + 4 + entrySize * page;
    uint8_t *entry = out + kListHeader + kPageSize * page;
    // Kept in file order: swapPageList converts the whole list.
    std::memcpy(entry, from, 28);
    // From here the offsets differ: the old entry has its four one-byte characters at 28 to 31,
    // where the new one has other fields, so what followed them moves up and the characters are
    // widened separately below.
    std::memcpy(entry + 28, from + 32, 2);
    entry[30] = from[34];
    std::memcpy(entry + 40, from + 36, 16);
    std::memcpy(entry + 56, from + 52, 4);
    std::memcpy(entry + 60, from + 56, 4);
    int32_t used = 0;
    for (int unit = 0; unit < 4; ++unit) {
      uint8_t byte = from[28 + unit];
      char16_t value = byte;
      if (byte > 127) {
        // Characters above 127 are Windows ANSI in little-endian files and Mac Roman in the
        // others. The first are taken to Mac Roman so that one table leads to Unicode for both; a
        // byte that falls below 128 on the way is used as it is.
        if (little) byte = VKWinAnsiToMacRoman(byte);
        value = byte >= 128 ? VKMacRomanToUnicode(byte) : byte;
      }
      // The unit is stored in file order, like the copied fields around it, because swapPageList
      // will reverse it with the rest.
      const uint16_t stored = little ? value : VKReverseBytes16(value);
      std::memcpy(entry + 32 + 2 * unit, &stored, 2);
      if (value != 0) ++used;
    }
    // The number of non-zero characters, also in file order. For a big-endian file 2 is stored as
    // 0x0200, which swapPageList turns back into 2.
    const uint16_t usedStored =
        little ? static_cast<uint16_t>(used) : static_cast<uint16_t>(used << 8);
    std::memcpy(entry + 70, &usedStored, 2);
  }
  return list;
}

// Reads one guide list of format 2560 or later from the stream into a buffer with the entries in
// file order, which readSpreadGuideList decodes later. The caller owns the result; null means a
// negative total, a failed read of the head or no memory.
VKData *QuarkDocument::readGuideList() {
  QuarkFileMgr *manager = fileManager_;
  uint8_t head[8] = {};
  manager->readBytes(head, 8);
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  // Three counts are added, and all their entries must be read to keep the stream in step,
  // although readSpreadGuideList makes guides from the first two counts only.
  const int32_t n = loadS16(head, little) + loadS16(head + 2, little) + loadS16(head + 4, little);
  if (n < 0 || manager->readFailed != 0) return nullptr;
  auto *list = new VKData(kGuideEntrySize * n + 48, 1, 0, 1, true);
  uint8_t *bytes = list->bytes();
  if (bytes == nullptr) {
    list->release();
    return nullptr;
  }
  if (n > 0) {
    std::memcpy(bytes, head, 8);
    manager->readBytes(bytes + 8, kGuideEntrySize * n);
    // The records belonging to marked entries follow the whole array, in entry order. They are
    // read to get past them, and the mark is cleared because its record is then gone from the
    // stream.
    for (int32_t entry = 0; entry < n; ++entry) {
      if (manager->filePosition > manager->fileLength || manager->readFailed != 0) break;
      uint8_t *word = bytes + 8 + kGuideEntrySize * entry + 36;
      if (loadS32(word, little) != 0) {
        std::memset(word, 0, 4);
        manager->readRawDataRecord(nullptr);
      }
    }
  }
  return list;
}

// Reads the page list of the next spread into the shared layout and host order. Failure is shown
// by leaving pageList empty, which readSpreadPages turns into an error. The three guide and
// XTension outputs are filled from format 2560 only, where that data lies between the pages'
// fields; before it, readSpreadPages reads it from the stream afterwards.
void QuarkDocument::readPageList(VKRef<VKData> *pageList, std::vector<VKRef<VKData>> *pageGuides,
                                 std::vector<VKRef<VKData>> *pageXTensions,
                                 VKRef<VKData> *spreadGuides) {
  QuarkFileMgr *manager = fileManager_;
  uint32_t &readerFlags = manager->documentSettings.readerFlags;
  const int32_t version = manager->formatVersion;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  *pageList = VKRef<VKData>();
  if (version < 2560) {
    VKRef<VKData> record = readQuarkRecord(manager);
    if (!record || record.get()->length() < 4) return;
    const int32_t count = loadS16(record.get()->bytes(), little);
    if (count < 0) return;
    if ((readerFlags & kQuarkFirstSpreadCheck) != 0) {
      // The check works once: the flag is dropped before the count is tested, so the first list
      // must have exactly one page and later ones may have more. buildSpreads raises it before the
      // master spreads and drops it before a retry.
      readerFlags &= ~kQuarkFirstSpreadCheck;
      if (count != 1) return;
    }
    // From format 2048 the record already has the shared layout. The rebuilt list is still in file
    // order, so the swap below serves both cases.
    if (version < 2048) {
      record = VKRef<VKData>::adopt(rebuildPageList(record.get(), count));
      if (!record) return;
    }
    swapPageList(record.get());
    *pageList = record;
    return;
  }

  manager->readBytes(nullptr, 1);
  uint8_t countBytes[2] = {};
  manager->readBytes(countBytes, 2);
  const int32_t count = loadS16(countBytes, little);
  if (count < 1 || count > 255 || manager->readFailed != 0) return;
  if ((readerFlags & kQuarkFirstSpreadCheck) != 0) {
    readerFlags &= ~kQuarkFirstSpreadCheck;
    if (count != 1) return;
  }
  auto list = VKRef<VKData>::adopt(new VKData(kListHeader + kPageSize * count, 1, 0, 1, true));
  uint8_t *bytes = list.get()->bytes();
  if (bytes == nullptr) return;
  // The count goes in unswapped, as swapPageList at the end reverses it together with the entries.
  std::memcpy(bytes, countBytes, 2);
  manager->readBytes(bytes + 2, 2);
  pageGuides->assign(static_cast<size_t>(count), VKRef<VKData>());
  pageXTensions->assign(static_cast<size_t>(count), VKRef<VKData>());
  for (int32_t page = 0; page < count && manager->readFailed == 0; ++page) {
    uint8_t *entry = bytes + kListHeader + kPageSize * page;
    struct Field {
      int at;
      int size;
    };
    // The fields in the order of the stream, which is not that of the layout: the one at 4 comes
    // after the one at 12. Sorting the table would misplace data. The sizes add up to 59 bytes a
    // page.
    static const Field kFields[] = {{0, 4},  {8, 4},  {12, 4}, {4, 4},  {24, 2}, {26, 2}, {28, 2},
                                    {30, 1}, {32, 8}, {40, 4}, {44, 4}, {48, 4}, {52, 4}, {56, 2},
                                    {58, 2}, {60, 4}, {68, 1}, {69, 1}, {70, 2}};
    for (const Field &field : kFields) manager->readBytes(entry + field.at, field.size);
    if (version >= 2592) {
      const QuarkFileMgr::Place place = manager->place();
      uint8_t word[4] = {};
      manager->readBytes(word, 4);
      // Format 2592 may or may not have these 12 bytes. A positive first word is taken to belong
      // to the guide list that follows, so the reader goes back before it; otherwise the other 8
      // bytes are passed over too.
      if (version == 2592 && loadS32(word, little) > 0) {
        manager->returnTo(place, false);
      } else {
        manager->readBytes(nullptr, 4);
        manager->readBytes(nullptr, 4);
      }
    }
    if (version >= 3328) {
      uint8_t flag = 0;
      manager->readBytes(&flag, 1);
      if (flag != 0) {
        // This string is read without deciphering, and the setting is put back afterwards for the
        // records that follow. Its text is dropped at once; the read serves to move past it.
        const int32_t enciphered = manager->recordsEnciphered;
        manager->recordsEnciphered = 0;
        VKRef<VKString>::adopt(manager->readString());
        manager->recordsEnciphered = enciphered;
      }
    }
    (*pageGuides)[static_cast<size_t>(page)] = VKRef<VKData>::adopt(readGuideList());
    (*pageXTensions)[static_cast<size_t>(page)] = readQuarkRecord(manager, true);
  }
  swapPageList(list.get());
  *pageList = list;
  *spreadGuides = VKRef<VKData>::adopt(readGuideList());
}

// Reads one spread from its page list to its item block, for masters and ordinary spreads alike.
// It returns 0 or a negative status: -7 without a file manager, -2 when cancelled, -3 for an
// unusable page list, or else what buildSpread or readPageItemBlocks reports. The steps follow the
// order of the stream, so data that is not wanted must still be read.
int32_t QuarkDocument::readSpreadPages(int32_t index) {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return -7;
  if (isCancelled()) return -2;
  const int32_t version = manager->formatVersion;
  const bool little = manager->byteOrder == kVKQuarkLittleEndian;
  const bool master = (manager->documentSettings.passFlags & kQuarkPassReadingMasters) != 0;
  manager->readBytes(nullptr, 2);
  VKRef<VKData> pageList;
  std::vector<VKRef<VKData>> pageGuides;
  std::vector<VKRef<VKData>> pageXTensions;
  VKRef<VKData> spreadGuides;
  readPageList(&pageList, &pageGuides, &pageXTensions, &spreadGuides);
  const int64_t length = pageList ? pageList.get()->length() : 0;
  // Beyond the header the list must be made of whole entries: 112 or 216 bytes pass, 150 does not.
  if (length == 0 || length == 0x9E0000 || (length - kListHeader) % kPageSize != 0 ||
      length < kListHeader) {
    manager->readFailed = 1;
    return -3;
  }
  int16_t pages = 0;
  // The count is in host order by now. It is held to the entries really present, so the loops
  // below stay within the list.
  std::memcpy(&pages, pageList.get()->bytes(), 2);
  pages = static_cast<int16_t>(std::clamp<int64_t>(pages, 0, (length - kListHeader) / kPageSize));
  // The first two master entries get no spread in the model. Their records are still read below,
  // and the master at index 2 is the first in the dictionary.
  if (!master || index >= 2) {
    const int32_t status = buildSpread(index, pageList.get());
    if (status != 0) return status;
  }
  counters.pageCounter = static_cast<int16_t>(counters.pageCounter + pages);
  for (int32_t page = 0; page < pages && manager->readFailed == 0; ++page) {
    // The counter has already been moved past this spread. If it stood at 3 and the spread has two
    // pages, it is now 5 and the pages are numbered 4 and 5.
    const auto number = static_cast<int16_t>(counters.pageCounter - pages + 1 + page);
    if (version < 2560) {
      // Before format 2560 each page's guides and XTension data come alternately from the stream
      // at this point; later formats had them read by readPageList, and here they are only
      // applied.
      readGuides(page);
      navigation.readXTensionData(number, nullptr);
    } else {
      const auto at = static_cast<size_t>(page);
      if (at < pageGuides.size() && pageGuides[at]) readSpreadGuideList(pageGuides[at].get(), page);
      if (at < pageXTensions.size() && pageXTensions[at])
        navigation.readXTensionData(number, pageXTensions[at].get());
    }
  }
  if (version < 2560) {
    readGuides(-1);
  } else {
    if (spreadGuides) readSpreadGuideList(spreadGuides.get(), -1);
    manager->readDataRecord(nullptr);
  }
  if (version < 2560 && little) skipExtraPageRecords();
  navigation.readXTensionData(0, nullptr);
  // The name record is read for every spread, since the item block lies behind it, but it is used
  // only for masters that have a place in the model.
  VKRef<VKData> name = readQuarkRecord(manager);
  if (name && master && index >= 2) nameMasterSpread(index, name.get());
  return readPageItemBlocks(index);
}

void QuarkDocument::readGuides(int32_t pageIndex) {
  VKRef<VKData> list = readQuarkRecord(fileManager_);
  if (list) readSpreadGuideList(list.get(), pageIndex);
}

// Turns one guide list into guide items on the spread built last, so it has to run after
// buildSpread and before the next spread. A pageIndex of -1 means the guides of the spread itself.
// The list is in file byte order, which the field reader resolves.
void QuarkDocument::readSpreadGuideList(const VKData *list, int32_t pageIndex) {
  QuarkFileMgr *manager = fileManager_;
  if (list == nullptr || list->length() <= 8) return;
  const int32_t version = manager->formatVersion;
  const QuarkRecordFields fields{list->bytes(), list->length(),
                                 manager->byteOrder == kVKQuarkLittleEndian};
  // From 5.0 three counts and 40-byte entries, before two counts and
  // 14-byte entries.
  const bool wide = version >= 1280;
  const int32_t vertical = fields.s16(0);
  const int32_t horizontal = fields.s16(2);
  if (vertical < 0 || horizontal < 0) return;
  const int64_t first = wide ? 8 : 4;
  const int64_t size = wide ? 40 : 14;
  VKBinaryDict *spreads = (manager->documentSettings.passFlags & kQuarkPassReadingMasters) != 0
                              ? dataRec->masterSpreads
                              : dataRec->spreads;
  for (int32_t entry = 0; entry < vertical + horizontal && manager->readFailed == 0; ++entry) {
    const int64_t at = first + size * static_cast<int64_t>(entry);
    if (at + size > fields.length) break;
    // Before 10.0 a marked entry is followed in the stream by a record.
    if (wide && version < 2560 && fields.s32(at + 36) != 0) manager->readRawDataRecord(nullptr);
    // The vertical guides come first in the array, then the horizontal ones, so the entry's place
    // tells its direction.
    const bool isVertical = entry < vertical;
    // The origins are in points (as the item bounds add them), so they are
    // added to the 16.16 position as 16.16.
    const double origin = isVertical ? positions[1] : positions[0];
    // One point is taken off the stored position: 73 points with an origin of 0 gives 72. The sum
    // is made in 64 bits so that it cannot overflow before the range test.
    const auto position =
        static_cast<int64_t>(fields.s32(at)) - kOnePoint + static_cast<int64_t>(origin * 65536.0);
    // Only positions above 0 and below 3456 points (0xD800000 / 65536) are kept. The entry's own
    // record has been read by then, so skipping a guide leaves the stream in step.
    if (position <= 0 || position >= 0xD800000 || spreads == nullptr || spreads->count() == 0)
      continue;
    auto *spread = static_cast<VKSpread *>(spreads->objectAtIndex(spreads->count() - 1));
    auto guide = VKRef<VKPageItem>::adopt(new VKPageItem(dataRec));
    VKInitPageItemRecord(dataRec, &guide.get()->record);
    auto data = VKRef<VKData>::adopt(new VKData(sizeof(VKGuideRec), 1, 0, 1, true));
    auto *record = reinterpret_cast<VKGuideRec *>(data.get()->bytes());
    if (record == nullptr) continue;
    *record = VKGuideRec{};
    record->Location = VKQuarkFixedToDouble(static_cast<int32_t>(position));
    record->Orientation = isVertical ? kVKGuideVertical : kVKGuideHorizontal;
    record->ViewThreshold = dataRec->guidePreference.RulerGuidesViewThreshold;
    record->FitToPage = pageIndex != -1 ? 1 : 0;
    // The document's guide colour stands unless the id below is found, so an unknown id falls back
    // to it.
    record->GuideColor = dataRec->guidePreference.RulerGuidesColor;
    // A guide of its own colour names it among the document's guide colours.
    if (const int32_t colourId = fields.s32(at + 4); colourId != 0) {
      for (const QuarkGuideColor &colour : navigation.guideColors()) {
        if (colour.id != colourId) continue;
        record->GuideColor = VKAddStockColor(dataRec, colour.rgb);
        break;
      }
    }
    // QuarkXPress also gives each guide the document's snap-to setting;
    // the model's guide holds only what a package's Guide element says,
    // and snapping stays the document's own (its GuideSnapto preference).
    record->GuideZone = dataRec->viewPreference.GuideSnaptoZone;
    record->Self = VKNextObjectID(dataRec);
    record->PageIndex = pageIndex;
    // Before format 2560 the flag word goes through a bit layout, because its bit order depends on
    // the byte order of the file; either of its two lowest bits locks the guide.
    const uint16_t flags = version >= 2560   ? fields.u16(at + 12)
                           : version >= 1280 ? quarkBitFields(fields, at + 12, "1b,1b,1b,5b,1B")
                                             : quarkBitFields(fields, at + 12, "1b,1b,1b,13b");
    record->Locked = (flags & 3) != 0 ? 1 : 0;
    // The guide's own record travels in the item's rare buffer, so it must be attached before the
    // item is placed.
    guide.get()->record.rare->buffer = data;
    placeGuide(spread, guide.get());
  }
}

void QuarkDocument::skipExtraPageRecords() {
  QuarkFileMgr *manager = fileManager_;
  VKRef<VKData> record = readQuarkRecord(manager);
  if (record && manager->isLibrary()) {
    manager->readDataRecord(nullptr);
    manager->readDataRecord(nullptr);
  }
}

// Gives a master spread its prefix and base name. Generated ones are made first and a stored name
// then replaces the parts it supplies, so an empty or unreadable name still leaves the master
// named.
void QuarkDocument::nameMasterSpread(int32_t index, const VKData *record) {
  if (dataRec->masterSpreads == nullptr || index < 2) return;
  auto *spread = static_cast<VKSpread *>(dataRec->masterSpreads->objectAtIndex(index - 2));
  if (spread == nullptr) return;
  const int32_t number = index - 2;
  std::u16string prefix;
  if (number / 26 != 0) prefix += static_cast<char16_t>(u'A' + number / 26);
  // The place in the dictionary picks the letter: 0 gives "A", 25 gives "Z".
  prefix += static_cast<char16_t>(u'A' + number % 26);
  // Without a stored name the master is called as QuarkXPress calls it:
  // the localized word, a space and the prefix ("Master A").
  VKUniStr1024 word = {};
  VKLocalizedUniStr(&kVKLocalizedMaster, &word);
  std::u16string name(word.units, word.count);
  name += u' ';
  name += prefix;
  // A stored name "prefix-name" gives both; one without a dash is the name.
  const auto splitName = [&](const std::u16string &whole) {
    // The first dash divides: "B-Left-Right" gives the prefix "B" and the name "Left-Right".
    // Without a dash the generated letter stays as the prefix.
    const size_t dash = whole.find(u'-');
    if (dash != std::u16string::npos) {
      prefix = whole.substr(0, dash);
      name = whole.substr(dash + 1);
    } else if (!whole.empty()) {
      name = whole;
    }
  };
  if (record != nullptr && record->length() > 0 && fileManager_->formatVersion >= 2048) {
    // UTF-16 units in file order, brought into host order; a first unit 0
    // is no name. A name keeps at most the 1,024 units the swap converts.
    const bool little = fileManager_->byteOrder == kVKQuarkLittleEndian;
    std::vector<uint16_t> units(
        static_cast<size_t>(std::min<int64_t>(record->length() / 2, kVKUniStrMaxLength)));
    std::memcpy(units.data(), record->bytes(), units.size() * 2);
    VKSwap16Array(units.data(), static_cast<int32_t>(units.size()), little ? 0 : 1);
    std::u16string whole(units.begin(), units.end());
    const size_t end = whole.find(u'\0');
    if (end != std::u16string::npos) whole.resize(end);
    splitName(whole);
  } else if (record != nullptr && record->length() > 0) {
    const uint8_t *bytes = record->bytes();
    int64_t start = 0;
    int64_t count = record->length();
    // Big-endian files start the name with a length byte, held here to the bytes present, while
    // little-endian ones start with the text itself. In both a zero byte ends it sooner.
    if (fileManager_->byteOrder != kVKQuarkLittleEndian) {
      start = 1;
      count = std::min<int64_t>(bytes[0], count - 1);
    }
    const void *end = std::memchr(bytes + start, 0, static_cast<size_t>(count));
    if (end != nullptr) count = static_cast<const uint8_t *>(end) - (bytes + start);
    VKRef<VKString> text =
        VKRef<VKString>::adopt(VKQuarkTextToString(this, bytes + start, count, textEncoding));
    if (text) {
      const std::u16string whole(text.get()->uniChars(), static_cast<size_t>(text.get()->length()));
      splitName(whole);
    }
  }
  spread->record.NamePrefix = VKRef<VKString>::adopt(new VKString(prefix.data(), prefix.size()));
  spread->record.BaseName = VKRef<VKString>::adopt(new VKString(name.data(), name.size()));
}

}  // namespace vkReader
