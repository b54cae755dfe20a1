#pragma once

// Review annotations of a PDF page (notes, text boxes, stamps, lines,
// shapes, text markup, ink, polygons) become PDF comments of the document:
// a type, the reviewer, the content, the date, a path drawn from the
// annotation's geometry, and one destination (the text it marks, the page
// item it lies on, or the page). An annotation that answers an earlier one
// becomes a reply of that one's comment.

#include <cstdint>

class VKPageItem;
struct VKPDFAnnotation;
struct VKPDFContext;
struct VKPDFPage;
struct VKRect;

// The comment type of an annotation kind, refined by its subject and
// intent; 19 (invalid) for kinds that make no comment.
int32_t VKPDFCommentTypeOf(const VKPDFAnnotation *annotation);

// 1 when the annotation is of a comment kind (also when it became a
// reply); 0 otherwise, and 0 for a reply to a Named action, Movie, Sound,
// FileAttachment or PrinterMark to code 32.
int32_t VKPDFConvertAnnotationComment(VKPDFContext *context, VKPDFPage *page,
                                      VKPDFAnnotation *annotation);

// The topmost page item made so far on the page that the rectangle (page
// coordinates) meets; null for a degenerate rectangle or none.
VKPageItem *VKPDFFindAnnotatedPageItem(VKPDFContext *context, VKPDFPage *page,
                                       const VKRect *rectangle);
