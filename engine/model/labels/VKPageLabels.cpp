/*
 * Writes the labels of pages, sections and spreads, and finds the frame or page on which a
 * position in a story falls. Labels go into buffers the caller provides; the functions that append
 * need a terminated string there already, while the others start the text afresh. Position
 * searches walk the story's frame chain, where each frame covers a half-open range of text, and
 * fall back on the story's first frame when no range matches. The document itself is only read.
 */
#include "engine/model/labels/VKPageLabels.h"

#include <string>
#include <unordered_set>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKPageNumberFormat.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/navigation/VKHyperlinkAppearance.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKLinkAnnotations.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"

namespace {

void appendDecimal(int64_t number, char *out) { VKStrCat(out, std::to_string(number).c_str()); }

// Walks the story's frame chain from its first entry, following the next ids
// and stopping at the first entry seen twice; visit returns true to stop.
template <typename Visit>
void walkFrameChain(const VKStory *story, Visit visit) {
  const VKBinaryDict *chain = story->record.frameChain.get();
  if (chain == nullptr) return;
  std::unordered_set<int32_t> visited;
  // An id of 0 or less ends the chain before it is inserted. Ids 5, 7, 5 visit two entries and
  // stop, where a damaged chain would otherwise loop for ever.
  for (int32_t id = story->record.firstChainID; id > 0 && visited.insert(id).second;) {
    auto *entry = static_cast<const VKTextChain *>(chain->objectForKey(id));
    if (entry == nullptr || visit(entry->record)) return;
    id = entry->record.NextTextFrame;
  }
}

// The text link of a frame that carries the story.
const VKTextLinkRec &linkForStory(const VKPageItem *frame, const VKStory *story) {
  const VKPageItemRec &item = frame->record;
  // A frame can hold two links. The second is taken only when it alone points at this story; if
  // both or neither do, storyLink is used.
  if (item.secondTextLink.read().story == &story->record &&
      item.storyLink.read().story != &story->record) {
    return item.secondTextLink.read();
  }
  return item.storyLink.read();
}

const VKSectionRec *sectionOf(const VKPageItem *page) {
  return page != nullptr ? page->record.section : nullptr;
}

void copyMarker(const VKSectionRec *section, char *out) {
  // With no marker text, out is left untouched, so what the caller put there first stands as the
  // result.
  if (section->Marker && section->Marker->length() > 0)
    VKStrCopyMax(out, section->Marker->cString());
}

}  // namespace

void VKAppendStyledNumber(int32_t number, int32_t style, char *out) {
  // The number is formatted in its own buffer and then appended, which keeps a prefix already in
  // out.
  char text[kVKCStringBufferSize] = {};
  switch (style) {
    case kVKPageNumberUpperRoman:
    case kVKPageNumberLowerRoman:
      VKFormatRoman(number, text, style == kVKPageNumberLowerRoman);
      break;
    case kVKPageNumberUpperLetters:
    case kVKPageNumberLowerLetters:
      VKFormatLetters(number, text, style == kVKPageNumberLowerLetters);
      break;
    // Styles without a case of their own end up here too, and those that ask for no padding give
    // plain decimal digits.
    default:
      VKStrCopyMax(text, std::to_string(number).c_str());
      if (style == kVKPageNumberDoubleLeadingZeros) VKPadWithZeros(text, 3);
      if (style == kVKPageNumberTripleLeadingZeros) VKPadWithZeros(text, 4);
      if (style == kVKPageNumberSingleLeadingZeros) VKPadWithZeros(text, 2);
      break;
  }
  VKStrCat(out, text);
}

void VKFormatPageNumber(int32_t n, const VKPageItem *page, char *out, int32_t forcePrefix) {
  if (n <= 0) n = 1;
  out[0] = 0;
  const VKSectionRec *section = sectionOf(page);
  if (section == nullptr) {
    appendDecimal(n, out);
    return;
  }
  // forcePrefix overrides the section's flag, but a section without a prefix string still adds
  // nothing.
  if (((section->flags & kVKSectionIncludeSectionPrefix) || forcePrefix != 0) &&
      section->SectionPrefix) {
    VKStrCat(out, section->SectionPrefix->cString());
  }
  // Shifts the page number into the section's own count: page 12 in a section that starts at page
  // 10 and displays from 1 gives 12 + 1 - 10 = 3. The 64-bit sum cannot overflow before the
  // subtraction.
  const int64_t displayed = static_cast<int64_t>(n) + section->firstDisplayedNumber -
                            static_cast<int64_t>(section->firstPageNumber);
  VKAppendStyledNumber(static_cast<int32_t>(displayed), section->PageNumberStyle, out);
}

void VKAppendSpreadLabel(int32_t spreadIndex, int32_t isMaster, char *text) {
  // Text already present is joined with "on": "Page 3" with spread index 0 becomes "Page 3 on
  // Spread #1". An empty buffer gets the label alone.
  if (text[0] != 0) {
    VKStrCat(text, " ");
    VKStrCat(text, "on");
    VKStrCat(text, " ");
  }
  VKStrCat(text, isMaster != 0 ? "Master Spread" : "Spread");
  VKStrCat(text, " ");
  VKStrCat(text, "#");
  appendDecimal(static_cast<int64_t>(spreadIndex) + 1, text);
}

