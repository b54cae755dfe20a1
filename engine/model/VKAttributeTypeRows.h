#pragma once

// The static rows of the three attribute type tables: which value type
// (a VKIDMLValueType) each attribute id of a numeric attribute stream
// carries. Each array is sorted by id and ended by a row whose id is 0.

#include <cstdint>

struct VKAttributeTypeRow {
  int32_t attributeId;
  int32_t valueType;
  int32_t flag;  // 0 or 1
};

// Character, paragraph, story and text-default attributes.
extern const VKAttributeTypeRow kVKTextAttributeTypeRows[];
// Page-item attributes: gradients, dash pattern, fill, stroke, corners, frame
// fitting, the four transparency groups and the form-field settings.
extern const VKAttributeTypeRow kVKGraphicAttributeTypeRows[];
// Table, row, column and cell attributes.
extern const VKAttributeTypeRow kVKCellAttributeTypeRows[];
