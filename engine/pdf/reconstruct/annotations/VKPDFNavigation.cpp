/*
 * Turns the page labels, outline and page links of a PDF context into sections, bookmarks and
 * destination page ids in the owner document's data. The entry points share the range of pages
 * read, which shifts PDF page numbers into positions among the pages present. Bookmarks recurse
 * from an outline item into its children; a parent is made before them, so that they can be
 * attached to it and fall back on its page. The spreads have to exist first, because page ids are
 * found by walking them.
 */
#include "engine/pdf/reconstruct/annotations/VKPDFNavigation.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/objects/VKPDFPageLabels.h"
#include "engine/pdf/file/document/VKPDFApplicationCodes.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"

namespace {

constexpr int64_t kGrowStep = 64;
// Creators that number pages in a label's second part: Word, Publisher,
// PowerPoint and Excel.
constexpr int32_t kFirstOfficeCreator = 18;
constexpr int32_t kLastOfficeCreator = 21;
// Given to a label text that ends in a question mark. Being non-zero, it survives the fallback to
// decimal at the end of analyseLabel.
constexpr int32_t kUnrecognisedStyle = 6;
// How deep bookmarks nest at most: each level is one more call, and a
// hostile outline could otherwise nest deep enough to exhaust the stack.
constexpr int32_t kMaxBookmarkDepth = 64;

// First PDF page of the read, 1-based. A firstPage of zero or less means no lower limit, so the
// read starts at page 1.
int32_t firstPageRead(const VKPDFContext *context) {
  return context->firstPage > 0 ? context->firstPage : 1;
}

// Last PDF page of the read. Without a limit it is the page count, raised to at least 1 so that an
// unlimited range is never empty.
int32_t lastPageRead(const VKPDFContext *context) {
  return context->lastPage > 0 ? context->lastPage : std::max(context->pageCount, 1);
}

// The number an enumerator of the kind stands for.
int32_t enumeratorValue(const VKUniStr1024 *text, int32_t kind) {
  switch (kind) {
    case kVKPDFEnumeratorDigits: {
      int32_t value = 0;
      VKUniStrToInt(text, &value);
      return value;
    }
    case kVKPDFEnumeratorUpperRoman:
    case kVKPDFEnumeratorLowerRoman:
      return VKRomanToNumber(text);
    case kVKPDFEnumeratorUpperLetters:
    case kVKPDFEnumeratorLowerLetters:
      return VKLettersToNumber(text);
    default:
      // An unknown kind counts as 0, which VKPDFMakeSections later raises to a start of 1.
      return 0;
  }
}

// Styles without a case of their own, decimal among them, come out as Arabic numbers.
int32_t pageNumberStyle(int32_t style) {
  switch (style) {
    case kVKPDFLabelUpperRoman:
      return kVKPageNumberUpperRoman;
    case kVKPDFLabelLowerRoman:
      return kVKPageNumberLowerRoman;
    case kVKPDFLabelUpperLetters:
      return kVKPageNumberUpperLetters;
    case kVKPDFLabelLowerLetters:
      return kVKPageNumberLowerLetters;
    default:
      return kVKPageNumberArabic;
  }
}

// A label whose style was not given: its text may carry the numbering
// ("A-1": prefix "A-", decimal from 1).
void analyseLabel(const VKPDFContext *context, VKPDFPageLabel *label) {
  VKUniStr1024 firstPart;
  VKUniStr1024 secondPart;
  VKUniStrClear(&firstPart);
  VKUniStrClear(&secondPart);
  int32_t firstKind = 0;
  int32_t secondKind = 0;
  if (!VKSplitListMarker(&label->prefix, &firstPart, &secondPart, &firstKind, &secondKind)) {
    // A prefix alone: numbered in decimal.
    label->style = kVKPDFLabelDecimal;
    return;
  }
  const uint32_t length = VKUniStrLength(&label->prefix);
  // Checked before the creator cases, so the kind of a second part found below can still replace
  // it.
  if (length > 0 && label->prefix.units[length - 1] == u'?') firstKind = kUnrecognisedStyle;
  const int32_t creator = context->producerCode;
  const bool hasSecond = VKUniStrLength(&secondPart) > 0;
  // For this creator the number is the last part: of "A-1" the "1" gives start and style, and "A-"
  // stays as the prefix. A single part is itself the number, and the prefix ends up empty.
  if (creator == kVKPDFApplicationQuarkXPress) {
    if (hasSecond) {
      firstKind = secondKind;
      label->start = enumeratorValue(&secondPart, secondKind);
      VKUniStrClear(&secondPart);
    } else {
      label->start = enumeratorValue(&firstPart, firstKind);
      VKUniStrClear(&firstPart);
    }
  } else if ((label->start == 0 ||
              (creator >= kFirstOfficeCreator && creator <= kLastOfficeCreator)) &&
             hasSecond) {
    // The text decides the start here when none was given (0) or when the creator is one of the
    // office programs. Otherwise a given start is kept and the kind of the first part sets the
    // style.
    firstKind = secondKind;
    label->start = enumeratorValue(&secondPart, secondKind);
  }
  // Written back last, because the question mark test above still needs the whole text.
  VKUniStrCopy(&label->prefix, &firstPart);
  // The enumerator kind is stored as the label style unchanged, so both sets of codes have to
  // share their values.
  label->style = firstKind != 0 ? firstKind : kVKPDFLabelDecimal;
}

VKRef<VKString> stringOf(const VKUniStr1024 &text) {
  return VKRef<VKString>::adopt(new VKString(&text));
}

// Fills the document's slot on first use and returns what is there afterwards, so an existing
// dictionary is kept and the capacity then has no effect. A capacity below 1 is raised to 1.
VKBinaryDict *madeDictionary(VKBinaryDict **dictionary, int64_t capacity) {
  if (*dictionary == nullptr)
    *dictionary = new VKBinaryDict(std::max<int64_t>(capacity, 1), kGrowStep);
  return *dictionary;
}

// A page destination name no destination of the document has yet, so that
// written destinations never share their Self.
std::string uniqueDestinationName(const VKDocumentDataRec *data, const std::u16string &title) {
  VKUniStr1024 record;
  VKUniStrSetChars(&record, title.data(), static_cast<int64_t>(title.size()));
  // Room for four bytes for each of 1026 units and the closing zero.
  char utf8[4 * 1026 + 1];
  VKUniStrToUTF8(&record, utf8);
  const std::string base = utf8;
  std::set<std::string> names;
  const VKArray *destinations = data->hyperlinkDestinations;
  // The names are collected anew on each call, so destinations added since the last one count too.
  // Destinations of other kinds may carry the same name without a clash.
  for (int64_t index = 0; destinations != nullptr && index < destinations->count(); ++index) {
    const auto *destination =
        dynamic_cast<const VKHyperlinkDestination *>(destinations->objectAtIndex(index));
    if (destination != nullptr && destination->record.kind == kVKDestinationPage &&
        destination->record.Name)
      names.insert(destination->record.Name->cString());
  }
  // With "Intro" and "Intro 2" taken, a third "Intro" tries "Intro 2" and settles on "Intro 3".
  std::string name = base;
  for (int32_t number = 2; names.count(name) != 0; ++number)
    name = base + " " + std::to_string(number);
  return name;
}

// PDFDocEncoding of 0x18 ... 0x1F and of 0x80 ... 0x9E.
constexpr char16_t kDocEncodingLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                         0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char16_t kDocEncodingHigh[31] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};

}  // namespace

