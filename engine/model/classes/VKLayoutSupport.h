#pragma once

// Small support classes of the page structure: a native reader's layout
// list, the entries of a page's OverrideList and controlled page items.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/model/classes/VKModelObject.h"

// A native reader's layout list. The QuarkXPress reader, the one reader with
// layouts, keeps its list as plain values in its file manager (QuarkLayout,
// which also holds the XTension values read for each layout), so no reader
// makes this class; it stays in the catalogue of model classes.
struct VKDocLayoutRec {
  VKRef<VKArray> items;
};

class VKDocLayout : public VKModelObject<VKDocLayoutRec> {
 protected:
  ~VKDocLayout() override = default;
};

// One overridden master item of a page; an id of 0 is written as "n".
struct VKMasterOverrideRec {
  int32_t masterItemID = 0;
  int32_t overridingItemID = 0;
};

class VKMasterOverride : public VKModelObject<VKMasterOverrideRec> {
 protected:
  ~VKMasterOverride() override = default;
};

struct VKControlledPageItemRec {
  int32_t values[3] = {};
};

class VKControlledPageItem : public VKModelObject<VKControlledPageItemRec> {
 protected:
  ~VKControlledPageItem() override = default;
};
