#pragma once

// Stories of version-3 projects (and of the version-4 layout some of them
// use): the text header with its block map and run records, the text bytes
// scattered over blocks, and their decoding into UTF-16 by each run's
// language. The reader keeps no state of its own; through its context it
// reads records and blocks from the file manager, extends the document's
// format lists, converts the story through the document and decodes by the
// document's text encoding.

#include <cstdint>

#include "engine/readers/quark/QuarkReadContext.h"

class VKData;
class VKPageItem;

namespace vkReader {

class QuarkStoryTextReader {
 public:
  explicit QuarkStoryTextReader(QuarkReadContext context) : context_(context) {}

  // Stories of versions below 1024 (and of 1024 to 1535): 0, -108 for bad
  // text data, or the status of a failed read.
  int32_t readStoryBefore1024(VKPageItem *item);
  int32_t readStory1024(VKPageItem *item);
  // The text bytes the block map names into the item, decoded and converted.
  int32_t readStoryText(VKPageItem *item, const VKData *blockMap, int32_t textLength, bool wideMap);
  // Replaces the item's byte text by UTF-16 text: 0, or -108.
  int32_t decodeStoryText(VKPageItem *item);

 private:
  QuarkReadContext context_;
};

}  // namespace vkReader
