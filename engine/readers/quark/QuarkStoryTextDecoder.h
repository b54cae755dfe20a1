#pragma once

// The decoding of a story's 8-bit text into UTF-16 by each character run's
// language (its paragraph's when the run names none) or the encoding its
// format gives, for projects before format 1536. It keeps no state of its
// own; it reads the formats of the style lists it is handed and falls back to
// the document's text encoding.

#include <cstdint>

#include "engine/readers/quark/QuarkFileContext.h"

class VKData;
class VKPageItem;

namespace vkReader {

struct QuarkStyleLists;

class QuarkStoryTextDecoder {
 public:
  QuarkStoryTextDecoder(QuarkFileContext context, QuarkStyleLists &styleLists,
                        const uint32_t &textEncoding)
      : context_(context), styleLists_(styleLists), textEncoding_(textEncoding) {}
  QuarkStoryTextDecoder(const QuarkStoryTextDecoder &) = delete;
  QuarkStoryTextDecoder &operator=(const QuarkStoryTextDecoder &) = delete;

  // Replaces the item's byte text by UTF-16 text: 0, or -108.
  int32_t decodeStoryText(VKPageItem *item);
  // The paragraph format index of the run table's run at position; -1 when
  // none (or a run names a missing format).
  int32_t paraRecordAtPosition(const VKData *paraRunTable, int32_t position) const;

 private:
  QuarkFileContext context_;
  QuarkStyleLists &styleLists_;
  const uint32_t &textEncoding_;
};

}  // namespace vkReader
