// The XTension data records of pages, spreads, layouts and the document:
// tagged entries for layers, hyperlinks and anchors, go-to-page targets,
// index entries and settings, bookmarks, the document bleed, guide colours,
// the extensions in use and flags on the current layout. Every entry is read
// within its own length; what cannot be read ends the record. The collected
// links become the model's hyperlinks, the bookmarks are nested by the tags
// of the bookmark text, page links are pointed at their pages once the
// spreads exist, and each first-level index entry starts a topic chain.

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/defaults/VKRightToLeftDefaults.h"
#include "engine/model/navigation/VKAddHyperlink.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkNavigationReader.h"
#include "engine/readers/quark/QuarkPassRules.h"
#include "engine/readers/quark/QuarkStyleRecords.h"
#include "engine/readers/quark/QuarkTableStyleReader.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkLinkPath.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

namespace {

// Walks a record of tagged entries, dispatches each by its tag, and gathers what the entries say
// in member lists until the model can take it. readXTensionData drives the loop and readEntry
// picks the reader for each tag. Links are converted right after each hyperlink entry. Index
// topics and the bookmark tree wait for the end of the record, because their parts come in
// separate entries that may stand in any order. resolveHyperlinkPages is a separate last step that
// needs the model's spreads as well as the go-to-page targets collected here. Byte order, format
// version and text encoding decide the layout of nearly every field.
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
// Marks a record inside the bleed entry, not an entry of its own, so it has no place in
// kKnownTags.
constexpr uint32_t kTagBleedRecord = VKFileTypeCode("XPTR");
constexpr uint32_t kTagExtensionList = VKFileTypeCode("XIST");
constexpr uint32_t kTagTableStyles = VKFileTypeCode("SMVT");

// The byte-reversal test in readXTensionData relies on this list. A tag handled in readEntry but
// left out here would be found only when stored big-endian; its reversed form would reach the
// default case and be skipped.
constexpr uint32_t kKnownTags[] = {
    kTagLayers,          kTagTemporaryLayers, kTagTemporaryVisibility,
    kTagHyperlinks,      kTagGoToPage,        kTagIndexEntries,
    kTagIndexSettings,   kTagIndexLevels,     kTagBookmarks,
    kTagBookmarkNesting, kTagBleed,           kTagGuideColors,
    kTagExtensions,      kTagExtensionsZ,     kTagLayoutFlag,
    kTagLayoutFlagZ,     kTagLayoutValue,     kTagExtensionList,
    kTagTableStyles};

// Four bytes of data length, four of tag and four unused.
constexpr int64_t kEntryHead = 12;
// Counted in UTF-16 units, so the longest text accepted takes 2048 bytes.
constexpr int32_t kMaxLinkTextUnits = 1024;

// A new string of UTF-16 units; an empty one for none.
VKString *unitString(const char16_t *units, int64_t count) {
  return count > 0 && units != nullptr ? new VKString(units, count) : new VKString("");
}

// A linear search is enough for so short a list, which is looked through at most a few times per
// entry.
bool isKnownTag(uint32_t tag) {
  return std::find(std::begin(kKnownTags), std::end(kKnownTags), tag) != std::end(kKnownTags);
}

// An entry is a cursor over its data, never moved: fields are read at their
// offsets in the cursor's order, a field outside the entry reading as 0.
bool fits(const VKByteCursor &entry, int64_t offset, int64_t count) {
  // Subtracting count from the length, rather than adding it to the offset, keeps a large offset
  // from overflowing. A count greater than the length makes the right side negative, which no
  // valid offset can meet.
  return offset >= 0 && count >= 0 && offset <= entry.length() - count;
}
// Does no bounds check of its own: callers test the range with fits first, or pass offset 0
// together with the entry's length.
const uint8_t *bytesAt(const VKByteCursor &entry, int64_t offset) {
  return entry.current() + offset;
}
// Reads in the cursor's own order, so the caller chooses the order by the cursor it passes: the
// entry itself for the file's order, or a copy made by inOrder.
int16_t int16At(const VKByteCursor &entry, int64_t offset) {
  return static_cast<int16_t>(entry.value16At(offset));
}
int32_t int32At(const VKByteCursor &entry, int64_t offset) {
  return static_cast<int32_t>(entry.value32At(offset));
}
// The entry's bytes in another order.
VKByteCursor inOrder(const VKByteCursor &entry, VKByteOrder order) {
  return VKByteCursor(entry.current(), entry.length(), order);
}
// count bytes of the entry from offset as an entry of their own.
VKByteCursor part(const VKByteCursor &entry, int64_t offset, int64_t count) {
  // The new cursor points into the same bytes and copies nothing, so it must not outlive the
  // record's data. The range has to be checked before the call.
  return VKByteCursor(bytesAt(entry, offset), count, entry.order());
}

// The two orders of the file manager: the file's, and the second mark's that
// some XTension fields follow. Texts of UTF-16 units and fields read "as
// stored" are in the reader's host (little-endian) order.
VKByteOrder fileOrder(const QuarkFileMgr *manager) {
  return VKByteOrderLittleIf(manager->byteOrder == kVKQuarkLittleEndian);
}
// The second mark can differ from the first, so a field has to be read through the cursor that
// matches it; the two are not interchangeable.
VKByteOrder secondOrder(const QuarkFileMgr *manager) {
  return VKByteOrderLittleIf(manager->secondByteOrder == kVKQuarkLittleEndian);
}
constexpr VKByteOrder kHostOrder = VKByteOrder::littleEndian;

// count UTF-16 units in host order from offset (as many as fit).
std::vector<char16_t> hostUnits(const VKByteCursor &entry, int64_t offset, int64_t count) {
  const VKByteCursor host = inOrder(entry, kHostOrder);
  // A negative count gives no units. Units past the entry's end stay in the result as 0, so the
  // vector has the length asked for and callers limit the count beforehand.
  std::vector<char16_t> units(static_cast<size_t>(std::max<int64_t>(count, 0)));
  for (size_t k = 0; k < units.size(); ++k)
    units[k] = static_cast<char16_t>(host.value16At(offset + 2 * static_cast<int64_t>(k)));
  return units;
}

}  // namespace

// An 8-bit text at offset: length-prefixed in "MM" files (unless plain is
// set), else 0-terminated, cut at the entry's end. *size receives the bytes
// it takes in the entry, its length or terminating byte included.
static VKString *entryText8(const QuarkFileContext &context, uint32_t encoding,
                            const VKByteCursor &entry, int64_t offset, bool prefixed,
                            int64_t *size) {
  *size = 0;
  // No byte left at the offset: the size stays 0, which readers use to tell the end of the data
  // from an empty text, since an empty text still takes at least one byte.
  if (!fits(entry, offset, 1)) return nullptr;
  const int64_t room = entry.length() - offset;
  int64_t start = offset;
  int64_t count = 0;
  if (prefixed) {
    start = offset + 1;
    // The length byte is cut to what follows it. With 5 bytes left and a length byte of 9, the
    // text gets 4 bytes and the size is 5.
    count = std::min<int64_t>(entry.byteAt(offset), room - 1);
    *size = 1 + count;
  } else {
    const void *end = std::memchr(bytesAt(entry, offset), 0, static_cast<size_t>(room));
    // Without a terminator the text runs to the entry's end and the size must not count a byte
    // that is not there. "ab" and a 0 in 3 bytes gives count 2 and size 3; "abc" in 3 bytes gives
    // count 3 and also size 3.
    count = end != nullptr ? static_cast<const uint8_t *>(end) - bytesAt(entry, offset) : room;
    *size = std::min<int64_t>(count + 1, room);
  }
  return VKQuarkTextToString(context.fileManager(), &context.document, bytesAt(entry, start), count,
                             encoding);
}

