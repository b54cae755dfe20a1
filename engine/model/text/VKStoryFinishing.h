#pragma once

// Story finishing: turns a story's text, paragraph runs, character runs and
// hyperlink sources into segment lists (VKData of VKStorySegment), one for
// the story's main text and one for each table cell and note.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySegment.h"

struct VKDocumentDataRec;

// Builds every missing segment list of the story once; a story whose flag
// kVKStoryNeedsFinishing is set is rebuilt. Nothing for a null story.
void VKFinishStory(VKDocumentDataRec *rec, VKStory *story);

// The story's main segment list, unpacked now when finishing kept it
// packed; null when the story has none.
VKData *VKStorySegments(VKDocumentDataRec *rec, VKStory *story);

// The story's main segment list for a reader that only reads it: the list
// the story holds, else one unpacked from its packed form for the caller and
// not kept; null when the story has none.
VKRef<VKData> VKReadStorySegments(const VKStoryRec &record);

// Drops a main segment list unpacked from its packed form, with what its
// readers changed in it: the next VKStorySegments unpacks the list as
// finishing built it. A list kept whole stays.
void VKReleaseOnDemandSegments(VKStory *story);

// A new segment list of the story's text from start to end (the caller owns
// it), or null when the story has no text.
VKData *VKBuildSegmentList(VKDocumentDataRec *rec, VKStory *story, int32_t start, int32_t end);

// Drops the story's main segment list; a list finishing kept whole gives
// its bytes back to the document's allowance of whole lists, so that a long
// document keeps the lists of the stories still waiting whole instead of
// packing every list once the first stories used it up.
void VKReturnWholeStorySegments(VKDocumentDataRec *rec, VKStory *story);

// Releases every segment list of the story, its cells and its notes.
void VKDiscardStorySegments(VKDocumentDataRec *rec, VKStory *story);

// Hands each paragraph's leading and largest point size down to its
// character ranges. Nothing for null.
void VKPropagateSegmentGroups(VKData *segments);

// start = min(start, limit); end = min(end, limit); end is at least start.
void VKClampTextRange(int32_t *start, int32_t *end, int32_t limit);

// Cuts the story's endnote ranges (its text markers) into the list built
// over [start, end), keeping the nesting well formed.
void VKInsertEndnoteSegments(std::vector<VKStorySegment> *segments, VKStory *story, int32_t start,
                             int32_t end);

// Cuts the document's hyperlink sources of the story into the list built
// over [start, end), keeping the nesting well formed.
void VKInsertHyperlinkSegments(VKDocumentDataRec *rec, std::vector<VKStorySegment> *segments,
                               VKStory *story, int32_t start, int32_t end);
