#pragma once

// Turning the codes that readers store for enumerated settings into the
// values of the IDML enumeration tables. Readers store either the table's
// own value or the InDesign enumeration id of their source; each normaliser
// accepts both and gives the table's value, or its default for anything else.
// The reverse functions give the InDesign id of a value, for the IDML reader,
// which stores the ids of the names it reads; they live with the model so
// that the reader and the writer share one table for each setting.
//
// The functions whose default depends on the application's locale take its
// Mac OS region code (-1 when not known yet, 0 United States, 14 Japan).

#include <cstdint>

#include "engine/model/enumerations/VKEnumIndexCodes.h"

int32_t VKNormalizeArrowHead(int32_t code);
int32_t VKNormalizeBehaviorEvent(int32_t code);
int32_t VKNormalizeBlendingSpace(int32_t code);
int32_t VKNormalizeLetterCase(int32_t code);
// Four-character codes with the first character in the high byte.
int32_t VKNormalizeColorPolicy(int32_t code);
int32_t VKNormalizeCornerOption(int32_t code);
int32_t VKNormalizeNumberingStyle(int32_t code);
int32_t VKNormalizeMeasurementUnits(int32_t code, int32_t regionCode);
int32_t VKNormalizeLinkInfoField(int32_t code);
int32_t VKNormalizePageNumberStyle(int32_t code);
int32_t VKNormalizeTransitionDuration(int32_t code);
int32_t VKNormalizeTransitionType(int32_t code);
int32_t VKNormalizeVariableNumberFormat(int32_t code);
int32_t VKNormalizeTextVariableType(int32_t code);

// Index of a resolution in table 130 and back (72 dpi is index 0).
int32_t VKImageResolutionIndex(int32_t dpi);
// Index of a rendering intent in table 214 and back (-1: use colour settings).
int32_t VKRenderingIntentIndex(int32_t intent);
int32_t VKRenderingIntentFromIndex(int32_t index);

int32_t VKNumberingStyleEnumID(int32_t code);
int32_t VKPageNumberStyleEnumID(int32_t code);
int32_t VKTextVariableTypeEnumID(int32_t code);
int32_t VKMeasurementUnitsEnumID(int32_t code, int32_t regionCode);
// The four-character code of a colour-policy index
// (VKColorPolicyCodeFromIndex): 0 'off ', 2 'conv', 3 'pdil', anything else
// 'pres'.
uint32_t VKColorPolicyCode(int32_t code);

// The element and display names of a button behaviour kind; both empty for
// an unknown kind. The outputs are static texts.
void VKBehaviorNames(int32_t kind, const char **elementName, const char **displayName);
// The header type (table 117) of an index group name, relative to base; 0
// for an unknown name or null.
int32_t VKIndexGroupHeaderType(const char *groupName, int32_t base);
