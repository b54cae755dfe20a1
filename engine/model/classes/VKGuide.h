#pragma once

// A ruler guide: a page item of class kVKPageItemClassGuide held in a guide
// layer of its spread, whose buffer holds one VKGuideRec.

#include <cstdint>

#include "engine/model/VKModelCodes.h"

enum VKGuideOrientation : int32_t {
  kVKGuideHorizontal = 0,
  kVKGuideVertical = 1,
};

struct VKGuideRec {
  double Location = 0;
  int32_t ownerID = 0;       // the page or spread the guide belongs to
  int32_t Orientation = 0;   // a VKGuideOrientation
  double ViewThreshold = 0;  // a fraction: 1 is 100 %
  int32_t FitToPage = 0;
  int32_t GuideColor = 0;  // user-interface colour id
  int32_t GuideType = 0;   // 0 ruler, 1 and 2 liquid, 3 grow zone
  double GuideZone = 0;
  int32_t Self = 0;
  int32_t ItemLayer = 0;
  int32_t PageIndex = 0;
  int32_t Locked = 0;
  // Values an InDesign guide record stores beside the ones above; kept as
  // stored, not interpreted.
  int32_t storedWords[2] = {};
  double storedValue = 0;
};
