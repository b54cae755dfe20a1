// The records of one page item of format 1024 and later: the header in its
// three stored layouts (before 7.0, 7.0 to 9.x, from 10.0), read into the
// older layout, converted to host order and unmasked with the running item
// mask; and the type-specific record (text frame, picture, group or graphic
// shape settings) in its three forms.

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKModelCodes.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkItemRecord.h"
#include "engine/readers/quark/QuarkItemRecordReader.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace vkReader {

namespace {

// Each string gives the bit-field widths of one 16-bit word: kItemFlagsLayout is seven single
// bits, then 2, 2, 4 and 1, which makes 16; "1B" stands for a whole byte. A plain byte swap would
// not do for these words, since the fields are packed from opposite ends in the two byte orders.
constexpr const char *kItemFlagsLayout = "1b,1b,1b,1b,1b,1b,1b,2b,2b,4b,1b";
constexpr const char *kItemFlags2Layout = "1b,1b,1b,1b,1b,1b,1b,1b,1b,2b,1b,1b,1b,1b,1b";
constexpr const char *kItemFlags2Layout1792 = "1b,1b,1b,1b,1b,1b,1b,1b,1b,2b,1b,1b,1b,2b";
constexpr const char *kFrameFlagsLayout = "1b,1b,4b,1b,1b,1B";
constexpr const char *kStrokeFlagsLayout = "1b,1b,4b,2b,1B";
constexpr const char *kTrapLayout = "3b,3b,3b,3b,3b,1b";
constexpr const char *kTrap2Layout = "3b,13b";
constexpr const char *kTextFlagsLayout = "1b,1b,1b,1b,1b,1b,2b,1B";
constexpr const char *kTextFlags2Layout = "1b,1b,2b,1b,1b,9b,1b";
constexpr const char *kTextFlagsLayout1792 = "1b,1b,1b,1b,1b,1b,2b,1b,1b,1b,1b,4b";
constexpr const char *kGroupFlagsLayout = "1b,1b,1b,1b,12b";
constexpr const char *kShapeFlagsLayout = "1b,7b,1b,1b,1b,1b,1b,1b,1b,1b";
constexpr const char *kShapeWordLayout = "7b,5b,1b,1b,2b";

// Both marks have to match, in rotation and skew, before readItemTypeRecord takes the one extra
// byte that stands ahead of the type record.
constexpr int32_t kRotationMark = 0x0000EB0F;
constexpr int32_t kSkewMark = 0x0000A4EA;

uint16_t rotateRight16(uint16_t value, int count) {
  count &= 15;
  if (count == 0) return value;
  return static_cast<uint16_t>((value >> count) | (value << (16 - count)));
}

uint32_t rotateLeft32(uint32_t value, int count) {
  count &= 31;
  // Without this return a count of 0 or 32 would shift a 32-bit value by 32, which is undefined in
  // C++.
  if (count == 0) return value;
  return (value << count) | (value >> (32 - count));
}

// One step of the older mask advance: the new bit 15 is the old bit 15 or
// the old bit 0.
uint16_t shiftMask(uint16_t value) {
  // This is no rotation: a set bit 15 stays set while it is also copied down, so 0x0001 becomes
  // 0x8000 and then 0xC000.
  return static_cast<uint16_t>((value >> 1) | (value & 0x8000) | ((value & 1) << 15));
}

// Newer files rotate by an odd count from 1 to 15, ignoring the operand's lowest bit: operands 4
// and 5 both rotate by 5. Older files take operand & 15 single steps, so an operand of 0 or 16
// leaves the mask as it is.
uint16_t advance(uint16_t value, int32_t operand, bool newer) {
  if (newer) return rotateRight16(value, (operand & 0x0E) + 1);
  for (int32_t n = operand & 0x0F; n > 0; --n) value = shiftMask(value);
  return value;
}

// Host-order loads of record fields, as the item record reads them.
constexpr auto *load32 = &QuarkItemRecord::load32;
constexpr auto *load16 = &QuarkItemRecord::load16;

// Plain sizes of the type-specific record by box kind.
int32_t plainTypeSize(int32_t boxKind) {
  // These sizes serve where no length is stored with the record: files before 1280, and libraries
  // from 1280 up to 1791. They must stay within kQuarkItemTypeSize, since readBytes writes
  // straight into the record's type array.
  switch (boxKind) {
    case 1:
      return 2;
    case 2:
      return 8;
    case 3:
      return 68;
    case 4:
      return 124;
    case 5:
      return 8;
    default:
      return 0;
  }
}
// Counterpart for libraries from 1792 up to 2559. Box kind 4 takes 72 bytes here instead of 124,
// and readItemTypeRecord1792 spreads them over the older layout.
int32_t plainTypeSize1792(int32_t boxKind) {
  switch (boxKind) {
    case 2:
    case 5:
      return 8;
    case 3:
      return 68;
    case 4:
      return 72;
    default:
      return 0;
  }
}

}  // namespace