void VKSectionPageLabel(const VKDocumentDataRec *rec, int32_t n, const VKPageItem *page,
                        char *out) {
  if (n <= 0) n = 1;
  // This single space is the answer whenever no marker is found, including for a null page.
  VKStrCopy(out, " ");
  if (page == nullptr) return;
  // The page's own section settles the matter even if its marker is empty; the search by page
  // number is only for pages without a section.
  if (const VKSectionRec *section = sectionOf(page)) {
    copyMarker(section, out);
    return;
  }
  const VKBinaryDict *sections = rec != nullptr ? rec->sections : nullptr;
  const int64_t count = sections != nullptr ? sections->count() : 0;
  for (int64_t index = 0; index < count; ++index) {
    auto *section = static_cast<const VKSection *>(sections->objectAtIndex(index));
    if (section == nullptr) continue;
    const int64_t first = section->record.firstPageNumber;
    // A section starting at 5 with Length 4 covers pages 5 to 8, and one with Length 0 covers
    // none.
    if (first <= n && n <= first + section->record.Length - 1) {
      copyMarker(&section->record, out);
      return;
    }
  }
}

VKPageItem *VKStoryFrameForPosition(const VKStory *story, int32_t position) {
  if (story == nullptr) return nullptr;
  auto *first = static_cast<VKPageItem *>(story->record.firstFrame);
  VKPageItem *found = nullptr;
  walkFrameChain(story, [&](const VKTextChainRec &entry) {
    VKPageItem *frame = entry.pageItem.get();
    // An entry without a frame is passed over, and the walk goes on to the next one.
    if (frame == nullptr) return false;
    const VKTextLinkRec &link = linkForStory(frame, story);
    // The end is exclusive: start 10 and length 5 cover 10 to 14, so a position on a boundary
    // belongs to the later frame. The sum is widened to avoid overflow.
    if (link.textStart <= position &&
        position < static_cast<int64_t>(link.textStart) + link.textLength) {
      found = frame;
      return true;
    }
    return false;
  });
  return found != nullptr ? found : first;
}

// Follows a series of lookups: the source's story, the hyperlink made from the source, its
// destination, the text anchor and lastly the chain entry holding the anchor's position. Without a
// target story or its first frame the result is 0; if a later step finds nothing, it is the page
// number of that first frame.
int32_t VKPageNumberForTextAnchor(const VKDocumentDataRec *rec, const VKStory *story,
                                  const VKHyperlinkSource *source) {
  if (rec == nullptr || story == nullptr || source == nullptr || source->record.sourceStory == 0)
    return 0;
  auto *target =
      rec->stories != nullptr
          ? static_cast<const VKStory *>(rec->stories->objectForKey(source->record.sourceStory))
          : nullptr;
  if (target == nullptr || target->record.firstFrame == nullptr) return 0;
  int32_t pageNumber =
      static_cast<const VKPageItem *>(target->record.firstFrame)->record.pageNumber;
  const VKArray *anchors = target->record.hyperlinkTextAnchors.get();
  if (anchors == nullptr || rec->hyperlinks == nullptr || rec->hyperlinkDestinations == nullptr)
    return pageNumber;

  const VKHyperlinkAppearance *appearance = nullptr;
  for (int64_t index = 0; index < rec->hyperlinks->count() && appearance == nullptr; ++index) {
    auto *candidate =
        static_cast<const VKHyperlinkAppearance *>(rec->hyperlinks->objectAtIndex(index));
    // Either match is enough, and the first hyperlink in dictionary order wins, even if a later
    // one would match on both fields.
    if (candidate != nullptr && (candidate->record.Self == source->record.Self ||
                                 candidate->record.Source == source->record.Source)) {
      appearance = candidate;
    }
  }
  if (appearance == nullptr) return pageNumber;
  const VKHyperlinkDestination *destination = nullptr;
  for (int64_t index = 0; index < rec->hyperlinkDestinations->count() && destination == nullptr;
       ++index) {
    auto *candidate = static_cast<const VKHyperlinkDestination *>(
        rec->hyperlinkDestinations->objectAtIndex(index));
    if (candidate != nullptr &&
        candidate->record.DestinationUniqueKey == appearance->record.DestinationUniqueKey) {
      destination = candidate;
    }
  }
  if (destination == nullptr) return pageNumber;
  const VKHyperlinkAnchor *anchor = nullptr;
  for (int64_t index = 0; index < anchors->count() && anchor == nullptr; ++index) {
    auto *candidate = static_cast<const VKHyperlinkAnchor *>(anchors->objectAtIndex(index));
    // The destination's values[1] is the key that ties it to an anchor in the target story.
    if (candidate != nullptr && candidate->record.key == destination->record.values[1])
      anchor = candidate;
  }
  if (anchor == nullptr) return pageNumber;
  const int32_t position = anchor->record.anchorPosition;
  walkFrameChain(target, [&](const VKTextChainRec &entry) {
    if (entry.textStart <= position &&
        position < static_cast<int64_t>(entry.textStart) + entry.textLength) {
      // If the entry holding the position has no frame, the first frame's page number stays, but
      // the walk still ends, since the right entry has been found.
      if (entry.pageItem) pageNumber = entry.pageItem->record.pageNumber;
      return true;
    }
    return false;
  });
  return pageNumber;
}
