#pragma once

// Reading one font resource into the record the font cache keeps: the font
// dictionary with everything it points to, the font's classification, its
// document font family and the width of its space.

#include <cstdint>

struct VKPDFContext;
struct VKPDFFont;
struct VKPDFObjectRef;

// Prepares the record (initialised, name and reference copied in), reads the
// font dictionary at ref (an inline dictionary for a negative object number,
// read at the current position), classifies the font, gives it a font id
// when it has none and sets its space width. The caller releases the record
// with VKPDFFontRelease once it is no longer cached.
void VKPDFLoadFontRecord(VKPDFContext *context, const char *resourceName, const VKPDFObjectRef *ref,
                         VKPDFFont *font);
// The reading part of the above on a prepared record whose objectRef is
// set: the dictionary, the CID collection, the symbol class and the code
// table.
void VKPDFReadFontRecord(VKPDFContext *context, VKPDFFont *font);
// The finishing part: the font id when it has none, and the space width.
void VKPDFFinishFontRecord(VKPDFContext *context, VKPDFFont *font);
// Gives a font without a font id a document font family: the installed font
// of its name, else a document font entry of its own.
void VKPDFResolveFontID(VKPDFContext *context, VKPDFFont *font);
