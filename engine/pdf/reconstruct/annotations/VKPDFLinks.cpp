/*
 * Turns web addresses written in PDF text, and link annotations lying over text, into hyperlinks
 * of the story that shows the text. Text runs pass through addressInLine, which rebuilds a string
 * from character records and has recogniseAddress find a URL in it. Annotations are filtered by
 * VKPDFConvertLinkAnnotation, matched to characters by VKPDFLinkAnnotatedText and given a page or
 * URL target by VKPDFMakeLinkHyperlink. Both paths end in placeSource, which ties the source just
 * added to the document to a half-open story range. Callers that start from a frame also finish
 * its story again; generated names draw on one counter in the reconstruction state.
 */
#include "engine/pdf/reconstruct/annotations/VKPDFLinks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/navigation/VKAddHyperlink.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/objects/VKPDFPageTree.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace {

// How near the rectangle's sides must come to a character's edge to take
// or leave it.
constexpr double kEdgeTolerance = 2.25;
// Goes into the source's origin field for addresses found in text; links made from annotations put
// their destination page number there instead.
constexpr int32_t kTextOrigin = 1;
// The two kinds are handed to VKAddHyperlink twice each, so both kind arguments of a hyperlink
// agree.
constexpr int32_t kPageKind = 0;
constexpr int32_t kURLKind = 2;
constexpr int32_t kStoryIndexStep = 64;

bool linksOn(const VKPDFContext *context) {
  return context != nullptr && context->content != nullptr &&
         context->content->importSettings.importHyperlinks != 0;
}

// The story a text frame shows; null for any other item.
VKStory *storyOfFrame(VKPDFContext *context, VKPageItem *frame) {
  // The frame's ParentStory id is tried first, then the id of the story object it links to. The
  // result is still looked up in the document's story table, so an id that is not listed there, or
  // that names another class, gives null.
  VKDocumentDataRec *data = VKPDFOwnerData(context);
  if (data == nullptr || data->stories == nullptr || VKPDFIsTextFrame(nullptr, frame) == 0)
    return nullptr;
  int32_t storyID = frame->record.storyLink.read().ParentStory;
  if (storyID == 0 && frame->record.storyLink.read().story != nullptr)
    storyID = frame->record.storyLink.read().story->Self;
  if (storyID == 0) return nullptr;
  return dynamic_cast<VKStory *>(data->stories->objectForKey(storyID));
}

// Gives the new source (the last of the list) its story range and lists it
// in the story.
void placeSource(VKDocumentDataRec *data, VKHyperlinkSource *source, VKStory *story, int32_t first,
                 int32_t end, int32_t origin) {
  // Must run directly after VKAddHyperlink: the source is identified by its position as the last
  // entry of hyperlinkSources, and adding another source in between would list the wrong one in
  // the story.
  VKHyperlinkSourceRec &record = source->record;
  record.origin = origin;
  VKStoryRec &storyRecord = story->record;
  // The index list is created with the story's first hyperlink, so a story without links has none.
  if (!storyRecord.hyperlinkSourceRanges) {
    storyRecord.hyperlinkSourceRanges = VKRef<VKData>::adopt(
        new VKData(sizeof(int32_t), 0, kStoryIndexStep, kStoryIndexStep, false));
  }
  // The story stores positions in the document's source list, not pointers; with three sources
  // present the new one is stored as 2.
  const auto index = static_cast<int32_t>(data->hyperlinkSources->count() - 1);
  if (void *slot = storyRecord.hyperlinkSourceRanges->appendElements(1, false))
    std::memcpy(slot, &index, sizeof index);
  record.sourceStory = storyRecord.Self;
  record.storyValue = storyRecord.Self;
  // Start, length and end describe one range and have to change together: first 4 and end 10 give
  // length 6.
  record.start = first;
  record.length = end - first;
  record.end = end;
  ++record.useCount;
}

// The flag has to be set before the call, as it marks the story as needing the work that
// VKFinishStory is asked to do.
void refinish(VKPDFContext *context, VKStory *story) {
  story->record.storyFlags |= kVKStoryNeedsFinishing;
  VKFinishStory(VKPDFOwnerData(context), story);
}

