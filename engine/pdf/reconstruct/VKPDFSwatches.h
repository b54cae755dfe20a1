#pragma once

// Document swatches from the PDF colour list: every colour that page
// objects and text use becomes a swatch of the document, the standard
// colours (paper, black, cyan, magenta, yellow, registration) under the
// fixed ids the document gives them.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

struct VKPDFColorEntry;
struct VKPDFContext;

// Makes the entry's swatch unless it exists; the entry's swatch id becomes
// the swatch's id (-1 for a colour named None). This is the step that makes a
// colour-list entry a document colour (VKPDFEntryDocumentColor).
void VKPDFMakeSwatch(VKPDFContext *context, VKPDFColorEntry *entry);
// The name of a standard colour code (0 paper ... 8 registration) in the
// user's language: 0. Another code leaves the name empty and returns
// code - 8.
int32_t VKPDFStandardColorName(VKPDFContext *context, int32_t code, VKUniStr1024 *name);
