// The XTension data records of pages, spreads, layouts and the document:
// tagged entries for layers, hyperlinks and anchors, go-to-page targets,
// index entries and settings, bookmarks, the document bleed, guide colours,
// the extensions in use and flags on the current layout. Every entry is read
// within its own length; what cannot be read ends the record.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKRightToLeftDefaults.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

constexpr uint32_t kTagLayers = VKFileTypeCode("QLY\x05");
constexpr uint32_t kTagTemporaryLayers = VKFileTypeCode("BDA\x01");
constexpr uint32_t kTagTemporaryVisibility = VKFileTypeCode("BDA\0");
constexpr uint32_t kTagHyperlinks = VKFileTypeCode("HYP\0");
constexpr uint32_t kTagGoToPage = VKFileTypeCode("HYP\x03");
constexpr uint32_t kTagIndexEntries = VKFileTypeCode("IND\0");
constexpr uint32_t kTagIndexSettings = VKFileTypeCode("IND\x01");
constexpr uint32_t kTagIndexLevels = VKFileTypeCode("IND\x02");
constexpr uint32_t kTagBookmarks = VKFileTypeCode("BKMN");
constexpr uint32_t kTagBookmarkNesting = VKFileTypeCode("BKMS");
constexpr uint32_t kTagBleed = VKFileTypeCode("LBAX");
constexpr uint32_t kTagGuideColors = VKFileTypeCode("CKUg");
constexpr uint32_t kTagExtensions = VKFileTypeCode("QRQX");
constexpr uint32_t kTagExtensionsZ = VKFileTypeCode("QRQZ");
constexpr uint32_t kTagLayoutFlag = VKFileTypeCode("QCOL");
constexpr uint32_t kTagLayoutFlagZ = VKFileTypeCode("QCOZ");
constexpr uint32_t kTagLayoutValue = VKFileTypeCode("QCOS");
constexpr uint32_t kTagBleedRecord = VKFileTypeCode("XPTR");
constexpr uint32_t kTagExtensionList = VKFileTypeCode("XIST");
constexpr uint32_t kTagTableStyles = VKFileTypeCode("SMVT");

// Lets readXTensionData tell a byte-reversed tag from an unknown one. A tag handled in
// readXTensionEntry but left out here is recognised only when stored in its big-endian spelling.
// kTagBleedRecord is absent because it marks records inside a bleed entry, not an entry.
constexpr uint32_t kKnownTags[] = {kTagLayers,        kTagTemporaryLayers, kTagTemporaryVisibility, kTagHyperlinks,
                                   kTagGoToPage,      kTagIndexEntries,    kTagIndexSettings,       kTagIndexLevels,
                                   kTagBookmarks,     kTagBookmarkNesting, kTagBleed,               kTagGuideColors,
                                   kTagExtensions,    kTagExtensionsZ,     kTagLayoutFlag,          kTagLayoutFlagZ,
                                   kTagLayoutValue,   kTagExtensionList,   kTagTableStyles};

// Four bytes of length, four of tag and four unused.
constexpr int64_t kEntryHead = 12;
constexpr int32_t kMaxLinkTextUnits = 1024;

// A new string of UTF-16 units; an empty one for none.
VKString *unitString(const char16_t *units, int64_t count) {
  return count > 0 && units != nullptr ? new VKString(units, count) : new VKString("");
}

bool isKnownTag(uint32_t tag) { return std::find(std::begin(kKnownTags), std::end(kKnownTags), tag) != std::end(kKnownTags); }

// An entry is a cursor over its data, never moved: fields are read at their
// offsets in the cursor's order, a field outside the entry reading as 0.
bool fits(const VKByteCursor &entry, int64_t offset, int64_t count) {
  // Subtracts count from the length rather than adding it to offset, so a huge offset cannot
  // overflow. A count of 0 still fits at the very end of the entry.
  return offset >= 0 && count >= 0 && offset <= entry.length() - count;
}
// Makes no bounds check, so test the range with fits before reading through the pointer.
const uint8_t *bytesAt(const VKByteCursor &entry, int64_t offset) { return entry.current() + offset; }
int16_t int16At(const VKByteCursor &entry, int64_t offset) { return static_cast<int16_t>(entry.value16At(offset)); }
int32_t int32At(const VKByteCursor &entry, int64_t offset) { return static_cast<int32_t>(entry.value32At(offset)); }
// The entry's bytes in another order.
VKByteCursor inOrder(const VKByteCursor &entry, VKByteOrder order) {
  return VKByteCursor(entry.current(), entry.length(), order);
}
// count bytes of the entry from offset as an entry of their own.
VKByteCursor part(const VKByteCursor &entry, int64_t offset, int64_t count) {
  return VKByteCursor(bytesAt(entry, offset), count, entry.order());
}

