#pragma once

// The readings of engine records that several facade operations share.

#include <cstdint>

class VKBinaryDict;
class VKFontFamily;
class VKObject;
class VKPageItem;

// The styles dictionary of a style group (a VKStylesGroup); null without one.
VKBinaryDict *DSStylesOf(VKObject *styleGroup);

// Whether a font family takes part in the font count and the flattened font
// index, and the slots it takes there: its number of fonts, at least 1.
bool DSFontFamilyCounts(const VKFontFamily *family);
int32_t DSFontFamilySlots(const VKFontFamily *family);

// A picture whose link names a file that is neither embedded nor found.
bool DSPictureIsMissing(const VKPageItem *item);
// A picture counted as embedded: a plain link whose stored state is
// "Embedded", or any picture without a plain link (no link path, or embedded
// data).
bool DSPictureIsEmbedded(const VKPageItem *item);
