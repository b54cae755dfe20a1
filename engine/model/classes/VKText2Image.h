#pragma once

// Text-to-image settings and markers of frames. The InDesign reader keeps
// what it reads of them in its own objects (IDText2ImageMarker,
// IDText2ImageEntry), which carry the reader's packet references as well, so
// no reader makes these classes; they stay in the catalogue of model classes.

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