// Follows the file's first byte order, not the second mark. Without a file manager the answer is
// false, meaning 0-terminated texts.
bool QuarkNavigationReader::pascalTexts() const {
  return context_.fileManager() != nullptr &&
         context_.fileManager()->byteOrder != kVKQuarkLittleEndian;
}

// Takes the record from the caller or, when data is null, reads the next raw record from the file
// manager. The source value is handed on to the entries: -2 selects the links with addresses of
// their own, and values of 1 or more later serve as page numbers. The result is 0 on every path;
// damage is reported through the document's error list.
int32_t QuarkNavigationReader::readXTensionData(int32_t source, VKData *data) {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr) return 0;
  VKRef<VKData> owned;
  if (data == nullptr) {
    VKData *raw = nullptr;
    manager->readRawDataRecord(&raw);
    // The reference takes over the record just read and holds it until the method returns, because
    // the cursors below point straight into its bytes. Data passed in by the caller is not taken
    // over.
    owned = VKRef<VKData>::adopt(raw);
    data = owned.get();
  }
  // Temporary layers live for one record, so their visibility entry has to follow their list
  // within the same record.
  temporaryLayers_.clear();
  // Each entry: its data length (file order), a tag, 4 unused bytes, the
  // data and a pad byte to an even offset.
  VKByteCursor record(data != nullptr ? data->bytes() : nullptr,
                      data != nullptr ? data->length() : 0, fileOrder(manager));
  // The loop asks for a head and at least one byte of data, so a bare head at the very end is not
  // visited.
  while (record.remaining() >= kEntryHead + 1) {
    int32_t dataLength = 0;
    record.readInt32(&dataLength);
    // The length field is already consumed, so 8 bytes of head still lie before the data. With 30
    // bytes left at the start of the entry, 26 remain here and the data may take 18 at most. A
    // length outside that range ends the loop, and the steps after it still run.
    if (dataLength < 0 || dataLength > record.remaining() - (kEntryHead - 4)) break;
    // Later files store the tag in the second mark's order; every known tag
    // is also recognised byte-reversed, so reading it big-endian and trying
    // the reversal finds it in either order without consulting the mark.
    uint32_t tag = VKLoadBE32(record.current());
    if (!isKnownTag(tag) && isKnownTag(VKReverseBytes32(tag))) tag = VKReverseBytes32(tag);
    VKByteCursor entry;
    record.skip(kEntryHead - 4);
    record.takeCursor(dataLength, &entry);
    // An entry whose own counts run past its data cannot be read on: the
    // record ends there, what was read stays, and the damage is noted.
    if (!readEntry(source, tag, entry)) {
      VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17,
                         "XTension Data");
      break;
    }
    // Five bytes of data after a 12-byte head at position 0 end at 17, so one pad byte brings the
    // next head to 18.
    if ((record.position() & 1) != 0) record.skip(1);
  }
  temporaryLayers_.clear();
  // Runs after the loop so that index entries, settings and style names from the whole record are
  // at hand. It also runs when the loop stopped early, so what was read still reaches the model.
  // Both builders return at once when they have nothing to do or have already run.
  buildIndexTopics();
  buildBookmarkTree();
  return 0;
}

// Returns false only when the entry is too damaged to go on with the record. Among the cases below
// just the hyperlink reader can give that result; entries that are short, unknown or meant for
// another version are passed over and count as read.
bool QuarkNavigationReader::readEntry(int32_t source, uint32_t tag, const VKByteCursor &entry) {
  QuarkFileMgr *manager = context_.fileManager();
  const int32_t version = manager->formatVersion;
  const VKByteCursor second = inOrder(entry, secondOrder(manager));
  switch (tag) {
    case kTagLayers:
      readLayers(entry);
      return true;
    case kTagTemporaryLayers:
      // Taken from the first such entry with a source of 0 or less; the flag is set before
      // reading, so even a useless first entry uses up the one chance.
      if (source <= 0 && !temporaryLayersRead_) {
        temporaryLayersRead_ = true;
        readTemporaryLayers(entry);
      }
      return true;
    case kTagTemporaryVisibility:
      // An empty list leaves the flag unset, so a visibility entry that comes before its layers
      // does not use up the single read.
      if (source <= 0 && !temporaryVisibilityRead_ && !temporaryLayers_.empty()) {
        temporaryVisibilityRead_ = true;
        for (size_t k = 0; k < temporaryLayers_.size(); ++k) {
          // One word per listed layer from byte 46, of which the low bit of the first byte counts:
          // the first layer's byte is at 46, the fourth's at 52. When the entry ends early, the
          // layers left over keep their state.
          const int64_t offset = 46 + 2 * static_cast<int64_t>(k);
          if (!fits(entry, offset, 1)) break;
          temporaryLayers_[k].visible = (entry.byteAt(offset) & 1) != 0;
        }
      }
      return true;
    case kTagHyperlinks: {
      const bool read = readHyperlinks(source, entry);
      // Runs before the result is returned and empties the collected lists, so each hyperlink
      // entry starts with none and its ids are checked against the sources already in the model.
      convertHyperlinks();
      return read;
    }
    case kTagGoToPage:
      if (fits(entry, 4, 2)) {
        // The first byte 1 marks a little-endian target.
        const uint16_t target =
            inOrder(entry, VKByteOrderLittleIf(entry.byteAt(0) == 1)).value16At(4);
        // Keyed by target, so a later entry for the same target replaces the earlier one. The
        // source kept with it is the page number that resolveHyperlinkPages looks up.
        goToPages_[target] = QuarkGoToPage{target, source};
      }
      return true;
    case kTagIndexEntries:
      readIndexEntries(entry);
      return true;
    case kTagIndexSettings:
      // Five 16-bit style ids at offsets 6, 8, 10, 12 and 14 end exactly at byte 16. The flag set
      // last lets buildIndexTopics tell settings that were read from defaults.
      if (fits(entry, 0, 16)) {
        std::memcpy(indexSettings_.head, bytesAt(entry, 0), sizeof indexSettings_.head);
        for (int k = 0; k < 5; ++k) indexSettings_.values[k] = int16At(second, 6 + 2 * k);
        indexSettings_.read = true;
      }
      return true;
    case kTagIndexLevels:
      readIndexLevels(entry);
      return true;
    case kTagBookmarks:
      readBookmarks(entry);
      return true;
    case kTagBookmarkNesting:
      // Kept as raw bytes, since the bookmarks it nests may come in a later entry. A second
      // nesting entry replaces the first.
      bookmarkNesting_.assign(bytesAt(entry, 0), bytesAt(entry, 0) + entry.length());
      return true;
    case kTagBleed:
      if (version >= 1792) readBleed(entry);
      return true;
    case kTagGuideColors: {
      // Big-endian in every file.
      const VKByteCursor big = inOrder(entry, VKByteOrder::bigEndian);
      if (!fits(big, 4, 4)) return true;
      const auto count = int32At(big, 4);
      // Records of 30 bytes start at byte 8, so the third is at 68; the id comes first and the
      // three colour words at 20, 22 and 24 within the record. A count larger than the entry stops
      // at the last whole record, and a negative one reads none.
      for (int32_t k = 0; k < count && fits(big, 8 + 30 * int64_t{k}, 30); ++k) {
        const int64_t at = 8 + 30 * int64_t{k};
        QuarkGuideColor colour;
        colour.id = int32At(big, at);
        for (int c = 0; c < 3; ++c) colour.rgb[c] = big.value16At(at + 20 + 2 * c);
        guideColors_.push_back(colour);
      }
      return true;
    }
    case kTagExtensions:
    case kTagExtensionsZ:
      readExtensions(entry);
      return true;
    case kTagLayoutFlag:
    case kTagLayoutFlagZ:
    case kTagLayoutValue:
      // The active layout index can be negative or past the list, and then the flag has nowhere to
      // go and is dropped.
      if (manager->activeLayout >= 0 &&
          static_cast<size_t>(manager->activeLayout) < manager->layouts.size()) {
        QuarkLayout &layout = manager->layouts[static_cast<size_t>(manager->activeLayout)];
        layout.extensionFlag = 1;
        // All three layout tags set the flag, but only this one carries a value, a 32-bit field at
        // byte 4 in the second order.
        if (tag == kTagLayoutValue) layout.extensionValue = int32At(second, 4);
      }
      return true;
    case kTagExtensionList:
      return ignoreXTensionRecord(entry) == 0;
    case kTagTableStyles:
      if (version >= 3840) tableStyles_.readTableStyles(bytesAt(entry, 0), entry.length());
      return true;
    default:
      return true;
  }
}

