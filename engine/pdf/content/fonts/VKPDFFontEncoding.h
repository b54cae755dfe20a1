#pragma once

// Encodings, CID system information and the classification of fonts by
// their character collection and as symbol fonts.

#include <cstdint>

struct VKPDFContext;
struct VKPDFFont;
struct VKPDFObjectRef;

// Reads the value of /Encoding (or /BaseEncoding): a name, an inline
// encoding dictionary or a reference to one; sets encodingKind.
void VKPDFReadEncodingValue(VKPDFContext *context, VKPDFFont *font);
// Reads an encoding dictionary; a callback of VKPDFForEachReference.
void VKPDFReadEncodingDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *font);
// Reads the CIDSystemInfo value that follows the key; a "FigmaPDF" registry
// or ordering is noted in the context's producer code.
void VKPDFReadCIDSystemInfo(VKPDFContext *context, VKPDFFont *font);
// Reads a /Registry or /Ordering text string into the field (with the
// producer check).
void VKPDFReadRegistryText(VKPDFContext *context, char *field);
// The encoding kind of a name (9 for any other name).
int32_t VKPDFEncodingKindFromName(const char *name);
// Sets the identity flag, collection, language bits, code width and
// vertical flag.
void VKPDFClassifyCIDCollection(VKPDFContext *context, VKPDFFont *font);
// Sets the symbol bits from the base font name.
void VKPDFClassifySymbolFont(VKPDFContext *context, VKPDFFont *font);
// Fills the Unicode values of the code table of a font with /Differences.
void VKPDFMapCodeTableToUnicode(VKPDFContext *context, VKPDFFont *font);

// The producer code of files made by "FigmaPDF".
constexpr int32_t kVKPDFProducerFigma = 79;
