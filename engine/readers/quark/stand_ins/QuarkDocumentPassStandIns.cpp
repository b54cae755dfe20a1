// The steps of the QuarkXPress passes whose readers are not built yet:
// story finishing of hyperlink pages, the story reader of versions 4 and
// later, the inserts of stories (footnotes, notes, hyperlinks, index marks),
// tables in text and the tables of table groups. Each does nothing and
// answers 0 or null.

#include "engine/readers/quark/QuarkDocument.h"

namespace vkReader {

void QuarkDocument::resolveHyperlinkPages() {}

int32_t QuarkDocument::readTextStory(VKPageItem *) { return 0; }
int32_t QuarkDocument::spliceStoryInserts(VKPageItem *, int32_t) { return 0; }
int32_t QuarkDocument::attachHyperlinkSource(VKPageItem *, int32_t) { return 0; }
int32_t QuarkDocument::insertTableIntoStory(VKObject *, VKPageItem *, int32_t) { return 0; }
int32_t QuarkDocument::buildTable(VKPageItem *) { return 0; }
int32_t QuarkDocument::buildTableBefore3840(VKPageItem *) { return 0; }
VKPageItem *QuarkDocument::wrapTableInTextFrame(VKPageItem *) { return nullptr; }

}  // namespace vkReader
