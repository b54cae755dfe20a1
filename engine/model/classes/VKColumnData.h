#pragma once

// The column layout of a page.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/classes/VKModelObject.h"

struct VKColumnDataRec {
  int32_t ColumnCount = 0;
  VKRef<VKData> ColumnsPositions;  // position pairs, two doubles each
  double ColumnGutter = 0;
  uint32_t positionsValid = 0;
  int32_t value = 0;
  int32_t ColumnDirection = 0;
};

class VKColumnData : public VKModelObject<VKColumnDataRec> {
 protected:
  ~VKColumnData() override = default;
};
