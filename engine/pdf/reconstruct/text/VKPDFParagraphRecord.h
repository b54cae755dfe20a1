#pragma once

// The model paragraph record of a paragraph attribute record: the settings a
// generated paragraph style and a story's paragraph range take from it.

#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

struct VKParaAttribs;
class VKData;

// Sets justification, the three indents, space before and after, leading
// and word spacing from the record; the rest of the paragraph record is
// left as it is. Story runs share the dictionary written from it while the
// fields read here stay the same (ParagraphInputs in VKPDFFrameStory.cpp): a
// field read here joins them.
void VKPDFParaAttribsFromRecord(VKParaAttribs *paragraph, const VKPDFParaAttributes *record);
// A new tab list (VKTabStopRec elements) of the tab stops (VKPDFTabStop
// elements); null when there are none.
VKData *VKPDFMakeTabList(const VKData *tabStops);