// The count is capped at 1024 units, the capacity of the record, so a larger count cannot make the
// copy read past the array.
std::u16string textOf(const VKUniStr1024 &record) {
  return std::u16string(record.units, record.units + std::min<uint32_t>(record.count, 1024));
}

void setText(VKUniStr1024 *record, const std::u16string &text) {
  VKUniStrSetChars(record, text.data(), static_cast<int64_t>(text.size()));
}

bool isLetterOrDot(char16_t code) {
  return code == u'.' || (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z');
}

bool endsHost(char16_t code) {
  return VKIsUnicodeSpace(code) || VKIsTerminalPunctuation(code) || VKIsHyphenChar(code);
}

// The address a run of text names, or empty: a URL with "http://" or
// "https://", or a host ending in ".com" or in three letters.
std::u16string recogniseAddress(const std::u16string &text) {
  const size_t length = text.size();
  const size_t scheme = length >= 3 ? text.find(u"://") : std::u16string::npos;
  if (scheme != std::u16string::npos) {
    std::u16string prefix = text.substr(0, scheme + 3);
    while (prefix != u"http://" && prefix != u"https://" && prefix.size() > 1) prefix.erase(0, 1);
    if (prefix == u"http://" || prefix == u"https://") return prefix + text.substr(scheme + 3);
  }
  // Reached also when "://" follows some other scheme, whose prefix shrank to one character
  // without a match. A host needs at least a dot and three more units.
  if (length < 4) return {};
  size_t at = std::u16string::npos;
  size_t hostEnd = 0;
  for (size_t position = 0; position + 4 <= length; ++position) {
    if (text[position] == u'@') at = position;
    if (text[position] != u'.') continue;
    if (text.compare(position + 1, 3, u"com") == 0) {
      hostEnd = position + 4;
      break;
    }
    // The three units after this dot may include closing punctuation. In "wiki.de!" the dot is at
    // 4 of 8 units, the '!' at 7 ends the host, and "wiki.de" remains.
    if (position == length - 4) {
      hostEnd = length;
      for (size_t after = position + 1; after < length; ++after) {
        if (endsHost(text[after])) {
          hostEnd = after;
          break;
        }
      }
      break;
    }
  }
  if (hostEnd == 0) return {};
  const size_t hostStart = at == std::u16string::npos || at >= hostEnd ? 0 : at + 1;
  // Keeps the unsigned hostEnd - 4 below from wrapping: "a.!!!" would end its host at 2.
  if (hostEnd < hostStart + 4) return {};
  // The last four units must be letters or dots, which turns away numbers such as "1.234" and
  // endings such as ".c0m".
  for (size_t position = hostEnd - 4; position < hostEnd; ++position) {
    if (!isLetterOrDot(text[position])) return {};
  }
  return u"http://" + text.substr(hostStart, hostEnd - hostStart);
}

std::u16string lowerASCII(std::u16string text) {
  for (char16_t &code : text) {
    if (code >= u'A' && code <= u'Z') code = static_cast<char16_t>(code - u'A' + u'a');
  }
  return text;
}

// The web address written in the line's text characters [first, end), in
// *url: false when there is none (or links are off).
bool addressInLine(VKPDFContext *context, const VKPDFTextLine *line, int32_t first, int32_t end,
                   VKUniStr1024 *url) {
  // The range counts text characters, so it is checked against the text count and then shifted
  // past the line's leading characters. A range outside the line is refused before any record is
  // read.
  if (line == nullptr || line->characters == nullptr || !linksOn(context) || end - first < 3)
    return false;
  const int32_t count = VKPDFLineTextCount(line);
  const VKPDFTextChar *all = VKPDFLineChars(line);
  if (all == nullptr || line->leadingCharacters < 0 || first < 0 || end > count) return false;
  const VKPDFTextChar *characters = all + line->leadingCharacters;
  std::u16string text;
  for (int32_t index = first; index < end; ++index) {
    // Control codes are left out of the string, so positions in it can differ from record indices.
    // That does no harm, as callers link the whole range and not the part that matched.
    if (characters[index].code >= 32) text.push_back(static_cast<char16_t>(characters[index].code));
  }
  const std::u16string address = recogniseAddress(text);
  if (address.empty()) return false;
  setText(url, address);
  return true;
}

}  // namespace

