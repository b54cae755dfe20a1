#pragma once

// Stand-ins for the makers of hyperlinks and comments from PDF annotations,
// which come later. Each does nothing.

struct VKPDFAnnotation;
struct VKPDFContext;
struct VKPDFPage;

// A hyperlink (with its destination) from a link annotation.
void VKPDFMakeHyperlink(VKPDFContext *context, VKPDFPage *page, VKPDFAnnotation *annotation);
// A comment from a markup annotation.
void VKPDFMakeComment(VKPDFContext *context, VKPDFPage *page, VKPDFAnnotation *annotation);
