#pragma once

// ToUnicode CMaps: single-code and range mappings of character codes to
// Unicode text.

struct VKPDFContext;
struct VKPDFFont;
struct VKPDFObjectRef;

// Parses the CMap stream at ref into the font (data); a callback of
// VKPDFForEachReference.
void VKPDFReadToUnicodeCMap(VKPDFContext *context, VKPDFObjectRef *ref, void *font);
// Sets the case marks from the parsed mappings: every letter shifted by +32
// or by -32.
void VKPDFDetectCaseShift(VKPDFContext *context, VKPDFFont *font);