void VKPDFNextHyperlinkName(VKPDFContext *context, VKUniStr1024 *name, int32_t *number) {
  VKLocalizedUniStr(&kVKLocalizedHyperlink, name);
  int32_t value = 0;
  // The counter moves on with each call, whether or not a hyperlink follows. Without a
  // reconstruction state the number is 0 and the name ends in "00".
  if (context != nullptr && context->reconstruction != nullptr)
    value = ++context->reconstruction->hyperlinkCounter;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", value);
  VKUniStrAppendCString(name, digits);
  if (number != nullptr) *number = value;
}

bool VKPDFIsUnsafeLinkURI(const VKUniStr1024 *uri) {
  if (uri == nullptr) return false;
  // Case and leading blanks are removed first, so " JavaScript:x" matches as well. The prefix must
  // then stand at the very start; a null or blank URI gives false.
  std::u16string text = lowerASCII(textOf(*uri));
  const size_t start = text.find_first_not_of(u" \t\r\n");
  if (start == std::u16string::npos) return false;
  text.erase(0, start);
  return text.rfind(u"javascript:", 0) == 0 || text.rfind(u"file:", 0) == 0;
}

int32_t VKPDFLinkURLsInRun(VKPDFContext *context, VKPageItem *frame, const VKPDFTextLine *line,
                           int32_t first, int32_t end) {
  VKUniStr1024 url;
  if (!addressInLine(context, line, first, end, &url)) return 0;
  return VKPDFAddTextHyperlink(context, frame, line->textOffset + first, line->textOffset + end,
                               &url);
}

int32_t VKPDFLinkURLsInStoryRun(VKPDFContext *context, VKStory *story, int32_t offset,
                                const VKPDFTextLine *line, int32_t first, int32_t end) {
  VKUniStr1024 url;
  if (story == nullptr || !addressInLine(context, line, first, end, &url)) return 0;
  // Two shifts lead to story positions: the line's place within its text, and that text's place
  // within the story. With offset 20, textOffset 5 and first 2 the link starts at 27.
  const int32_t at = offset + line->textOffset;
  return VKPDFAddStoryHyperlink(context, story, at + first, at + end, &url, &url, kTextOrigin);
}

int32_t VKPDFAddTextHyperlink(VKPDFContext *context, VKPageItem *frame, int32_t first, int32_t end,
                              const VKUniStr1024 *url) {
  VKStory *story = storyOfFrame(context, frame);
  if (story == nullptr) return -1;
  VKUniStr1024 name;
  // A missing or empty URL cannot serve as the name, so a numbered one is generated.
  if (url != nullptr && url->count > 0) {
    VKUniStrCopy(&name, url);
  } else {
    VKPDFNextHyperlinkName(context, &name, nullptr);
  }
  const int32_t status =
      VKPDFAddStoryHyperlink(context, story, first, end, &name, url, kTextOrigin);
  // Status 0 also covers the case where no source was made; the story is finished again then too.
  if (status == 0) refinish(context, story);
  return status;
}

int32_t VKPDFAddStoryHyperlink(VKPDFContext *context, VKStory *story, int32_t first, int32_t end,
                               const VKUniStr1024 *name, const VKUniStr1024 *url, int32_t origin) {
  VKDocumentDataRec *data = VKPDFOwnerData(context);
  if (data == nullptr || story == nullptr) return -1;
  VKHyperlinkSource *source = VKAddHyperlink(data, kURLKind, 0, kURLKind, 0, name, url, 0, 0);
  if (source == nullptr) return 0;
  placeSource(data, source, story, first, end, origin);
  return 0;
}

int32_t VKPDFAddPageHyperlink(VKPDFContext *context, VKStory *story, int32_t first, int32_t end,
                              const VKUniStr1024 *name, const VKUniStr1024 *destinationText,
                              int32_t pageNumber) {
  VKDocumentDataRec *data = VKPDFOwnerData(context);
  if (data == nullptr || story == nullptr) return -1;
  VKHyperlinkSource *source =
      VKAddHyperlink(data, kPageKind, 0, kPageKind, 0, name, destinationText, 0, 0);
  if (source == nullptr) return 0;
  // The page number travels in the origin field until VKPDFResolveLinkPages replaces it with a
  // page id.
  placeSource(data, source, story, first, end, pageNumber);
  return 0;
}