// Byte-order helpers over a buffer: nothing happens in "II" files.
namespace {

// Offsets count from base, which may be a header, a stroke record or a type record. s16 and s32
// make no check of the byte order themselves, so the swap methods return early when active() is
// false.
struct Swapper {
  const QuarkFileMgr *manager;
  uint8_t *base;
  bool active() const { return manager->byteOrder != kVKQuarkLittleEndian; }
  void s16(int offset) const { manager->swaps.swap16(base + offset); }
  void s32(int offset) const { manager->swaps.swap32(base + offset); }
  void layout(int offset, const char *format) const {
    if (!active()) return;
    // The conversion writes back to the place it reads from, so the source bytes are copied out
    // first. The layouts used here are two bytes long, well within the eight-byte copy.
    uint8_t source[8] = {};
    const int32_t size = std::min(VKRecordLayoutSize(kVKQuarkLayoutBigEndian, format), 8);
    std::memcpy(source, base + offset, static_cast<size_t>(size));
    VKConvertRecordLayout(source, base + offset, kVKQuarkLayoutBigEndian,
                          kVKQuarkLayoutLittleEndian, format);
  }
};

}  // namespace

// Converts the header just far enough for unmaskItemHeader: the flag words and the fields up to
// offset 38. The frame, runaround, bounds and trap fields from 44 on stay in file order until
// swapItemTypeRecord, so a header is fully in host order only after both have run. Box kind and
// shape code are single bytes and need no swap.
void QuarkItemRecordReader::swapItemHeader(QuarkItemRecord *record) const {
  const Swapper s{context_.fileManager(), record->header.data()};
  if (!s.active()) return;
  s.layout(kQItemFlags, kItemFlagsLayout);
  s.layout(kQItemFlags2, kItemFlags2Layout);
  s.s16(kQFillColorId);
  s.s16(kQItemAuxWord);
  s.s16(kQAnchorFlag);
  for (int offset = 4; offset <= 32; offset += 4) s.s32(offset);
}

// From 2560 the flags at offset 4 are swapped as one plain word, before that field by field.
// Either way mapStrokeRecord can then take byte 4 as the low and byte 5 as the high half.
void QuarkItemRecordReader::swapStrokeRecord(uint8_t *record) const {
  const Swapper s{context_.fileManager(), record};
  if (!s.active()) return;
  for (int offset : {0, 8, 12, 32, 36}) s.s32(offset);
  for (int offset : {6, 16, 18, 40, 42}) s.s16(offset);
  if (context_.fileManager()->formatVersion < 2560) {
    s.layout(4, kStrokeFlagsLayout);
  } else {
    s.s16(4);
  }
}

// Offsets count from h, four bytes into the buffer, as in readItemHeader2560. The stroke at h + 38
// is a separate copy of the first side's record, so both have to be swapped, once each. The path
// flag at 126 is left alone: the 2560 reader has already written it in host order, and its values
// 0 and -1 look the same in both orders.
void QuarkItemRecordReader::swapItemHeader1792(uint8_t *buffer, uint8_t *sideBlock) const {
  uint8_t *h = buffer + 4;
  const Swapper s{context_.fileManager(), h};
  if (!s.active()) return;
  const bool older = context_.fileManager()->formatVersion < 2560;
  if (older) {
    s.layout(0, kItemFlagsLayout);
  } else {
    s.s16(0);
  }
  for (int offset = 2; offset <= 26; offset += 4) s.s32(offset);
  s.s16(30);
  s.s16(32);
  if (older) {
    s.layout(34, kItemFlags2Layout1792);
  } else {
    s.s16(34);
  }
  swapStrokeRecord(h + 38);
  if (context_.fileManager()->formatVersion >= 3584 && sideBlock != nullptr)
    for (int side = 0; side < 4; ++side)
      swapStrokeRecord(sideBlock + side * kQuarkStrokeRecordSize);
  s.s32(94);
  for (int offset = 102; offset <= 122; offset += 4) s.s32(offset);
  for (int offset = 134; offset <= 158; offset += 4) s.s32(offset);
  s.s32(162);
  s.s32(166);
  s.s16(130);
  s.s16(132);
  if (older) {
    s.layout(170, kTrapLayout);
    s.layout(172, kTrap2Layout);
  } else {
    s.s16(170);
    s.s16(172);
  }
  s.s32(174);
  s.s32(178);
  s.s32(182);
  s.s16(186);
  s.s16(188);
}

