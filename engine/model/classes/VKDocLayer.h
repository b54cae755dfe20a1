#pragma once

// One document layer (IDML Layer), kept in the document's layers dictionary
// under its id.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// flags bits; each IDML attribute sets or clears only its own bit.
enum VKDocLayerFlag : uint32_t {
  kVKDocLayerVisible = 1u << 0,
  kVKDocLayerLocked = 1u << 1,
  kVKDocLayerIgnoreWrap = 1u << 2,
  kVKDocLayerShowGuides = 1u << 3,
  kVKDocLayerLockGuides = 1u << 4,
  kVKDocLayerUI = 1u << 5,
  kVKDocLayerExpendable = 1u << 6,
  kVKDocLayerPrintable = 1u << 7,
  kVKDocLayerNativeFlag = 1u << 8,  // set by the native readers
};

struct VKDocLayerRec {
  int32_t Self = 0;
  int32_t secondID = 0;  // zero unless a reader sets it
  VKRef<VKString> Name;
  uint32_t flags = 0;  // VKDocLayerFlag bits
  int32_t nativeValues[2] = {};
  // Red, green and blue of the layer colour, from the LayerColor code.
  uint16_t layerColor[3] = {};
  VKRef<VKObject> attachment;  // released with the layer
  int32_t colorValue = 0;
  int32_t LayerColor = 0;  // the user-interface colour index
  // Where a reader met the layer among the layers it names; readers that
  // keep their own layer order set it.
  int32_t orderIndex = 0;
};

class VKDocLayer : public VKModelObject<VKDocLayerRec> {
 protected:
  ~VKDocLayer() override = default;
};

// Whether the layer's items are drawn on pages: it is both visible and
// printable.
inline bool VKDocLayerShown(const VKDocLayer &layer) {
  const uint32_t flags = layer.record.flags;
  return (flags & kVKDocLayerVisible) != 0 && (flags & kVKDocLayerPrintable) != 0;
}
