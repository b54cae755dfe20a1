// The steps of the QuarkXPress passes whose readers are not built yet: the
// version-3 spreads, the style conversions and story finishing, sections and
// hyperlink pages. Each does nothing; the spread reader answers 0.

#include "engine/readers/quark/QuarkDocument.h"

namespace vkReader {

int32_t QuarkDocument::readSpreadBefore1024(int32_t) { return 0; }

void QuarkDocument::finishCharacterRuns() {}
void QuarkDocument::applyNormalStyles() {}
void QuarkDocument::convertCharacterStyleSheets() {}
void QuarkDocument::convertParagraphStyleSheets() {}
void QuarkDocument::createDefaultStyleGroups() {}
void QuarkDocument::linkStoryBoxes() {}
void QuarkDocument::placeAnchoredItems() {}
void QuarkDocument::finishStoryFrames() {}
void QuarkDocument::buildSections() {}
void QuarkDocument::resolveHyperlinkPages() {}

}  // namespace vkReader
