#pragma once

// PDF text values in the token buffer turned into the engine's UTF-16 text:
// byte-order-marked Unicode, cleaned text values.

#include <cstdint>

#include "engine/foundation/VKUniStr.h"

struct VKPDFContext;

// Decodes a UTF-8 (EF BB BF) or UTF-16 (FE FF, FF FE) string with its mark;
// any other string stays as byte codes 0 ... 255.
void VKPDFConvertTokenText(VKPDFContext *context);
// Cleans a text value that may still carry its "<...>" or "(...)" and
// backslash escapes, then converts it.
void VKPDFCleanTextValue(VKPDFContext *context);
// The leading hex digits of text as a 16-bit number (0 without digits).
void VKPDFHexUnitsValue(const VKUniStr1024 *text, uint16_t *value);