std::u16string VKPDFDocEncodedText(const std::u16string &text) {
  std::u16string result = text;
  for (char16_t &unit : result) {
    // The first code of each range is subtracted to index its table: 0x19 reads entry 1, U+02C7.
    // The low table's results lie above 0x9E, so the second test never converts a unit twice.
    if (unit >= 0x18 && unit <= 0x1F) unit = kDocEncodingLow[unit - 0x18];
    if (unit >= 0x80 && unit <= 0x9E) unit = kDocEncodingHigh[unit - 0x80];
  }
  return result;
}

void VKPDFMakeSections(VKPDFContext *context) {
  VKDocumentDataRec *data = VKPDFOwnerData(context);
  // The dictionary made below doubles as the mark that this step has run: it is created even when
  // no label yields a section, so a second call returns here.
  if (data == nullptr || context->pageLabels == nullptr || context->pageLabels->count() == 0 ||
      context->content == nullptr || context->content->importSettings.importPageLabels == 0 ||
      data->spreads == nullptr || data->spreads->count() == 0 || data->sections != nullptr) {
    return;
  }
  const int64_t count = context->pageLabels->count();
  VKBinaryDict *sections = madeDictionary(&data->sections, count);
  // Copies: the analysis rewrites them.
  std::vector<VKPDFPageLabel> labels(count);
  // A byte copy, which holds only as long as VKPDFPageLabel stays trivially copyable.
  std::memcpy(labels.data(), context->pageLabels->bytes(),
              static_cast<size_t>(count) * sizeof(VKPDFPageLabel));
  const int32_t firstRead = firstPageRead(context);
  const int32_t pagesRead = lastPageRead(context) - firstRead + 1;
  int32_t previousPage = 0;
  int32_t previousNumber = 0;
  int32_t previousStyle = 0;
  VKUniStr1024 previousText;
  VKUniStrClear(&previousText);
  for (int64_t index = 0; index < count; ++index) {
    VKPDFPageLabel &label = labels[static_cast<size_t>(index)];
    // A label record never claims more units than its text holds.
    if (label.prefix.count > 1024) label.prefix.count = 1024;
    if (label.style == kVKPDFLabelNone) analyseLabel(context, &label);
    if (label.firstPage < 1) label.firstPage = 1;
    // A start that is still 0 after the analysis means none was given or found, so the range
    // begins at 1.
    if (label.start < 1) label.start = 1;
    if (firstRead != 1) {
      if (label.firstPage > firstRead) {
        label.firstPage = label.firstPage - firstRead + 1;
      } else {
        // Of the labels at or before the first page read, only the last one reaches into the read,
        // so the earlier ones are dropped. The next label still holds its PDF page here, because
        // each is rewritten only in its own turn.
        const bool nextAlsoBefore =
            index + 1 < count && labels[static_cast<size_t>(index + 1)].firstPage <= firstRead;
        if (nextAlsoBefore) continue;
        // Reading from page 5, a label on page 1 with start 1 gets 1 + (5 - 1) = 5, the number
        // that page carries in the PDF, and moves to position 1.
        label.start += firstRead - label.firstPage;
        label.firstPage = 1;
      }
      if (label.firstPage < 1 || label.start < 1) continue;
    }
    // Leaving the loop, rather than skipping one label, counts on the labels being in ascending
    // page order.
    if (label.firstPage > pagesRead) break;
    // Plain decimal numbering from 1 on the first page is what the document has without a section,
    // so none is made for it.
    const bool isDefault = label.firstPage == 1 && label.start == 1 &&
                           label.style == kVKPDFLabelDecimal && VKUniStrLength(&label.prefix) == 0;
    // True when the label sits on the page right after the previous one and only counts on: after
    // page 1 as "I", a label on page 2 with the same style, prefix and start 2 adds nothing.
    const bool continues = label.firstPage == previousPage && label.start == previousNumber &&
                           label.style == previousStyle &&
                           VKUniStrCompare(&label.prefix, &previousText) == 0;
    if (!isDefault && !continues) {
      auto section = VKRef<VKSection>::adopt(new VKSection());
      VKSectionRec &record = section->record;
      record.Self = VKNextObjectID(data);
      record.Name = stringOf(label.prefix);
      record.SectionPrefix = stringOf(label.prefix);
      record.PageStart = VKPageIDForNumber(data, label.firstPage);
      record.PageNumberStart = label.start;
      record.PageNumberStyle = pageNumberStyle(label.style);
      if (record.PageStart == label.start) record.flags |= kVKSectionContinueNumbering;
      if (VKUniStrLength(&label.prefix) > 0) record.flags |= kVKSectionIncludeSectionPrefix;
      sections->setObjectForKey(section.get(), record.Self, 0, 0);
    }
    // Also updated for labels that made no section, so a run with one label per page stays a
    // single section however long it is.
    previousPage = label.firstPage + 1;
    previousNumber = label.start + 1;
    previousStyle = label.style;
    VKUniStrCopy(&previousText, &label.prefix);
  }
}

