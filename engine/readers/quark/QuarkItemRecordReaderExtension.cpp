// The extension data of a newer item: tagged entries that XTensions and later
// program versions attach (layer membership, hyperlinks, drop shadow, blend
// settings, Arabic text, a spreadsheet link, table marks, numeric values).
// The record is kept with the item; the entries known here are converted to
// host order in place and copied into the item. Every entry and every fixed
// offset inside one is checked against the bytes the record holds.

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/io/VKLocateLinkedFile.h"
#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/foundation/strings/VKPString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/images/VKImageSettings.h"
#include "engine/images/VKLinkedImageInfo.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/readers/quark/QuarkExtensionWalk.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkItemRecord.h"
#include "engine/readers/quark/QuarkItemRecordReader.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkSwatchReader.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace vkReader {

namespace {

// Reads one item's extension record from the file, walks its tagged entries and copies what it
// recognises into the item's reader state, the item header record or the page item. Conversion
// happens inside the same buffer that the state keeps, so a field must be turned once and by the
// swap rule that belongs to it. Picture names and spreadsheet links take enough parsing to have
// methods of their own, which the walk calls with the entry's bytes. The item kind and the model's
// layers must be in place before the walk, because entries are tested against them. Afterwards,
// for format 2560 and later, bytes the walk did not use are handed back to the block reader.
constexpr uint32_t tag(char a, char b, char c, char d) { return VKQuarkTag(a, b, c, d); }

constexpr uint32_t kBDA0 = tag('B', 'D', 'A', 0);
constexpr uint32_t kBDA2 = tag('B', 'D', 'A', 2);
constexpr uint32_t kQLY1 = tag('Q', 'L', 'Y', 1);
constexpr uint32_t kHYP2 = tag('H', 'Y', 'P', 2);
// The last byte here is the number 1, not the character '1' (0x31), so this tag and the first of
// kXPTValues are different entries with different layouts.
constexpr uint32_t kXPT1Grid = tag('X', 'P', 'T', 1);
constexpr uint32_t kXPT2Words = tag('X', 'P', 'T', 2);
constexpr uint32_t kXPT3Words = tag('X', 'P', 'T', 3);
constexpr uint32_t kXPT5Words = tag('X', 'P', 'T', 5);
// The position in this table is part of the result: entry k sets flag bit 20 + k and fills
// xptValues[k]. Reordering the tags, which are not in character order, would move values into
// other slots.
constexpr uint32_t kXPTValues[7] = {tag('X', 'P', 'T', '1'), tag('X', 'P', 'T', '2'),
                                    tag('X', 'P', 'T', ':'), tag('X', 'P', 'T', '3'),
                                    tag('X', 'P', 'T', '7'), tag('X', 'P', 'T', '9'),
                                    tag('X', 'P', 'T', '8')};
constexpr uint32_t kACOA = tag('A', 'C', 'O', 'A');
constexpr uint32_t kKCOA = tag('K', 'C', 'O', 'A');
constexpr uint32_t kQEXC = tag('Q', 'E', 'X', 'C');
constexpr uint32_t kCZCE = tag('C', 'Z', 'C', 'E');
constexpr uint32_t kQDDG = tag('Q', 'D', 'D', 'G');
constexpr uint32_t kXQST = tag('X', 'Q', 'S', 'T');
constexpr uint32_t kXQBK = tag('X', 'Q', 'B', 'K');
constexpr uint32_t kXQDP = tag('X', 'Q', 'D', 'P');
constexpr uint32_t kSHDQ = tag('S', 'H', 'D', 'Q');
constexpr uint32_t kZZZW = tag('Z', 'Z', 'Z', 'W');
constexpr uint32_t kZZZX = tag('Z', 'Z', 'Z', 'X');
constexpr uint32_t kZZZZ = tag('Z', 'Z', 'Z', 'Z');
constexpr uint32_t kXtst = tag('X', 't', 's', 't');

// The shadow block is allocated with this size and then receives sizeof(ShadowRecord) bytes, so
// the record must not grow beyond it.
constexpr int32_t kShadowEntrySize = kQuarkShadowEntrySize;

// Host-order loads of record fields, as the item record reads them.
constexpr auto *load32 = &QuarkItemRecord::load32;
constexpr auto *load16 = &QuarkItemRecord::load16;

using ShadowRecord = QuarkShadowRecord;

// One entry of the walk: its data (L bytes, writable) and what converts it.
struct Entry {
  const QuarkFileMgr *manager;
  // Points into the record being walked and owns nothing. The entry is usable only while that
  // record is alive.
  uint8_t *data;
  int64_t length;
  // Offsets count from the start of the entry's data, and the end may touch the length: with
  // length 48, has(44, 4) holds and has(45, 4) does not.
  bool has(int64_t offset, int64_t width) const { return offset >= 0 && offset + width <= length; }
  // The v converters follow the manager's version-based swap rule and the s converters its second
  // byte order. Both quietly skip a field that does not fit, so short entries need no check before
  // the call.
  void v16(int64_t at) const {
    if (has(at, 2)) manager->swaps.swap16ForVersion(data + at);
  }
  void v32(int64_t at) const {
    if (has(at, 4)) manager->swaps.swap32ForVersion(data + at);
  }
  // Used for fields whose order is given by the manager's second byte order, which is held
  // separately from byteOrder. Exchanging an s call for a v call can therefore leave a field
  // turned the wrong way.
  void s16(int64_t at) const {
    if (has(at, 2)) manager->swaps.swap16BySecondOrder(data + at);
  }
  void s32(int64_t at) const {
    if (has(at, 4)) manager->swaps.swap32BySecondOrder(data + at);
  }
  // Converts a group of bit fields, for which a plain byte swap is not enough. Little-endian files
  // are left alone. The source is copied out first because the result is written over the same
  // bytes, and groups above 8 bytes are skipped since that is the size of the copy.
  void layout(int64_t at, const char *format) const {
    const int32_t size = VKRecordLayoutSize(kVKQuarkLayoutBigEndian, format);
    if (manager->byteOrder == kVKQuarkLittleEndian || !has(at, size) || size > 8) return;
    uint8_t source[8] = {};
    std::memcpy(source, data + at, static_cast<size_t>(size));
    VKConvertRecordLayout(source, data + at, kVKQuarkLayoutBigEndian, kVKQuarkLayoutLittleEndian,
                          format);
  }
  // A field outside the entry reads as 0 rather than as an error. Callers that must tell a missing
  // value from a real zero test has() first.
  int32_t i32(int64_t at) const { return has(at, 4) ? load32(data + at) : 0; }
  int16_t i16(int64_t at) const { return has(at, 2) ? load16(data + at) : 0; }
};

// A length-prefixed string of an "MM" file turned into a terminated one in
// place when the length byte fits the entry.
void terminatePascal(const Entry &e, int64_t at) {
  if (!e.has(at, 1)) return;
  const int64_t count = e.data[at];
  // The length byte and its characters take count + 1 bytes, hence the strict limit: at offset 12
  // of a 20-byte entry up to 7 characters fit. A larger count leaves the bytes unchanged.
  if (count >= e.length - at) return;
  VKPStrToCStr(e.data + at);
}

// Stops at the first zero byte or at the end of the entry, so the text needs no terminator. A
// start at or past the end gives an empty string.
std::string entryText(const Entry &e, int64_t at) {
  std::string text;
  for (int64_t k = at; k < e.length && e.data[k] != 0; ++k)
    text.push_back(static_cast<char>(e.data[k]));
  return text;
}

}  // namespace

