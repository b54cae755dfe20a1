// The steps of the QuarkXPress passes whose readers are not built yet: the
// style conversions and story finishing, hyperlink pages, the story reader
// and story conversion (text frames stay empty) and the tables of table
// groups. Each does nothing and answers 0 or null.

#include "engine/readers/quark/QuarkDocument.h"

namespace vkReader {

void QuarkDocument::finishCharacterRuns() {}
void QuarkDocument::applyNormalStyles() {}
void QuarkDocument::convertCharacterStyleSheets() {}
void QuarkDocument::convertParagraphStyleSheets() {}
void QuarkDocument::linkStoryBoxes() {}
void QuarkDocument::placeAnchoredItems() {}
void QuarkDocument::finishStoryFrames() {}
void QuarkDocument::resolveHyperlinkPages() {}

int32_t QuarkDocument::readStoryBefore1024(VKPageItem *) { return 0; }
int32_t QuarkDocument::convertStory(VKPageItem *) { return 0; }
int32_t QuarkDocument::buildTable(VKPageItem *) { return 0; }
int32_t QuarkDocument::buildTableBefore3840(VKPageItem *) { return 0; }
VKPageItem *QuarkDocument::wrapTableInTextFrame(VKPageItem *) { return nullptr; }

}  // namespace vkReader