int32_t VKPDFPageIDAtIndex(VKPDFContext *context, int32_t pageNumber) {
  VKDocumentDataRec *data = VKPDFOwnerData(context);
  if (data == nullptr || data->spreads == nullptr || pageNumber < 1) return 0;
  int32_t counted = 0;
  for (int64_t index = 0; index < data->spreads->count(); ++index) {
    const auto *spread = dynamic_cast<const VKSpread *>(data->spreads->objectAtIndex(index));
    const VKArray *pages = spread != nullptr && spread->record.pageLayer
                               ? spread->record.pageLayer->record.items.get()
                               : nullptr;
    for (int64_t page = 0; pages != nullptr && page < pages->count(); ++page) {
      const auto *item = dynamic_cast<const VKPageItem *>(pages->objectAtIndex(page));
      // Entries that are not page items take no number, so positions count real pages only.
      if (item == nullptr) continue;
      if (++counted == pageNumber) return item->record.Self;
    }
  }
  return 0;
}

namespace {

// Declared ahead because makeChildren and makeBookmark call each other.
int32_t makeBookmark(VKPDFContext *context, VKPDFOutlineItem *item, int32_t nesting);

// The item's children, then nothing more.
void makeChildren(VKPDFContext *context, VKPDFOutlineItem *parent, int32_t nesting) {
  // An item at the limit still gets its bookmark, but nothing below it does.
  if (nesting >= kMaxBookmarkDepth) return;
  std::set<int32_t> visited;
  VKPDFOutlineItem *child = VKPDFFindOutlineItem(context, parent->first);
  // The visited object numbers end a sibling chain that runs back into itself; a link back to the
  // parent ends it as well.
  while (child != nullptr && child != parent && visited.insert(child->objectNumber).second) {
    // A child whose page was not read ends the list: its later siblings are not made, even if
    // their own pages were read.
    if (makeBookmark(context, child, nesting + 1) != 0) break;
    child = VKPDFFindOutlineItem(context, child->next);
  }
}

int32_t makeBookmark(VKPDFContext *context, VKPDFOutlineItem *item, int32_t nesting) {
  VKDocumentDataRec *data = VKPDFOwnerData(context);
  if (data == nullptr || item == nullptr) return -1;
  // An item met again (a loop of links) makes nothing more.
  if (item->bookmarkId != 0) return 0;
  VKPDFResolveOutlineDestination(context, item);
  int32_t page = item->destination.pageNumber;
  // An item without a page of its own takes that of its nearest ancestor that has one, and page 1
  // if none has. The set of seen ancestors stops a loop of parent links.
  if (page < 1) {
    page = 1;
    std::set<int32_t> seen;
    for (VKPDFOutlineItem *ancestor = VKPDFOutlineParent(context, item);
         ancestor != nullptr && seen.insert(ancestor->objectNumber).second;
         ancestor = VKPDFOutlineParent(context, ancestor)) {
      if (ancestor->destination.pageNumber != 0) {
        page = std::max(ancestor->destination.pageNumber, 1);
        break;
      }
    }
  }
  // Checked before anything is created, so -1 leaves no bookmark, destination or used id behind.
  // The bookmarks dictionary must already exist, which VKPDFMakeBookmarks sees to.
  if (data->bookmarks == nullptr || page < firstPageRead(context) || page > lastPageRead(context))
    return -1;

  auto bookmark = VKRef<VKBookmark>::adopt(new VKBookmark());
  VKBookmarkRec &record = bookmark->record;
  record.Self = VKNextObjectID(data);
  // Set before the children are made: an outline that leads back to this item then finds it done
  // and returns 0, which lets the remaining siblings go on.
  item->bookmarkId = record.Self;
  const std::u16string text = VKPDFDocEncodedText(item->title);
  VKUniStr1024 title;
  VKUniStrSetChars(&title, text.data(), static_cast<int64_t>(std::min<size_t>(text.size(), 1024)));
  record.Name = VKRef<VKString>::adopt(new VKString(&title));
  record.level = item->depth;
  record.topLevel = item->depth == 0 ? 1 : 0;
  record.open = item->depth == 0 || (item->flags & kVKPDFOutlineOpen) != 0 ? 1 : 0;
  // Reserved here and given to the destination below as its ownID; this shared id is what ties the
  // two objects together.
  record.destinationID = VKNextObjectID(data);
  data->bookmarks->setObjectForKey(bookmark.get(), record.Self, 0, 0);

  if (data->hyperlinkDestinations == nullptr) data->hyperlinkDestinations = new VKArray();
  auto destination = VKRef<VKHyperlinkDestination>::adopt(new VKHyperlinkDestination());
  VKHyperlinkDestinationRec &target = destination->record;
  target.kind = kVKDestinationPage;
  target.ownID = record.destinationID;
  target.Hidden = 1;
  target.DestinationUniqueKey = item->order + 1;
  // The name is chosen before the destination joins the array, so it is compared with the others
  // only.
  target.Name = VKRef<VKString>::adopt(new VKString(uniqueDestinationName(data, text).c_str()));
  target.DestinationURL = VKRef<VKString>::adopt(new VKString(""));
  // Pages count from the first one read.
  target.DestinationPage = VKPDFPageIDAtIndex(context, page - firstPageRead(context) + 1);
  target.ViewPercentage = 1.0;
  target.ViewSetting = 1;
  for (double &bound : target.viewBounds) bound = kVKUnsetViewCoordinate;
  data->hyperlinkDestinations->addObject(destination.get());

  // The parent has an id only if its own bookmark was made. Children are added as they are made,
  // which keeps them in outline order.
  if (VKPDFOutlineItem *parent = VKPDFOutlineParent(context, item);
      parent != nullptr && parent->bookmarkId != 0) {
    if (auto *parentBookmark =
            dynamic_cast<VKBookmark *>(data->bookmarks->objectForKey(parent->bookmarkId)))
      VKAddBookmarkChild(parentBookmark, record.Self);
  }
  makeChildren(context, item, nesting);
  return 0;
}

}  // namespace