// The result is 0 on each path, so a caller can't learn of damage from it; an overrun or an
// impossible give-back is passed to reportProblem instead. Values already copied to the item stay
// there in those cases.
int32_t QuarkItemRecordReader::readItemExtensionData(QuarkItemRecord *record, VKPageItem *item) {
  QuarkFileMgr *m = context_.fileManager();
  QuarkItemState *state = VKQuarkItemState(item);
  const int32_t version = m->formatVersion;
  m->readDataRecord(nullptr);
  if (version >= 2560) {
    // Starting at 0 means that a read which delivers nothing counts as "no extension": flag 4 is
    // set, the marker is cleared and the method returns below. A non-zero byte clears flag 4 but
    // leaves the header's marker to decide.
    uint8_t b = 0;
    m->readBytes(&b, 1);
    uint16_t flags = record->hu16(kQItemFlags);
    flags = b == 0 ? static_cast<uint16_t>(flags | 4u) : static_cast<uint16_t>(flags & ~4u);
    record->setH16(kQItemFlags, static_cast<int16_t>(flags));
    if (b == 0) record->setH32(kQExtensionMarker, 0);
  }
  if (record->h32(kQExtensionMarker) == 0) return 0;
  VKData *raw = nullptr;
  m->readRawDataRecord(&raw);
  // The reference handed out by the read is taken over here, so it is released on the early
  // returns as well.
  VKRef<VKData> kept = VKRef<VKData>::adopt(raw);
  if (!kept || state == nullptr) return 0;
  // State and walk share this one block. Entries converted below are therefore in host order for
  // later users of xtensionData and must not be swapped again, while unrecognised entries keep the
  // file's order.
  state->xtensionData = kept;
  uint8_t *bytes = kept.get()->bytes();
  const int64_t length = kept.get()->length();
  if (bytes == nullptr || length <= 0) return 0;
  VKPageItemRec &rec = item->record;

  // Advanced by the walk and needed after it: the difference from length is what goes back to the
  // block reader.
  int64_t position = 0;
  const auto walkEnd =
      VKQuarkWalkExtension(m, bytes, length, &position, [&](const QuarkExtensionEntry &entry) {
        const auto is = [&entry](uint32_t name) { return entry.is(name); };
        const Entry e{m, entry.data, entry.length};
        const int64_t L = entry.length;
        if (is(kBDA2)) {
          record->setH16(kQItemFlags, static_cast<int16_t>(record->hu16(kQItemFlags) | 1u));
        } else if (is(kQLY1)) {
          // The number is matched against layers already in the model. With no layer list the
          // entry is skipped and layerIndex keeps its former value.
          if (version >= 1280 && context_.model() != nullptr &&
              context_.model()->layers != nullptr) {
            e.s16(0);
            e.s16(2);
            const int32_t number = e.i16(0);
            state->layerIndex = number;
            // The same 16 bits with their bytes exchanged, for a number stored in the opposite
            // order. If 256 (0x0100) is read and the list holds layer 1 but no 256, layerIndex
            // becomes 1. The first layer that equals either form ends the search, and with no
            // match the number stays as read.
            const auto swappedNumber =
                static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(
                    (static_cast<uint16_t>(number) >> 8) | (static_cast<uint16_t>(number) << 8))));
            for (int64_t k = 0; k < context_.model()->layers->count(); ++k) {
              auto *layer = dynamic_cast<VKDocLayer *>(context_.model()->layers->objectAtIndex(k));
              if (layer == nullptr) continue;
              if (layer->record.nativeValues[0] == number) break;
              if (layer->record.nativeValues[0] == swappedNumber) {
                state->layerIndex = swappedNumber;
                break;
              }
            }
          }
        } else if (is(kHYP2)) {
          for (int k = 0; k < 2 && e.has(2 * k, 2); ++k) {
            // The swap works on a copy of the low 16 bits, so unlike most entries here these words
            // stay in file order inside the kept record. An entry of two bytes fills the first id
            // only.
            int32_t id = e.i16(2 * k);
            auto low = static_cast<uint16_t>(id & 0xFFFF);
            m->swaps.swap16ForVersion(&low);
            state->hyperlinkIds[k] =
                static_cast<int32_t>((static_cast<uint32_t>(id) & 0xFFFF0000u) | low);
          }
        } else if (is(kXPT1Grid)) {
          // Each unit is a run of 32-bit words, three 16-bit words and a bit-field group. Before
          // 1792 that is 12 + 6 bytes, which puts the group at 18 of 20; from 1792 on it is 20 +
          // 6, which puts it at 26 of 32. A partial unit at the end is left unconverted.
          const int64_t unit = version < 1792 ? 20 : 32;
          for (int64_t at = 0; L - at > unit - 1; at += unit) {
            const Entry u{m, e.data + at, unit};
            const int words32 = version < 1792 ? 3 : 5;
            for (int k = 0; k < words32; ++k) u.v32(4 * k);
            for (int k = 0; k < 3; ++k) u.v16(4 * words32 + 2 * k);
            u.layout(version < 1792 ? 18 : 26, "1b,1b,1b,1b,1b,1b,1b,1b,1B");
          }
        } else if (is(kXPT2Words) || is(kXPT3Words) || is(kXPT5Words)) {
          // One to three bytes left over at the end don't make a word and are not touched.
          for (int64_t at = 0; L - at > 3; at += 4) e.v32(at);
        } else if (is(kACOA) || is(kKCOA)) {
          if (m->byteOrder == kVKQuarkBigEndian && L > 0 && e.data[0] < L) terminatePascal(e, 0);
          const std::string text = entryText(e, 0);
          // The whole text is compared, so "ARABIC_ENHANCED" sets its own flag without the plain
          // Arabic one, and other text sets neither.
          if (text == "ARABIC_ENHANCED") state->secondFlags |= kQuarkItemArabicEnhanced;
          if (text == "ARABIC") state->secondFlags |= kQuarkItemArabic;
        } else if (is(kQEXC)) {
          readSpreadsheetLink(e.data, L, item);
        } else if (is(kCZCE)) {
          // Depends on itemKind, so the kind must have been derived from the header before this
          // method runs. The test at 22 asks for at least 26 bytes, which also covers the fields
          // at 10 and 14; the one at 14 is copied to the state.
          if (version >= 1792 && rec.itemKind == 4 && e.has(22, 4)) {
            e.s32(10);
            e.s32(14);
            e.s32(22);
            state->czceIndex = e.i32(14);
          }
        } else if (is(kQDDG)) {
          if (version >= 2048 && e.has(4, 4)) {
            e.s32(4);
            state->qddgValue = e.i32(4);
          }
        } else if (is(kXQST) || is(kXQBK)) {
          // Set for both tags and before the version is looked at. From 3072 on a non-zero result
          // of swapBlendEntry adds a second flag that tells a frame blend from a fill blend;
          // earlier versions only have their fields converted here.
          state->secondFlags |= kQuarkItemFillBlend;
          if (version >= 3072) {
            if (swatches_.swapBlendEntry(e.data, L) != 0)
              state->secondFlags |= is(kXQST) ? kQuarkItemFrameBlend : kQuarkItemFillBlendNew;
          } else if (version < 1792) {
            for (int at : {4, 6, 8, 10}) e.v16(at);
            for (int at : {12, 16, 20}) e.v32(at);
          } else {
            // From 1792 to 3071 the 32-bit fields start at 10 and two 16-bit fields follow them at
            // 26 and 28, whereas the older layout has its 16-bit fields first and the 32-bit ones
            // from 12.
            for (int at : {4, 6, 8, 26, 28}) e.v16(at);
            for (int at : {10, 14, 18, 22}) e.v32(at);
          }
        } else if (is(kXQDP)) {
          readPictureNameEntry(e.data, L, item);
        } else if (is(kSHDQ)) {
          if (version >= 1792 && e.has(44, 4)) {
            // The entry carries its own byte-order mark: "II" in bytes 46 and 47 means the fields
            // are little-endian and are read as they stand. With another mark the second byte
            // order decides.
            const bool convert = !(e.data[46] == 'I' && e.data[47] == 'I');
            if (convert) {
              for (int at : {8, 10, 46}) e.s16(at);
              e.s32(4);
              // Seven 32-bit values, at 12, 16, 20, 24, 28, 32 and 36. The five modes from 40 on
              // are single bytes and need no turning.
              for (int at = 12; at <= 36; at += 4) e.s32(at);
            }
            state->flags |= kQuarkItemShadowCarrier;
            auto shadow = VKRef<VKData>::adopt(new VKData(kShadowEntrySize, 1, 1, 64, true));
            // Zeroed first, then filled and copied as a block of bytes, so fields not assigned
            // below are 0 in the stored shadow.
            ShadowRecord entry{};
            entry.targetLinkId = e.i32(4);
            entry.colourId = e.i16(8);
            entry.distance = VKQuarkFixedToDouble(e.i32(12));
            entry.angle = VKQuarkFixedToDouble(e.i32(16));
            entry.size = VKQuarkFixedToDouble(e.i32(20));
            entry.opacity = VKQuarkFixedToPercent(e.i32(24));
            entry.values[0] = VKQuarkFixedToDouble(e.i32(28));
            entry.values[1] = VKQuarkFixedToDouble(e.i32(32));
            entry.values[2] = VKQuarkFixedToPercent(e.i32(36));
            for (int k = 0; k < 5; ++k) entry.modes[k] = static_cast<int8_t>(e.data[40 + k]);
            if (shadow.get()->bytes() != nullptr)
              std::memcpy(shadow.get()->bytes(), &entry, sizeof entry);
            // A later shadow entry in the same record replaces the one stored before it.
            state->dropShadow = shadow;
          }
        } else if (is(kZZZW)) {
          // Bit 13 is also set by the ZZZZ entry, so on its own it does not tell which of the two
          // was present.
          state->secondFlags |= 1ull << 13;
          if (version >= 3840) state->secondFlags |= 1ull << 17;
        } else if (is(kZZZX)) {
          if (version >= 1280) {
            state->secondFlags |= 1ull << 15;
            for (int at = 0; at <= 8; at += 2) e.v16(at);
            // The two words are stored crosswise: the one at offset 2 goes to slot 0 and the one
            // at offset 0 to slot 1. The other converted words stay in the record only.
            state->zzzxValues[0] = e.i16(2);
            state->zzzxValues[1] = e.i16(0);
          }
        } else if (is(kZZZZ)) {
          if (version >= 1280) {
            state->secondFlags |= (1ull << 16) | (1ull << 13);
            e.v16(0);
            // Word 2 is a field of bits: a file written big-endian has it
            // turned field by field into the reading order, where swapped as
            // a plain word its flags, which the table builder reads, would
            // land in the wrong bits. The words after it are plain.
            e.layout(2, "1b,2b,1b,2b,10b");
            for (int at = 4; at <= 18; at += 2) e.v16(at);
          }
        } else if (is(kXtst)) {
          if (version >= 1280) e.s16(0);
        } else if (is(kBDA0)) {
          // Passed over.
        } else {
          // A tag that matches none of the seven changes nothing. For 'XPT:' k is 2, so bit 22 is
          // set and xptValues[2] filled; an entry shorter than four bytes still sets its bit, with
          // the value 0.
          for (int k = 0; k < 7; ++k) {
            if (!is(kXPTValues[k])) continue;
            state->secondFlags |= 1ull << (20 + k);
            e.v32(0);
            state->xptValues[k] = e.i32(0);
            break;
          }
        }

        return true;
      });
  // A bad length drops the kept record as a whole and skips the give-back below. What earlier
  // entries wrote to the state, the header and the item is not undone.
  if (walkEnd == QuarkExtensionWalkEnd::badLength) {
    state->xtensionData = VKRef<VKData>();
    return 0;
  }
  // An entry longer than the bytes left would be read past the record: the
  // walk stops before it, keeps the entries read, and notes the damage.
  if (walkEnd == QuarkExtensionWalkEnd::overrun) m->reportProblem("Item Extension");

  if (version >= 2560) {
    // With 100 bytes read and the walk ending at 88, 12 bytes go back, so that the next read
    // starts right after the extension.
    const int64_t giveBack = length - position;
    // Bytes read past the extension go back to the block reader, whose
    // offset within a block is an int32.
    const std::optional<int32_t> back = VKNarrow<int32_t>(giveBack);
    if (giveBack < 0 || !back) {
      m->reportProblem("Item Extension");
    } else if (giveBack > 0) {
      // Both counters step back together: one is the place within the block, the other the place
      // in the file, and they must describe the same byte.
      m->blockOffset -= *back;
      m->filePosition -= giveBack;
      if (m->blockOffset < 0) {
        // The bytes lie in the block before: read it again.
        const int64_t size = m->blockSize();
        // Rounds down to the start of the block that holds the position. With 256-byte blocks and
        // filePosition 500, start is 256, and the link is taken to lie in the last linkWidth bytes
        // before 512.
        const int64_t start = m->filePosition / size * size;
        m->linkPosition = start + size - m->linkWidth;
        if (VKInputStream *stream = m->inputStream();
            stream != nullptr && stream->seek(start) == 0) {
          m->readBlock();
          // Set after the block is loaded and relative to its start: 500 - 256 gives 244, provided
          // readBlock leaves filePosition as it was.
          m->blockOffset = static_cast<int32_t>(m->filePosition - start);
        }
      }
    }
  }
  return 0;
}

