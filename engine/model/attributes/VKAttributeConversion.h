#pragma once

// Helpers shared by the converters that turn a flat formatting record into
// an attribute dictionary.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"

// Makes *dictionary (empty, with room for a few entries) when it is null.
// False when there is nowhere to store it.
bool VKPrepareAttributeDictionary(VKBinaryDict **dictionary);

// Record fields are compared against a base as the converters do: a NaN on
// either side counts as a difference.
inline bool VKFieldDiffers(double value, double baseValue) { return value != baseValue; }
inline bool VKFieldDiffers(int32_t value, int32_t baseValue) { return value != baseValue; }

// Sets or clears one bit of a flag byte, keeping the others.
inline void VKSetFlagBit(uint8_t *flags, uint8_t bit, bool on) {
  *flags = on ? static_cast<uint8_t>(*flags | bit) : static_cast<uint8_t>(*flags & ~bit);
}

// A converter's table by schema entry index: [0] for the style list's
// indices (styleIndex), [1] for the range list's (rangeIndex), each slot the
// first conversion of that index or null. The writers ask for every entry
// of a schema list for every run and item, so a walk of the table per entry
// cost more than the writing itself.
template <typename Conversion, size_t Count>
std::array<std::vector<const Conversion *>, 2> VKIndexConversions(
    const Conversion (&conversions)[Count]) {
  std::array<std::vector<const Conversion *>, 2> byIndex;
  for (const Conversion &conversion : conversions) {
    const int32_t indices[2] = {conversion.styleIndex, conversion.rangeIndex};
    for (size_t list = 0; list < 2; ++list) {
      if (indices[list] < 0) continue;
      std::vector<const Conversion *> &table = byIndex[list];
      const auto slot = static_cast<size_t>(indices[list]);
      if (table.size() <= slot) table.resize(slot + 1, nullptr);
      if (table[slot] == nullptr) table[slot] = &conversion;
    }
  }
  return byIndex;
}

// The slot of index in one list of VKIndexConversions; null outside it.
template <typename Conversion>
const Conversion *VKConversionAt(const std::vector<const Conversion *> &table, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)]
                                                                 : nullptr;
}
