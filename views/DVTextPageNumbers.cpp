// The page-number and section-marker characters of a frame's text show the
// page the frame is drawn on: a master frame is drawn once per page.

#include <cstring>
#include <functional>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/labels/VKPageLabels.h"
#include "engine/model/text/VKStory.h"
#include "platform/dispatch/MainQueue.h"
#include "views/DVPageViews.h"
#include "views/DVTextLayout.h"
#include "views/DVTextView.h"
#include "views/display/DVStoryMarkers.h"
#include "views/display/VKDisplayText.h"

namespace {

// The first page over all spreads whose number is n.
const VKPageItem *pageNumbered(vkReader::VKDocument *document, int32_t n) {
  const VKBinaryDict *spreads = document->dataRec != nullptr ? document->dataRec->spreads : nullptr;
  for (int64_t index = 0; spreads != nullptr && index < spreads->count(); ++index) {
    const auto *spread = dynamic_cast<const VKSpread *>(spreads->objectAtIndex(index));
    const VKArray *pages = spread != nullptr && spread->record.pageLayer
                               ? spread->record.pageLayer->record.items.get()
                               : nullptr;
    for (int64_t p = 0; pages != nullptr && p < pages->count(); ++p) {
      const auto *page = dynamic_cast<const VKPageItem *>(pages->objectAtIndex(p));
      if (page != nullptr && page->record.pageNumber == n) return page;
    }
  }
  return nullptr;
}

}  // namespace

void DVTextView::setPageNum(int32_t pageNumber) {
  vkReader::VKDocument *document = mVKDocumentPtr;
  VKPageItem *item = mPageItem;
  if (document == nullptr || item == nullptr || (item->record.itemFlags & kVKPageItemVisible) == 0)
    return;
  auto *box = dynamic_cast<DVBoxView *>(item->drawCache().boxView.get());
  auto *layout =
      box != nullptr ? dynamic_cast<DVLayoutManager *>(box->mDVLayoutMgr.get()) : nullptr;
  if (layout == nullptr || box->mPageItem == nullptr) return;
  // The path text's markers when the item's text runs on its path.
  VKTextLinkRec &slot = VKShownTextLink(item->record);
  VKStoryRec *story = slot.story;
  if (story == nullptr || !story->pageNumberMarkers) return;
  VKData *markers = story->pageNumberMarkers.get();
  if (markers->elementSize() != static_cast<int64_t>(sizeof(VKPageNumberMarker))) return;
  ardix::platform::TextStorage &text = layout->textStorage();
  const auto length = static_cast<int64_t>(text.length());
  // Markers hold story display positions; a frame showing part of its story
  // holds the share from the slot's start.
  const VKSlotRange share = VKSlotDisplayRange(&slot);
  const int64_t offset = share.part ? share.start : 0;
  for (int64_t index = 0; index < markers->count(); ++index) {
    auto *marker = reinterpret_cast<VKPageNumberMarker *>(markers->bytes()) + index;
    if (marker->kind != kVKCurrentPageNumberMarker && marker->kind != kVKSectionMarkerKind)
      continue;
    if (marker->start < offset) continue;
    if (marker->start - offset >= length && length > 0) continue;
    // The marker's range, kept inside the text.
    const int64_t location = std::clamp<int64_t>(marker->start - offset, 0, length);
    const int64_t rangeLength = std::clamp<int64_t>(
        static_cast<int64_t>(marker->end) - marker->start, 0, length - location);
    const ardix::platform::TextRange range{static_cast<size_t>(location),
                                           static_cast<size_t>(rangeLength)};

    char buffer[kVKCStringBufferSize] = {};
    const VKPageItem *page = pageNumbered(document, pageNumber);
    if (marker->kind == kVKCurrentPageNumberMarker) {
      if (page != nullptr) {
        VKFormatPageNumber(pageNumber, page, buffer, 0);
      } else {
        VKFormatInt(pageNumber < 1 ? 1 : pageNumber, buffer);
      }
    } else {
      VKSectionPageLabel(document->dataRec, pageNumber, page != nullptr ? page : item->record.page,
                         buffer);
    }
    const ardix::platform::AttributedString replacement =
        ardix::platform::AttributedString::FromUTF8(
            std::string_view(buffer, strnlen(buffer, sizeof buffer)));
    const std::u16string &current = text.string();
    if (current.compare(range.location, range.length, replacement.string()) == 0) continue;

    auto change = [&] {
      const ardix::platform::TextAttributes attributes =
          range.length > 0 ? text.attributes(range.location) : mTypingAttributes;
      text.replaceCharacters(range,
                             ardix::platform::AttributedString(replacement.string(), attributes));
    };
    // The window lays out and draws this text storage on the main thread.
    ardix::platform::MainQueue::runSync(change);

    const auto newLength = static_cast<int32_t>(replacement.length());
    const int32_t delta = newLength - static_cast<int32_t>(range.length);
    // The later markers and positions of the story follow the change.
    DVShiftStoryPositions(document, story, static_cast<int32_t>(range.end() + offset), delta);
    marker->start = static_cast<int32_t>(range.location + offset);
    marker->end = marker->start + newLength;
  }
}
