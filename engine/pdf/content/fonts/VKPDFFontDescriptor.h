#pragma once

// Font descriptors, embedded font programs and CID-to-glyph maps.

#include <cstdint>

struct VKPDFContext;
struct VKPDFFont;
struct VKPDFObjectRef;

// Reads a /FontDescriptor dictionary into the font (data); a callback of
// VKPDFForEachReference.
void VKPDFReadFontDescriptor(VKPDFContext *context, VKPDFObjectRef *ref, void *font);
// Reads a font file stream's dictionary, records the stream, runs the
// program readers and loads the program bytes.
void VKPDFReadFontFile(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFFont *font);
// 1 when the program bytes are in memory (loading them on the first call),
// 0 when there are none.
int32_t VKPDFLoadFontProgramData(VKPDFContext *context, VKPDFFont *font);
// Reads a /CIDToGIDMap stream into cidToGidMap; a callback of
// VKPDFForEachReference.
void VKPDFReadCIDToGIDMap(VKPDFContext *context, VKPDFObjectRef *ref, void *font);
// Reads a /FontBBox rectangle into fontBBox and bbox, in thousandths.
void VKPDFReadFontBBox(VKPDFContext *context, VKPDFFont *font);
// Reads a /Style dictionary's /Panose string into the twelve panose bytes.
void VKPDFReadPanoseStyle(VKPDFContext *context, VKPDFFont *font);
