#pragma once

// One QuarkXPress page item as read, before it is mapped into the model's
// page item: the 148-byte header in the layout of files before 7.0 (newer
// layouts are copied into it) and the type-specific part of at most 160
// bytes. Values are in the file's byte order until the swaps have run, in
// host order afterwards; the accessors read and write host order.

#include <array>
#include <cstdint>
#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"

namespace vkReader {

// Offsets of the header.
enum QuarkItemHeaderOffset : int {
  kQItemFlags = 0,
  kQFillColorId = 2,
  kQFillShade = 4,
  kQLinkId = 8,
  kQContentId = 12,
  kQRotation = 16,
  kQSkew = 20,
  kQBoundsKey = 24,
  kQItemAuxLong = 28,
  kQExtensionMarker = 32,
  kQItemAuxWord = 36,
  kQAnchorFlag = 38,
  kQItemFlags2 = 40,
  kQBoxKind = 42,
  kQShapeCode = 43,
  kQFrameWidth = 44,
  kQFrameShade = 48,
  kQFrameColorId = 52,
  kQGapColorId = 54,
  kQGapShade = 56,
  kQFrameFlags = 60,
  kQFrameFlags2 = 61,
  kQFrameStyle = 62,
  kQRunaround = 64,
  kQTop = 112,
  kQLeft = 116,
  kQBottom = 120,
  kQRight = 124,
  kQCornerRadius2 = 128,
  kQAnchorOffset = 132,
  kQAnchorParam = 136,
  kQTrapCodes = 140,
  kQTrapCodes2 = 142,
  kQItemAuxLong2 = 144,
};

// Offsets within the 48-byte runaround block.
enum QuarkRunaroundOffset : int {
  kQRunParam1 = 0,
  kQRunType = 4,
  kQRunFlagA = 5,
  kQRunInvert = 6,
  kQRunParam2 = 7,
  kQRunParam3 = 8,
  kQRunOutsets = 12,  // top, left, bottom, right
  kQRunParam4 = 28,
  kQRunPathFlag = 32,
  kQRunFlags = 36,
  kQRunParam5 = 38,
  kQRunLevel = 40,
  kQRunPathValue = 44,
};

// Offsets of the type-specific text record.
enum QuarkTextRecordOffset : int {
  kQStoryLinkValue = 0,
  kQTextFlags = 6,
  kQColumnGutter = 8,
  kQInsets = 12,  // top, left, right, bottom
  kQTextValueA = 28,
  kQTextValueB = 32,
  kQColumnCount = 36,
  kQVerticalAlignment = 37,
  kQVerticalThreshold = 40,
  kQFirstBaselineMinimum = 44,
  kQChainNext = 48,
  kQChainPrevious = 52,
  kQTextValueC = 56,
  kQPathBytes = 60,
  kQTextValueD = 72,
  kQTextFlags2 = 74,
};

// Sizes of the stored forms.
constexpr int kQuarkItemHeaderSize = 148;
constexpr int kQuarkItemTypeSize = 160;
constexpr int kQuarkStrokeRecordSize = 56;
constexpr int kQuarkHeader1792Size = 202;
constexpr int kQuarkHeaderBufferSize = 546;
constexpr int kQuarkSideBlockSize = 226;

struct QuarkItemRecord {
  std::array<uint8_t, kQuarkItemHeaderSize> header{};
  std::array<uint8_t, kQuarkItemTypeSize> type{};

  // The record is kept in host (little-endian) order.
  static int32_t load32(const uint8_t *p) { return static_cast<int32_t>(VKLoadLE32(p)); }
  static int16_t load16(const uint8_t *p) { return static_cast<int16_t>(VKLoadLE16(p)); }
  static void store32(uint8_t *p, int32_t v) { VKStoreLE32(p, static_cast<uint32_t>(v)); }
  static void store16(uint8_t *p, int16_t v) { VKStoreLE16(p, static_cast<uint16_t>(v)); }

  int32_t h32(int offset) const { return load32(header.data() + offset); }
  int16_t h16(int offset) const { return load16(header.data() + offset); }
  uint16_t hu16(int offset) const { return static_cast<uint16_t>(h16(offset)); }
  uint8_t h8(int offset) const { return header[static_cast<size_t>(offset)]; }
  void setH32(int offset, int32_t v) { store32(header.data() + offset, v); }
  void setH16(int offset, int16_t v) { store16(header.data() + offset, v); }
  void setH8(int offset, uint8_t v) { header[static_cast<size_t>(offset)] = v; }

  int32_t t32(int offset) const { return load32(type.data() + offset); }
  int16_t t16(int offset) const { return load16(type.data() + offset); }
  uint16_t tu16(int offset) const { return static_cast<uint16_t>(t16(offset)); }
  uint8_t t8(int offset) const { return type[static_cast<size_t>(offset)]; }

  // Runaround block fields.
  int32_t run32(int offset) const { return h32(kQRunaround + offset); }
  uint8_t run8(int offset) const { return h8(kQRunaround + offset); }
  int16_t run16(int offset) const { return h16(kQRunaround + offset); }

  uint8_t boxKind() const { return h8(kQBoxKind); }
  uint8_t shapeCode() const { return h8(kQShapeCode); }
};

}  // namespace vkReader
