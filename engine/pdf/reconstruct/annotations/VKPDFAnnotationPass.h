#pragma once

// The annotation step of page conversion: each annotation of the page is
// brought into page space once, the document's interactive elements are
// counted, links go to the hyperlink maker and markup annotations to the
// comment maker. Also the lookups the comment maker uses: the annotation a
// reply belongs to and the word of a text frame a markup annotation covers.

#include <cstdint>

class VKPageItem;
struct VKPDFAnnotation;
struct VKPDFContext;
struct VKPDFPage;

// The makers the pass hands annotations to.
struct VKPDFAnnotationMakers {
  void (*makeHyperlink)(VKPDFContext *context, VKPDFPage *page, VKPDFAnnotation *annotation);
  void (*makeComment)(VKPDFContext *context, VKPDFPage *page, VKPDFAnnotation *annotation);
};

// The product's makers.
VKPDFAnnotationMakers VKPDFDefaultAnnotationMakers();

void VKPDFConvertPageAnnotations(VKPDFContext *context, VKPDFPage *page);
void VKPDFConvertPageAnnotations(VKPDFContext *context, VKPDFPage *page,
                                 const VKPDFAnnotationMakers &makers);

// True for the kinds counted as interactive elements: actions, links, media,
// file attachments, pop-ups, widgets and the like.
bool VKPDFIsInteractiveKind(int32_t kind);
// True for links (handed to the hyperlink maker) and markup annotations
// (handed to the comment maker).
bool VKPDFIsLinkKind(int32_t kind);
bool VKPDFIsCommentKind(int32_t kind);

// The page item of the text frame whose text the annotation's (mapped)
// rectangle covers, with the covered word's character range in
// [*start, *end); null when none. The annotated-text lookup of the comment
// maker (VKPDFFindAnnotatedText).
VKPageItem *VKPDFFindAnnotationTextAnchor(VKPDFContext *context, const VKPDFAnnotation *annotation,
                                          int32_t *start, int32_t *end);
