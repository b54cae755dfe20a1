#pragma once

// The two records the page views keep at the end of every page item while
// they draw it: VKItemDrawCache (views, page origin, resolved colours, the
// item's image, its box rectangle) and VKItemAppearance (frame path, item
// box, matrices, fill, stroke, blending and shadows). Both start cleared.
//
// Colours are VKColor objects of the colour library and views DVView objects
// of the view library, kept as VKObjects so that the model stays below both;
// paths are canvas paths (plain values) and the image a held engine object,
// both freed with the item, so no release calls for platform paths or images
// (VKReleaseCGPath, VKReleaseCGImage) are needed.

#include <cstdint>
#include <optional>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/geometry/VKCGRect.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/VKDashes.h"
#include "engine/model/classes/VKModelObject.h"
#include "platform/canvas/CanvasPath.h"

class VKPageItem;

using VKCanvasPath = std::optional<ardix::platform::CanvasPath>;

// How the cached image is drawn: where the picture lies in the item and how
// it is composed.
struct VKImageDrawInfo {
  VKRect pictureBounds;  // top, left, bottom, right
  VKMatrix imageMatrix = kVKZeroMatrix;
  double xOffset = 0;
  double yOffset = 0;
  double xScale = 0;
  double yScale = 0;
  double rotationAngle = 0;
  double skewAngle = 0;
  int32_t blendMode = 0;  // 0 normal
  double opacity = 0;     // percent, 100 opaque
  int32_t bitsPerComponent = 0;
  // Bit 0 picture flag bit 0, 1 flipped horizontally, 2 flipped vertically,
  // 3 image present, 4 picture flag bit 6, 5 the picture has a colour mode,
  // 6 bit 5 with at most 2 bits per component (drawn plus-darker).
  uint8_t flags = 0;
};

struct VKItemDrawCache {
  VKObject *parentView = nullptr;  // borrowed: the spread-layer view
  VKRef<VKObject> boxView;
  VKObject *textView = nullptr;  // borrowed
  double pageOriginX = 0;
  double pageOriginY = 0;
  double pageOriginExtra = 0;  // added to the item matrix's vertical translation
  double extraValue = 0;
  bool switches[3] = {};
  bool appearanceResolved = false;
  // Resolved colours (VKColor), each owned: a gradient colour goes into the
  // gradient slot of its pair.
  VKRef<VKObject> fillColor;
  VKRef<VKObject> fillGradientColor;
  VKRef<VKObject> strokeColor;
  VKRef<VKObject> strokeGradientColor;
  VKRef<VKObject> gapColor;
  VKRef<VKObject> gapGradientColor;
  VKRef<VKObject> columnRuleColor;
  VKRef<VKObject> columnRuleGradientColor;
  VKRef<VKObject> image;  // the item's image, made once
  VKImageDrawInfo imageInfo;
  VKRef<VKObject> dropShadowView;
  VKPageItem *anchorParent = nullptr;  // borrowed
  double anchorOffsets[2] = {};
  // A text frame's wrap exclusions, one list per column (views' object),
  // owned; null without any.
  VKRef<VKObject> exclusionList;
  VKCGRect boxRect;         // document-view coordinates
  VKCGRect masterItemRect;  // where a master item was first drawn on a page
};

struct VKGradientPaint {
  const VKObject *color = nullptr;  // borrowed from the draw cache
  int32_t value = 0;
  double percent = 0;  // 100 once resolved
  double angle = 0;    // degrees
  uint8_t bits = 0;
  // Where the gradient starts and how far it runs, in the item's own
  // coordinates; a length of 0 spreads it over what it fills.
  double start[2] = {};
  double length = 0;
};

struct VKFillState {
  const VKObject *color = nullptr;  // borrowed from the draw cache
  VKGradientPaint gradient;
};

// flags bits of VKStrokeState.
enum VKStrokeFlag : uint32_t {
  kVKStrokeClosedKind = 1u << 0,   // every item kind but 0, 1 and 17
  kVKStrokeEndCapShift = 1,        // two bits
  kVKStrokeEndJoinShift = 3,       // two bits
  kVKStrokeCornerShift = 5,        // four corners of three bits from here
  kVKStrokeLeftLineEndShift = 19,  // eight bits
};
// flags2 bits of VKStrokeState.
enum VKStrokeFlag2 : uint32_t {
  kVKStrokeRightLineEndMask = 0xFF,
  kVKStrokeArrowHeadAlignment = 1u << 8,
};

