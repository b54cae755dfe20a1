#pragma once

// The Info dictionary of the trailer: dates, descriptive texts, the creating
// application and the PDF/X keys, into the document information record.

#include <cstdint>

struct VKPDFContext;
struct VKPDFObjectRef;

// Reads the Info dictionary ref names (an object that only holds a
// reference is followed). A /CreationDate or /ModDate that parses also sets
// the document data record's creation or modification time; a date too
// short to parse keeps the file's own time. Meeting /Encrypt before the
// encryption dictionary was read reads it here.
void VKPDFReadInfo(VKPDFContext *context, VKPDFObjectRef *ref);
// 1 when the creator text begins with name, byte for byte; the number after
// the first space that follows the name then becomes the creator version.
int32_t VKPDFCreatorStartsWith(VKPDFContext *context, const char *name);
// 1 when the producer text begins with name, ignoring ASCII case.
int32_t VKPDFProducerStartsWith(VKPDFContext *context, const char *name);
// The application code from the creator text, and from the scan table when
// no application matches (which also marks the text as scanned).
void VKPDFClassifyCreator(VKPDFContext *context);
// The application code from the producer text while it is unknown or
// Acrobat's, and the scanned mark of Acrobat's capture plug-ins.
void VKPDFClassifyProducer(VKPDFContext *context);
