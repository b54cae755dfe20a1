#pragma once

// Hyperlinks of PDF text: web addresses written in a line of text, and link
// annotations over text, which jump to a page of the document or open a
// URL. Each becomes a hyperlink of the story that shows the text.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

class VKPageItem;
class VKStory;
struct VKPDFAnnotation;
struct VKPDFContext;
struct VKPDFPage;
struct VKPDFTextLine;

// The URL used for a link that names neither a URI nor a destination (a
// jump into another file).
inline constexpr const char *kVKPDFPlaceholderURL = "about:blank";

// Recognises a web address in the line's characters [first, end) and, when
// there is one, makes the whole range a URL hyperlink of the frame's story:
// the result of VKPDFAddTextHyperlink, 0 when nothing was recognised.
int32_t VKPDFLinkURLsInRun(VKPDFContext *context, VKPageItem *frame, const VKPDFTextLine *line,
                           int32_t first, int32_t end);
// The same for a line whose text lies in a story from the offset on (a
// table's cell story): the hyperlink, named by the URL, goes into that story
// and nothing is finished. The result of VKPDFAddStoryHyperlink, 0 when
// nothing was recognised.
int32_t VKPDFLinkURLsInStoryRun(VKPDFContext *context, VKStory *story, int32_t offset,
                                const VKPDFTextLine *line, int32_t first, int32_t end);
// A URL hyperlink over the story range [first, end) of the frame's story,
// named by the URL: 0, or -1 when the frame is no text frame with a story.
int32_t VKPDFAddTextHyperlink(VKPDFContext *context, VKPageItem *frame, int32_t first, int32_t end,
                              const VKUniStr1024 *url);
// A URL hyperlink of the story, with origin 1 for addresses found in text or
// the annotation's destination page number. 0, also when none was made; -1
// without context or story.
int32_t VKPDFAddStoryHyperlink(VKPDFContext *context, VKStory *story, int32_t first, int32_t end,
                               const VKUniStr1024 *name, const VKUniStr1024 *url, int32_t origin);
// A page hyperlink of the story to the page number (resolved to a page id
// by VKPDFResolveLinkPages). 0, also when none was made; -1 without context
// or story.
int32_t VKPDFAddPageHyperlink(VKPDFContext *context, VKStory *story, int32_t first, int32_t end,
                              const VKUniStr1024 *name, const VKUniStr1024 *destinationText,
                              int32_t pageNumber);

// A link annotation over text: a page or URL hyperlink on the first line
// range under its rectangle. Links that would run code or open a local file
// (JavaScript, Launch, "javascript:" and "file:" URIs) make nothing.
void VKPDFConvertLinkAnnotation(VKPDFContext *context, VKPDFPage *page,
                                VKPDFAnnotation *annotation);
// 1 when a hyperlink was made on text under the annotation's rectangle.
int32_t VKPDFLinkAnnotatedText(VKPDFContext *context, VKPDFPage *page, VKPDFAnnotation *annotation);
// The hyperlink of the annotation over the frame's story range: 0, -1 when
// the frame is no text frame with an id and a story.
int32_t VKPDFMakeLinkHyperlink(VKPDFContext *context, VKPDFAnnotation *annotation,
                               VKPageItem *frame, int32_t first, int32_t end);
// True for a URI that a hyperlink must not carry: "javascript:" or "file:".
bool VKPDFIsUnsafeLinkURI(const VKUniStr1024 *uri);

// The next hyperlink name: the localized word "Hyperlink" and the context's
// incremented counter, at least two digits ("Hyperlink07"); the counter's
// value goes into *number when not null.
void VKPDFNextHyperlinkName(VKPDFContext *context, VKUniStr1024 *name, int32_t *number);
