#pragma once

// The layers of a placed file (IDML GraphicLayer) and their options
// (GraphicLayerOption).

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

enum VKGraphicLayerFlag : uint32_t {
  kVKGraphicLayerOriginalVisibility = 1u << 0,
  kVKGraphicLayerCurrentVisibility = 1u << 1,
  kVKGraphicLayerSeparatorLayer = 1u << 2,
  kVKGraphicLayerAdjustmentLayer = 1u << 3,
  kVKGraphicLayerFXLayer = 1u << 4,
  kVKGraphicLayerLocked = 1u << 5,
  kVKGraphicLayerHasViewState = 1u << 6,
  kVKGraphicLayerViewState = 1u << 7,
  kVKGraphicLayerHasExportState = 1u << 8,
  kVKGraphicLayerExportState = 1u << 9,
  kVKGraphicLayerHasPrintState = 1u << 10,
  kVKGraphicLayerPrintState = 1u << 11,
};

struct VKGraphicLayerRec {
  VKRef<VKString> Name;
  uint32_t flags = 0;  // VKGraphicLayerFlag bits
  int32_t Id = 0;
};

class VKGraphicLayer : public VKModelObject<VKGraphicLayerRec> {
 protected:
  ~VKGraphicLayer() override = default;
};

struct VKGraphicLayerOptionRec {
  int32_t value = 0;
  int32_t UpdateLinkOption = 0;
  int32_t secondValue = 0;
  // VKGraphicLayers; the layer count is the array's, kept in no separate field.
  VKRef<VKArray> graphicLayers;
};

class VKGraphicLayerOption : public VKModelObject<VKGraphicLayerOptionRec> {
 protected:
  ~VKGraphicLayerOption() override = default;
};