// Gathers the header, stored field by field from 2560 on, into the 202-byte layout of 1792, so
// that one swap and one mapping serve both. The buffer must come in zeroed: h + 18 to h + 25 are
// not filled here, which leaves the bounds key 0 and so turns off the key step for the top edge in
// unmaskItemHeader.
void QuarkItemRecordReader::readItemHeader2560(uint8_t *buffer, uint8_t *sideBlock) {
  QuarkFileMgr *m = context_.fileManager();
  uint8_t *h = buffer + 4;
  m->readBytes(h, 2);
  m->readBytes(h + 2, 16);
  QuarkItemRecord::store32(h + 26, -1);  // extension marker
  m->readBytes(h + 30, 2);
  m->readBytes(h + 32, 2);
  m->readBytes(h + 34, 2);
  m->readBytes(h + 36, 1);
  m->readBytes(h + 37, 1);
  if (m->formatVersion >= 3584) {
    m->readBytes(sideBlock, kQuarkSideBlockSize);
    // The older layout has room for one frame stroke, so the first of the four sides stands in for
    // it; the sides themselves reach the item state through mapStrokeRecord.
    std::memcpy(h + 38, sideBlock, kQuarkStrokeRecordSize);
    if (m->formatVersion >= 3840) m->readBytes(nullptr, 1);
  } else {
    m->readBytes(h + 38, kQuarkStrokeRecordSize);
  }
  uint8_t *run = h + 94;
  m->readBytes(run, 44);
  // The stored block has no path flag: bytes 32-43 move to 36-47.
  std::memmove(run + 36, run + 32, 12);
  // The missing path flag is derived from the runaround type: types 2 to 9 give -1, others 0. It
  // can be written only after the move above, because bytes 32-35 are still source data until
  // then.
  const uint8_t type = run[kQRunType];
  QuarkItemRecord::store32(run + kQRunPathFlag, type >= 2 && type <= 9 ? -1 : 0);
  m->readBytes(h + 142, 20);
  m->readBytes(h + 162, 8);
  m->readBytes(h + 170, 2);
  m->readBytes(h + 172, 2);
  m->readBytes(h + 174, 4);
  m->readBytes(h + 178, 24);
}

// Expects a record already swapped to host order.
void QuarkItemRecordReader::mapStrokeRecord(QuarkSideStroke *side, const uint8_t *stroke) const {
  const int32_t width = load32(stroke);
  const uint8_t flags = stroke[4];
  const uint8_t flags2 = stroke[5];
  const int16_t style = load16(stroke + 6);
  side->width = VKQuarkFixedToDouble(width);
  // Bit 7 comes from the second flag byte, not the first: flags 0x83 with flags2 0x00 give 0x03,
  // and with flags2 0x01 give 0x83.
  side->flags = static_cast<uint8_t>((flags & 0x7F) | ((flags2 & 1) << 7));
  // A side without width drops its stored style and counts as solid, so no line style is looked up
  // for it.
  if (width != 0) {
    side->style = style;
    side->strokeType = VKQuarkStrokeTypeForLineStyle(style, nullptr, 0);
  } else {
    side->style = 0;
    side->strokeType = kVKSolidStrokeType;
  }
  side->shade = VKQuarkFixedToPercent(load32(stroke + 8));
  side->opacity = VKQuarkFixedToPercent(load32(stroke + 12));
  side->colour = load16(stroke + 16);
  side->blendMode = VKQuarkMapRuleCode(load16(stroke + 18));
  side->gapShade = VKQuarkFixedToPercent(load32(stroke + 32));
  side->gapOpacity = VKQuarkFixedToPercent(load32(stroke + 36));
  side->gapColour = load16(stroke + 40);
  side->gapBlendMode = VKQuarkMapRuleCode(load16(stroke + 42));
  side->last = (flags & 2) != 0 ? -1 : side->shade;
}