// The miter limit a stroke state starts with.
constexpr double kVKStrokeDefaultMiterLimit = 4.0;

struct VKStrokeState {
  const VKObject *color = nullptr;  // borrowed from the draw cache
  double weight = 0;
  int32_t alignment = 0;             // 0 centre, 1 inside, 2 outside
  int32_t strokeType = 0;            // VKStrokeTypeIndex
  const VKDashes *dashes = nullptr;  // borrowed from the attribute
  double miterLimit = kVKStrokeDefaultMiterLimit;
  int32_t flatnessCode = 0;
  double flatness = 0.6;
  double cornerRadii[4] = {};  // top-left, top-right, bottom-left, bottom-right
  VKGradientPaint gradient;
  const VKObject *gapColor = nullptr;  // borrowed from the draw cache
  VKGradientPaint gapGradient;
  uint32_t flags = 0;   // VKStrokeFlag
  uint32_t flags2 = 0;  // VKStrokeFlag2
  double leftArrowHeadScale = 0;
  double rightArrowHeadScale = 0;
  VKCanvasPath leftArrowHeadPath;
  VKMatrix leftArrowHeadMatrix;
  double leftArrowHeadAngle = 0;  // degrees
  VKCanvasPath rightArrowHeadPath;
  double rightArrowHeadAngle = 0;
  VKMatrix rightArrowHeadMatrix;

  int32_t endCap() const { return static_cast<int32_t>((flags >> kVKStrokeEndCapShift) & 3); }
  int32_t endJoin() const { return static_cast<int32_t>((flags >> kVKStrokeEndJoinShift) & 3); }
  // Corner 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
  int32_t cornerOption(int corner) const {
    return static_cast<int32_t>((flags >> (kVKStrokeCornerShift + 3 * corner)) & 7);
  }
  int32_t leftLineEnd() const {
    return static_cast<int32_t>((flags >> kVKStrokeLeftLineEndShift) & 0xFF);
  }
  int32_t rightLineEnd() const { return static_cast<int32_t>(flags2 & kVKStrokeRightLineEndMask); }
};

struct VKShadowState {
  int32_t mode = 0;  // 0 no shadow
  int32_t blendMode = 0;
  int32_t effectColorID = 0;
  VKRef<VKObject> color;  // the resolved effect colour (VKColor), owned
  double opacity = 0;     // percent
  double xOffset = 0;
  double yOffset = 0;
  double size = 0;
  bool knockedOut = false;
};

// The blending of one transparency group.
struct VKItemBlending {
  int32_t blendMode = 0;
  double opacity = 100;  // percent
};

// Transparency groups in the order the blending and shadows are kept.
enum VKBlendingGroup {
  kVKBlendObject = 0,
  kVKBlendFill = 1,
  kVKBlendStroke = 2,
  kVKBlendContent = 3
};
// Shadow states are kept object, stroke, fill, content.
enum VKShadowSlot {
  kVKShadowObject = 0,
  kVKShadowStroke = 1,
  kVKShadowFill = 2,
  kVKShadowContent = 3
};

struct VKItemAppearance {
  VKCanvasPath framePath;
  VKCGRect pathBounds;
  VKCGRect drawBounds;
  VKMatrix rotationMatrix;  // the item matrix without translation
  bool shapeChanged = false;
  bool secondSwitch = false;
  bool isRectangle = false;  // the item's path-geometry flag is clear
  VKCGRect itemBox;          // spread-view coordinates
  VKMatrix itemMatrix;
  VKMatrix framePathMatrix;
  VKCanvasPath imageClipPath;
  VKFillState fill;
  VKStrokeState stroke;
  double strokeWidth = 0;      // the width the stroke is drawn with
  VKItemBlending blending[4];  // VKBlendingGroup order
  VKShadowState shadows[4];    // VKShadowSlot order
};
