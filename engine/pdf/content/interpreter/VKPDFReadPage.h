#pragma once

// Reading one page's content: its state and resources are prepared, its
// content streams opened and interpreted, its annotations read. Also the
// content-stream opener, which joins the streams of a /Contents array into
// one input.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;

// Reads one page: state, resources, start record, content streams,
// annotations, end record. The page keeps its object list for page
// reconstruction.
void VKPDFReadPage(VKPDFContext *context, VKPDFPage *page);
// 1 when the content stream the cursor names is open as the current stream.
int32_t VKPDFOpenContentStream(VKPDFContext *context);
// Moves on to the page's next content stream when the current one, the
// page's content stream, has ended and others remain; 1 when it did.
int32_t VKPDFContinueContentStreams(VKPDFContext *context);
