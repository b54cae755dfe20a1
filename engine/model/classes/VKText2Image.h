#pragma once

// Text-to-image settings and markers of frames, read by the InDesign reader.

#include <cstdint>

#include "engine/model/classes/VKModelObject.h"

struct VKText2ImageRec {
  VKRef<VKObject> settings;
  int32_t values[2] = {};
};

class VKText2Image : public VKModelObject<VKText2ImageRec> {
 protected:
  ~VKText2Image() override = default;
};

struct VKText2ImageMarkerRec {
  VKRef<VKObject> marker;
  int32_t values[2] = {};
};

class VKText2ImageMarker : public VKModelObject<VKText2ImageMarkerRec> {
 protected:
  ~VKText2ImageMarker() override = default;
};
