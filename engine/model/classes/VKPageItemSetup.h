#pragma once

// What a page item takes from its document when made and few items change,
// held once for the items made alike (VKPageItemRec::setup) and by the
// document for the items it makes next.

#include <cstdint>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/classes/VKModelObject.h"

// The BaselineFrameGridOption of a text frame.
struct VKBaselineFrameGridRec {
  int32_t value = 0;
  int32_t UseCustomBaselineFrameGrid = 0;
  double StartingOffsetForBaselineFrameGrid = 0;
  int32_t BaselineFrameGridRelativeOption = 0;
  double BaselineFrameGridIncrement = 0;
  int32_t BaselineFrameGridColor = 0;
};

// What an item takes from its document when made and few items change: its
// page's transforms and margins, the transforms of its content and inner
// groups (identity after initialisation) and its baseline frame grid. Items
// made with the same values share one group.
struct VKPageItemSetupRec {
  VKMatrix MasterPageTransform = kVKZeroMatrix;
  VKMatrix pageTransform = kVKZeroMatrix;  // written as a page's ItemTransform
  VKRect margins;
  VKMatrix contentTransform = kVKZeroMatrix;
  VKMatrix secondTransform = kVKZeroMatrix;
  VKMatrix transforms[2] = {kVKZeroMatrix, kVKZeroMatrix};
  VKBaselineFrameGridRec baselineFrameGrid;
};
