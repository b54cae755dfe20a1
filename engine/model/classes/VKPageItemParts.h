#pragma once

// Small classes held by page items: anchor boxes, EPS text and custom
// strokes.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// The page item (or VKArray of them) anchored in a story's text. Readers key
// the box by its text position, or by an id of its own and then give the
// position apart (textPosition) or put an anchored-items marker there.
struct VKAnchorBoxRec {
  int32_t anchorID = 0;
  VKRef<VKObject> item;
  bool positionGiven = false;
  int32_t textPosition = 0;  // when positionGiven
};

class VKAnchorBox : public VKModelObject<VKAnchorBoxRec> {
 protected:
  ~VKAnchorBox() override = default;
};

// The EPS text of a frame, read by the InDesign reader.
struct VKEPSTextRec {
  VKRef<VKData> data;
  int32_t values[4] = {};
  VKRef<VKString> texts[2];
};

class VKEPSText : public VKModelObject<VKEPSTextRec> {
 protected:
  ~VKEPSText() override = default;
};

// A custom stroke style: members[0] its name (VKString), members[1] its dash,
// dot or stripe values (VKData of doubles).
// Kinds of custom stroke styles.
inline constexpr int32_t kVKDashedStrokeStyle = 23112;
inline constexpr int32_t kVKDottedStrokeStyle = 23147;
inline constexpr int32_t kVKStripedStrokeStyle = 45091;

struct VKCustomStrokeRec {
  int32_t Self = 0;
  VKRef<VKObject> members[2];
  int32_t kind = 0;  // 23112 dashed, 23147 dotted, 45091 striped
  int32_t StrokeCornerAdjustment = 0;
  int32_t EndCap = 0;
};

class VKCustomStroke : public VKModelObject<VKCustomStrokeRec> {
 protected:
  ~VKCustomStroke() override = default;
};
