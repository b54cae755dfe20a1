#pragma once

// Opening a PDF: the header, the cross-reference tables and streams reached
// from the end of the file through /Prev and /XRefStm, the trailers, and the
// recovery scans of a damaged file.

#include <cstdint>

struct VKPDFContext;

// 0 when the cross-reference data and the trailers were read; -3 without
// header or usable structure, -2 when cancelled, the context's error code
// when reading failed, -1 when nothing explains the failure.
int32_t VKPDFOpenFile(VKPDFContext *context);
// Reads the first object after the header as a linearization dictionary
// into the document information.
void VKPDFReadLinearization(VKPDFContext *context);
