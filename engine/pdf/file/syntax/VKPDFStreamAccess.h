#pragma once

// What the lexer and the object readers ask of the stream being read.

#include <cstdint>

struct VKPDFContext;
struct VKPDFObjectRef;
struct VKPDFStream;

// True when the stream's data has ended (its end-of-data bit); false for null.
bool VKPDFStreamEnded(const VKPDFStream *stream);
// True when the stream reads its own bytes (filtered or not), so that the
// file cannot be positioned under it; false for null and for file views.
bool VKPDFStreamHasFilters(const VKPDFStream *stream);
// True when the window is refilled from the stream's own byte source; false
// for null.
bool VKPDFStreamHasByteSource(const VKPDFStream *stream);
// Makes the file itself readable by the lexer while a stream is current:
// opens an unfiltered view of the whole file, held by ref and closed by its
// pop. Nothing while no stream is current.
void VKPDFOpenFileView(VKPDFContext *context, VKPDFObjectRef *ref);
// Closes the stream (returning to what was read before it) and frees it.
void VKPDFCloseAndFreeStream(VKPDFContext *context, VKPDFStream *stream);
// Fills the lexer window with the stream's next block; non-zero (with the
// end-of-data bit set) at the end of its data.
int32_t VKPDFReadStreamBlock(VKPDFContext *context, VKPDFStream *stream);
