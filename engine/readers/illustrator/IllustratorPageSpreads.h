#pragma once

// The spreads of a PDF-based document: one spread per page of the PDF
// reader's context.

#include <functional>

struct VKPDFPage;
namespace vkReader {
class VKPDFDocument;
}  // namespace vkReader

// Makes the spread of one page; false when it refused to.
using VKPDFPageSpreadBuilder = std::function<bool(VKPDFPage *page)>;

// The page-spread build (VKPDFBuildPageSpreads): one spread per page of the
// reader's context, in page order: the first
// layer and a master spread are made when missing, each page gets its item
// buffer, and the loop stops at the first page whose spread the builder
// refuses. Nothing when the context's reading options have bit 3 set. The
// builder defaults to the reader's own page spreads.
void VKAddSpreadsForPDFPages(vkReader::VKPDFDocument *reader);
void VKAddSpreadsForPDFPages(vkReader::VKPDFDocument *reader,
                             const VKPDFPageSpreadBuilder &builder);
