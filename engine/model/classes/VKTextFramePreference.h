#pragma once

// A text frame's TextFramePreference and TextFrameFootnoteOptionsObject: the
// record embedded in page items and, for object styles and defaults, held
// apart as VKTextFrameOptions.

#include <cstdint>

#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/classes/VKModelObject.h"

enum VKTextFramePreferenceFlag : uint32_t {
  kVKTextFrameUseFixedColumnWidth = 1u << 0,
  kVKTextFrameIgnoreWrap = 1u << 1,
  kVKTextFrameUseFlexibleColumnWidth = 1u << 2,
  kVKTextFrameUseMinimumHeightForAutoSizing = 1u << 3,
  kVKTextFrameUseMinimumWidthForAutoSizing = 1u << 4,
  kVKTextFrameUseNoLineBreaksForAutoSizing = 1u << 5,
  kVKTextFrameVerticalBalanceColumns = 1u << 6,
  // The auto-sizing values and column balance were given by the source;
  // without it they follow the frame's object style.
  kVKTextFrameAutoSizingGiven = 1u << 8,
  kVKTextFramePreferenceGiven = 1u << 16,  // the element was read
};

// The column rule settings of a text frame.
struct VKColumnRuleRec {
  int16_t value = 0;
  int16_t ColumnRuleOverride = 0;
  double ColumnRuleOffset = 0;
  double ColumnRuleTopInset = 0;
  int16_t ColumnRuleInsetChainOverride = 0;
  double ColumnRuleBottomInset = 0;
  double ColumnRuleStrokeWidth = 0;
  int32_t ColumnRuleStrokeColor = 0;  // swatch id
  int16_t strokeValues[2] = {};
  int32_t ColumnRuleStrokeType = 0;
  double ColumnRuleStrokeTint = 0;
  int16_t ColumnRuleOverprintOverride = 0;
  int16_t lastValue = 0;
};

struct VKTextFramePreferenceRec {
  uint32_t flags = 0;  // VKTextFramePreferenceFlag bits and further flags
  uint16_t EnableOverrides = 0;
  uint16_t SpanFootnotesAcross = 0;
  int32_t TextColumnCount = 0;
  double TextColumnGutter = 0;
  double TextColumnFixedWidth = 0;
  int32_t FirstBaselineOffset = 0;
  double MinimumFirstBaselineOffset = 0;
  int32_t VerticalJustification = 0;
  double VerticalThreshold = 0;
  double TextColumnMaxWidth = 0;
  int32_t AutoSizingType = 0;
  int32_t AutoSizingReferencePoint = 0;
  double MinimumHeightForAutoSizing = 0;
  double MinimumWidthForAutoSizing = 0;
  VKRect InsetSpacing;
  double MinimumSpacingOption = 0;
  double SpaceBetweenFootnotes = 0;
  VKColumnRuleRec columnRule;
  VKRect bounds;
};

class VKTextFrameOptions : public VKModelObject<VKTextFramePreferenceRec> {
 protected:
  ~VKTextFrameOptions() override = default;
};
