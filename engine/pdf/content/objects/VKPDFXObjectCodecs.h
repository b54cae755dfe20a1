#pragma once

// Whole-image decoding of JPX and JBIG2 data for an XObject whose stream is
// open as the current stream: its bytes are read through the lexer window
// (the chain has undone the filters before the JPX or JBIG2 step) and the
// decoded samples go into the record's sample buffers.

#include <cstdint>

struct VKPDFContext;
struct VKPDFXObject;

// 1 when the JPX data was decoded into the record's JPX buffer (width x
// height x components bytes, interleaved), else 0.
int32_t VKPDFDecodeJPXImage(VKPDFContext *context, VKPDFXObject *xobject);
// True when decoded pages were stored in the record's JBIG2 buffer (1 bit
// per pixel, 1 = black, rows padded to whole bytes, page after page). The
// segments of the /JBIG2Globals stream, when the image names one, are
// decoded before the image's own.
bool VKPDFDecodeJBIG2Image(VKPDFContext *context, VKPDFXObject *xobject);
