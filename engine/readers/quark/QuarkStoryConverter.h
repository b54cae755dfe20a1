#pragma once

// The one road by which a text box's text reaches the model: stories of
// format 1536 and later read from the story index, special characters and
// inline objects rewritten and recorded as the story's markers, notes, and
// the text with its run tables made a model story whose runs carry what
// differs from their styles. It keeps no state of its own: it reads records
// from the file manager and the style lists and story states it is handed,
// formats through the format reader and style sheets, decodes older texts
// through the decoder, splices notes, links and index marks through the
// inserts (handing them its story reading for footnote texts) and adds the
// story to the model.

#include <cstdint>
#include <unordered_map>

#include "engine/readers/quark/QuarkFileContext.h"
#include "engine/readers/quark/QuarkStoryState.h"

class VKData;
class VKPageItem;
struct VKCharAttribs;
struct VKStoryRec;

namespace vkReader {

class QuarkFormatReader;
class QuarkStoryInserts;
class QuarkStoryTextDecoder;
class QuarkStyleSheetConverter;
struct QuarkStyleLists;

class QuarkStoryConverter {
 public:
  // It sets rightToLeftText for a story that runs right to left and
  // frameBaselineGrids for a paragraph locked to the design grid.
  QuarkStoryConverter(QuarkFileContext context, QuarkStyleLists &styleLists,
                      std::unordered_map<int32_t, QuarkStoryState> &storyStates,
                      QuarkFormatReader &formats, QuarkStyleSheetConverter &styleSheets,
                      QuarkStoryTextDecoder &decoder, QuarkStoryInserts &inserts,
                      bool &rightToLeftText, bool &frameBaselineGrids)
      : context_(context),
        styleLists_(styleLists),
        storyStates_(storyStates),
        formats_(formats),
        styleSheets_(styleSheets),
        decoder_(decoder),
        inserts_(inserts),
        rightToLeftText_(rightToLeftText),
        frameBaselineGrids_(frameBaselineGrids) {}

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
  // The character record a run without its own sheet falls back to.
  const VKCharAttribs *paraStyleCharBaseAtPosition(VKPageItem *item, int32_t position);

 private:
  QuarkFileContext context_;
  QuarkStyleLists &styleLists_;
  std::unordered_map<int32_t, QuarkStoryState> &storyStates_;
  QuarkFormatReader &formats_;
  QuarkStyleSheetConverter &styleSheets_;
  QuarkStoryTextDecoder &decoder_;
  QuarkStoryInserts &inserts_;
  bool &rightToLeftText_;
  bool &frameBaselineGrids_;
};

}  // namespace vkReader
