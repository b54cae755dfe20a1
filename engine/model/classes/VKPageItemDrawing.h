#pragma once

// What the page view caches in a page item while it draws it. The colours
// held here are VKColor objects of the colour library, kept as VKObjects so
// that the model stays below that library; paths and images are platform
// objects.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/classes/VKModelObject.h"
#include "engine/model/classes/VKPlatformRef.h"

class VKPageItem;

struct VKPageItemDrawingCache {
  void *views[3] = {};  // borrowed
  double values[4] = {};
  bool switches[4] = {};
  VKRef<VKObject> colors[8];
  VKRef<VKObject> image;
  VKRect bounds;
  VKMatrix transform;  // identity
  double geometry[6] = {};
  int32_t firstCode = 0;
  double scale = 0;
  int32_t secondCode = 0;
  uint32_t flags = 0;  // seven flags
  void *context = nullptr;           // borrowed
  VKPageItem *linkedItem = nullptr;  // borrowed
  double offsets[2] = {};
  VKRect areas[2];
};

// A colour as the view applies it; the colour is borrowed.
struct VKDrawingColorBlock {
  const VKObject *color = nullptr;
  int32_t mode = 0;
  double values[2] = {};
  uint32_t flags = 0;  // two flags
};

// The stroke's packed switches.
struct VKDrawingStrokeSwitches {
  uint32_t enabled : 1 = 0;
  uint32_t lineCap : 2 = 0;
  uint32_t lineJoin : 2 = 0;
  uint32_t dashKind : 3 = 0;
  uint32_t startKind : 3 = 0;
  uint32_t endKind : 3 = 0;
  uint32_t cornerKind : 3 = 0;
  uint32_t firstFlag : 1 = 0;
  uint32_t secondFlag : 1 = 0;
  uint32_t startScale : 8 = 0;
  uint32_t endScale : 8 = 0;
  uint32_t lastFlag : 1 = 0;
};

// A shadow or glow as the view draws it; the colour is owned.
struct VKDrawingEffectBlock {
  int32_t values[3] = {};
  VKRef<VKObject> color;
  double geometry[4] = {};
  uint32_t flag = 0;
};

struct VKPageItemDrawingState {
  // The path.
  VKPlatformRef path;
  VKRect pathBounds[2];
  VKMatrix pathTransform;  // identity
  bool pathSwitches[3] = {};
  VKRef<VKData> pathData;
  VKRect clipBounds;
  VKMatrix contentTransforms[2];  // identity
  VKPlatformRef clipPath;
  VKMatrix clipTransform = kVKZeroMatrix;

  // The fill.
  const VKObject *fillColor = nullptr;  // borrowed
  VKDrawingColorBlock fill;

  // The stroke.
  const VKObject *strokeColor = nullptr;  // borrowed
  double lineWidth = 0;
  int32_t strokeCodes[2] = {};
  void *dashes = nullptr;  // borrowed
  double miterLimit = 4.0;  // applied rounded to the nearest integer
  int32_t miterCode = 0;
  double flatness = 0.6;
  double strokeValues[5] = {};
  VKDrawingColorBlock strokeBlock;
  const VKObject *gapColor = nullptr;  // borrowed
  VKDrawingColorBlock gapBlock;
  VKDrawingStrokeSwitches switches;
  double strokeOffsets[2] = {};
  VKPlatformRef strokePath;
  VKMatrix strokeTransform = kVKZeroMatrix;
  double strokeScale = 0;
  VKPlatformRef outlinePath;
  double outlineScale = 0;
  VKMatrix outlineTransform = kVKZeroMatrix;

  // Images and effects.
  double opacity = 0;
  VKPlatformRef images[2];
  int32_t effectCodes[4] = {};
  double effectValues[4] = {};
  VKDrawingEffectBlock effects[4];
};