// The two orders of the file manager: the file's, and the second mark's that
// some XTension fields follow. Texts of UTF-16 units and fields read "as
// stored" are in the reader's host (little-endian) order.
VKByteOrder fileOrder(const QuarkFileMgr *manager) {
  return VKByteOrderLittleIf(manager->byteOrder == kVKQuarkLittleEndian);
}
VKByteOrder secondOrder(const QuarkFileMgr *manager) {
  return VKByteOrderLittleIf(manager->secondByteOrder == kVKQuarkLittleEndian);
}
constexpr VKByteOrder kHostOrder = VKByteOrder::littleEndian;

// count UTF-16 units in host order from offset (as many as fit).
std::vector<char16_t> hostUnits(const VKByteCursor &entry, int64_t offset, int64_t count) {
  const VKByteCursor host = inOrder(entry, kHostOrder);
  // The result has count units, or none for a negative count. The count sizes the allocation, so
  // callers first limit it to what the entry holds.
  std::vector<char16_t> units(static_cast<size_t>(std::max<int64_t>(count, 0)));
  for (size_t k = 0; k < units.size(); ++k) units[k] = static_cast<char16_t>(host.value16At(offset + 2 * static_cast<int64_t>(k)));
  return units;
}

}  // namespace

// An 8-bit text at offset: length-prefixed in "MM" files (unless plain is
// set), else 0-terminated, cut at the entry's end. *size receives the bytes
// it takes in the entry, its length or terminating byte included.
static VKString *entryText8(const QuarkDocument *document, const VKByteCursor &entry, int64_t offset, bool prefixed,
                            int64_t *size) {
  *size = 0;
  // Null with *size 0 means there was no byte left. Even an empty text takes one byte, so callers
  // can tell the two apart by the size.
  if (!fits(entry, offset, 1)) return nullptr;
  const int64_t room = entry.length() - offset;
  int64_t start = offset;
  int64_t count = 0;
  if (prefixed) {
    start = offset + 1;
    // A prefix of 10 with 6 bytes of room gives 5 characters and a size of 6.
    count = std::min<int64_t>(entry.byteAt(offset), room - 1);
    *size = 1 + count;
  } else {
    const void *end = std::memchr(bytesAt(entry, offset), 0, static_cast<size_t>(room));
    // Without a terminator the text takes all the room, and no extra byte is counted for it: "ab"
    // and a 0 give count 2 and size 3, while three non-zero bytes at the end give 3 and 3.
    count = end != nullptr ? static_cast<const uint8_t *>(end) - bytesAt(entry, offset) : room;
    *size = std::min<int64_t>(count + 1, room);
  }
  return VKQuarkTextToString(document, bytesAt(entry, start), count, document->textEncoding);
}

bool QuarkDocument::pascalTexts() const {
  return fileManager_ != nullptr && fileManager_->byteOrder != kVKQuarkLittleEndian;
}

