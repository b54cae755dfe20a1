#include "engine/pdf/file/syntax/VKPDFStreamAccess.h"

// Streams are not opened yet: no stream is ever current.

bool VKPDFStreamEnded(const VKPDFStream *) { return false; }

bool VKPDFStreamHasFilters(const VKPDFStream *) { return false; }

bool VKPDFStreamHasByteSource(const VKPDFStream *) { return false; }

bool VKPDFStreamIsObjectStream(const VKPDFStream *) { return false; }

int32_t VKPDFReadStreamBlock(VKPDFContext *, VKPDFStream *) { return -1; }

void VKPDFOpenFileView(VKPDFContext *, VKPDFObjectRef *) {}

void VKPDFCloseAndFreeStream(VKPDFContext *, VKPDFStream *) {}
