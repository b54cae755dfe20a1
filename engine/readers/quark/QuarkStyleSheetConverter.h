#pragma once

// The style lists into the model: default styles, character and paragraph
// style sheets, the document's text defaults, lists as TOC styles and the
// footnote options. It keeps no state of its own: through its context it
// reads the document's style lists and builds the model's styles, reading
// the document's fonts and swatches.

#include <cstdint>

#include "engine/readers/quark/QuarkFileContext.h"
#include "engine/readers/quark/QuarkStyleRecords.h"

class VKCharStyle;
class VKParaStyle;
struct VKParaAttribs;

namespace vkReader {

class QuarkFormatReader;
struct QuarkStyleLists;

class QuarkStyleSheetConverter {
 public:
  // The formats of the sheets go through formats; the sheets come from
  // styleLists.
  QuarkStyleSheetConverter(QuarkFileContext context, QuarkFormatReader &formats,
                           QuarkStyleLists &styleLists)
      : context_(context), formats_(formats), styleLists_(styleLists) {}

  // Style sheets and the document's text defaults.
  void createDefaultStyleGroups();
  void applyNormalStyles();
  int32_t convertCharacterStyleSheets();
  int32_t convertParagraphStyleSheets();
  int32_t convertCharStyleSheet(int32_t index);
  int32_t convertParaStyleSheet(int32_t index);
  // The first sheet of the list with id, or null; index receives its place.
  VKCharStyle *charStyleSheetById(int32_t id, int32_t *index = nullptr) const;
  VKParaStyle *paraStyleSheetById(int32_t id, int32_t *index = nullptr) const;
  // The paragraph style sheets' ids (the style number below version 4).
  int32_t paraStyleSheetId(int32_t index) const;
  // Rule offsets given as a share of the line into points.
  static void convertRuleOffsetShares(VKParaAttribs *record, const QuarkParagraphExtras *extras,
                                      double pointSize);
  // The lists read from the file (list styles) as table-of-contents lists;
  // convertListsToTOCStyles then makes the model's styles of them. The two
  // run one after the other: together they build the document's list styles.
  void convertListStyles();
  int32_t convertListsToTOCStyles();
  // The document's footnote options from the first footnote style
  // (applyFootnoteOptions).
  int32_t readFootnoteOptions();

 private:
  QuarkFileContext context_;
  QuarkFormatReader &formats_;
  QuarkStyleLists &styleLists_;
};

}  // namespace vkReader