// Walks one record and passes each entry to readXTensionEntry together with source, which decides
// how some of them are used. A null data makes it fetch the next raw record from the file manager.
// Damage ends the walk but keeps what was read before it, and the result is 0 in either case.
int32_t QuarkDocument::readXTensionData(int32_t source, VKData *data) {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return 0;
  // Holds the fetched record until the function returns, because the cursors below point into its
  // bytes. Data passed in by the caller stays the caller's.
  VKRef<VKData> owned;
  if (data == nullptr) {
    VKData *raw = nullptr;
    manager->readRawDataRecord(&raw);
    owned = VKRef<VKData>::adopt(raw);
    data = owned.get();
  }
  // Visibility entries refer to temporary layers by position, so layers of an earlier record must
  // not be left in the list.
  xtensionTemporaryLayers.clear();
  // Each entry: its data length (file order), a tag, 4 unused bytes, the
  // data and a pad byte to an even offset.
  VKByteCursor record(data != nullptr ? data->bytes() : nullptr, data != nullptr ? data->length() : 0,
                      fileOrder(manager));
  // Asks for one byte more than the head, so an entry without data in the last 12 bytes is not
  // visited.
  while (record.remaining() >= kEntryHead + 1) {
    int32_t dataLength = 0;
    record.readInt32(&dataLength);
    // The length is already consumed, so 8 bytes of head remain before the data. With 20 bytes
    // left at the entry's start, 16 remain here and the data may take at most 8.
    if (dataLength < 0 || dataLength > record.remaining() - (kEntryHead - 4)) break;
    // Tags may be stored in either order whatever the file's own order. The reversed spelling is
    // taken only when the stored one is unknown and the reversed one is known.
    uint32_t tag = VKLoadBE32(record.current());
    if (!isKnownTag(tag) && isKnownTag(VKReverseBytes32(tag))) tag = VKReverseBytes32(tag);
    VKByteCursor entry;
    record.skip(kEntryHead - 4);
    record.takeCursor(dataLength, &entry);
    // Only a hyperlink entry of an unsupported kind returns false; other entries that cannot be
    // read are skipped quietly.
    if (!readXTensionEntry(source, tag, entry)) {
      VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17, "XTension Data");
      break;
    }
    // Five bytes of data at the start of a record end at 12 + 5 = 17, so the next entry begins at
    // 18.
    if ((record.position() & 1) != 0) record.skip(1);
  }
  xtensionTemporaryLayers.clear();
  // Index entries, settings and levels arrive as separate entries, as do bookmarks and their
  // nesting, so both steps wait until the whole record has been walked.
  buildIndexTopics();
  nestBookmarks();
  return 0;
}

bool QuarkDocument::readXTensionEntry(int32_t source, uint32_t tag, const VKByteCursor &entry) {
  QuarkFileMgr *manager = fileManager_;
  const int32_t version = manager->formatVersion;
  const VKByteCursor second = inOrder(entry, secondOrder(manager));
  switch (tag) {
    case kTagLayers:
      readXTensionLayers(entry);
      return true;
    case kTagTemporaryLayers:
      // Only the first such entry with a source of 0 or less is used. The flag is set before
      // reading, so an entry that yields no layers uses up the turn as well.
      if (source <= 0 && !temporaryLayersRead) {
        temporaryLayersRead = true;
        readTemporaryLayers(entry);
      }
      return true;
    case kTagTemporaryVisibility:
      // Works only after a temporary layers entry in the same record. With no layers listed the
      // flag stays unset, so a later record can still supply the visibility.
      if (source <= 0 && !temporaryVisibilityRead && !xtensionTemporaryLayers.empty()) {
        temporaryVisibilityRead = true;
        for (size_t k = 0; k < xtensionTemporaryLayers.size(); ++k) {
          // The layer's position in the list picks the byte, not its number: the third one (k = 2)
          // uses offset 50, and bit 0 there means visible.
          const int64_t offset = 46 + 2 * static_cast<int64_t>(k);
          if (!fits(entry, offset, 1)) break;
          xtensionTemporaryLayers[k].visible = (entry.byteAt(offset) & 1) != 0;
        }
      }
      return true;
    case kTagHyperlinks: {
      const bool read = readXTensionHyperlinks(source, entry);
      // Runs even when reading failed, so links and anchors collected before the failure are still
      // processed.
      buildHyperlinks();
      return read;
    }
    case kTagGoToPage:
      if (fits(entry, 4, 2)) {
        // The first byte 1 marks a little-endian target.
        const uint16_t target = inOrder(entry, VKByteOrderLittleIf(entry.byteAt(0) == 1)).value16At(4);
        // Keyed by target page, so a later entry for the same page replaces the earlier one.
        goToPages[target] = QuarkGoToPage{target, source};
      }
      return true;
    case kTagIndexEntries:
      readXTensionIndexEntries(entry);
      return true;
    case kTagIndexSettings:
      // The last of the five values lies at 6 + 2 * 4 = 14 and ends at 16, so a shorter entry is
      // ignored whole and read stays unset.
      if (fits(entry, 0, 16)) {
        std::memcpy(indexSettings.head, bytesAt(entry, 0), sizeof indexSettings.head);
        for (int k = 0; k < 5; ++k) indexSettings.values[k] = int16At(second, 6 + 2 * k);
        indexSettings.read = true;
      }
      return true;
    case kTagIndexLevels:
      readXTensionIndexLevels(entry);
      return true;
    case kTagBookmarks:
      readXTensionBookmarks(entry);
      return true;
    case kTagBookmarkNesting:
      // Kept as raw bytes, because the bookmarks it applies to may not have been read yet. A later
      // entry replaces an earlier one.
      bookmarkNesting.assign(bytesAt(entry, 0), bytesAt(entry, 0) + entry.length());
      return true;
    case kTagBleed:
      if (version >= 1792) readXTensionBleed(entry);
      return true;
    case kTagGuideColors: {
      // Big-endian in every file.
      const VKByteCursor big = inOrder(entry, VKByteOrder::bigEndian);
      if (!fits(big, 4, 4)) return true;
      const auto count = int32At(big, 4);
      // A negative count reads nothing, and an overlong one stops at the last whole 30-byte
      // colour. The second colour starts at 38 and its components lie at 58, 60 and 62.
      for (int32_t k = 0; k < count && fits(big, 8 + 30 * int64_t{k}, 30); ++k) {
        const int64_t at = 8 + 30 * int64_t{k};
        QuarkGuideColor colour;
        colour.id = int32At(big, at);
        for (int c = 0; c < 3; ++c) colour.rgb[c] = big.value16At(at + 20 + 2 * c);
        guideColors.push_back(colour);
      }
      return true;
    }
    case kTagExtensions:
    case kTagExtensionsZ:
      readXTensionExtensions(entry);
      return true;
    case kTagLayoutFlag:
    case kTagLayoutFlagZ:
    case kTagLayoutValue:
      // The active layout may be unset or outside the list, in which case the entry has no effect.
      if (manager->activeLayout >= 0 && static_cast<size_t>(manager->activeLayout) < manager->layouts.size()) {
        QuarkLayout &layout = manager->layouts[static_cast<size_t>(manager->activeLayout)];
        layout.extensionFlag = 1;
        if (tag == kTagLayoutValue) layout.extensionValue = int32At(second, 4);
      }
      return true;
    case kTagExtensionList:
      ignoreXTensionRecord();
      return true;
    case kTagTableStyles:
      if (version >= 3840) readTableStyles(bytesAt(entry, 0), entry.length());
      return true;
    default:
      return true;
  }
}