// Rebuilds the model's layer list from one entry, in one of three record shapes: 544 bytes from
// version 1792, 56 bytes from 1536, and before that 20 bytes followed by a text of its own length.
// The flags are brought to one bit order first, so the tests at the end serve all of them.
void QuarkNavigationReader::readLayers(const VKByteCursor &entry) {
  QuarkFileMgr *manager = context_.fileManager();
  const int32_t version = manager->formatVersion;
  // A further layer entry replaces the layers of an earlier one instead of adding to them.
  VKReleaseAndNull(&context_.model()->layers);
  context_.model()->layers = new VKBinaryDict();
  const VKByteCursor second = inOrder(entry, secondOrder(manager));
  const VKByteCursor host = inOrder(entry, kHostOrder);
  // A file with the marker flag set stores 0-terminated names here even where its other texts
  // carry a length byte.
  const bool prefixed =
      pascalTexts() && (manager->documentSettings.readerFlags & kQuarkMarkerXPRa) == 0;
  int64_t offset = 0;
  while (fits(entry, offset, 20)) {
    const int16_t storedNumber = int16At(host, offset + 10);
    if (version < 1536) {
      // In these files a layer number of 0 ends the list. Zero looks the same in either byte
      // order, so the host read is good enough for the test.
      if (storedNumber == 0) break;
      bool zeros = true;
      for (int64_t k = offset; k < entry.length() && zeros; ++k) zeros = entry.byteAt(k) == 0;
      if (zeros) break;
    }
    uint16_t flags = host.value16At(offset + 8);
    if (!second.isLittleEndian()) {
      // The word holds packed bit fields, six of one bit and one of ten, which fill from opposite
      // ends in the two orders. Swapping the bytes alone would leave the bits in the wrong places,
      // so the fields are moved one by one and the masks below hold for both orders.
      uint8_t converted[2] = {};
      VKConvertRecordLayout(bytesAt(entry, offset + 8), converted, kVKQuarkLayoutBigEndian,
                            kVKQuarkLayoutLittleEndian, "1b,1b,1b,1b,1b,1b,10b");
      flags = VKLoadLE16(converted);
    }
    const int16_t number = int16At(second, offset + 10);
    uint16_t rgb[3];
    for (int c = 0; c < 3; ++c)
      rgb[c] = static_cast<uint16_t>(int16At(second, offset + 12 + 2 * c));

    VKRef<VKString> name;
    int64_t size = 0;
    if (version >= 1792) {
      size = 544;
      // The name field runs from byte 28 to the record's end at 544, which leaves room for 258
      // units. Clamping keeps a bad count from reading into the next layer.
      const int32_t count = std::clamp(int32At(second, offset + 20), 0, (544 - 28) / 2);
      std::u16string units;
      for (int32_t k = 0; k < count && fits(entry, offset + 28 + 2 * int64_t{k}, 2); ++k)
        units.push_back(static_cast<char16_t>(int16At(second, offset + 28 + 2 * int64_t{k})));
      name = VKRef<VKString>::adopt(unitString(units.data(), static_cast<int64_t>(units.size())));
    } else {
      int64_t textSize = 0;
      name = VKRef<VKString>::adopt(
          entryText8(context_, textEncoding_, entry, offset + 20, prefixed, &textSize));
      // The oldest records end where the name ends, rounded up to an even size. A 4-letter name
      // with its extra byte takes 5, so 20 + 5 = 25 becomes 26. Any other record size would put
      // all later layers out of step.
      size = version >= 1536 ? 56 : 20 + textSize;
      if (version < 1536 && (size & 1) != 0) ++size;
    }
    // A layer whose name cannot be read is kept with an empty one, so the code after this can rely
    // on a string being there.
    if (!name) name = VKRef<VKString>::adopt(new VKString(""));

    auto layer = VKRef<VKDocLayer>::adopt(new VKDocLayer());
    VKDocLayerRec &rec = layer.get()->record;
    rec.Self = VKNextObjectID(context_.model());
    // The first layer read becomes the active one unless the model already names one.
    if (context_.model()->ActiveLayer == 0) context_.model()->ActiveLayer = rec.Self;
    rec.nativeValues[0] = number;
    rec.Name = name;
    std::copy(rgb, rgb + 3, rec.layerColor);
    // Layer number -1 gets no stock colour; its plain colour values are still stored above.
    if (number != -1) rec.LayerColor = VKAddStockColor(context_.model(), rgb);
    rec.flags = kVKDocLayerShowGuides | kVKDocLayerExpendable;
    if ((flags & 1) != 0) rec.flags |= kVKDocLayerVisible;
    // This bit and the next are tested for being clear, the opposite of visibility. Stored flags
    // of 0x21 give a visible, printable layer that does not ignore wrap; 0x29 gives the same layer
    // but not printable.
    if ((flags & 0x20) == 0) rec.flags |= kVKDocLayerIgnoreWrap;
    if ((flags & 0x8) == 0) rec.flags |= kVKDocLayerPrintable;
    // Taken before the layer is added, so the count is its zero-based place.
    rec.orderIndex = static_cast<int32_t>(context_.model()->layers->count());
    context_.model()->layers->setObjectForKey(layer.get(), rec.Self, 0, 0);
    offset += size;
  }
}

