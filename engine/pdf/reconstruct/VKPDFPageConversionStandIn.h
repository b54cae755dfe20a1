#pragma once

// Stand-ins for the steps of page conversion that come later: text runs
// and text frames, tables, image tiles, line decorations, annotations and
// sections. Each does nothing and consumes no objects.

#include <cstdint>

class VKPageItem;
struct VKPDFContext;
struct VKPDFImageExtraction;
struct VKPDFPage;
struct VKPDFPageObject;

// Turns the glyph records of the page's text objects into characters.
void VKPDFPrepareTextRuns(VKPDFContext *context, VKPDFPage *page);
// Finds tables drawn with ruling lines and turns them into table objects.
void VKPDFDetectTables(VKPDFContext *context, VKPDFPage *page);
// Converts a text object and the text objects after it that join its
// frame; the number of further objects consumed.
int32_t VKPDFConvertTextObjects(VKPDFContext *context, VKPDFPageObject *object);
// Joins the image tiles after an image object into it; the number of
// further objects absorbed.
int32_t VKPDFMergeImageTiles(VKPDFContext *context, VKPDFPageObject *object,
                             VKPDFImageExtraction *extraction);
// Ends the current text block of the frame item.
void VKPDFEndTextBlock(VKPDFContext *context, VKPageItem *frame);
// Finishes the page's text blocks into stories and paragraphs.
void VKPDFFinishTextBlocks(VKPDFContext *context, VKPDFPage *page);
// Underlines and strike-throughs from drawn rules.
void VKPDFApplyLineDecorations(VKPDFContext *context, VKPDFPage *page);
// Moves text frames in front of the graphics drawn among their text.
void VKPDFRaiseTextFrames(VKPDFContext *context, VKPDFPage *page);
// Hyperlinks and comments from the page's annotations.
void VKPDFConvertPageAnnotations(VKPDFContext *context, VKPDFPage *page);
// Releases the context's text blocks and their list.
void VKPDFReleaseTextBlocks(VKPDFContext *context);
// Sections from the document's page labels.
void VKPDFMakeSections(VKPDFContext *context);
