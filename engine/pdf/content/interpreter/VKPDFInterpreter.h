#pragma once

// The content-stream interpreter: reads the tokens of the
// content stream current in the context and turns the operators into
// changes of the page's graphics state and into page-object records
//.

#include <cstdint>
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"

struct VKPDFContext;
struct VKPDFPage;

// Interprets the current content stream for the page (the content-stream
// interpreter, VKPDFInterpretContentStream). nested: 0 for page
// content, 1 for forms and pattern cells. Returns at "endobj" or
// "endstream", at the end of data or when the context's error code is set.
void VKPDFInterpretContent(VKPDFContext *context, VKPDFPage *page, int32_t nested);

// The start values of the interpreter's part of the graphics state for a
// page, after VKPDFInitPageState set its matrices, parameters, colours and
// text state.
void VKPDFInitGraphicsState(VKPDFContext *context, VKPDFPage *page);
