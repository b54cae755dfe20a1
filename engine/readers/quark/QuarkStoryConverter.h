#pragma once

// The one road by which a text box's text reaches the model: stories of
// format 1536 and later read from the story index, special characters and
// inline objects rewritten and recorded as the story's markers, notes, and
// the text with its run tables made a model story whose runs carry what
// differs from their styles. It keeps no state of its own: through its
// context it reads records from the file manager, the document's style lists
// and story states, and adds the story to the model.

#include <cstdint>

#include "engine/readers/quark/QuarkReadContext.h"
#include "engine/readers/quark/QuarkStoryState.h"

class VKData;
class VKPageItem;
struct VKCharAttribs;
struct VKStoryRec;

namespace vkReader {

class QuarkStoryConverter {
 public:
  explicit QuarkStoryConverter(QuarkReadContext context) : context_(context) {}

  // Stories of versions 4 and later from the story index.
  int32_t readTextStory(VKPageItem *item);
  // Special characters: rewrites control codes and inline objects of the
  // item's text and records the story's markers.
  void prepareStoryText(VKPageItem *item);
  static int32_t mapSpecialCharacters(char16_t *units, int64_t count);
  // A note of parent from the data run of a note object.
  void addNote(VKStoryRec *parent, const QuarkStoryMarker &marker, const char16_t *units,
               int64_t length);
  // The model story of a text box: 0, or -1 without text, runs or formats.
  int32_t convertStory(VKPageItem *item);
  // The character record a run without its own sheet falls back to, and the
  // paragraph format of the run at position (index into paragraphFormats,
  // -1 for none).
  const VKCharAttribs *paraStyleCharBaseAtPosition(VKPageItem *item, int32_t position);
  int32_t paraRecordAtPosition(const VKData *paraRunTable, int32_t position) const;

 private:
  QuarkReadContext context_;
};

}  // namespace vkReader
