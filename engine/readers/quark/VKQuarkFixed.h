#pragma once

// QuarkXPress 16.16 fixed-point values, line and frame style codes and blend
// modes, turned into the document model's doubles and ids.

#include <cstdint>

class VKArray;

// A signed 16.16 value as a double: |v| <= 65 gives 0, whole values are
// exact, others are rounded half away from zero to four decimals, and a
// result below 0.001 in size becomes 0. Lengths use it as it stands: the
// snap to 100 that percentages take (VKQuarkFixedPercentValue) would turn a
// box 99.5 pt wide or a 99.25 pt offset into 100 pt.
double VKQuarkFixedToDouble(int32_t value);
// A 16.16 value that is itself a percentage (a shade, tint or scale stored in
// percent): as VKQuarkFixedToDouble, then a result strictly between 99.001
// and 100.001 becomes 100.
double VKQuarkFixedPercentValue(int32_t value);
double VKQuarkFixedScale(int32_t value, double factor);
// A 16.16 fraction as a percentage (x 100), snapped like
// VKQuarkFixedPercentValue.
double VKQuarkFixedToPercent(int32_t value);
double VKQuarkFixedTimesHalfPercent(int32_t value);

// A paragraph's leading (0: automatic) resolved against the document's
// auto-leading value (16.16) and flag.
double VKQuarkLeadingValue(double leading, int32_t autoLeadingValue, int32_t autoLeadingFlag);

// One entry of the document's dash-and-stripe list.
struct VKQuarkDashStyle {
  int32_t styleID = 0;
  int16_t kind = 0;
};

// The model's stroke-type id of a line style; codes outside the built-in
// ones are looked up among dashes (count entries, may be null). The readers
// pass no list: QuarkDocument::strokeTypeForLineStyle says why.
int32_t VKQuarkStrokeTypeForLineStyle(int32_t code, const VKQuarkDashStyle *dashes, int32_t count);
uint16_t VKQuarkStrokeTypeForFrameStyle(int32_t code, const VKQuarkDashStyle *dashes,
                                        int32_t count);

// A QuarkXPress blend-mode code as the model's blend mode; 0 for unknown ones.
int32_t VKQuarkMapRuleCode(int32_t code);
