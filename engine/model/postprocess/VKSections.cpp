/*
 * Divides the pages of the document among its sections and works out the page numbers they
 * display. One walk over all spreads in order gives each page its section and moves on when a page
 * is the start of the next one. A final pass then sums up the section lengths for alternate
 * layouts. The walk copies pageNumber and indexInSpread from the pages, so the spreads must have
 * been numbered before.
 */
#include "engine/model/postprocess/VKPostProcess.h"

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/postprocess/VKPostProcessSupport.h"

void VKApplySections(VKDocumentDataRec *rec) {
  if (rec == nullptr || rec->sections == nullptr || rec->sections->count() == 0) return;
  VKBinaryDict *sections = rec->sections;
  auto sectionAt = [sections](int64_t index) {
    return index < sections->count() ? static_cast<VKSection *>(sections->objectAtIndex(index))
                                     : nullptr;
  };
  VKSection *first = sectionAt(0);
  if (first == nullptr) return;
  first->record.firstPageNumber = 1;
  first->record.firstDisplayedNumber =
      first->record.PageNumberStart != 0 ? first->record.PageNumberStart : 1;
  for (int64_t index = 0; index < sections->count(); ++index) {
    // The walk below counts lengths up page by page, so values that were read or left from an
    // earlier run have to go first.
    if (VKSection *section = sectionAt(index)) section->record.Length = 0;
  }
  int32_t displayed = first->record.firstDisplayedNumber;
  int64_t currentIndex = 0;
  VKSection *current = first;
  int32_t alternateLayout = first->record.Self;
  bool firstPage = true;
  const int64_t spreadCount = rec->spreads != nullptr ? rec->spreads->count() : 0;
  for (int64_t spreadIndex = 0; spreadIndex < spreadCount; ++spreadIndex) {
    const VKArray *pages =
        VKSpreadPages(static_cast<VKSpread *>(rec->spreads->objectAtIndex(spreadIndex)));
    const int64_t pageCount = pages != nullptr ? pages->count() : 0;
    for (int64_t pageIndex = 0; pageIndex < pageCount; ++pageIndex) {
      VKPageItem *page = VKPageAt(pages, pageIndex);
      if (page == nullptr) continue;
      if (firstPage && first->record.PageStart == 0) first->record.PageStart = page->record.Self;
      firstPage = false;
      // Only the section right after the current one is compared. If its start page does not turn
      // up, the current section runs to the end and the later ones keep a length of 0.
      VKSection *next = sectionAt(currentIndex + 1);
      if (next != nullptr && next->record.PageStart == page->record.Self) {
        current = next;
        ++currentIndex;
        if (current->record.AlternateLayout) alternateLayout = current->record.Self;
        current->record.firstPageIndex = page->record.indexInSpread;
        current->record.firstPageNumber = page->record.pageNumber;
        // A section that continues numbering takes over the running count: after pages 1 to 3 it
        // starts at 4. Any other restarts at its own PageNumberStart.
        if (!(current->record.flags & kVKSectionContinueNumbering))
          displayed = current->record.PageNumberStart;
        current->record.firstDisplayedNumber = displayed;
      }
      ++current->record.Length;
      page->record.section = &current->record;
      page->record.rare->AppliedAlternateLayout = alternateLayout;
      ++displayed;
    }
  }
  // A section's layout extends over the sections after it, up to the next one that begins an
  // alternate layout. Two sections of 3 pages in one layout get 6 and 3.
  for (int64_t index = 0; index < sections->count(); ++index) {
    VKSection *section = sectionAt(index);
    if (section == nullptr) continue;
    section->record.AlternateLayoutLength = section->record.Length;
    for (int64_t following = index + 1; following < sections->count(); ++following) {
      VKSection *next = sectionAt(following);
      if (next == nullptr || next->record.AlternateLayout) break;
      section->record.AlternateLayoutLength += next->record.Length;
    }
  }
}
