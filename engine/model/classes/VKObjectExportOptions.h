#pragma once

// The export options of a page item (IDML ObjectExportOption), made on
// demand.

#include <cstdint>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKObjectExportOptionsRec {
  int32_t given = 0;  // 0: no options were given; writers use the defaults
  int32_t value = 0;
  int32_t AltTextSourceType = 0;
  int32_t ActualTextSourceType = 0;
  VKRef<VKString> CustomAltText;
  VKRef<VKString> altTexts[2];
  VKRef<VKString> CustomActualText;
  VKRef<VKString> actualTexts[2];
  int32_t ApplyTagType = 0;
  int32_t preserveAppearance = 0;  // not 0: PreserveAppearanceFromLayout code 3
  int32_t ImageConversionType = 0;
  int32_t CustomImageSizeOption = 0;  // kImageSizeOption code
  int32_t resolution = 0;             // pixels per inch
  int32_t GIFOptionsPalette = 0;
  int32_t GIFOptionsInterlaced = 0;
  int32_t JPEGOptionsQuality = 0;
  int32_t JPEGOptionsFormat = 0;
  int32_t ImageAlignment = 0;
  double ImageSpaceBefore = 0;
  double ImageSpaceAfter = 0;
  int32_t UseImagePageBreak = 0;
  int32_t ImagePageBreak = 0;
  int32_t CustomImageAlignment = 0;
  int32_t SpaceUnit = 0;
  int32_t CustomLayout = 0;
  int32_t CustomLayoutType = 0;
  int32_t UseOriginalImage = 0;
  // The format marker an InDesign document stores before the image
  // settings (1 when present; the value read otherwise), kept as read.
  int32_t formatMarker = 0;
  // Further settings as texts: a size choice, a custom size and two switches.
  VKRef<VKObject> settings;
};

class VKObjectExportOptions : public VKModelObject<VKObjectExportOptionsRec> {
 protected:
  ~VKObjectExportOptions() override = default;
};