// Reads a count, then index entries of 6 bytes from byte 6, then a run of length-prefixed strings
// from byte 6 * count + 8. Each index entry starts with the number of its string, so the strings
// are collected first. With a count of 3 they start at byte 26.
void QuarkNavigationReader::readTemporaryLayers(const VKByteCursor &entry) {
  if (!fits(entry, 0, 2)) return;
  // A count above 255 in host order says the words are stored the other way.
  const VKByteCursor words = inOrder(
      entry, inOrder(entry, kHostOrder).value16At(0) > 255 ? VKByteOrder::bigEndian : kHostOrder);
  auto word = [&](int64_t offset) { return words.value16At(offset); };
  // The bytes 00 03 read in host order give 768, which is over 255, so all words are taken as
  // big-endian and the count is 3.
  const uint16_t count = word(0);
  // A list of one layer or none is not kept, and the visibility entry then finds nothing to apply
  // to.
  if (count <= 1) return;
  // The length-prefixed strings after the index entries, by number.
  std::vector<std::pair<int64_t, int64_t>> strings;
  for (int64_t offset = 6 * int64_t{count} + 8; fits(entry, offset, 1);) {
    // A string that claims more than is left is cut at the entry's end, which also ends the loop.
    const int64_t size = std::min<int64_t>(entry.byteAt(offset), entry.length() - offset - 1);
    strings.push_back({offset + 1, size});
    offset += 1 + size;
  }
  for (int32_t k = 0; k < count && fits(entry, 6 + 6 * int64_t{k}, 2); ++k) {
    const uint16_t number = word(6 + 6 * int64_t{k});
    if (number >= strings.size()) continue;
    // The pair is copied, so dropping a final full stop from the name does not shorten the stored
    // string for another entry with the same number.
    auto [start, size] = strings[number];
    if (size > 0 && *bytesAt(entry, start + size - 1) == '.') --size;
    QuarkTemporaryLayer layer;
    layer.number = number;
    layer.name = VKRef<VKString>::adopt(VKQuarkTextToString(
        context_.fileManager(), &context_.document, bytesAt(entry, start), size, textEncoding_));
    // Only for this record: these layers never reach the document.
    temporaryLayers_.push_back(layer);
  }
}

// Sorts links into hyperlinks_, which have an address of their own, and anchorLists_, which point
// at pages or text anchors. Before version 1536 each record has a fixed 12-byte head and one
// counted text. Later records have a 3-byte head and texts that are 8-bit or UTF-16 by the first
// byte and the version. A text that cannot be followed ends the entry quietly and keeps the links
// read so far.
bool QuarkNavigationReader::readHyperlinks(int32_t source, const VKByteCursor &entry) {
  QuarkFileMgr *manager = context_.fileManager();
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
      // Limiting the text to its own count keeps a name without a terminator from running into the
      // next record.
      const VKByteCursor text = part(entry, offset + 12, count);
      int64_t size = 0;
      auto string =
          VKRef<VKString>::adopt(entryText8(context_, textEncoding_, text, 0, prefixed, &size));
      if (!string) string = VKRef<VKString>::adopt(new VKString(""));
      if (kind == 3) {
        // This layout stores no target for a page link, so -1 stands for none.
        anchorLists_[0].push_back(QuarkAnchor{kind, id, string, -1});
      } else {
        // The records have no name field, so one is made from the link's place among those
        // collected in this entry: "Hyperlink 1", then "Hyperlink 2".
        const std::string name = "Hyperlink " + std::to_string(hyperlinks_.size() + 1);
        hyperlinks_.push_back(
            QuarkHyperlink{kind, id, VKRef<VKString>::adopt(new VKString(name.c_str())), string});
      }
      offset += 12 + count;
    }
    return true;
  }
  const VKByteCursor host = inOrder(entry, kHostOrder);
  const int32_t recordKind = entry.byteAt(0);
  const bool eightBit = recordKind == 2 && version < 1792;
  const bool wide = (recordKind == 3 || recordKind == 4) && version >= 1792;
  // A first byte that does not match the version means the layout is unknown. With 22 bytes or
  // fewer there is nothing to read and the entry passes; a longer one returns false, which ends
  // the whole record with a warning.
  if (!eightBit && !wide) return entry.length() - offset <= 6;
  while (entry.length() - offset > 6) {
    // The id is stored low byte first whatever the file's order: the bytes 00 04 give 1024.
    const int32_t id = entry.byteAt(offset) | entry.byteAt(offset + 1) << 8;
    const int32_t subKind = entry.byteAt(offset + 2);
    int64_t at = offset + 3;
    // One text of the entry, advancing at; null ends the record.
    auto nextText = [&]() -> VKRef<VKString> {
      if (eightBit) {
        int64_t size = 0;
        auto string =
            VKRef<VKString>::adopt(entryText8(context_, textEncoding_, entry, at, prefixed, &size));
        // Size 0 means no byte was left. An empty text has a size of at least 1 and does not end
        // the list.
        if (size == 0) return {};
        at += size;
        return string;
      }
      if (!fits(entry, at, 4)) return {};
      const int32_t units = int32At(host, at);
      // The limit is tested before any units are copied, so a wild count cannot ask for a huge
      // buffer.
      if (units < 0 || units > kMaxLinkTextUnits || !fits(entry, at + 4, 2 * int64_t{units}))
        return {};
      const std::vector<char16_t> text = hostUnits(entry, at + 4, units);
      at += 4 + 2 * int64_t{units};
      return VKRef<VKString>::adopt(unitString(text.data(), units));
    };
    VKRef<VKString> name = nextText();
    if (!name) return true;
    // Only source -2 stores an address after the name. For other sources the same bytes would be a
    // target or the next link, so the source value must be right for the walk to stay in step.
    if (source == -2) {
      VKRef<VKString> destination = nextText();
      if (!destination) return true;
      hyperlinks_.push_back(QuarkHyperlink{subKind, id, name, destination});
    } else {
      int32_t target = -1;
      // Ids below 1024 have no target field after the name, and their target stays -1.
      if (id >= 1024) {
        if (!fits(entry, at, 2)) return true;
        target = int16At(entry, at);
        at += 2;
      }
      // Kind 4 goes to the text-anchor list and every other kind to the page list. Kinds 1 and 2
      // stored there become no links themselves; convertHyperlinks uses them to name the targets
      // of page links.
      anchorLists_[subKind == 4 ? 1 : 0].push_back(QuarkAnchor{subKind, id, name, target});
    }
    offset = at;
  }
  return true;
}

