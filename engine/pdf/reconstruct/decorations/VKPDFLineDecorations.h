#pragma once

// Drawn rules next to finished text: after a page's text blocks have their
// stories, thin strokes and bars under, through or below their lines become
// underline, strike-through, a paragraph's rule below or, under a web
// address, a hyperlink, and the drawn rule leaves the page. Then every text
// frame moves in front of the graphics drawn among its own text.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;

// Producer code of iTextSharp, whose hairline underlines are thinner.
constexpr int32_t kVKPDFProducerITextSharp = 25;

void VKPDFApplyLineDecorations(VKPDFContext *context, VKPDFPage *page);
void VKPDFRaiseTextFrames(VKPDFContext *context, VKPDFPage *page);
