#pragma once

// The attribute tables of the grid, guide, margin and layout adjustment
// elements of
// Preferences.xml, which the IDML reader fills the document's records from
// and the writer writes them with, in written order.

#include "engine/model/VKIDMLAttributeTable.h"

extern const VKIDMLAttributeTable kVKGridPreferenceAttributes;
extern const VKIDMLAttributeTable kVKGuidePreferenceAttributes;
extern const VKIDMLAttributeTable kVKMarginPreferenceAttributes;
extern const VKIDMLAttributeTable kVKLayoutAdjustmentPreferenceAttributes;