// Rebuilds the model's layers from one entry. The step to the next layer depends on the version:
// 544 bytes from 1792, 56 from 1536, and before that the length of the name.
void QuarkDocument::readXTensionLayers(const VKByteCursor &entry) {
  QuarkFileMgr *manager = fileManager_;
  const int32_t version = manager->formatVersion;
  // The dictionary is replaced, not extended, so a second layers entry discards the layers of the
  // first.
  VKReleaseAndNull(&dataRec->layers);
  dataRec->layers = new VKBinaryDict();
  const VKByteCursor second = inOrder(entry, secondOrder(manager));
  const VKByteCursor host = inOrder(entry, kHostOrder);
  const bool prefixed = pascalTexts() && (manager->documentSettings.readerFlags & kQuarkMarkerXPRa) == 0;
  int64_t offset = 0;
  while (fits(entry, offset, 20)) {
    const int16_t storedNumber = int16At(host, offset + 10);
    if (version < 1536) {
      // A layer number of 0 ends the list in these versions. Zero reads the same in both orders,
      // so the host cursor will do.
      if (storedNumber == 0) break;
      bool zeros = true;
      for (int64_t k = offset; k < entry.length() && zeros; ++k) zeros = entry.byteAt(k) == 0;
      if (zeros) break;
    }
    uint16_t flags = host.value16At(offset + 8);
    // The flags are a packed bit field, so they are converted field by field (six of 1 bit and one
    // of 10) instead of only swapping bytes. After that the bit tests below hold for both orders.
    if (!second.isLittleEndian()) {
      uint8_t converted[2] = {};
      VKConvertRecordLayout(bytesAt(entry, offset + 8), converted, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian,
                            "1b,1b,1b,1b,1b,1b,10b");
      flags = VKLoadLE16(converted);
    }
    const int16_t number = int16At(second, offset + 10);
    uint16_t rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint16_t>(int16At(second, offset + 12 + 2 * c));

    VKRef<VKString> name;
    int64_t size = 0;
    if (version >= 1792) {
      size = 544;
      // The name area runs from 28 to 544 and so holds at most 258 units. The clamp also turns a
      // negative count into an empty name.
      const int32_t count = std::clamp(int32At(second, offset + 20), 0, (544 - 28) / 2);
      std::u16string units;
      // Tests each unit, so a last layer cut short by the entry's end keeps the part of its name
      // that is there.
      for (int32_t k = 0; k < count && fits(entry, offset + 28 + 2 * int64_t{k}, 2); ++k)
        units.push_back(static_cast<char16_t>(int16At(second, offset + 28 + 2 * int64_t{k})));
      name = VKRef<VKString>::adopt(unitString(units.data(), static_cast<int64_t>(units.size())));
    } else {
      int64_t textSize = 0;
      name = VKRef<VKString>::adopt(entryText8(this, entry, offset + 20, prefixed, &textSize));
      // Old records are packed and start at even offsets. A 0-terminated "Text" takes 5 bytes,
      // giving 25, rounded up to 26.
      size = version >= 1536 ? 56 : 20 + textSize;
      if (version < 1536 && (size & 1) != 0) ++size;
    }
    // The name is null when the entry ends right after the 20 fixed bytes; the layer is still
    // created.
    if (!name) name = VKRef<VKString>::adopt(new VKString(""));

    auto layer = VKRef<VKDocLayer>::adopt(new VKDocLayer());
    VKDocLayerRec &rec = layer.get()->record;
    rec.Self = VKNextObjectID(dataRec);
    // The first layer read becomes the active one unless the model already has one.
    if (dataRec->ActiveLayer == 0) dataRec->ActiveLayer = rec.Self;
    rec.nativeValues[0] = number;
    rec.Name = name;
    std::copy(rgb, rgb + 3, rec.layerColor);
    // A layer numbered -1 keeps its own colour values but adds no stock colour to the document.
    if (number != -1) rec.LayerColor = VKAddStockColor(dataRec, rgb);
    rec.flags = kVKDocLayerShowGuides | kVKDocLayerExpendable;
    if ((flags & 1) != 0) rec.flags |= kVKDocLayerVisible;
    // Bits 0x20 and 0x8 work in reverse: a clear bit sets the layer flag. Flags of 0x21 give a
    // visible, printable layer that does not ignore wrap.
    if ((flags & 0x20) == 0) rec.flags |= kVKDocLayerIgnoreWrap;
    if ((flags & 0x8) == 0) rec.flags |= kVKDocLayerPrintable;
    // Taken before the layer is inserted, so the order starts at 0.
    rec.orderIndex = static_cast<int32_t>(dataRec->layers->count());
    dataRec->layers->setObjectForKey(layer.get(), rec.Self, 0, 0);
    offset += size;
  }
}

