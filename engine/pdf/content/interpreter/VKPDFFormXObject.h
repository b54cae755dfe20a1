#pragma once

// Drawing the XObject that Do placed in the page's current object: a form
// (or a PostScript XObject, or one without a subtype) runs as nested content
// with its own resources and matrix, bracketed by group records for a form;
// an image becomes one image record.

#include <cstdint>
#include <string>

struct VKPDFContext;
struct VKPDFPage;
struct VKPDFXObject;

// The document warning of a form that draws itself, directly or through
// other forms, or that nests too deep ("Corrupt Data"); the parameter names
// the form.
constexpr int32_t kVKPDFWarningFormDrawsItself = 17;

// True when the XObject is drawn as an image (an image XObject not marked
// as a form), not run as content.
bool VKPDFXObjectDrawnAsImage(const VKPDFXObject &xobject);

// nested: 0 when the Do stands in page content, 1 inside a form or an
// annotation appearance. Problems surface through the context's error code.
void VKPDFRunFormXObject(VKPDFContext *context, VKPDFPage *page, int32_t nested);

// Runs content (unfiltered content-stream bytes) in place of the stream of
// the form held in the page's current object, with the form's resources,
// matrix and bounding box: an appearance made for a form field's value.
void VKPDFRunFormXObjectContent(VKPDFContext *context, VKPDFPage *page, int32_t nested,
                                const std::string &content);
