#pragma once

// Stand-in for the document font entries of PDF fonts until they exist: a
// font that is not installed gets no family yet.

#include <cstdint>

struct VKPDFContext;
struct VKPDFFont;

// Gives the font a document font family of its own and sets its fontID. 0.
int32_t VKPDFAddDocumentFont(VKPDFContext *context, VKPDFFont *font);
