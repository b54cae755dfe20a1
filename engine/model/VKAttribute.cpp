/*
 * Builds and destroys attributes, singly or many to one allocation. makeTogether numbers each
 * attribute by its place in the block, and operator delete uses that number to find the block's
 * head and count the attribute off. The memory goes back only when the count reaches zero,
 * whichever order the attributes die in.
 */
#include "engine/model/VKAttribute.h"

#include <atomic>
#include <limits>

// The head of a block of attributes made together; the attributes follow.
struct VKAttribute::Block {
  // Attributes of the block not yet destroyed. Attributes are released on
  // whichever thread drops them last (a spread's writer frees its items'),
  // so the count is atomic.
  std::atomic<int64_t> live;
};

namespace {

// Rounds the head up to a multiple of the attribute's alignment, so the first attribute after it
// is aligned: with 8 and 8, (8 + 7) / 8 * 8 = 8.
constexpr size_t kBlockHeadSize = (sizeof(std::atomic<int64_t>) + alignof(VKAttribute) - 1) /
                                  alignof(VKAttribute) * alignof(VKAttribute);

}  // namespace

static_assert(sizeof(VKAttribute) == 48, "the block slot fills the header's spare word");

VKAttribute::VKAttribute() noexcept {
  attributeValue.attributeId = 0;
  attributeValue.type = kVKAttributeTypeNone;
  attributeValue.fontType = 0;
  attributeValue.value.bits = 0;
  attributeValue.second.bits = 0;
}

VKAttribute::~VKAttribute() {
  if (attributeValue.type == kVKAttributeTypeString ||
      attributeValue.type == kVKAttributeTypeObject) {
    VKReleaseAndNull(&attributeValue.value.object);
  }
}

bool VKAttribute::makeTogether(int64_t count, VKAttribute **made) {
  // The upper bound keeps index + 1 within the int32_t slot.
  if (count < 1 || made == nullptr || count >= std::numeric_limits<int32_t>::max()) return false;
  const size_t bytes = kBlockHeadSize + static_cast<size_t>(count) * sizeof(VKAttribute);
  auto *memory = static_cast<unsigned char *>(::operator new(bytes, std::nothrow));
  if (memory == nullptr) return false;
  new (memory) Block{count};
  for (int64_t index = 0; index < count; ++index) {
    auto *attribute =
        new (memory + kBlockHeadSize + static_cast<size_t>(index) * sizeof(VKAttribute))
            VKAttribute();
    attribute->blockSlot_ = static_cast<int32_t>(index + 1);
    made[index] = attribute;
  }
  return true;
}

void VKAttribute::operator delete(VKAttribute *attribute, std::destroying_delete_t) {
  // Read before the destructor runs, since the member's lifetime ends with it.
  const int32_t slot = attribute->blockSlot_;
  attribute->~VKAttribute();
  if (slot == 0) {
    ::operator delete(attribute);
    return;
  }
  // Slot 3 steps back two attributes, 96 bytes, and then the head.
  unsigned char *memory = reinterpret_cast<unsigned char *>(attribute) -
                          static_cast<size_t>(slot - 1) * sizeof(VKAttribute) - kBlockHeadSize;
  auto *block = reinterpret_cast<Block *>(memory);
  // fetch_sub gives the count before the subtraction, so 1 means this was the last;
  // acquire-release makes the other threads' destruction visible before the memory is freed.
  if (block->live.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  block->~Block();
  ::operator delete(memory);
}