// Before 2048 the name is a byte string at offset 12; from 2048 on it is a 16-bit count at 12
// followed by that many 16-bit units at 14. An entry too short for its name returns before the
// item is changed.
void QuarkItemRecordReader::readPictureNameEntry(uint8_t *data, int64_t length, VKPageItem *item) {
  if (item == nullptr || data == nullptr) return;
  const Entry e{context_.fileManager(), data, length};
  VKRef<VKString> name;
  if (context_.fileManager()->formatVersion < 2048) {
    if (!e.has(12, 1)) return;
    if (context_.fileManager()->byteOrder == kVKQuarkBigEndian) {
      terminatePascal(e, 12);
      name = VKRef<VKString>::adopt(new VKString(entryText(e, 12).c_str()));
    } else {
      name = VKRef<VKString>::adopt(new VKString(entryText(e, 12).c_str()));
    }
  } else {
    if (!e.has(12, 2)) return;
    e.s16(12);
    // Taken as unsigned, so a count of 0x8000 or more stays positive and is then refused by the
    // length check unless the units are really there.
    const int64_t count = static_cast<uint16_t>(e.i16(12));
    if (!e.has(14, count * 2)) return;
    auto *units = reinterpret_cast<uint16_t *>(data + 14);
    std::vector<char16_t> text(static_cast<size_t>(count));
    // Copied as bytes because offset 14 of an entry need not be aligned for 16-bit access. The
    // turned units are written back below, to keep the record in host order like the count.
    std::memcpy(text.data(), units, static_cast<size_t>(count) * 2);
    if (context_.fileManager()->secondByteOrder != kVKQuarkLittleEndian) {
      for (char16_t &unit : text) unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
      std::memcpy(units, text.data(), static_cast<size_t>(count) * 2);
    }
    name = VKRef<VKString>::adopt(new VKString(text.data(), count));
  }
  VKPageItemRec &rec = item->record;
  // An existing picture box is reused and just its Name is replaced. A new one gets its defaults
  // from the initialiser first, since running that after the assignment could overwrite the name.
  if (!rec.graphicContent) {
    rec.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
    VKInitPicBoxRecord(context_.model(), &rec.graphicContent.get()->record);
  }
  rec.graphicContent.get()->record.Name = name;
}

