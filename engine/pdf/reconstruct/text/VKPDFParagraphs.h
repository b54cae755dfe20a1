#pragma once

// Paragraphs and alignment: whether each line break of a block ends a
// paragraph, and each paragraph's alignment and indents.

struct VKPDFContext;

void VKPDFBuildParagraphs(VKPDFContext *context);
void VKPDFDetectAlignment(VKPDFContext *context);
