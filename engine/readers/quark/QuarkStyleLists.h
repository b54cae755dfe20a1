#pragma once

// The reader-side lists of a project's style records: formats, style
// sheets, H&J sets, tab lists and the list, footnote, line and grid styles
// of newer projects. The document owns one; the format reader, the style
// record reader and the style-sheet converter fill and read it, the story
// conversion reads it. It holds data and one lookup.

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/styles/VKStyleSheets.h"
#include "engine/readers/quark/QuarkStyleRecords.h"

namespace vkReader {

struct QuarkStyleLists {
  // The reader-side lists of the style records.
  VKRef<VKArray> styleSheets;  // VKParaStyle
  std::vector<QuarkStyleSheetExtras> styleSheetExtras;
  VKRef<VKArray> hyphenationSets;   // VKHandJ
  VKRef<VKArray> characterFormats;  // VKCharAttribsRun
  std::vector<QuarkCharacterExtras> characterFormatExtras;
  VKRef<VKArray> paragraphFormats;  // VKParaAttribsRun
  std::vector<QuarkParagraphExtras> paragraphFormatExtras;
  VKRef<VKArray> tabLists;    // VKData of 40-byte tab entries
  VKRef<VKArray> listStyles;  // VKListStyle; absent when none was read
  // Character style sheets (none below version 4) with their extras and
  // header words, and the reader-side lists of newer projects.
  VKRef<VKArray> characterStyleSheets;  // VKCharStyle
  std::vector<QuarkStyleSheetExtras> characterStyleSheetExtras;
  std::vector<QuarkHJSet> hjSets;
  std::vector<QuarkBulletNumberingStyle> bulletNumberingStyles;
  std::vector<QuarkOutlineStyle> outlineStyles;
  std::vector<QuarkFootnoteStyle> footnoteStyles;
  std::vector<QuarkFootnoteSeparator> footnoteSeparators;
  std::vector<QuarkFootnoteRecord> footnoteRecords;
  std::vector<QuarkConditionalStyle> conditionalStyles;
  std::vector<QuarkLineStyle> lineStyles;
  std::map<int32_t, QuarkFootnoteStory> footnoteStories;
  std::map<int32_t, QuarkGridStyle> gridStyles;
  bool gridStylesRead = false;
  std::vector<QuarkTOCList> tocLists;
  QuarkFootnoteOptions footnoteOptions;
  std::unordered_map<int32_t, int32_t> tocStylesByList;  // TOC style id by list number
  int32_t footnoteStartNumber = 1;
  // The superior style's vertical and horizontal scales (16.16 as doubles).
  // The header layout the reader knows places no superior scales: its two
  // unnamed values at 236 and 240 go to the grid settings, and taking them
  // here as well could scale every superior character by what is a grid
  // value. So superior characters take QuarkXPress's own default, 50 % each,
  // which is what the corpus documents' headers hold there.
  double superiorScales[2] = {0.5, 0.5};
  VKRef<VKBinaryDict> designGrids;  // VKData of design-grid settings by position

  // The character style sheet of the given id and, when asked, its index in
  // the list; null when none has the id.
  VKCharStyle *characterStyleSheetOfId(int32_t id, int32_t *index = nullptr) const {
    const VKArray *list = characterStyleSheets.get();
    for (int64_t at = 0; list != nullptr && at < list->count(); ++at) {
      auto *sheet = dynamic_cast<VKCharStyle *>(list->objectAtIndex(at));
      if (sheet != nullptr && sheet->record.values[0] == id) {
        if (index != nullptr) *index = static_cast<int32_t>(at);
        return sheet;
      }
    }
    return nullptr;
  }
};

}  // namespace vkReader
