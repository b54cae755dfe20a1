#pragma once

// The items of one document layer on one spread: the page items drawn on the
// layer (an item layer) or the layer's guides (a guide layer).

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/classes/VKModelObject.h"

enum VKSpreadLayerKind : int32_t {
  kVKSpreadLayerItems = 0,
  kVKSpreadLayerGuides = 1,
  kVKSpreadLayerPage = 2,  // a spread's own page layer
};

struct VKSpreadLayerRec {
  int32_t spreadID = 0;  // Self of the spread that holds this spread layer
  int32_t ownID = 0;
  int32_t layerID = 0;  // Self of the VKDocLayer whose items these are
  int32_t kind = 0;     // a VKSpreadLayerKind
  int32_t value = 0;
  VKRef<VKArray> items;  // in drawing order
  VKMatrix transforms[2] = {kVKZeroMatrix, kVKZeroMatrix};
  VKRect rectangles[2];
  uint32_t flags = 0;
};

class VKSpreadLayer : public VKModelObject<VKSpreadLayerRec> {
 protected:
  ~VKSpreadLayer() override = default;
};