void QuarkDocument::readTemporaryLayers(const VKByteCursor &entry) {
  if (!fits(entry, 0, 2)) return;
  // A count above 255 in host order says the words are stored the other way.
  const VKByteCursor words =
      inOrder(entry, inOrder(entry, kHostOrder).value16At(0) > 255 ? VKByteOrder::bigEndian : kHostOrder);
  auto word = [&](int64_t offset) { return words.value16At(offset); };
  const uint16_t count = word(0);
  // With one layer or none, nothing is listed.
  if (count <= 1) return;
  // The length-prefixed strings after the index entries, by number.
  std::vector<std::pair<int64_t, int64_t>> strings;
  // With three layers the strings start at 26. They must all be located first, because the index
  // entries refer to them by number in any order.
  for (int64_t offset = 6 * int64_t{count} + 8; fits(entry, offset, 1);) {
    const int64_t size = std::min<int64_t>(entry.byteAt(offset), entry.length() - offset - 1);
    strings.push_back({offset + 1, size});
    offset += 1 + size;
  }
  for (int32_t k = 0; k < count && fits(entry, 6 + 6 * int64_t{k}, 2); ++k) {
    const uint16_t number = word(6 + 6 * int64_t{k});
    // A number without a string drops this layer only; the rest are still read.
    if (number >= strings.size()) continue;
    auto [start, size] = strings[number];
    // One trailing full stop is removed, so "Notes." becomes "Notes".
    if (size > 0 && *bytesAt(entry, start + size - 1) == '.') --size;
    QuarkTemporaryLayer layer;
    layer.number = number;
    layer.name = VKRef<VKString>::adopt(VKQuarkTextToString(this, bytesAt(entry, start), size, textEncoding));
    // Only for this record: these layers never reach the document.
    xtensionTemporaryLayers.push_back(layer);
  }
}

