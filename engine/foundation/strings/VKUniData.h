#pragma once

// Whole-text conversions between UTF-8 and UTF-16 held in VKData buffers.
// The caller owns the buffer given (count 1); null only when memory runs out.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"

// Units before the first 0 unit; 0 for null.
int64_t VKUniLength(const char16_t *units);

// The UTF-16 units of UTF-8 text and a final 0 unit (element size 2),
// decoded leniently as VKDecodeUTF8Char does.
VKData *VKUTF8ToUniData(const char *text);
// The UTF-8 bytes of count units (up to the first 0 unit) and a final 0
// byte (element size 1). A surrogate pair becomes one 4-byte character, since
// dropping it would lose every character beyond U+FFFF (emoji, the rarer CJK
// ideographs) on the way back from the platform's text; lone surrogates and
// 0xFFFF give no bytes.
VKData *VKUniToUTF8Data(const char16_t *units, int64_t count);
