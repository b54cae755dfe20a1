#pragma once

// Markers of values not given yet, shared by the page record and the
// graphics-state parameter records.

#include <cstdint>

// Unset markers of graphics-state parameter fields.
constexpr int32_t kVKPDFUnsetInteger = 2147483647;
constexpr double kVKPDFUnsetReal = 2147483647.0;
// A coordinate that is not known yet (no current point).
constexpr double kVKPDFNoCoordinate = -2147483647.0;
