#pragma once

// List labels: a bullet or number hanging left of a list item, recognised
// while runs are placed and kept with the line.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

struct VKPDFContext;
struct VKPDFPageObject;

// 1 a label was recognised and stored with the line, 0 the parser rejected
// the text, -1 otherwise.
int32_t VKPDFDetectListLabel(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line);
// Appends the run's non-zero codes; the glyph count, and the sum of the
// advances in width.
int32_t VKPDFCollectRunText(VKPDFContext *context, const VKPDFPageObject *run, VKUniStr1024 *text,
                            double *width);
// 1 a label, 0 not a label, -1 empty text.
int32_t VKPDFParseListLabel(VKPDFContext *context, VKPDFListLabel *label);
// 1 when the break after this line must stay because the lines around it
// hold enumerations or numbers. The line is one of the block's closed lines
// with the next line after it (and, when hasPreviousLine, the previous line
// before it); characters are the line's records.
int32_t VKPDFKeepLineBreak(const VKPDFTextLine *line, const VKPDFTextChar *characters,
                           bool hasPreviousLine);
