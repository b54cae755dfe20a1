#pragma once

// Stories of version-3 projects (and of the version-4 layout some of them
// use): the text header with its block map and run records, the text bytes
// scattered over blocks, and their decoding into UTF-16 by each run's
// language. The reader keeps no state of its own; it reads records and
// blocks from the file manager, extends the format lists of styleLists,
// decodes the text through decoder and converts the story through stories.

#include <cstdint>

#include "engine/readers/quark/QuarkFileContext.h"

class VKData;
class VKPageItem;

namespace vkReader {

class QuarkStoryConverter;
class QuarkStoryTextDecoder;
struct QuarkStyleLists;

class QuarkStoryTextReader {
 public:
  QuarkStoryTextReader(QuarkFileContext context, QuarkStyleLists &styleLists,
                       QuarkStoryTextDecoder &decoder, QuarkStoryConverter &stories)
      : context_(context), styleLists_(styleLists), decoder_(decoder), stories_(stories) {}

  // Stories of versions below 1024 (and of 1024 to 1535): 0, -108 for bad
  // text data, or the status of a failed read. readStory1024 is the story
  // reader of a text box before 1536 (readStoryBefore1536).
  int32_t readStoryBefore1024(VKPageItem *item);
  int32_t readStory1024(VKPageItem *item);
  // The text bytes the block map names into the item, decoded and converted.
  int32_t readStoryText(VKPageItem *item, const VKData *blockMap, int32_t textLength, bool wideMap);

 private:
  QuarkFileContext context_;
  QuarkStyleLists &styleLists_;
  QuarkStoryTextDecoder &decoder_;
  QuarkStoryConverter &stories_;
};

}  // namespace vkReader