// Reads the newer header and maps it into the older layout, so that unmasking and later steps see
// one form. The swap must come before the mapping, which loads its words in host order. What the
// older header has no field for, such as opacities, blend modes and the four sides, goes directly
// to the item and its state.
int32_t QuarkItemRecordReader::readItemHeader1792(QuarkItemRecord *record, VKPageItem *item) {
  QuarkFileMgr *m = context_.fileManager();
  std::array<uint8_t, kQuarkHeaderBufferSize> buffer{};
  std::array<uint8_t, kQuarkSideBlockSize> side{};
  uint8_t *h = buffer.data() + 4;
  if (m->formatVersion < 2560) {
    if (m->isLibrary() || (m->documentSettings.readerFlags & kQuarkLibrary) != 0) {
      m->readBytes(h, kQuarkHeader1792Size);
    } else {
      VKData *data = nullptr;
      m->readDataRecord(&data);
      // held takes over the reference before the length check, so the record is released on the
      // early return as well.
      VKRef<VKData> held = VKRef<VKData>::adopt(data);
      const int64_t length = data != nullptr ? data->length() : 0;
      // The limit is 542, not 546, because h starts four bytes into the buffer. A longer record is
      // refused before anything is mapped; a shorter or absent one leaves zeros in the rest.
      if (length > kQuarkHeaderBufferSize - 4) return -3;
      if (length > 0) std::memcpy(h, data->bytes(), static_cast<size_t>(length));
    }
  } else {
    readItemHeader2560(buffer.data(), side.data());
  }
  swapItemHeader1792(buffer.data(), side.data());

  uint8_t *out = record->header.data();
  const uint16_t flags = static_cast<uint16_t>(load16(h));
  const uint16_t kept = record->hu16(kQItemFlags);
  // Only bits 0 to 6, 9 and 10 come from the file; the others keep what the record held. A kept
  // word of 0x0180 and file flags of 0xFFFF give 0x07FF.
  record->setH16(kQItemFlags, static_cast<int16_t>((kept & ~0x067F) | (flags & 0x067F)));
  std::memcpy(out + kQLinkId, h + 2, 4);
  std::memcpy(out + kQContentId, h + 6, 24);  // content id to extension marker
  std::memcpy(out + kQItemAuxWord, h + 30, 2);
  std::memcpy(out + kQAnchorFlag, h + 32, 2);
  const uint16_t flags2 = static_cast<uint16_t>(load16(h + 34));
  // Bit 14 is dropped on the way into the older layout: 0xC001 becomes 0x8001.
  record->setH16(kQItemFlags2, static_cast<int16_t>(flags2 & ~(1u << 14)));
  out[kQBoxKind] = h[36];
  out[kQShapeCode] = h[37];
  const uint8_t *stroke = h + 38;
  std::memcpy(out + kQFrameWidth, stroke, 4);
  out[kQFrameFlags] = stroke[4];
  out[kQFrameFlags2] = stroke[5];
  std::memcpy(out + kQFrameStyle, stroke + 6, 2);
  std::memcpy(out + kQFrameShade, stroke + 8, 4);
  std::memcpy(out + kQFrameColorId, stroke + 16, 2);
  std::memcpy(out + kQGapShade, stroke + 32, 4);
  std::memcpy(out + kQGapColorId, stroke + 40, 2);
  std::memcpy(out + kQRunaround, h + 94, 48);
  std::memcpy(out + kQTop, h + 142, 16);
  std::memcpy(out + kQCornerRadius2, h + 158, 4);
  std::memcpy(out + kQAnchorOffset, h + 162, 8);
  std::memcpy(out + kQTrapCodes, h + 170, 2);
  std::memcpy(out + kQTrapCodes2, h + 172, 2);
  std::memcpy(out + kQItemAuxLong2, h + 174, 4);
  std::memcpy(out + kQFillShade, h + 178, 4);
  std::memcpy(out + kQFillColorId, h + 186, 2);

  QuarkItemState *state = VKQuarkItemState(item);
  if (item != nullptr) {
    VKPageItemRec &rec = item->record;
    rec.strokePercent = VKQuarkFixedToPercent(load32(stroke + 12));
    rec.gapPercent = VKQuarkFixedToPercent(load32(stroke + 36));
    rec.fillPercent = VKQuarkFixedToPercent(load32(h + 182));
    if (state != nullptr) {
      state->strokeOpacity = rec.strokePercent;
      state->fillOpacity = rec.fillPercent;
      state->strokeBlendMode = VKQuarkMapRuleCode(load16(stroke + 18));
      state->gapBlendMode = VKQuarkMapRuleCode(load16(stroke + 42));
      state->fillBlendMode = VKQuarkMapRuleCode(load16(h + 188));
      // Before 3584 the side block is not filled, so hasSides is set only here.
      if (m->formatVersion >= 3584) {
        state->hasSides = true;
        for (int k = 0; k < 4; ++k)
          mapStrokeRecord(&state->sides[k], side.data() + k * kQuarkStrokeRecordSize);
      }
    }
  }
  return 0;
}

