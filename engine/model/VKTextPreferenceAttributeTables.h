#pragma once

// The attribute tables of the text, dictionary and anchored-object default
// elements of Preferences.xml, which the IDML reader fills the document's
// records from and the writer writes them with, in written order.

#include <cstdint>

#include "engine/model/VKIDMLAttributeTable.h"

// The text preference bit that shapes Indic and Latin text with HarfBuzz
// (the model's flags name the bits below it).
inline constexpr uint32_t kVKTextPreferenceShapeWithHarfBuzz = 1u << 24;

extern const VKIDMLAttributeTable kVKTextPreferenceAttributes;
extern const VKIDMLAttributeTable kVKDictionaryPreferenceAttributes;
// The plain attributes of the anchored-object defaults; the applied styles
// are references the writer spells from the document's style groups.
extern const VKIDMLAttributeTable kVKAnchoredObjectDefaultAttributes;