// Collects index entries without building anything, since parents are found by id and may stand
// anywhere in the list. Each entry is an 8-byte head of flags and three ids, followed by a text
// and a sort text. buildIndexTopics turns the list into topics when the record ends.
void QuarkNavigationReader::readIndexEntries(const VKByteCursor &entry) {
  QuarkFileMgr *manager = context_.fileManager();
  const int32_t version = manager->formatVersion;
  // The first index entry list wins; later ones are ignored, even after the index is built.
  if (indexEntries_.has_value() || indexBuilt_) return;
  indexEntries_.emplace();
  const VKByteCursor second = inOrder(entry, secondOrder(manager));
  const VKByteCursor host = inOrder(entry, kHostOrder);
  const bool prefixed = pascalTexts();
  // The 8-byte head plus 2 more bytes, or from version 1792 plus the two 16-bit text counts and 2
  // more.
  const int64_t minimum = version < 1792 ? 10 : 14;
  int64_t offset = 0;
  while (fits(entry, offset, minimum)) {
    uint16_t flags = host.value16At(offset);
    if (!second.isLittleEndian()) {
      // Packed bit fields again, as with the layer flags: bit 1 then says a sort text follows, and
      // bits 2 and 3 hold the level, whichever order the file uses.
      uint8_t converted[2] = {};
      VKConvertRecordLayout(bytesAt(entry, offset), converted, kVKQuarkLayoutBigEndian,
                            kVKQuarkLayoutLittleEndian, "1b,1b,2b,4b,8b");
      flags = VKLoadLE16(converted);
    }
    QuarkIndexEntry index;
    index.flags = flags;
    for (int k = 0; k < 3; ++k) index.values[k] = int16At(second, offset + 2 + 2 * k);
    // A real entry has something in the high byte of its flags and -1 in its second id. Anything
    // else is taken as the end of the list, not as damage.
    if (flags < 256 || index.values[1] != -1) break;
    int64_t at = offset + 8;
    if (version < 1792) {
      auto text8 = [&]() {
        int64_t size = 0;
        auto string =
            VKRef<VKString>::adopt(entryText8(context_, textEncoding_, entry, at, prefixed, &size));
        // Each text is padded to an even size: 5 bytes taken move the offset by 6.
        at += size + (size & 1);
        return string;
      };
      index.text = text8();
      if ((flags & 2) != 0) index.sortText = text8();
    } else {
      int32_t counts[2];
      for (int k = 0; k < 2; ++k) {
        counts[k] = static_cast<uint16_t>(int16At(second, at + 2 * k));
        // From version 2048 the counts are in bytes: a stored 10 means 5 units.
        if (version >= 2048) counts[k] /= 2;
      }
      at += 4;
      VKRef<VKString> *texts[2] = {&index.text, &index.sortText};
      for (int k = 0; k < 2; ++k) {
        // Cut to the whole units left in the entry, so a truncated last entry keeps the part of
        // its text that is there.
        const int32_t units =
            std::min<int64_t>(counts[k], std::max<int64_t>(0, (entry.length() - at) / 2));
        const std::vector<char16_t> text = hostUnits(entry, at, units);
        *texts[k] = VKRef<VKString>::adopt(unitString(text.data(), units));
        at += 2 * int64_t{units};
      }
    }
    indexEntries_->push_back(index);
    if (at <= offset) break;
    offset = at;
  }
}

// Fills up to five style-name records, which the index settings refer to by their value. Newer
// records take 144 bytes: value at 4, up to 64 units from 8, unit count at 136. Older ones take
// 68: value at 2 and a 64-byte text at 4. A short entry leaves the remaining levels as they were.
void QuarkNavigationReader::readIndexLevels(const VKByteCursor &entry) {
  QuarkFileMgr *manager = context_.fileManager();
  const VKByteCursor second = inOrder(entry, secondOrder(manager));
  if (manager->formatVersion >= 1792) {
    for (int level = 0; level < 5 && fits(entry, 144 * int64_t{level}, 144); ++level) {
      const int64_t at = 144 * int64_t{level};
      indexLevels_[level].value = int16At(second, at + 4);
      const int32_t count = std::clamp(int32At(second, at + 136), 0, 64);
      std::vector<char16_t> text(static_cast<size_t>(count));
      // The name ends at its unit count or at a 0 unit, whichever is first.
      int32_t units = 0;
      while (units < count) {
        const auto unit = static_cast<char16_t>(int16At(second, at + 8 + 2 * units));
        if (unit == 0) break;
        text[static_cast<size_t>(units++)] = unit;
      }
      indexLevels_[level].text = VKRef<VKString>::adopt(unitString(text.data(), units));
    }
    return;
  }
  for (int level = 0; level < 5 && fits(entry, 68 * int64_t{level}, 68); ++level) {
    const int64_t at = 68 * int64_t{level};
    indexLevels_[level].value = int16At(second, at + 2);
    // Cuts the text to its own 64-byte field, so a name that fills it without a terminator stops
    // there and does not run into the next level.
    const VKByteCursor text = part(entry, at + 4, 64);
    int64_t size = 0;
    indexLevels_[level].text =
        VKRef<VKString>::adopt(entryText8(context_, textEncoding_, text, 0, pascalTexts(), &size));
  }
}

// Adds each bookmark to the model under the key stored in the file, as a flat list.
// buildBookmarkTree nests them later and uses the same keys for the child lists. A count that runs
// past the entry ends the list, and the bookmarks before it stay.
void QuarkNavigationReader::readBookmarks(const VKByteCursor &entry) {
  const VKByteCursor host = inOrder(entry, kHostOrder);
  int64_t offset = 0;
  while (entry.length() - offset > 8) {
    const int32_t key = int32At(host, offset);
    const int32_t units = int32At(host, offset + 4);
    if (units < 0 || !fits(entry, offset + 8, 2 * int64_t{units})) return;
    const std::vector<char16_t> text = hostUnits(entry, offset + 8, units);
    // Created with the first bookmark, so a document without any keeps a null dictionary, which
    // buildBookmarkTree checks for.
    if (context_.model()->bookmarks == nullptr) context_.model()->bookmarks = new VKBinaryDict();
    auto bookmark = VKRef<VKBookmark>::adopt(new VKBookmark());
    VKBookmarkRec &rec = bookmark.get()->record;
    rec.Self = VKNextObjectID(context_.model());
    rec.destinationID = VKNextObjectID(context_.model());
    rec.Name = VKRef<VKString>::adopt(unitString(text.data(), units));
    rec.topLevel = 1;  // until the nesting text says otherwise
    context_.model()->bookmarks->setObjectForKey(bookmark.get(), key, 0, 0);
    offset += 8 + 2 * int64_t{units};
  }
}