void VKPDFConvertLinkAnnotation(VKPDFContext *context, VKPDFPage *page,
                                VKPDFAnnotation *annotation) {
  if (context == nullptr || context->content == nullptr || page == nullptr || annotation == nullptr)
    return;
  const VKPDFImportSettings &settings = context->content->importSettings;
  // Either setting lets link annotations through, unlike addresses in text, which need
  // importHyperlinks.
  if (settings.importHyperlinks == 0 && settings.importForms == 0) return;
  // A link that would run code or open a local file when clicked in the
  // exported document makes no hyperlink.
  if (annotation->actionKind == kVKPDFActionLaunch ||
      annotation->actionKind == kVKPDFAnnotJavaScript)
    return;
  VKUniStr1024 uri;
  setText(&uri, annotation->uri);
  if (VKPDFIsUnsafeLinkURI(&uri)) return;
  // The text blocks are searched once: the first line range under the
  // rectangle gets the hyperlink, whichever text object under it would
  // have started the search, so searching again per object finds nothing
  // new and only repeats the work.
  VKPDFLinkAnnotatedText(context, page, annotation);
}

int32_t VKPDFLinkAnnotatedText(VKPDFContext *context, VKPDFPage *, VKPDFAnnotation *annotation) {
  if (context == nullptr || annotation == nullptr || context->reconstruction == nullptr) return 0;
  for (VKPDFTextBlock &block : context->reconstruction->textBlocks) {
    if (VKPDFAtEnd(context) != 0) break;
    if (VKPDFIsTextFrame(nullptr, block.frame) == 0 || block.frame->record.Self <= 0) continue;
    const int32_t lineCount = VKPDFClosedLineCount(&block);
    const VKPDFTextLine *lines = VKPDFClosedLines(&block);
    if (lineCount <= 0 || lines == nullptr) continue;
    // A fresh copy for each block, because the rotation below changes it to suit that block's
    // first line.
    VKRect r = annotation->rect;
    VKPDFSortRect(&r);
    const VKPDFTextLine &firstLine = lines[0];
    if (firstLine.angle != 0 || firstLine.skew != 0) {
      // Into the line's unrotated frame, about its start point.
      const bool negativeH = (firstLine.flags & kVKPDFLineNegativeHorizontalScale) != 0;
      const bool negativeV = (firstLine.flags & kVKPDFLineNegativeVerticalScale) != 0;
      // A line mirrored on one axis takes one pivot coordinate from the rectangle's side instead
      // of its own start. Mirrored on both or neither, it turns about its start point.
      VKPoint pivot = {firstLine.startX, firstLine.startY};
      if (negativeH && !negativeV) pivot.y = r.top;
      if (negativeV && !negativeH) pivot.x = r.left;
      // A rectangle without extent has the pivot as its centre, and the negated angles undo the
      // line's rotation and skew.
      VKRect around = {pivot.y, pivot.x, pivot.y, pivot.x};
      VKPoint corner = {r.left, r.top};
      VKRotatePointAboutRectCenter(&around, &corner, -firstLine.angle, -firstLine.skew);
      r.left = corner.x;
      r.top = corner.y;
      if (negativeV && !negativeH) {
        // r.right still holds the unrotated side here, while left and top are already converted,
        // so the order of these steps matters.
        pivot.x = r.right;
        around = {pivot.y, pivot.x, pivot.y, pivot.x};
      }
      corner = {r.right, r.bottom};
      VKRotatePointAboutRectCenter(&around, &corner, -firstLine.angle, -firstLine.skew);
      r.right = corner.x;
      r.bottom = corner.y;
      // Turning the corners can swap the sides, and the tests below rely on left <= right and top
      // <= bottom.
      VKPDFSortRect(&r);
    }
    VKRect common;
    if (!VKRectIntersect(&r, &block.bounds, &common)) continue;
    for (int32_t lineIndex = 0; lineIndex < lineCount; ++lineIndex) {
      const VKPDFTextLine &line = lines[lineIndex];
      const int32_t n = VKPDFLineTextCount(&line);
      const VKPDFTextChar *all = VKPDFLineChars(&line);
      // A line counts as under the rectangle when its start y lies between top and bottom, both
      // included: with 100 to 112, a line at 110 is taken and one at 114 is not.
      if (n <= 0 || all == nullptr || line.startY < r.top || line.startY > r.bottom) continue;
      const VKPDFTextChar *characters = all + line.leadingCharacters;
      double x = line.startX;
      for (int32_t k = 0; k < n; ++k) {
        // Skips characters that start left of the rectangle by more than the tolerance. With
        // advance 6, startX 0 and r.left 10, the starts 0 and 6 are skipped and 12 is taken, so k
        // is 2.
        if (!(r.left < x || std::fabs(r.left - x) <= kEdgeTolerance)) {
          x += characters[k].advance;
          continue;
        }
        int32_t l = k + 1;
        double edge = x + characters[k].advance;
        // Extends the range until its right edge passes or comes near r.right. Continuing with
        // r.right 30, the edge goes 18, 24, 30 and stops there with l at 5, giving [2, 5). With
        // r.right 28 the same character is still included, as 24 is too far short.
        while (l < n && edge <= r.right && std::fabs(r.right - edge) > kEdgeTolerance) {
          edge += characters[l].advance;
          ++l;
        }
        if (VKPDFMakeLinkHyperlink(context, annotation, block.frame, line.textOffset + k,
                                   line.textOffset + l) == 0)
          return 1;
        x += characters[k].advance;
      }
    }
  }
  return 0;
}

