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
void VKPDFBuildStoryRuns(VKPDFContext *context, VKPageItem *frame, VKData *text);
