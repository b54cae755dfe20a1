#pragma once

// The steps of opening and reading a PDF that build on the file layer: the
// document-level dictionaries, the import defaults, the default font, the
// page driver and the document-level finishing steps.

#include <cstdint>

struct VKPDFContext;

// Info, catalog, page tree, output intents, viewer preferences, optional
// content, mark information and metadata.
void VKPDFReadDocumentStructure(VKPDFContext *context);
// The PDF import defaults. The standard swatch references are not set
// here as fixed positions of the PDF colour list: the page set-up takes the
// ids the document's defaults give its standard swatches (paper, black,
// registration, the process colours), so that the pages and the package
// name each of those swatches by one id.
void VKPDFApplyImportDefaults(VKPDFContext *context);
// Reads every page into the document model; 0 or a negative status.
int32_t VKPDFReadDocumentPages(VKPDFContext *context);
// Sections, bookmarks, outline destinations and the layer order.
void VKPDFFinishDocument(VKPDFContext *context);
