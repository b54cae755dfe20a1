#pragma once

// Stand-ins for the content-stream interpreter and the page-object list
// until they exist: content is opened and handed over, and nothing is drawn.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;

// Interprets the current content stream (and the streams joined to it) for
// the page; flag: the page's /Contents-array bit. 0.
int32_t VKPDFInterpretContentStream(VKPDFContext *context, VKPDFPage *page, int32_t flag);
// Appends the current object to the page's object list. 0.
int32_t VKPDFEmitPageObject(VKPDFContext *context, VKPDFPage *page);
