#pragma once

// The display text: each story of a read document becomes one attributed
// string, built once, and every text frame (or text path) gets the share of
// it that flows through it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "platform/text/AttributedString.h"
#include "platform/text/LayoutManager.h"
#include "views/DVTextLayout.h"

namespace vkReader {
class VKDocument;
}
class VKBinaryDict;
class VKPageItem;
class VKSpread;
class DVTextView;
struct VKStoryRec;
struct VKTextLinkRec;

// What a story (its cache) or a text slot holds: the display text, and for
// a story the display position of each story position (one more entry than
// the story has code units).
struct DVDisplayTextObject : VKPlatformObject {
  std::shared_ptr<ardix::platform::AttributedString> text;
  std::vector<int32_t> displayPositions;
};

// The story's cached display text and its positions; null when it has none.
DVDisplayTextObject *VKStoryDisplayObject(const VKStoryRec *story);
std::shared_ptr<ardix::platform::AttributedString> VKStoryDisplayText(const VKStoryRec *story);
// The slot's display text (its share of its story); null when none.
std::shared_ptr<ardix::platform::AttributedString> VKSlotDisplayText(const VKTextLinkRec *slot);
// The slot's range in its story's display text.
struct VKSlotRange {
  int32_t start = 0;
  int32_t length = 0;
  bool part = false;  // the slot shows part of a story of several frames
};
VKSlotRange VKSlotDisplayRange(const VKTextLinkRec *slot);

// The display characters of the story units [start, end) of a run; empty for
// an empty or reversed range. builtLength is the length of the text so far;
// runAttributes and runFlags are the character run's attributes and last
// value.
std::u16string VKRunText(vkReader::VKDocument *document, VKStoryRec *story, int32_t start,
                         int32_t end, size_t builtLength,
                         const VKBinaryDict *runAttributes = nullptr, int32_t runFlags = 0);

// The story's attributed text with the document defaults, the paragraph
// runs and the character runs applied; null without document. positions,
// when given, receives the display position of each story position.
// The format's run list of start, end, text and container entries is, in
// this model, the story's own paragraph and character runs, walked as they
// stand: the model keeps no container entries (the readers keep no XML
// structure of a story), so no text run carries an enclosing container's
// link.
std::shared_ptr<ardix::platform::AttributedString> VKBuildStoryRunsText(
    vkReader::VKDocument *document, VKStoryRec *story, std::vector<int32_t> *positions = nullptr);

// Gives each word space whose font has no space glyph and stands for no
// installed family (a TeX math font: TeX draws word gaps as displacements,
// so its subsets hold no space) the space font of the text before it, from
// whose space the source's gap was reckoned as tracking; shaped on its own
// such a space takes the fallback face's, wider than the text's, and a
// justified line of the source no longer fits its frame.
void VKMeasureSpacesInTextFont(ardix::platform::AttributedString &text);

// Builds the display text of every spread of the dictionary: 0 when done
// (also for null arguments), -1 when the document reported cancellation.
int32_t VKBuildStoriesDisplayText(vkReader::VKDocument *document, VKBinaryDict *spreads);
void VKBuildSpreadDisplayText(vkReader::VKDocument *document, VKSpread *spread);
// Lets go of the display text VKBuildSpreadDisplayText built for the
// spread's frames, of each story no frame of another spread shows (a story
// of several frames keeps its text), so that it is built again when asked.
void VKReleaseSpreadDisplayText(vkReader::VKDocument *document, VKSpread *spread);
void VKBuildItemDisplayText(vkReader::VKDocument *document, VKPageItem *item);
void VKBuildStoryDisplayText(vkReader::VKDocument *document, VKPageItem *item, VKTextLinkRec *slot);
void VKAssignFrameText(vkReader::VKDocument *document, VKPageItem *item, VKTextLinkRec *slot);
void VKSetAttachmentParents(vkReader::VKDocument *document, VKPageItem *item, VKTextLinkRec *slot);
void VKApplyGridAlignment(vkReader::VKDocument *document, VKPageItem *item,
                          ardix::platform::AttributedString *text);
DVTextView *VKMakeItemTextStorage(vkReader::VKDocument *document, VKPageItem *item,
                                  VKTextLinkRec *slot);

// Item flag bits the display text sets.
constexpr uint64_t kDVItemGridAligned = 1ull << 29;
constexpr uint64_t kDVItemShowsPartOfStory = 1ull << 35;
