#pragma once

// The catalog's XMP metadata stream: whether its dc:format says the file is
// a true PDF (and not the PDF-compatible form of another application's
// document).

#include <cstdint>

struct VKPDFContext;
struct VKPDFObjectRef;

// Reads and decodes (and decrypts) the metadata stream ref names and checks
// it with VKPDFCheckXMPFormat. A stream that cannot be found or read leaves
// the flag word unchanged.
void VKPDFReadMetadata(VKPDFContext *context, VKPDFObjectRef *ref);
// Sets kVKPDFDocumentFormatIsPDF when the dc:format value (the element name
// without regard to case) is exactly "application/pdf".
void VKPDFCheckXMPFormat(VKPDFContext *context, const uint8_t *data, int64_t length);
// Advances *position over spaces, CR, LF and TAB, counting them off
// *remaining.
void VKPDFSkipXMPSpace(const uint8_t **position, int64_t *remaining);
