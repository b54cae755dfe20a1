#pragma once

// PDF text values in the token buffer turned into the engine's UTF-16 text:
// byte-order-marked Unicode, cleaned text values.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

struct VKPDFContext;

// Decodes a UTF-8 (EF BB BF) or UTF-16 (FE FF, FF FE) string with its mark;
// any other string stays as byte codes 0 ... 255. This is the token's
// byte-order decoding (VKPDFDecodeTokenByteOrder).
void VKPDFConvertTokenText(VKPDFContext *context);
// Cleans a text value that may still carry its "<...>" or "(...)" and
// backslash escapes, then converts it.
void VKPDFCleanTextValue(VKPDFContext *context);
// Decodes a file-specification string in place: "<XXXX>" escapes of code
// points from 256 on, codes 128 ... 255 through the Windows code page, and
// an HFS path into a POSIX path; true when the HFS conversion applied.
bool VKPDFDecodeFileName(VKUniStr1024 *path);
// A PDF date ("D:YYYYMMDDHHmmSS" with an optional zone such as +01'00', or
// "MM/DD/YYYY HH:mm:ss") in 100-ns ticks since 1601; 0 when too short or
// not a date.
uint64_t VKPDFParseDate(const char *text);
// The leading hex digits of text as a 16-bit number (0 without digits).
void VKPDFHexUnitsValue(const VKUniStr1024 *text, uint16_t *value);