int32_t VKPDFMakeLinkHyperlink(VKPDFContext *context, VKPDFAnnotation *annotation,
                               VKPageItem *frame, int32_t first, int32_t end) {
  if (annotation == nullptr || frame == nullptr || frame->record.Self <= 0) return -1;
  VKStory *story = storyOfFrame(context, frame);
  if (story == nullptr) return -1;
  // Has to come first, as the choice between page and URL below reads the resolved page number.
  VKPDFResolveAnnotationDestination(context, annotation);
  VKPDFDestination &destination = annotation->destination;
  VKUniStr1024 name;
  int32_t number = 0;
  int32_t status = 0;
  if (destination.pageNumber != 0 && annotation->kind != kVKPDFAnnotGoToE) {
    // -1 stands for a page known by its object alone. The number found is written back into the
    // annotation, and an object that matches no page falls back to page 1.
    if (destination.pageNumber == -1) {
      destination.pageNumber = VKPDFPageIndexForObject(context, destination.pageObject);
      if (destination.pageNumber == 0) destination.pageNumber = 1;
    }
    VKPDFNextHyperlinkName(context, &name, &number);
    VKUniStr1024 destinationText;
    // Name and destination text share one number: 7 gives a name ending in "07" and the text ".7".
    VKUniStrSetCString(&destinationText, ("." + std::to_string(number)).c_str());
    status = VKPDFAddPageHyperlink(context, story, first, end, &name, &destinationText,
                                   destination.pageNumber);
  } else {
    VKPDFNextHyperlinkName(context, &name, &number);
    std::u16string url;
    if (annotation->actionKind == kVKPDFActionURI || annotation->actionKind == kVKPDFAnnotGoToE ||
        annotation->kind == kVKPDFAnnotGoToE) {
      url = annotation->uri;
    }
    // The target falls from the URI to the destination's name and then to the placeholder. The
    // scheme is tested again because the destination's name has not passed the check in
    // VKPDFConvertLinkAnnotation.
    if (url.empty()) url = destination.name;
    VKUniStr1024 text;
    setText(&text, url);
    if (url.empty() || VKPDFIsUnsafeLinkURI(&text)) VKUniStrSetCString(&text, kVKPDFPlaceholderURL);
    status =
        VKPDFAddStoryHyperlink(context, story, first, end, &name, &text, destination.pageNumber);
  }
  if (status == 0) refinish(context, story);
  return status;
}