// Takes the first bleed record among at most three, each 32 bytes long and starting at byte 12,
// and copies its four offsets into the document preferences. A zero word at byte 2 means there is
// nothing to take. Records with another tag are skipped.
void QuarkNavigationReader::readBleed(const VKByteCursor &entry) {
  if (int16At(entry, 2) == 0) return;
  const int32_t count = std::min(int32At(entry, 4), 3);
  for (int32_t k = 0; k < count; ++k) {
    const int64_t at = 12 + 32 * int64_t{k};
    if (!fits(entry, at, 32)) return;
    // The record tag is compared big-endian whatever the file's order, while the numbers after it
    // follow the file.
    if (inOrder(entry, VKByteOrder::bigEndian).value32At(at) != kTagBleedRecord) continue;
    const int32_t flags = int32At(entry, at + 8);
    double values[4];  // top, inside or left, bottom, outside or right
    // With bit 2 of the flags set, all four sides read the single value at byte 12 of the record.
    // Otherwise they read their own at 16, 20, 24 and 28, the last ending at the record's 32
    // bytes.
    for (int side = 0; side < 4; ++side)
      values[side] =
          VKQuarkFixedToDouble(int32At(entry, (flags & 2) != 0 ? at + 12 : at + 16 + 4 * side));
    VKDocumentPreference &preference = context_.model()->documentPreference;
    preference.DocumentBleedTopOffset = values[0];
    preference.DocumentBleedInsideOrLeftOffset = values[1];
    preference.DocumentBleedBottomOffset = values[2];
    preference.DocumentBleedOutsideOrRightOffset = values[3];
    // Four equal values count as uniform even when the record does not say so.
    const bool equal = values[0] == values[1] && values[1] == values[2] && values[2] == values[3];
    if ((flags & 2) != 0 || equal)
      preference.flags |= VKDocumentPreference::kDocumentBleedUniformSize;
    return;
  }
}

// The "XIST" list (met byte-swapped as "TSIX") carries nothing the model
// keeps.
int32_t QuarkNavigationReader::ignoreXTensionRecord(const VKByteCursor & /*entry*/) { return 0; }

// Looks through 40-byte records, a 4-byte id and then a name, for the extensions that mark an
// Arabic document. Any match by id or name switches the document, the reader and the model's
// defaults to right-to-left; other extensions leave no trace.
void QuarkNavigationReader::readExtensions(const VKByteCursor &entry) {
  const bool prefixed = pascalTexts();
  for (int64_t offset = 0; fits(entry, offset, 40); offset += 40) {
    const uint8_t *id = bytesAt(entry, offset);
    bool arabic = std::memcmp(id, "AOCA", 4) == 0 || std::memcmp(id, "ACOA", 4) == 0 ||
                  (id[0] == '5' && id[1] == '5' && id[2] == '3');
    const uint8_t *stored = bytesAt(entry, offset + 4);
    std::string name;
    if (prefixed) {
      // The length byte is limited to 31, so the name ends at byte 36 at the latest and stays
      // inside its 40-byte record.
      name.assign(reinterpret_cast<const char *>(stored + 1), std::min<size_t>(stored[0], 31));
    } else {
      const void *end = std::memchr(stored, 0, 31);
      name.assign(
          reinterpret_cast<const char *>(stored),
          end != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(end) - stored) : 31);
    }
    arabic = arabic || name == "ArabicXT" || name == "Arabic XT" || name == "ArabicXT/Kurdish";
    if (!arabic) continue;
    context_.model()->documentFlags |= kVKDocumentFlagArabic;
    context_.fileManager()->documentSettings.readerFlags |= kQuarkRightToLeftLayout;
    rightToLeftText_ = true;
    VKApplyRightToLeftDefaults(context_.model());
  }
}

namespace {

const VKMultilingualTable kHyperlinkName = {{"Hyperlink", "Hyperlien", "Hyperlink", "Hyperlink",
                                             "Hyperlink", "Hyperl\u00e4nk", "Hyperlink",
                                             "Hyperlink", "Hyperlenk"}};

// Links without an address of their own point at a host that serves nothing.
constexpr const char *kPlaceholderURL = "http://example.invalid/";

// Page links and text-anchor links both get this source kind, and resolveHyperlinkPages passes
// over sources of any other kind.
constexpr int32_t kSourceKindPage = 0;
constexpr int32_t kSourceKindURL = 2;
constexpr int32_t kDestinationAnchor = 0;
constexpr int32_t kDestinationPageLink = 1;
constexpr int32_t kDestinationURL = 2;

// A source array that does not exist yet counts as empty.
int64_t sourceCount(const VKDocumentDataRec *rec) {
  return rec->hyperlinkSources != nullptr ? rec->hyperlinkSources->count() : 0;
}

// The target numbers the document's sources hold, kept as sources are added
// so that each link is checked in constant time.
class SourceTargets {
 public:
  explicit SourceTargets(const VKDocumentDataRec *rec) {
    for (int64_t k = 0; k < sourceCount(rec); ++k) {
      note(static_cast<const VKHyperlinkSource *>(rec->hyperlinkSources->objectAtIndex(k)));
    }
  }
  bool holds(int32_t id) const { return numbers_.count(id) != 0; }
  void note(const VKHyperlinkSource *source) {
    // A null source is passed over, so the result of VKAddHyperlink can be handed in unchecked.
    if (source != nullptr) numbers_.insert(source->record.targetNumber);
  }

 private:
  std::unordered_set<int32_t> numbers_;
};

// "Hyperlink" in the current language and the next source's number, two
// digits at least.
void generatedName(const VKDocumentDataRec *rec, VKUniStr1024 *name) {
  char word[kVKCStringBufferSize] = {};
  VKLocalizedCString(&kHyperlinkName, word);
  // With 4 sources in the model the next number is 5 and the English name is "Hyperlink05"; with
  // 11 it is "Hyperlink12".
  std::string number = std::to_string(sourceCount(rec) + 1);
  if (number.size() == 1) number = "0" + number;
  VKUniStrSetCString(name, (std::string(word) + number).c_str());
}

void setText(VKUniStr1024 *record, VKString *text) {
  // Cleared first because the callers reuse one record for many links; a null or empty text must
  // not leave the previous link's text behind.
  VKUniStrClear(record);
  if (text != nullptr && text->length() > 0)
    VKUniStrSetChars(record, text->uniChars(), text->length());
}

bool isEmpty(const VKRef<VKString> &text) { return !text || text.get()->length() == 0; }

}  // namespace