// Reads three forms of the entry. Before 1536 each item's kind makes it a link or an anchor; later
// the source does, with 8-bit texts before 1792 and counted UTF-16 from then on. Running out of
// data counts as success, and only an unsupported kind with items left returns false.
bool QuarkDocument::readXTensionHyperlinks(int32_t source, const VKByteCursor &entry) {
  QuarkFileMgr *manager = fileManager_;
  const int32_t version = manager->formatVersion;
  const bool prefixed = pascalTexts();
  int64_t offset = 16;
  if (version < 1536) {
    while (entry.length() - offset > 6) {
      const auto kind = static_cast<int8_t>(entry.byteAt(offset));
      const int32_t id = static_cast<uint16_t>(int16At(entry, offset + 2));
      const int32_t count = int32At(entry, offset + 8);
      // A negative or overlong count cannot be followed.
      if (!fits(entry, offset + 8, 4) || count < 0 || !fits(entry, offset + 12, count)) return true;
      // Confines the text to its own bytes, so a bad prefix or missing terminator cannot run into
      // the next item. The next one starts at 12 + count whatever the text used.
      const VKByteCursor text = part(entry, offset + 12, count);
      int64_t size = 0;
      auto string = VKRef<VKString>::adopt(entryText8(this, text, 0, prefixed, &size));
      if (!string) string = VKRef<VKString>::adopt(new VKString(""));
      if (kind == 3) {
        anchorLists[0].push_back(QuarkAnchor{kind, id, string, -1});
      } else {
        // These items store no name, so one is made from the position in the list, starting with
        // "Hyperlink 1".
        const std::string name = "Hyperlink " + std::to_string(hyperlinkList.size() + 1);
        hyperlinkList.push_back(QuarkHyperlink{kind, id, VKRef<VKString>::adopt(new VKString(name.c_str())), string});
      }
      offset += 12 + count;
    }
    return true;
  }
  const VKByteCursor host = inOrder(entry, kHostOrder);
  const int32_t recordKind = entry.byteAt(0);
  const bool eightBit = recordKind == 2 && version < 1792;
  const bool wide = (recordKind == 3 || recordKind == 4) && version >= 1792;
  // The kind must suit the version. A mismatch is accepted only when too few bytes follow the
  // 16-byte head to hold an item.
  if (!eightBit && !wide) return entry.length() - offset <= 6;
  while (entry.length() - offset > 6) {
    // Put together from single bytes, low one first, so the id reads the same in files of both
    // orders.
    const int32_t id = entry.byteAt(offset) | entry.byteAt(offset + 1) << 8;
    const int32_t subKind = entry.byteAt(offset + 2);
    int64_t at = offset + 3;
    // One text of the entry, advancing at; null ends the record.
    auto nextText = [&]() -> VKRef<VKString> {
      if (eightBit) {
        int64_t size = 0;
        auto string = VKRef<VKString>::adopt(entryText8(this, entry, at, prefixed, &size));
        if (size == 0) return {};
        at += size;
        return string;
      }
      if (!fits(entry, at, 4)) return {};
      const int32_t units = int32At(host, at);
      if (units < 0 || units > kMaxLinkTextUnits || !fits(entry, at + 4, 2 * int64_t{units})) return {};
      const std::vector<char16_t> text = hostUnits(entry, at + 4, units);
      at += 4 + 2 * int64_t{units};
      return VKRef<VKString>::adopt(unitString(text.data(), units));
    };
    VKRef<VKString> name = nextText();
    if (!name) return true;
    // Source -2 holds links, each a name and a destination. Other sources hold anchors, each a
    // name and sometimes a target.
    if (source == -2) {
      VKRef<VKString> destination = nextText();
      if (!destination) return true;
      hyperlinkList.push_back(QuarkHyperlink{subKind, id, name, destination});
    } else {
      int32_t target = -1;
      // Only ids from 1024 up are followed by a target word. Reading one for a smaller id would
      // shift every later item by two bytes.
      if (id >= 1024) {
        if (!fits(entry, at, 2)) return true;
        target = int16At(entry, at);
        at += 2;
      }
      anchorLists[subKind == 4 ? 1 : 0].push_back(QuarkAnchor{subKind, id, name, target});
    }
    offset = at;
  }
  return true;
}

