#pragma once

// What a PDF read makes of its document-wide navigation once the pages
// exist: sections from the page labels, bookmarks from the outline (each
// with a page destination), and the page ids of the page hyperlinks made
// from link annotations.

#include <cstdint>
#include <string>

struct VKPDFContext;
struct VKPDFOutlineItem;

// Sections from the context's page labels, once per document: nothing
// before the document has spreads or when it already has sections.
void VKPDFMakeSections(VKPDFContext *context);

// One bookmark per top-level outline item, with its nested items.
void VKPDFMakeBookmarks(VKPDFContext *context);
// The bookmark of one outline item and, below it, of its children and
// (below the top level) of its later siblings: 0, or -1 when the item's
// page was not read (then none of them is made).
int32_t VKPDFMakeBookmark(VKPDFContext *context, VKPDFOutlineItem *item);
// The id of the document's n-th page (1-based) counting the pages of the
// spreads in order; 0 when there is none.
int32_t VKPDFPageIDAtIndex(VKPDFContext *context, int32_t pageNumber);
// Gives the destination of every page hyperlink the id of its page.
void VKPDFResolveLinkPages(VKPDFContext *context);

// A text string of the PDF with the PDFDocEncoding characters its reader
// kept as code units 0x18 ... 0x1F and 0x80 ... 0x9E (control codes in
// Unicode) turned into the characters they stand for: 0x90 is U+2019.
std::u16string VKPDFDocEncodedText(const std::u16string &text);
