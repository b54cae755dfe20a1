#pragma once

// Layout grid settings (IDML GridDataInformation) and named grids
// (NamedGrid). The grid record is also embedded in spreads and page items.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKGridDataInformationRec {
  int32_t value = 0;
  VKRef<VKString> FontStyle;
  double PointSize = 0;
  double CharacterAki = 0;
  double LineAki = 0;
  double HorizontalScale = 0;
  double VerticalScale = 0;
  int32_t LineAlignment = 0;
  int32_t GridAlignment = 0;
  int32_t CharacterAlignment = 0;
  int32_t GridView = 0;
  int32_t CharacterCountLocation = 0;
  double CharacterCountSize = 0;
  int32_t secondValue = 0;
  VKRef<VKString> AppliedFont;
  double extra[2] = {};
};

class VKGridDataInformation : public VKModelObject<VKGridDataInformationRec> {
 protected:
  ~VKGridDataInformation() override = default;
};

struct VKNamedGridRec {
  int32_t Self = 0;
  int16_t values[2] = {};  // two values of the InDesign grid record, as read
  VKRef<VKString> Name;
  VKRef<VKObject> attachment;
  VKRef<VKGridDataInformation> gridDataInformation;
};

class VKNamedGrid : public VKModelObject<VKNamedGridRec> {
 protected:
  ~VKNamedGrid() override = default;
};