void QuarkDocument::readXTensionIndexEntries(const VKByteCursor &entry) {
  QuarkFileMgr *manager = fileManager_;
  const int32_t version = manager->formatVersion;
  // Only the first index entry of the document is used. The list is created before parsing, so
  // even an entry that yields nothing blocks later ones.
  if (indexEntries.has_value() || indexBuilt) return;
  indexEntries.emplace();
  const VKByteCursor second = inOrder(entry, secondOrder(manager));
  const VKByteCursor host = inOrder(entry, kHostOrder);
  const bool prefixed = pascalTexts();
  const int64_t minimum = version < 1792 ? 10 : 14;
  int64_t offset = 0;
  while (fits(entry, offset, minimum)) {
    uint16_t flags = host.value16At(offset);
    if (!second.isLittleEndian()) {
      uint8_t converted[2] = {};
      VKConvertRecordLayout(bytesAt(entry, offset), converted, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian,
                            "1b,1b,2b,4b,8b");
      flags = VKLoadLE16(converted);
    }
    QuarkIndexEntry index;
    index.flags = flags;
    for (int k = 0; k < 3; ++k) index.values[k] = int16At(second, offset + 2 + 2 * k);
    // Each valid item has flags of at least 256 and -1 as its second value. Anything else is taken
    // as the end of the items, which also stops the walk if it loses its place.
    if (flags < 256 || index.values[1] != -1) break;
    int64_t at = offset + 8;
    if (version < 1792) {
      auto text8 = [&]() {
        int64_t size = 0;
        auto string = VKRef<VKString>::adopt(entryText8(this, entry, at, prefixed, &size));
        // Texts are padded to an even size: a 0-terminated "figs" takes 5 bytes and moves on by 6.
        at += size + (size & 1);
        return string;
      };
      index.text = text8();
      // The sort text is stored only when bit 2 is set, so reading it regardless would consume the
      // next item.
      if ((flags & 2) != 0) index.sortText = text8();
    } else {
      int32_t counts[2];
      for (int k = 0; k < 2; ++k) {
        counts[k] = static_cast<uint16_t>(int16At(second, at + 2 * k));
        // From 2048 on the counts are in bytes, so 12 stands for 6 units; in 1792 to 2047 they are
        // units already.
        if (version >= 2048) counts[k] /= 2;
      }
      at += 4;
      VKRef<VKString> *texts[2] = {&index.text, &index.sortText};
      for (int k = 0; k < 2; ++k) {
        // A count past the end is cut to the whole units left.
        const int32_t units = std::min<int64_t>(counts[k], std::max<int64_t>(0, (entry.length() - at) / 2));
        const std::vector<char16_t> text = hostUnits(entry, at, units);
        *texts[k] = VKRef<VKString>::adopt(unitString(text.data(), units));
        at += 2 * int64_t{units};
      }
    }
    indexEntries->push_back(index);
    if (at <= offset) break;
    offset = at;
  }
}

// Fills up to five levels from fixed-size records, 144 bytes each from 1792 and 68 before. Levels
// beyond the entry's end keep their earlier values.
void QuarkDocument::readXTensionIndexLevels(const VKByteCursor &entry) {
  QuarkFileMgr *manager = fileManager_;
  const VKByteCursor second = inOrder(entry, secondOrder(manager));
  if (manager->formatVersion >= 1792) {
    for (int level = 0; level < 5 && fits(entry, 144 * int64_t{level}, 144); ++level) {
      const int64_t at = 144 * int64_t{level};
      indexLevels[level].value = int16At(second, at + 4);
      // The text area between 8 and 136 holds exactly 64 units, so the clamp keeps the reads out
      // of the count field.
      const int32_t count = std::clamp(int32At(second, at + 136), 0, 64);
      std::vector<char16_t> text(static_cast<size_t>(count));
      for (int32_t k = 0; k < count; ++k) text[static_cast<size_t>(k)] = static_cast<char16_t>(int16At(second, at + 8 + 2 * k));
      indexLevels[level].text = VKRef<VKString>::adopt(unitString(text.data(), count));
    }
    return;
  }
  for (int level = 0; level < 5 && fits(entry, 68 * int64_t{level}, 68); ++level) {
    const int64_t at = 68 * int64_t{level};
    indexLevels[level].value = int16At(second, at + 2);
    const VKByteCursor text = part(entry, at + 4, 64);
    int64_t size = 0;
    indexLevels[level].text = VKRef<VKString>::adopt(entryText8(this, text, 0, pascalTexts(), &size));
  }
}