int32_t VKPDFMakeBookmark(VKPDFContext *context, VKPDFOutlineItem *item) {
  if (context == nullptr || item == nullptr) return -1;
  return makeBookmark(context, item, item->depth);
}

void VKPDFMakeBookmarks(VKPDFContext *context) {
  VKDocumentDataRec *data = VKPDFOwnerData(context);
  if (data == nullptr || context->content == nullptr ||
      context->content->importSettings.importBookmarks == 0)
    return;
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr || state->outlineItems.empty()) return;
  madeDictionary(&data->bookmarks, static_cast<int64_t>(state->outlineItems.size()));
  // Top-level items in outline order. The items are kept in a list, not in
  // a dictionary keyed by object number, so the storage order is not the
  // outline order: sorting by position gives the bookmarks in the order the
  // outline shows them, whatever numbers the writer gave the items.
  std::vector<size_t> topLevel;
  for (size_t index = 0; index < state->outlineItems.size(); ++index) {
    if ((state->outlineItems[index].flags & kVKPDFOutlineTopLevel) != 0) topLevel.push_back(index);
  }
  std::stable_sort(topLevel.begin(), topLevel.end(), [&](size_t a, size_t b) {
    return state->outlineItems[a].order < state->outlineItems[b].order;
  });
  for (size_t index : topLevel) {
    // A read that was cancelled stops making bookmarks.
    if (VKPDFAtEnd(context) != 0) break;
    // The result is not used: a top-level item outside the pages read is left out with its
    // children, and the next one is still tried.
    VKPDFMakeBookmark(context, &state->outlineItems[index]);
  }
}

