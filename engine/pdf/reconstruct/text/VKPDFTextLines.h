#pragma once

// Line-level helpers of the text-run placement: the measures of the current
// line and characters inserted into it on behalf of a run.

#include <cstdint>

#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

struct VKPDFContext;
struct VKPDFPageObject;

// The line's leading, or 1.2 x its largest font size when none is set.
double VKPDFLineLead(const VKPDFTextLine *line);
// The text characters of a line: the records before its free tail (0 without
// a list).
int32_t VKPDFLineFilledCount(const VKPDFTextLine *line);
// Registers the run's text state for count characters, with the tracking
// (ems) and the explicit-tracking flag when track is set, and with the size
// when size is positive; the run itself is left as it was.
void VKPDFRegisterRunChars(VKPDFContext *context, const VKPDFPageObject *run, int32_t count,
                           bool track, double tracking, double size);
// Appends a character inserted for the run and registers it for one
// character with the run's text state.
void VKPDFInsertRunChar(VKPDFContext *context, const VKPDFPageObject *run, VKPDFTextLine *line,
                        uint16_t code, double width);
// The last character run of the block loses one character; a run left empty
// is removed and the list released when it held only that run. The attribute
// index of that run, or -1 without runs.
int32_t VKPDFShortenLastStyleRun(VKPDFTextBlock *block);
// Closes the line, lets the block's bounds grow by it and starts it again at
// the run.
void VKPDFCloseAndRestartLine(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line);
// Ends a line with text by a return unless its last character is one: the
// line that ends a block gets the closing return every other line has.
void VKPDFEndLineWithReturn(VKPDFContext *context, VKPDFTextLine *line);
// Ends the line with a return, then closes and restarts it.
void VKPDFStartNextLine(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line);
