#pragma once

// The text wrap (TextWrapPreference) and contour (ContourOption) blocks of
// page items and picture boxes.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/geometry/VKRect.h"

enum VKTextWrapFlag : uint32_t {
  kVKTextWrapInverse = 1u << 0,
  kVKTextWrapApplyToMasterPageOnly = 1u << 1,
};

struct VKTextWrapRec {
  int32_t value = 0;
  uint32_t flags = 0;  // VKTextWrapFlag bits and two further flags
  int32_t TextWrapSide = 0;
  int32_t TextWrapMode = 0;
  int32_t secondValue = 0;
  VKRect TextWrapOffset;
  VKRef<VKObject> wrapPath;
};

struct VKContourRec {
  int32_t value = 0;
  int32_t ContourType = 0;
  double threshold = 0;
  int32_t values[3] = {};
  int32_t IncludeInsideEdges = 0;
  VKRef<VKObject> ContourPathName;
};
