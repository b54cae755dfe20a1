#pragma once

// Small questions the paragraph builder asks of closed lines: rounded
// measures, snapped indents, tab stops, list labels and the hyphen record.

#include <cstdint>

#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

// A measure as lines keep it: near zero is zero, then one decimal.
double VKPDFTenth(double value);
// Sets the flag when the indent lies within 2.5 points of 0 and makes it 0;
// clears the flag otherwise.
void VKPDFSnapIndent(double *indent, uint32_t *flags, uint32_t snappedFlag);
bool VKPDFLineHasTabStops(const VKPDFTextLine &line);
// The line's list label when it is active, else null.
const VKPDFListLabel *VKPDFActiveListLabel(const VKPDFTextLine &line);
// The record of the hyphen that ends the line: the text record before the
// closing return, or the last text record of a line without one; null
// when the line has no such record.
VKPDFTextChar *VKPDFLineHyphenRecord(const VKPDFTextLine *line);