// Reads one header and leaves it unmasked. Items must be read in file order, each exactly once:
// the mask and key left by one item decode the next, and the mask also decides below how many
// bytes precede the header. A failed read returns before unmasking and leaves mask and key
// unadvanced.
int32_t QuarkItemRecordReader::readItemHeader(QuarkItemRecord *record, VKPageItem *item) {
  QuarkFileMgr *m = context_.fileManager();
  const int32_t version = m->formatVersion;
  const bool library = m->isLibrary() || (m->documentSettings.readerFlags & kQuarkLibrary) != 0;
  if (version < 1280) {
    m->readBytes(record->header.data(), kQuarkItemHeaderSize);
    swapItemHeader(record);
  } else {
    const auto mask = static_cast<uint16_t>(m->itemMask);
    // The test uses the mask as the previous item left it: 0x1111 passes, 0x1331 does not. A wrong
    // mask would therefore shift the reading position as well as spoil the values.
    if ((mask & 0x1331) == 0x1111 && m->documentSettings.settingsFlag != 0)
      m->readBytes(nullptr, 2);
    if (version >= 2560) {
      m->readBytes(nullptr, 4);
    } else if (version >= 2048) {
      m->readRawDataRecord(nullptr);
    }
    if (version >= 1792) {
      const int32_t status = readItemHeader1792(record, item);
      if (status != 0) return status;
    } else {
      if (library) {
        m->readBytes(record->header.data(), kQuarkItemHeaderSize);
      } else {
        VKData *data = nullptr;
        m->readDataRecord(&data);
        VKRef<VKData> held = VKRef<VKData>::adopt(data);
        // Unlike the 1792 path, a record that is too long is cut to 148 bytes here rather than
        // refused.
        const int64_t length =
            data != nullptr ? std::min<int64_t>(data->length(), kQuarkItemHeaderSize) : 0;
        if (length > 0)
          std::memcpy(record->header.data(), data->bytes(), static_cast<size_t>(length));
      }
      // Kept to this branch because readItemHeader1792 has already swapped its buffer; a second
      // swap would undo the first.
      swapItemHeader(record);
    }
  }
  return unmaskItemHeader(record, item);
}

