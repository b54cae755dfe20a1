#pragma once

// Helpers shared by the converters that turn a flat formatting record into
// an attribute dictionary.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"

// Makes *dictionary (empty, capacity and grow step 64) when it is null.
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
