#pragma once

// Every PDF page read becomes one spread with one page, the spreads stacked
// in page order (vkReader::VKPDFDocument::addPageSpread). The spread of a
// page is numbered once its objects are converted.

#include <cstdint>

class VKSpread;
struct VKDocumentDataRec;
struct VKPDFPage;

// True when the interpreter emitted drawing objects between the page's
// start and end records: only such a page's objects are converted.
bool VKPDFPageHasObjects(const VKPDFPage &page);

// Numbers the pages of the spread, whose running page number follows from
// its place among the document's spreads. 0.
int32_t VKPDFNumberSpreadPages(VKDocumentDataRec *document, VKSpread *spread);