// Decodes the masked fields in a fixed chain, each decoded value steering the mask for the next.
// With mask 0x1203 in a newer file, a stored box kind of 0x00 decodes to 3; the mask then rotates
// right by 3 to 0x6240, and a stored shape code of 0x45 decodes to 5.
int32_t QuarkItemRecordReader::unmaskItemHeader(QuarkItemRecord *record, VKPageItem *item) {
  QuarkFileMgr *m = context_.fileManager();
  const int32_t version = m->formatVersion;
  const bool newer = version >= 1280;
  auto mask = static_cast<uint16_t>(m->itemMask);

  uint8_t boxKind = static_cast<uint8_t>(record->boxKind() ^ (mask & 0xFF));
  record->setH8(kQBoxKind, boxKind);
  mask = advance(mask, boxKind, newer);
  uint8_t shapeCode = static_cast<uint8_t>(record->shapeCode() ^ (mask & 0xFF));
  record->setH8(kQShapeCode, shapeCode);

  if (newer) {
    // Older big-endian files convert their bounds later; unmask in host order.
    const bool swapBounds = version < 1792 && m->byteOrder != kVKQuarkLittleEndian;
    const auto swapAll = [&]() {
      if (!swapBounds) return;
      for (int offset : {kQTop, kQLeft, kQBottom, kQRight})
        m->swaps.swap32(record->header.data() + offset);
    };
    swapAll();
    // This changes the mask for the content id further down, not the bounds. The subtraction wraps
    // within 16 bits.
    if ((record->h16(kQFillColorId) & 7) == 7) mask = static_cast<uint16_t>(mask - boxKind);
    const auto boundsKey = static_cast<uint32_t>(record->h32(kQBoundsKey));
    if ((record->h32(kQLinkId) & 0x2F) == 0x2F && boundsKey != 0)
      record->setH32(kQTop, static_cast<int32_t>(static_cast<uint32_t>(record->h32(kQTop)) ^
                                                 rotateLeft32(boundsKey, shapeCode & 31)));
    // The order counts: left is combined with right before right changes, and the test on top
    // needs the value decoded just above. The shape code is still the one from the file here, not
    // the one adjusted in the switch below. Unsigned arithmetic lets the sums wrap.
    if (shapeCode == 5) {
      auto left = static_cast<uint32_t>(record->h32(kQLeft));
      auto right = static_cast<uint32_t>(record->h32(kQRight));
      if ((record->h32(kQFillShade) & 0x3000) == 0x3000) left ^= rotateLeft32(right, 1);
      if ((record->h32(kQTop) & 0x110000) == 0x110000) {
        left += 0xA00100u;
        right += 0xA00100u;
      }
      if ((record->h32(kQBottom) & 0x900000) == 0x900000) right -= 0xD02000u;
      record->setH32(kQLeft, static_cast<int32_t>(left));
      record->setH32(kQRight, static_cast<int32_t>(right));
    }
    // Puts the bounds back into file order, since swapItemTypeRecord will convert them with the
    // rest of the header.
    swapAll();
  }

  // The mask is sign-extended first, so a mask of 0x8001 also flips the upper 16 bits. With mask
  // 0x6240 a stored 0x6247 gives 7.
  int32_t contentId =
      static_cast<int32_t>(static_cast<uint32_t>(record->h32(kQContentId)) ^
                           static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(mask))));
  // The clamped value also steers the key below: a content id of 0 rotates it by 1 in newer files
  // and leaves it unchanged in older ones.
  if (contentId < 0) contentId = 0;
  record->setH32(kQContentId, contentId);

  int32_t kind = -1;
  // Box kind and item kind are separate numberings. Box kinds without a case, such as 1 and 6,
  // leave kind at -1 and end in -3.
  switch (boxKind) {
    case 0:
      if (shapeCode <= 4)
        kind = 0;
      else if (shapeCode == 5)
        kind = 12;
      else if (shapeCode <= 8)
        kind = 13;
      else if (shapeCode == 9)
        kind = 14;
      else if (shapeCode <= 11)
        kind = 15;
      else if (shapeCode == 12)
        kind = 4;
      else {
        kind = 0;
        shapeCode = 1;
      }
      break;
    case 2:
      kind = kVKPageItemGroup;
      break;
    case 3:
      kind = 3;
      // A text box with a shape code outside 1 to 12 is kept and takes shape 5.
      if (shapeCode == 0 || shapeCode > 12) shapeCode = 5;
      break;
    case 4:
      if (shapeCode == 3 || shapeCode == 4 || shapeCode == 10 || shapeCode == 11)
        kind = 15;
      else if (shapeCode == 5 || shapeCode == 8 || shapeCode == 12)
        kind = 12;
      else if (shapeCode == 6 || shapeCode == 7)
        kind = 13;
      else if (shapeCode == 9)
        kind = 14;
      else {
        // A shape code outside the known ones is kept as a kind-12 item of
        // shape 5 rather than refused, so that the item and its frame and
        // fill still reach the page.
        kind = 12;
        shapeCode = 5;
      }
      break;
    case 5:
      // Box kind 5 becomes item kind 4, whereas box kind 4 above becomes one of kinds 12 to 15.
      // swapItemTypeRecord goes by item kind and its 1792 counterpart by box kind, so the two must
      // not be exchanged.
      kind = 4;
      break;
    case 7:
      kind = 12;
      break;
    default:
      break;
  }
  record->setH8(kQShapeCode, shapeCode);
  // On an unknown box kind the mask is stored as far as it has advanced, but the key is neither
  // added nor advanced.
  if (kind < 0) {
    m->itemMask = static_cast<int16_t>(mask);
    return -3;
  }

  // The mask takes in the key's low half before that half is advanced by the content id; both then
  // wait in the file manager for the next item.
  mask = static_cast<uint16_t>(mask + static_cast<uint16_t>(m->itemKey & 0xFFFF));
  m->itemMask = static_cast<int16_t>(mask);
  auto increment = static_cast<uint16_t>(m->itemKey & 0xFFFF);
  increment = advance(increment, contentId, newer);
  // The sign-extended sum can borrow from the upper half: key 0x00051234 with an increment of
  // 0x8001 becomes 0x00048001.
  m->itemKey = static_cast<int32_t>(
      (static_cast<uint32_t>(m->itemKey) & 0xFFFF0000u) +
      static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(increment))));

  // Without an item the mask and key have still advanced, so the items that follow decode
  // correctly.
  if (item != nullptr) {
    VKPageItemRec &rec = item->record;
    rec.classCode = kVKPageItemClassFrame;
    rec.ContentType = boxKind == 0 ? 0 : boxKind == 3 ? 2 : 1;
    rec.itemKind = kind;
    rec.shapeCode = shapeCode;
    if (QuarkItemState *state = VKQuarkItemState(item)) {
      state->contentId = contentId;
      state->boxKind = boxKind;
    }
  }
  return 0;
}

