#pragma once

// The document set-up that runs once before the first page of a PDF is
// converted: page size and facing pages, the standard colours of the colour
// list, the default styles, a default layer and the sections.

#include <cstdint>

struct VKPDFContext;

// 0.
int32_t VKPDFSetUpDocument(VKPDFContext *context);
// Adds cyan, magenta, yellow, black, registration, red, green and blue to
// the context's colour list.
void VKPDFAddDefaultColors(VKPDFContext *context);
