#include "engine/foundation/images/VKMetafileHeader.h"

#include <cmath>

#include "engine/foundation/bytes/VKByteCursor.h"

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEMFSignature = 0x464D4520;  // " EMF"
constexpr int64_t kPlaceableSize = 22;
constexpr int64_t kEMFHeaderSize = 88;
constexpr double kPointsPerInch = 72;
constexpr double kMillimetresPerInch = 25.4;

bool isWMFHeader(const VKByteCursor &bytes, int64_t offset) {
  const uint16_t type = bytes.value16At(offset);
  const uint16_t words = bytes.value16At(offset + 2);
  const uint16_t version = bytes.value16At(offset + 4);
  return bytes.has(offset + 18) && (type == 1 || type == 2) && words == 9 &&
         (version == 0x0100 || version == 0x0300);
}

}  // namespace

VKMetafileKind VKMetafileKindOf(const uint8_t *bytes, int64_t length) {
  const VKByteCursor cursor(bytes, length, VKByteOrder::littleEndian);
  if (cursor.length() >= 4 && cursor.value32At(0) == kPlaceableKey) return VKMetafileKind::wmf;
  if (cursor.length() >= 44 && cursor.value32At(0) == 1 && cursor.value32At(40) == kEMFSignature)
    return VKMetafileKind::emf;
  if (isWMFHeader(cursor, 0)) return VKMetafileKind::wmf;
  return VKMetafileKind::none;
}

bool VKReadMetafileFrame(const uint8_t *bytes, int64_t length, VKMetafileFrame *frame) {
  if (frame == nullptr) return false;
  *frame = VKMetafileFrame{};
  const VKByteCursor cursor(bytes, length, VKByteOrder::littleEndian);
  const VKMetafileKind kind = VKMetafileKindOf(bytes, length);
  if (kind == VKMetafileKind::wmf) {
    if (cursor.value32At(0) != kPlaceableKey) {
      frame->kind = kind;
      return true;
    }
    if (!isWMFHeader(cursor, kPlaceableSize)) return false;
    const auto left = static_cast<int16_t>(cursor.value16At(6));
    const auto top = static_cast<int16_t>(cursor.value16At(8));
    const auto right = static_cast<int16_t>(cursor.value16At(10));
    const auto bottom = static_cast<int16_t>(cursor.value16At(12));
    // Units per inch; 0 would make any box endless.
    const uint16_t inch = cursor.value16At(14);
    if (inch == 0 || left == right || top == bottom) return false;
    frame->kind = kind;
    frame->hasFrame = true;
    frame->left = left;
    frame->top = top;
    frame->right = right;
    frame->bottom = bottom;
    frame->widthPoints = std::fabs(right - left) * kPointsPerInch / inch;
    frame->heightPoints = std::fabs(bottom - top) * kPointsPerInch / inch;
    return true;
  }
  if (kind == VKMetafileKind::emf) {
    if (!cursor.has(kEMFHeaderSize)) return false;
    const auto left = static_cast<int32_t>(cursor.value32At(24));
    const auto top = static_cast<int32_t>(cursor.value32At(28));
    const auto right = static_cast<int32_t>(cursor.value32At(32));
    const auto bottom = static_cast<int32_t>(cursor.value32At(36));
    if (left == right || top == bottom) return false;
    frame->kind = kind;
    frame->hasFrame = true;
    frame->left = left;
    frame->top = top;
    frame->right = right;
    frame->bottom = bottom;
    const double hundredthsPerPoint = kMillimetresPerInch * 100 / kPointsPerInch;
    frame->widthPoints = std::fabs(static_cast<double>(right) - left) / hundredthsPerPoint;
    frame->heightPoints = std::fabs(static_cast<double>(bottom) - top) / hundredthsPerPoint;
    return true;
  }
  return false;
}