void VKPDFResolveLinkPages(VKPDFContext *context) {
  VKDocumentDataRec *data = VKPDFOwnerData(context);
  if (data == nullptr || data->spreads == nullptr || data->hyperlinkSources == nullptr ||
      data->hyperlinkDestinations == nullptr) {
    return;
  }
  const VKArray *sources = data->hyperlinkSources;
  const VKArray *destinations = data->hyperlinkDestinations;
  for (int64_t index = 0; index < sources->count(); ++index) {
    const auto *source = dynamic_cast<const VKHyperlinkSource *>(sources->objectAtIndex(index));
    if (source == nullptr || source->record.kindValue != kVKDestinationPage ||
        source->record.sourceStory == 0)
      continue;
    // Pages count from the first one read. Only a source placed in a story's
    // text carries the PDF page number of its destination; one left unplaced
    // (no story) has no page to resolve.
    const int32_t page = std::max(source->record.origin, 1) - firstPageRead(context) + 1;
    // The page is found by counting the pages read rather than by
    // VKPageIDForNumber, which answers the number itself for a page beyond
    // the document: a page that was not read leaves the destination without
    // a page instead of pointing it at an id that belongs to another object.
    const int32_t pageID = VKPDFPageIDAtIndex(context, page);
    for (int64_t at = 0; at < destinations->count(); ++at) {
      auto *destination = dynamic_cast<VKHyperlinkDestination *>(destinations->objectAtIndex(at));
      // Source is the key shared by a hyperlink source and its destination; the first match gets
      // the page id and ends the search.
      if (destination != nullptr && destination->record.source == source->record.Source) {
        destination->record.DestinationPage = pageID;
        break;
      }
    }
  }
}