// Turns the collected links into model hyperlinks in three passes: addresses, page links, then
// text anchors. An id the model already holds is skipped, so the first link with an id wins, both
// within this call and against earlier entries. The collected lists are emptied at the end.
void QuarkNavigationReader::convertHyperlinks() {
  if (context_.model() == nullptr) return;
  // Leaving here keeps the model's three arrays null when there are no links, and
  // resolveHyperlinkPages returns early on a null source or destination array.
  if (hyperlinks_.empty() && anchorLists_[0].empty() && anchorLists_[1].empty()) return;
  if (context_.model()->hyperlinkSources == nullptr)
    context_.model()->hyperlinkSources = new VKArray();
  if (context_.model()->hyperlinks == nullptr) context_.model()->hyperlinks = new VKArray();
  if (context_.model()->hyperlinkDestinations == nullptr)
    context_.model()->hyperlinkDestinations = new VKArray();

  SourceTargets targets(context_.model());
  VKUniStr1024 name;
  VKUniStr1024 text;
  for (const QuarkHyperlink &link : hyperlinks_) {
    if (link.kind != 1 && link.kind != 2) continue;
    if (targets.holds(link.id)) continue;
    VKUniStr1024 url;
    setText(&url, link.destination.get());
    // Rewrites the address in place before the test for an empty one, so that test sees the final
    // form.
    VKQuarkLocalhostPathToVolumesURL(&url);
    if (url.count == 0) {
      if (!isEmpty(link.name)) {
        setText(&name, link.name.get());
      } else {
        generatedName(context_.model(), &name);
      }
      VKUniStrSetCString(&text, kPlaceholderURL);
    } else {
      // A named link keeps its own address.
      if (!isEmpty(link.name)) {
        setText(&name, link.name.get());
      } else {
        // A link without a name shows its address instead.
        VKUniStrCopy(&name, &url);
      }
      VKUniStrCopy(&text, &url);
    }
    targets.note(VKAddHyperlink(context_.model(), kSourceKindURL, link.id, kDestinationURL, link.id,
                                &name, &text, 0, 0));
  }

  // A page link's text: the name of the first named URL entry (kind 1 or
  // 2) of the page list itself whose id is the link's target.
  std::unordered_map<int32_t, VKString *> targetNames;
  for (const QuarkAnchor &target : anchorLists_[0]) {
    if ((target.kind == 1 || target.kind == 2) && !isEmpty(target.name)) {
      // emplace keeps the first name stored for an id. The plain pointers stay valid because
      // anchorLists_ holds the strings until it is cleared at the end of this method.
      targetNames.emplace(target.id, target.name.get());
    }
  }

  // Page links (kind 3) and text-anchor links (kind 4).
  std::vector<QuarkAnchor> links = anchorLists_[0];
  links.insert(links.end(), anchorLists_[1].begin(), anchorLists_[1].end());
  // Two passes over the joined list, so when a page link and a text-anchor link share an id, the
  // page link is the one added.
  for (const int32_t kind : {3, 4}) {
    for (const QuarkAnchor &link : links) {
      if (link.kind != kind || targets.holds(link.id)) continue;
      if (!isEmpty(link.name)) {
        setText(&name, link.name.get());
      } else {
        generatedName(context_.model(), &name);
      }
      if (kind == 3) {
        VKUniStrClear(&text);
        const auto named = targetNames.find(link.target);
        if (named != targetNames.end()) setText(&text, named->second);
        // The target's name is better than the generated one for a link without a name. A nameless
        // link to target 7, where the list has a kind 2 entry with id 7 named "Intro", gets
        // "Intro" as both name and text.
        if (isEmpty(link.name) && text.count > 0) VKUniStrCopy(&name, &text);
        targets.note(VKAddHyperlink(context_.model(), kSourceKindPage, link.id,
                                    kDestinationPageLink, link.target, &name, &text, 0, 0));
      } else {
        // The text is a full stop and the number of the source about to be added: with 3 sources
        // in the model it is ".4".
        VKUniStrSetCString(&text,
                           ("." + std::to_string(sourceCount(context_.model()) + 1)).c_str());
        targets.note(VKAddHyperlink(context_.model(), kSourceKindPage, link.id, kDestinationAnchor,
                                    link.target, &name, &text, 0, 0));
      }
    }
  }
  // Emptied so that the next hyperlink entry does not go over these links again.
  hyperlinks_.clear();
  anchorLists_[0].clear();
  anchorLists_[1].clear();
}