// Finishes the header that swapItemHeader began, from offset 44 on, and then converts the type
// record by item kind. It serves files before 1792 only; newer headers are already in host order
// by this point.
void QuarkItemRecordReader::swapItemTypeRecord(QuarkItemRecord *record, int32_t itemKind) const {
  const Swapper h{context_.fileManager(), record->header.data()};
  if (!h.active()) return;
  for (int offset :
       {44, 48, 56, 64, 72, 76, 80, 84, 88, 92, 104, 108, 112, 116, 120, 124, 128, 132, 136, 144})
    h.s32(offset);
  for (int offset : {52, 54, 62, 100, 102}) h.s16(offset);
  h.layout(60, kFrameFlagsLayout);
  h.layout(140, kTrapLayout);
  h.layout(142, kTrap2Layout);
  const Swapper t{context_.fileManager(), record->type.data()};
  if (itemKind == 3) {
    for (int offset : {0, 8, 12, 16, 20, 24, 28, 32, 40, 44, 48, 52, 56}) t.s32(offset);
    t.layout(6, kTextFlagsLayout);
    t.s16(72);
    t.layout(74, kTextFlags2Layout);
  } else if (itemKind == 4) {
    t.s32(0);
  } else if (itemKind == 7 || (itemKind >= 12 && itemKind <= 15)) {
    t.layout(0, kShapeFlagsLayout);
    for (int offset : {8, 10, 12, 14, 18, 104, 106}) t.s16(offset);
    for (int offset = 20; offset <= 52; offset += 4) t.s32(offset);
    for (int offset : {60, 64, 68, 76, 80, 84, 88, 92, 96, 108, 112}) t.s32(offset);
    t.layout(124, kShapeWordLayout);
  } else if (itemKind == kVKPageItemGroup) {
    t.s16(0);
    t.layout(2, kGroupFlagsLayout);
  }
}

// Works on the stored form, before readItemTypeRecord1792 moves the fields to their older offsets,
// so the offsets for box kind 4 differ from those in swapItemTypeRecord.
void QuarkItemRecordReader::swapItemTypeRecord1792(uint8_t *buffer, int32_t boxKind) const {
  const Swapper s{context_.fileManager(), buffer};
  if (!s.active()) return;
  const bool older = context_.fileManager()->formatVersion < 2560;
  if (boxKind == 3) {
    for (int offset : {0, 8, 12, 16, 20, 24, 28, 32, 40, 44, 48, 52, 56}) s.s32(offset);
    // The second flag word (74) is not copied into the item record, so
    // before 10.0 its bit fields are left unconverted.
    if (older) {
      s.layout(6, kTextFlagsLayout1792);
    } else {
      s.s16(6);
      s.s16(74);
    }
  } else if (boxKind == 5) {
    s.s32(0);
  } else if (boxKind == 2) {
    s.s16(0);
    if (older) {
      s.layout(2, kGroupFlagsLayout);
    } else {
      s.s16(2);
    }
  } else if (boxKind == 4) {
    if (older) {
      s.layout(0, kShapeFlagsLayout);
    } else {
      s.s16(0);
    }
    for (int offset : {4, 6, 8, 10, 60, 62}) s.s16(offset);
    for (int offset : {16, 20, 24, 32, 36, 40, 44, 48, 52, 64, 68}) s.s32(offset);
  }
}

// Returns 0 when the buffer holds a record to convert and map, and 1 when the bytes were only
// consumed. The caller reports success for both, and after a 1 leaves the item's type record as it
// was.
int32_t QuarkItemRecordReader::readItemTypeRecord2560(uint8_t *buffer, int32_t boxKind) {
  QuarkFileMgr *m = context_.fileManager();
  switch (boxKind) {
    case 0:
      return 1;
    case 4:
      m->readBytes(nullptr, 16);
      return 1;
    case 2:
      m->readBytes(buffer, 8);
      return 0;
    case 5: {
      m->readBytes(buffer, 4);
      // This count is only compared with zero, which gives the same answer in either byte order,
      // so it is not swapped; the one for box kind 7 is used as a number and must be.
      int32_t count = 0;
      m->readBytes(&count, 4);
      if (count != 0) m->readBytes(nullptr, 4);
      m->readBytes(nullptr, 1);
      return 0;
    }
    case 7: {
      int32_t count = 0;
      m->readBytes(&count, 4);
      m->swaps.swap32(&count);
      // A count of 3 takes 12 bytes; one of 0x10000 or more, which includes negative values, takes
      // a fixed 9. Another 8 bytes follow in either case.
      if (count != 0)
        m->readBytes(nullptr,
                     static_cast<uint32_t>(count) < 0x10000u ? 4 * static_cast<int64_t>(count) : 9);
      m->readBytes(nullptr, 8);
      return 1;
    }
    default:
      // Both sizes fit the 160-byte buffer. After the shorter read, bytes 68 to 71, which are
      // copied for text boxes, are zero.
      m->readBytes(buffer, m->formatVersion >= 3328 ? 115 : 68);
      return 0;
  }
}

