#pragma once

// The attribute tables of the document, grid, guide, margin and layout
// adjustment elements of
// Preferences.xml, which the IDML reader fills the document's records from
// and the writer writes them with, in written order (the document
// preference in its order for targets before 13.1).

#include "engine/model/VKIDMLAttributeTable.h"

extern const VKIDMLAttributeTable kVKDocumentPreferenceAttributes;
extern const VKIDMLAttributeTable kVKGridPreferenceAttributes;
extern const VKIDMLAttributeTable kVKGuidePreferenceAttributes;
extern const VKIDMLAttributeTable kVKMarginPreferenceAttributes;
extern const VKIDMLAttributeTable kVKLayoutAdjustmentPreferenceAttributes;
