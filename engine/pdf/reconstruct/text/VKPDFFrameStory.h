#pragma once

// The story of a text frame: the block's lines become the text of one model
// story with paragraph and character runs in generated styles.

#include <cstdint>

class VKData;
class VKPageItem;
struct VKPDFContext;

// Sets the current block's baseline offset: the ascent of its first run's
// font at its size.
void VKPDFComputeBlockAscent(VKPDFContext *context);
// 1 when a story was made.
int32_t VKPDFBuildFrameStory(VKPDFContext *context, VKPageItem *frame);
// Builds the story's runs; the story takes over the text (UTF-16 units).
// Runs whose dictionaries are made from the same values share one attribute
// dictionary (kept for the document in the reconstruction state): a holder
// that changes its run's dictionary takes it through VKOwnAttributes first.
void VKPDFBuildStoryRuns(VKPDFContext *context, VKPageItem *frame, VKData *text);
// Frees the dictionaries kept for sharing; the runs keep theirs. They are
// keyed by the records' fonts and tab stops, so they go whenever the
// attribute lists and run fonts are released.
void VKPDFReleaseRunAttributeCache(VKPDFContext *context);