int32_t QuarkItemRecordReader::readItemTypeRecord1792(QuarkItemRecord *record, int32_t boxKind) {
  QuarkFileMgr *m = context_.fileManager();
  std::array<uint8_t, kQuarkItemTypeSize> buffer{};
  if (m->formatVersion < 2560) {
    if (m->isLibrary() || (m->documentSettings.readerFlags & kQuarkLibrary) != 0) {
      m->readBytes(buffer.data(), plainTypeSize1792(boxKind));
    } else {
      VKData *data = nullptr;
      m->readDataRecord(&data);
      VKRef<VKData> held = VKRef<VKData>::adopt(data);
      const int64_t length = data != nullptr ? data->length() : 0;
      if (length > kQuarkItemTypeSize) return -3;
      if (length > 0) std::memcpy(buffer.data(), data->bytes(), static_cast<size_t>(length));
    }
  } else if (readItemTypeRecord2560(buffer.data(), boxKind) != 0) {
    return 0;
  }
  swapItemTypeRecord1792(buffer.data(), boxKind);
  uint8_t *out = record->type.data();
  const uint8_t *in = buffer.data();
  if (boxKind == 3) {
    std::memcpy(out, in, 64);
    std::memcpy(out + 68, in + 68, 4);
    // Only the low twelve flag bits are carried over: 0xF123 becomes 0x0123.
    QuarkItemRecord::store16(out + kQTextFlags,
                             static_cast<int16_t>(load16(in + kQTextFlags) & 0x0FFF));
  } else if (boxKind == 5) {
    std::memcpy(out, in, 4);
  } else if (boxKind == 2) {
    std::memcpy(out, in, 2);
    const auto flags = static_cast<uint16_t>(load16(in + 2) & 0x0F);
    const auto kept = static_cast<uint16_t>(load16(out + 2) & ~0x0F);
    // The low four bits come from the file, the upper twelve from the record.
    QuarkItemRecord::store16(out + 2, static_cast<int16_t>(kept | flags));
  } else if (boxKind == 4) {
    std::memcpy(out, in, 2);
    out[3] = in[3];
    if (m->byteOrder == kVKQuarkBigEndian) {
      std::memcpy(out + 8, in + 4, 8);
    } else {
      // In little-endian files the two words of each pair stand the other way round: words a, b,
      // c, d at 4 to 10 land as b, a, d, c at 8 to 14.
      std::memcpy(out + 8, in + 6, 2);
      std::memcpy(out + 10, in + 4, 2);
      std::memcpy(out + 12, in + 10, 2);
      std::memcpy(out + 14, in + 8, 2);
    }
    // From here on the fields lie 44 bytes further along than in the stored form, so bytes 12 to
    // 71 land at 56 to 115.
    std::memcpy(out + 56, in + 12, 4);
    std::memcpy(out + 60, in + 16, 4);
    std::memcpy(out + 64, in + 20, 4);
    std::memcpy(out + 68, in + 24, 48);
  }
  return 0;
}

// Must follow readItemHeader for the same record and item: it relies on the decoded box kind, the
// item kind set there, and rotation and skew in host order.
int32_t QuarkItemRecordReader::readItemTypeRecord(QuarkItemRecord *record, VKPageItem *item) {
  QuarkFileMgr *m = context_.fileManager();
  const int32_t version = m->formatVersion;
  const bool library = m->isLibrary() || (m->documentSettings.readerFlags & kQuarkLibrary) != 0;
  const int32_t kind = item != nullptr ? item->record.itemKind : 0;
  const int32_t boxKind = record->boxKind();
  if (version >= 1280 && record->h32(kQRotation) == kRotationMark &&
      record->h32(kQSkew) == kSkewMark)
    m->readBytes(nullptr, 1);
  if (kind != 0) {
    if (version >= 1792) return readItemTypeRecord1792(record, boxKind);
    if (version >= 1280 && !library) {
      VKData *data = nullptr;
      m->readDataRecord(&data);
      VKRef<VKData> held = VKRef<VKData>::adopt(data);
      const int64_t length = data != nullptr ? data->length() : 0;
      if (length > kQuarkItemTypeSize) return -3;
      if (length > 0) std::memcpy(record->type.data(), data->bytes(), static_cast<size_t>(length));
    } else if (boxKind != 7) {
      m->readBytes(record->type.data(), plainTypeSize(boxKind));
    }
  } else {
    // An item of kind 0 has no settings to keep, but in these versions its data record is still in
    // the file and must be read past for the next read to start at the right place.
    if (version >= 1280 && !library && version < 2560) m->readDataRecord(nullptr);
    if (version >= 1792) return 0;
  }
  // Runs for kind 0 as well, because the second half of the header still has to be converted.
  swapItemTypeRecord(record, kind);
  return 0;
}

}  // namespace vkReader