// The data holds option bytes at 0 to 2, then from 5 three strings (sheet, range, path), each a
// 32-bit count with 16-bit units, and an optional 32-bit date. If one of the strings doesn't fit,
// the method returns with neither the import settings nor the link set.
void QuarkItemRecordReader::readSpreadsheetLink(uint8_t *data, int64_t length, VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  if (state == nullptr || data == nullptr || length < 5) return;
  QuarkFileMgr *m = context_.fileManager();
  const bool convert = m->secondByteOrder != kVKQuarkLittleEndian;
  // With strings of 1, 0 and 2 units the offset runs 5, 11, 15, 23, so the date would be read at
  // 23 and need an entry of 27 bytes.
  int64_t at = 5;
  std::u16string strings[3];
  for (std::u16string &text : strings) {
    if (at + 4 > length) return;
    if (convert) m->swaps.swap32BySecondOrder(data + at);
    const int64_t count = load32(data + at);
    at += 4;
    // Compares units with units: 10 bytes left allow a count of 5 at most. The check covers the
    // whole string, so the loop below needs none of its own.
    if (count < 0 || count > (length - at) / 2) return;
    for (int64_t k = 0; k < count; ++k, at += 2) {
      if (convert) m->swaps.swap16BySecondOrder(data + at);
      text.push_back(static_cast<char16_t>(load16(data + at)));
    }
  }
  // Zero stands for "no stored date", which is also the result when the data ends after the
  // strings.
  uint32_t stamp = 0;
  if (at + 4 <= length) {
    if (convert) m->swaps.swap32BySecondOrder(data + at);
    stamp = static_cast<uint32_t>(load32(data + at));
  }
  const auto makeString = [](const std::u16string &text) {
    return VKRef<VKString>::adopt(new VKString(text.data(), static_cast<int64_t>(text.size())));
  };
  QuarkSpreadsheetImport &prefs = state->spreadsheetImport;
  // Filled by position. Slot 1 is 1 when byte 0 or byte 2 is set, and slot 4 is the reverse of
  // byte 1: bytes 0, 1, 0 give 0 in both.
  const int32_t values[10] = {
      1, data[0] != 0 || data[2] != 0 ? 1 : 0, 2, 0, data[1] == 0 ? 1 : 0, 0, 0, 0, 0, 1};
  std::copy(values, values + 10, prefs.values);
  prefs.sheet = makeString(strings[0]);
  prefs.range = makeString(strings[1]);
  state->hasSpreadsheetImport = true;

  auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
  VKLinkFileInfoRec &info = link.get()->record;
  // Defaults come first, since the assignments after it rely on not being overwritten and the
  // flags below are changed starting from the value it leaves.
  VKInitLinkFileInfoRecord(context_.model(), &info);
  info.linkKind = 1;
  info.Self = VKNextObjectID(context_.model());
  info.fileType = 0;
  info.LinkClientID = 257;
  info.LinkClassID = 35906;
  info.StoredState = 2;
  info.LinkResourceFormat =
      VKRef<VKString>::adopt(new VKString("Microsoft Office Excel 2007 Import Filter"));
  auto uri = makeString(strings[2]);
  // Rewrites the string object in place, so uri holds the URL from here on while strings[2] keeps
  // the path as stored for the second search.
  VKLinkPathToFileURL(uri.get());
  info.LinkResourceURI = uri;
  info.flags = (info.flags & ~(kVKLinkResourceModified | kVKLinkObjectModified)) | kVKLinkShowInUI |
               kVKLinkCanEmbed | kVKLinkCanUnembed | kVKLinkCanPackage;

  // The linked file: a regular file at the path, or one found beside the
  // document when looking for links is allowed.
  std::string path;
  if (const char *text = uri.get()->cString(); text != nullptr) path = text;
  if (path.rfind("file://", 0) == 0)
    path.erase(0, 7);
  else if (path.rfind("file:", 0) == 0)
    path.erase(0, 5);
  // Files are looked at only while looking for links is allowed.
  const bool probing = VKLinkProbingEnabled();
  struct stat status {};
  // Order matters: with probing off or an empty path the disk is not touched. The contents of
  // status are used later only when exists is true.
  bool exists =
      probing && !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  if (!exists && probing && !strings[2].empty()) {
    VKUniStr1024 found = {};
    // The search buffer holds 1024 units, so a longer stored path is cut to fit it.
    const size_t count = std::min<size_t>(strings[2].size(), 1024);
    found.count = static_cast<uint32_t>(count);
    std::copy(strings[2].begin(), strings[2].begin() + static_cast<std::ptrdiff_t>(count),
              found.units);
    if (VKLocateLinkedFile(sourcePath_, &found)) {
      // The located path replaces the URL in the link, and the file is examined again because
      // status must describe this file and not the one tried first.
      info.LinkResourceURI = VKRef<VKString>::adopt(new VKString(found.units, found.count));
      if (const char *text = info.LinkResourceURI.get()->cString()) path = text;
      exists = ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    }
  }
  if (exists) {
    info.flag = 1;
    const auto size = static_cast<uint64_t>(status.st_size);
    // The file's own times; the inode's status-change time (st_ctime) is
    // not its creation time.
    auto file = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
    const uint64_t modified = file->modificationFileTime();
    info.times[kVKLinkCreationTime] = static_cast<int64_t>(file->creationFileTime());
    info.times[kVKLinkModificationTime] = static_cast<int64_t>(modified);
    // The stamp is written as modification time, then size, and is left out if either is 0. At the
    // widest, two 20-digit numbers with the text and terminator take 47 of the 64 bytes.
    if (size != 0 && modified != 0) {
      char text[64];
      std::snprintf(text, sizeof text, "file %" PRIu64 " %" PRIu64, modified, size);
      info.LinkImportStamp = VKRef<VKString>::adopt(new VKString(text));
    }
  }
  // Without a file's size and modification time the link keeps the date
  // the document stored for it.
  const bool stamped = exists && info.LinkImportStamp;
  // This also applies to a file that was found but got no stamp, for example an empty one: its
  // times, set above, give way to the stored date. With no stored date they stay as they are.
  if (!stamped && stamp != 0) {
    info.times[kVKLinkCreationTime] = static_cast<int64_t>(VKMacSecondsToFileTime(stamp));
    info.times[kVKLinkModificationTime] = info.times[kVKLinkCreationTime];
  }
  info.complete = 1;
  // Attached last, when the link is filled in, and in place of a link the item had before.
  item->record.link = link;
}

}  // namespace vkReader