void QuarkDocument::readXTensionBookmarks(const VKByteCursor &entry) {
  const VKByteCursor host = inOrder(entry, kHostOrder);
  int64_t offset = 0;
  // Each bookmark is a key, a unit count and the text, so one with five units takes 18 bytes. An
  // overlong count ends the reading but keeps the bookmarks before it.
  while (entry.length() - offset > 8) {
    const int32_t key = int32At(host, offset);
    const int32_t units = int32At(host, offset + 4);
    if (units < 0 || !fits(entry, offset + 8, 2 * int64_t{units})) return;
    const std::vector<char16_t> text = hostUnits(entry, offset + 8, units);
    if (dataRec->bookmarks == nullptr) dataRec->bookmarks = new VKBinaryDict();
    auto bookmark = VKRef<VKBookmark>::adopt(new VKBookmark());
    VKBookmarkRec &rec = bookmark.get()->record;
    rec.Self = VKNextObjectID(dataRec);
    rec.destinationID = VKNextObjectID(dataRec);
    rec.Name = VKRef<VKString>::adopt(unitString(text.data(), units));
    rec.topLevel = 1;  // until the nesting text says otherwise
    // Stored under the key from the file, unlike layers, which are stored under their new Self.
    dataRec->bookmarks->setObjectForKey(bookmark.get(), key, 0, 0);
    offset += 8 + 2 * int64_t{units};
  }
}

void QuarkDocument::readXTensionBleed(const VKByteCursor &entry) {
  if (int16At(entry, 2) == 0) return;
  // Looks at no more than three records of 32 bytes and uses the first with the bleed tag; a
  // negative count reads none.
  const int32_t count = std::min(int32At(entry, 4), 3);
  for (int32_t k = 0; k < count; ++k) {
    const int64_t at = 12 + 32 * int64_t{k};
    if (!fits(entry, at, 32)) return;
    if (inOrder(entry, VKByteOrder::bigEndian).value32At(at) != kTagBleedRecord) continue;
    const int32_t flags = int32At(entry, at + 8);
    double values[4];  // top, inside or left, bottom, outside or right
    // With flag 2 the single value at 12 serves all four sides; otherwise each side has its own,
    // at 16, 20, 24 and 28.
    for (int side = 0; side < 4; ++side)
      values[side] = VKQuarkFixedToDouble(int32At(entry, (flags & 2) != 0 ? at + 12 : at + 16 + 4 * side));
    VKDocumentPreference &preference = dataRec->documentPreference;
    preference.DocumentBleedTopOffset = values[0];
    preference.DocumentBleedInsideOrLeftOffset = values[1];
    preference.DocumentBleedBottomOffset = values[2];
    preference.DocumentBleedOutsideOrRightOffset = values[3];
    const bool equal = values[0] == values[1] && values[1] == values[2] && values[2] == values[3];
    // Four separate but equal values also count as uniform.
    if ((flags & 2) != 0 || equal) preference.flags |= VKDocumentPreference::kDocumentBleedUniformSize;
    return;
  }
}

// Looks through 40-byte records, a 4-byte id followed by a name, for Arabic extensions. One match
// by id or name switches the whole document to right-to-left; other extensions leave no trace.
void QuarkDocument::readXTensionExtensions(const VKByteCursor &entry) {
  const bool prefixed = pascalTexts();
  for (int64_t offset = 0; fits(entry, offset, 40); offset += 40) {
    const uint8_t *id = bytesAt(entry, offset);
    bool arabic = std::memcmp(id, "AOCA", 4) == 0 || std::memcmp(id, "ACOA", 4) == 0 ||
                  (id[0] == '5' && id[1] == '5' && id[2] == '3');
    const uint8_t *stored = bytesAt(entry, offset + 4);
    std::string name;
    if (prefixed) {
      // The prefix is capped at 31 characters, which keeps the name within its 40-byte record.
      name.assign(reinterpret_cast<const char *>(stored + 1), std::min<size_t>(stored[0], 31));
    } else {
      const void *end = std::memchr(stored, 0, 31);
      name.assign(reinterpret_cast<const char *>(stored),
                  end != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(end) - stored) : 31);
    }
    arabic = arabic || name == "ArabicXT" || name == "Arabic XT" || name == "ArabicXT/Kurdish";
    if (!arabic) continue;
    dataRec->documentFlags |= kVKDocumentFlagArabic;
    fileManager_->documentSettings.readerFlags |= kQuarkRightToLeftLayout;
    rightToLeftText = true;
    VKApplyRightToLeftDefaults(dataRec);
  }
}

}  // namespace vkReader
