#pragma once

// Line closing: leaders drawn as characters become a tab with a leader tab
// stop, the line joins the block's closed lines and a pending drop cap is
// attached; the tab stops of a line and its lead-word width.

#include <cstdint>

#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

struct VKPDFContext;

// Closes the line and appends it to the current block's closed lines; the
// line record is then cleared for the next line (the closed copy owns its
// lists).
void VKPDFCloseTextLine(VKPDFContext *context, VKPDFTextLine *line);
void VKPDFAddTabStop(VKPDFContext *context, VKPDFTextLine *line, const VKPDFTabStop *stop);
void VKPDFTrimTabStops(VKPDFContext *context, VKPDFTextLine *line, double position);
void VKPDFShiftTabStops(VKPDFContext *context);
void VKPDFMeasureLineLeadWords(VKPDFContext *context, VKPDFTextBlock *block);
// 0x2E20, 0x2020 or 0.
uint64_t VKPDFFindLeaderPattern(const VKPDFTextLine *line);
// Replaces the leader by one tab and moves the text after it behind the
// tab; the tab position from the line start (at least 0). leaderStart
// receives the offset where the leader begins.
double VKPDFCollapseLeader(VKPDFContext *context, VKPDFTextLine *line, double *leaderStart);
// The leader kind of a group of four characters.
uint64_t VKPDFLeaderKindAt(const uint16_t characters[4]);