// Works in two passes: the nesting text first gives each bookmark a level, then the levels give
// each its parent. The n-th opening tag belongs to the n-th bookmark by dictionary index, so the
// dictionary must not be reordered between reading and nesting.
void QuarkNavigationReader::buildBookmarkTree() {
  VKBinaryDict *bookmarks = context_.model() != nullptr ? context_.model()->bookmarks : nullptr;
  // While the bookmarks or the nesting text are missing, the done flag stays unset, so a later
  // record can still bring the other half. Once nested, the children must not be added a second
  // time.
  if (bookmarks == nullptr || bookmarkNesting_.empty() || bookmarksNested_) return;
  bookmarksNested_ = true;
  const int64_t count = bookmarks->count();
  auto bookmarkAt = [&](int64_t index) {
    return static_cast<VKBookmark *>(bookmarks->objectAtIndex(index));
  };
  // Compares without regard to letter case in the nesting text only, so the tag passed in has to
  // be lower case.
  auto matches = [&](size_t at, const char *tag) {
    const size_t length = std::strlen(tag);
    if (at + length > bookmarkNesting_.size()) return false;
    for (size_t k = 0; k < length; ++k) {
      uint8_t c = bookmarkNesting_[at + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
      if (c != static_cast<uint8_t>(tag[k])) return false;
    }
    return true;
  };
  int32_t level = -1;
  int64_t next = 0;
  // Starting from -1, an opening tag raises the level before it is stored and a closing tag lowers
  // it. Two opening tags, two closing tags and a third opening tag give the levels 0, 1 and 0. The
  // walk stops at a 0 byte or when every bookmark has its level.
  for (size_t at = 0; at < bookmarkNesting_.size() && bookmarkNesting_[at] != 0 && next < count;) {
    if (matches(at, "<bookmark ")) {
      VKBookmark *bookmark = bookmarkAt(next++);
      if (bookmark == nullptr) break;
      bookmark->record.level = ++level;
      at += 10;
    } else if (matches(at, "</bookmark>")) {
      --level;
      at += 11;
    } else {
      ++at;
    }
  }
  // A bookmark's children are the bookmarks one level deeper that follow it
  // before any at its level or above (or a missing one). The open bookmarks
  // stand on a stack of rising levels, so the nearest one above a bookmark
  // is its parent when it is exactly one level higher. The nesting is kept
  // where the model keeps it: the parent's child list, and the top-level
  // mark for a bookmark directly under the document. A child records no id
  // of its parent, since the model's bookmark has no field for one and the
  // package writer nests every bookmark from its parent's child list.
  std::vector<VKBookmark *> open;
  // For levels 0, 1, 2, 1 the fourth bookmark removes the third and second from the stack and
  // finds the first, exactly one level higher, as its parent. A jump of two levels finds no parent
  // and the bookmark joins no child list.
  for (int64_t j = 0; j < count; ++j) {
    VKBookmark *bookmark = bookmarkAt(j);
    if (bookmark == nullptr) {
      open.clear();
      continue;
    }
    const int32_t depth = bookmark->record.level;
    bookmark->record.topLevel = depth == 0 ? 1 : 0;
    while (!open.empty() && open.back()->record.level >= depth) open.pop_back();
    if (!open.empty() && open.back()->record.level == depth - 1) {
      // The child is recorded by its dictionary key, the number stored in the file, not by its
      // object id.
      VKAddBookmarkChild(open.back(), bookmarks->keyAtIndex(j));
    }
    open.push_back(bookmark);
  }
}

// Sets the destination page of each page-type source, so it has to run after the spreads, the
// links and the go-to-page entries have been read. If spreads, sources or destinations are still
// missing it changes nothing.
void QuarkNavigationReader::resolveHyperlinkPages() {
  if (context_.model() == nullptr || context_.model()->spreads == nullptr ||
      context_.model()->hyperlinkSources == nullptr ||
      context_.model()->hyperlinkDestinations == nullptr)
    return;
  // The first destination of each source.
  std::unordered_map<int32_t, VKHyperlinkDestination *> destinations;
  for (int64_t d = 0; d < context_.model()->hyperlinkDestinations->count(); ++d) {
    auto *destination = static_cast<VKHyperlinkDestination *>(
        context_.model()->hyperlinkDestinations->objectAtIndex(d));
    // emplace ignores a second destination for the same source. Building the map once avoids
    // searching all destinations again for every source.
    if (destination != nullptr) destinations.emplace(destination->record.source, destination);
  }
  for (int64_t k = 0; k < context_.model()->hyperlinkSources->count(); ++k) {
    const auto *source = static_cast<const VKHyperlinkSource *>(
        context_.model()->hyperlinkSources->objectAtIndex(k));
    if (source == nullptr || source->record.kindValue != kSourceKindPage) continue;
    // Page 1 is the fallback when no go-to-page entry names the target, or when it was found in a
    // record whose source is below 1 and so is no page number.
    int32_t page = 1;
    const auto found = goToPages_.find(source->record.destinationKey);
    if (found != goToPages_.end() && found->second.sourcePage >= 1) page = found->second.sourcePage;
    const auto destination = destinations.find(source->record.Source);
    if (destination != destinations.end()) {
      destination->second->record.DestinationPage = VKPageIDForNumber(context_.model(), page);
    }
  }
}

namespace {

// Stored in an entry's third id, which otherwise holds the first id of its parent.
constexpr int16_t kFirstLevelParent = -2;

std::string utf8(const VKRef<VKString> &text) {
  return text ? text.get()->cString() : std::string();
}

}  // namespace

// Builds the topic index once from the collected entries, then applies the index settings.
// Settings and style names have to be read by then, since later calls return at the top.
void QuarkNavigationReader::buildIndexTopics() {
  if (context_.model() == nullptr || !indexEntries_.has_value() || indexBuilt_) return;
  indexBuilt_ = true;
  // The list is moved out and reset; with indexBuilt_ set, readIndexEntries will not start
  // another.
  const std::vector<QuarkIndexEntry> entries = std::move(*indexEntries_);
  indexEntries_.reset();

  auto topicIndex = VKRef<VKTopicIndex>::adopt(new VKTopicIndex());
  topicIndex.get()->record.Self = VKNextObjectID(context_.model());
  topicIndex.get()->record.topics = VKRef<VKArray>::adopt(
      new VKArray(std::max<int64_t>(static_cast<int64_t>(entries.size()), 1), 64));
  VKArray *topics = topicIndex.get()->record.topics.get();
  if (context_.model()->indexTopics == nullptr)
    context_.model()->indexTopics = new VKBinaryDict(2, 8);
  context_.model()->indexTopics->setObjectForKey(topicIndex.get(), topicIndex.get()->record.Self, 0,
                                                 0);
  // Topic ids begin with the index's own id. With id 210, a topic "Fruit" with a child "Apple"
  // gets "u210TopicnFruit" and "u210TopicnFruitTopicnApple".
  const std::string prefix = "u" + std::to_string(topicIndex.get()->record.Self);

  // Each topic string is a topic of its own, after its parent and one level
  // deeper, which is how the index is written out: the nesting lies in the
  // order and the levels, so the model's topic strings keep no has-child
  // mark.
  auto addString = [&](const QuarkIndexEntry &entry, const std::string &self) {
    auto topic = VKRef<VKTopic>::adopt(new VKTopic());
    // Bits 2 and 3 hold a zero-based level: flags of 0x0108 give 2, so the topic is at level 3.
    // The result lies between 1 and 4.
    const int32_t level = ((entry.flags >> 2) & 3) + 1;
    topic.get()->record.Self = static_cast<uint16_t>(entry.values[0]);
    topic.get()->record.level = level;
    auto text = VKRef<VKTopicStr>::adopt(new VKTopicStr());
    VKTopicStrRec &rec = text.get()->record;
    // The cast keeps ids above 32767 positive after they were read as signed 16-bit values.
    rec.values[0] = static_cast<uint16_t>(entry.values[0]);
    rec.values[1] = level;
    rec.Name = entry.text ? entry.text : VKRef<VKString>::adopt(new VKString(""));
    rec.SortOrder = entry.sortText && entry.sortText.get()->length() > 0
                        ? entry.sortText
                        : VKRef<VKString>::adopt(new VKString(""));
    rec.Self = VKRef<VKString>::adopt(new VKString(self.c_str()));
    topic.get()->record.texts = VKRef<VKArray>::adopt(new VKArray(4, 2));
    topic.get()->record.texts.get()->addObject(text.get());
    topics->addObject(topic.get());
  };

  for (const QuarkIndexEntry &first : entries) {
    // Entries with a parent are reached only through the chain that starts at a first-level entry.
    if (first.values[2] != kFirstLevelParent) continue;
    std::string self = prefix + "Topicn" + utf8(first.text);
    addString(first, self);
    // Only the first child found in list order is followed.
    std::set<int16_t> visited = {first.values[0]};
    int16_t current = first.values[0];
    while (true) {
      const QuarkIndexEntry *child = nullptr;
      // Each step searches the whole list from the start, since a child may be stored before its
      // parent.
      for (const QuarkIndexEntry &entry : entries) {
        if (entry.values[2] == current) {
          child = &entry;
          break;
        }
      }
      if (child == nullptr) break;
      // Parent ids that loop back would walk forever: the topic ends at the
      // repeat, with a warning.
      if (!visited.insert(child->values[0]).second) {
        VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17,
                           "Index");
        break;
      }
      self += "Topicn" + utf8(child->text);
      addString(*child, self);
      current = child->values[0];
    }
  }

  if (indexSettings_.read) {
    VKIndexOptions &options = context_.model()->indexOptions;
    // The format is the inverse of the first head byte: 0 gives 1, anything else gives 0.
    options.IndexFormat = indexSettings_.head[0] == 0 ? 1 : 0;
    // Overwrites all flags: bit 0 comes from head byte 2, bit 1 from byte 1 and bit 3 from byte 3.
    // Head bytes 0, 1, 0, 1 give 2 + 8 = 10.
    options.flags =
        static_cast<uint8_t>((indexSettings_.head[2] & 1) | (indexSettings_.head[1] & 1) << 1 |
                             (indexSettings_.head[3] & 1) << 3);
    // The section heading and level styles: each style-sheet id names the
    // first style-name record with that id; no match leaves the style unset.
    VKString **styles[5] = {&options.SectionHeadingStyle, &options.Level1Style,
                            &options.Level2Style, &options.Level3Style, &options.Level4Style};
    for (int k = 0; k < 5; ++k) {
      const QuarkIndexLevel *named = nullptr;
      for (const QuarkIndexLevel &level : indexLevels_) {
        // The test for a text skips levels that were never read, whose value could otherwise match
        // a style id by chance.
        if (level.text && level.value == indexSettings_.values[k]) {
          named = &level;
          break;
        }
      }
      if (named == nullptr) continue;
      // The old style name is released before its pointer is replaced. The options get a copy, so
      // they do not depend on the strings held by indexLevels_.
      VKReleaseAndNull(styles[k]);
      *styles[k] = named->text.get()->copy();
    }
  }
}

}  // namespace vkReader
