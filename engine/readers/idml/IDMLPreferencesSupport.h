#pragma once

// Helpers the Preferences.xml element readers share.

#include <cstdint>
#include <string_view>

#include "engine/foundation/containers/VKObject.h"

class VKBinaryDict;

namespace vkReader {

class IDMLReader;

// The stroke-type code of a stroke style reference ("StrokeStyle/$ID/Dashed",
// "$ID/Solid"); found tells whether a built-in style has that name (solid
// when none has).
int32_t IDMLStrokeTypeForReference(std::string_view text, bool *found);

namespace preferences {

// Sets or clears mask in *flags, leaving the other bits.
template <typename Bits>
void setFlag(Bits *flags, uint32_t mask, bool on) {
  *flags = static_cast<Bits>(on ? (*flags | mask) : (*flags & ~mask));
}

// The object of class Record that *slot holds; a new one in its place when
// the slot is empty or holds another class.
template <typename Record, typename Object>
Record *ownedRecord(Object **slot) {
  auto *record = dynamic_cast<Record *>(*slot);
  if (record == nullptr) {
    VKReleaseAndNull(slot);
    record = new Record();
    *slot = record;
  }
  return record;
}

// The stock colour id of a colour property with a text value (a user-interface
// colour name) into *slot; a colour given as numbers leaves *slot alone.
void stockColor(IDMLReader *reader, VKBinaryDict *block, const char *name, int32_t *slot);
// The model's units code of a measurement-units name.
int32_t measurementUnits(std::string_view text);

}  // namespace preferences

}  // namespace vkReader
