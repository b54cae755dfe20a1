#include "engine/pdf/reconstruct/decorations/VKPDFLineDecorations.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/VKPDFObjectColors.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/annotations/VKPDFLinks.h"
#include "engine/pdf/reconstruct/decorations/VKPDFTextDecorations.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace {

// Strokes and bars thicker than this are graphics, not decorations.
constexpr double kThickestRule = 2.25;
constexpr double kThinnestRule = 0.25;
constexpr double kThinnestITextSharpRule = 0.125;
// A filled bar wider than this stands for its top edge.
constexpr double kBarWidth = 3.333;
// How far a rule may stand out of its block: applied, or tried for links.
constexpr double kNearTolerance = 0.25;
constexpr double kLinkTolerance = 0.75;
// Where decorations sit relative to the baseline, in font sizes.
constexpr double kUnderlineDepth = 0.097;
constexpr double kStrikeHeight = -0.3333;
constexpr double kLowestUnderline = 0.25;
constexpr double kPositionTolerance = 2;
// How near a character's edge the rule's end must come.
constexpr double kEdgeTolerance = 2.25;

double snapped(double value) { return std::fabs(value) <= 0.025 ? 0 : value; }

bool within(const VKRect &inner, const VKRect &outer, double tolerance) {
  return inner.left >= outer.left - tolerance && inner.right <= outer.right + tolerance &&
         inner.top >= outer.top - tolerance && inner.bottom <= outer.bottom + tolerance;
}

bool reserved(const VKPDFContext *context, int32_t colorId) {
  const int32_t *ids = context->reconstruction->reservedColorIds;
  return colorId == ids[0] || colorId == ids[1];
}

bool filled(const VKPDFPaint &paint) {
  return (paint.flags & (kVKPDFPaintFill | kVKPDFPaintFillSet)) != 0;
}
bool stroked(const VKPDFPaint &paint) { return (paint.flags & kVKPDFPaintStroke) != 0; }

bool singleRectangle(const VKPDFPageObject &object) {
  return (object.objectFlags & kVKPDFObjectFlagRectangle) != 0 ||
         VKPDFPathListKind(object.paths) == kVKPDFPathRectangle;
}

// A stroked horizontal line or a thin filled bar that could decorate text.
bool isCandidate(VKPDFContext *context, VKPDFPageObject &object) {
  if (object.modelObject == nullptr) return false;
  if (object.kind != kVKPDFObjectPath && object.kind != kVKPDFObjectRectangle) return false;
  // The second ids hold the document colour ids once resolved.
  VKPDFResolveObjectColors(context, &object.paint);
  if (reserved(context, object.paint.strokeColorSecondId)) return false;
  const VKPDFPaint &paint = object.paint;
  const double height = object.bounds.bottom - object.bounds.top;
  if (object.kind == kVKPDFObjectPath) {
    const double thinnest =
        context->producerCode == kVKPDFProducerITextSharp ? kThinnestITextSharpRule : kThinnestRule;
    return std::fabs(height) <= 0.1 && object.lineWidth <= kThickestRule &&
           object.lineWidth >= thinnest && paint.strokeTint > 0 && paint.strokeAlpha > 0;
  }
  if (object.kind == kVKPDFObjectRectangle) {
    return singleRectangle(object) && height <= kThickestRule &&
           !reserved(context, paint.fillColorSecondId) && paint.fillTint > 0 && paint.fillAlpha > 0;
  }
  return false;
}

bool endsLine(uint16_t code) {
  return code == u' ' || code == kVKPDFTabChar || code == kVKPDFTabMarker;
}

bool isBlank(uint16_t code) {
  return VKIsUnicodeSpace(code) || code == kVKPDFTabChar || code == kVKPDFTabMarker;
}

int64_t hyperlinkCount(const VKPDFContext *context) {
  const VKDocumentDataRec *data = context->owner != nullptr ? context->owner->dataRec : nullptr;
  return data != nullptr && data->hyperlinkSources != nullptr ? data->hyperlinkSources->count() : 0;
}

// Removes the object's page item from the spread; the object is consumed
// when that worked.
void consume(VKPDFContext *context, VKPDFPageObject &object) {
  auto *item = static_cast<VKPageItem *>(object.modelObject);
  if (item != nullptr && VKPDFDiscardPageItem(context, item) == 1) {
    object.kind = kVKPDFObjectEmpty;
    object.modelObject = nullptr;
  }
}

// A cell's segments are made when the story holding its table is finished:
// once that has happened, it is finished again to show the cell's change.
void refinishCellHost(VKPDFContext *context, const VKPDFTextBlock &block) {
  VKStory *host = block.cellHostStory;
  if (host == nullptr || (host->record.storyFlags & kVKStoryFinished) == 0) return;
  host->record.storyFlags |= kVKStoryNeedsFinishing;
  VKFinishStory(VKPDFOwnerData(context), host);
}

enum class LineOutcome { nextLine, stopLines, nextObject };

// Tries the rule R against one closed line of the block.
LineOutcome decorateLine(VKPDFContext *context, VKPDFTextBlock &block, VKPDFTextLine &line,
                         VKPDFPageObject &object, const VKRect &r, bool apply) {
  const int32_t count = VKPDFLineTextCount(&line);
  const VKPDFTextChar *all = VKPDFLineChars(&line);
  if (count <= 0 || all == nullptr || line.leadingCharacters < 0) return LineOutcome::nextLine;
  const double size =
      line.paragraph.fontSize > 0 ? line.paragraph.fontSize : line.paragraph.largestSize;
  const double d = snapped(r.top - line.startY);
  int32_t kind = 0;
  if (std::fabs(d - kUnderlineDepth * size) <= kPositionTolerance) {
    kind = kVKPDFDecorationUnderline;
  } else if (std::fabs(d - kStrikeHeight * size) <= kPositionTolerance) {
    kind = kVKPDFDecorationStrikeThrough;
  } else if (d < -kUnderlineDepth * size) {
    return LineOutcome::stopLines;
  } else if (d > kLowestUnderline * size) {
    return LineOutcome::nextLine;
  }

  // A paragraph rule starts where the line starts and reaches its end; a
  // stroke that starts inside the line underlines its last words.
  if ((line.flags & kVKPDFLineParagraphEnds) != 0 && r.right >= line.penX &&
      r.left <= line.startX + kEdgeTolerance) {
    if ((block.flags & kVKPDFBlockTableCell) == 0 &&
        VKPDFApplyRuleBelow(context, block.frame, &line, &object) == 1) {
      consume(context, object);
    }
    return LineOutcome::nextObject;
  }

  const VKPDFTextChar *characters = all + line.leadingCharacters;
  double x = line.startX;
  int32_t start = -1;
  for (int32_t index = 0; index < count && start < 0; ++index) {
    const double advance = characters[index].advance;
    if (x >= r.left - kEdgeTolerance || x + advance / 2 > r.left) {
      start = index;
    } else {
      x += advance;
    }
  }
  if (start < 0) return LineOutcome::nextLine;
  // A stroke that starts over the empty space before the text it would
  // underline (a gap drawn as spaces, a tab or the spacing after a glyph)
  // is a rule of its own: the edge of a table cell or a form field under
  // text set in its middle. Blanks and glyphs whose ink ends left of the
  // stroke are passed over to the first one the stroke may underline.
  while (start < count - 1) {
    const VKPDFTextChar &character = characters[start];
    const double ink = character.naturalAdvance > 0
                           ? std::min(character.advance, character.naturalAdvance)
                           : character.advance;
    if (!isBlank(character.code) && x + ink > r.left - kEdgeTolerance) break;
    x += character.advance;
    ++start;
  }
  if (x - r.left > kPositionTolerance + line.spaceWidth) return LineOutcome::nextLine;
  int32_t end = start;
  while (end < count && !(x > r.right || std::fabs(x - r.right) <= kEdgeTolerance)) {
    x += characters[end].advance;
    ++end;
  }
  if (r.right - x > kPositionTolerance + line.spaceWidth) return LineOutcome::nextLine;

  while (start < end && start < count - 1 && VKIsUnicodeSpace(characters[start].code)) ++start;
  // A space or tab at the line's end (before its return) is no part of it.
  int32_t last = count - 1;
  if (last >= 0 && characters[last].code == kVKPDFReturnChar) --last;
  if (end > start && end - 1 == last && endsLine(characters[end - 1].code)) --end;
  if (end <= start) return LineOutcome::nextLine;

  if (kind != kVKPDFDecorationStrikeThrough) kind = kVKPDFDecorationUnderline;
  const int64_t linksBefore = hyperlinkCount(context);
  VKStory *cellStory = (block.flags & kVKPDFBlockTableCell) != 0 ? block.cellStory : nullptr;
  if (cellStory != nullptr) {
    VKPDFLinkURLsInStoryRun(context, cellStory, block.cellOffset, &line, start, end);
  } else {
    VKPDFLinkURLsInRun(context, block.frame, &line, start, end);
  }
  const bool linked = hyperlinkCount(context) > linksBefore;
  bool cellChanged = cellStory != nullptr && linked;
  if (!linked && apply) {
    if (cellStory != nullptr) {
      const int32_t at = block.cellOffset + line.textOffset;
      cellChanged =
          VKPDFDecorateStoryRange(context, cellStory, at + start, at + end, &object, kind);
    } else {
      VKPDFApplyTextDecoration(context, block.frame, line.textOffset + start, line.textOffset + end,
                               &object, kind);
    }
  }
  if (cellChanged) refinishCellHost(context, block);
  if (linked || apply) consume(context, object);
  return LineOutcome::nextObject;
}

// The page's objects that may decorate text, by index, in page order:
// listed by the first block that looks through the page, then only those
// are tried for the other blocks. An object stops being one when it is
// consumed (or its item is gone), never starts being one later (its colours
// are resolved once, the rest of what the test reads stays as it is), so the
// test is asked again for each listed object and the others are passed
// over as they would be anyway: a page of many drawings and many blocks
// would otherwise test every object for every block.
struct DecorationCandidates {
  bool listed = false;
  std::vector<int64_t> indexes;
};

// Tries the rule object against the block's lines.
void decorateWith(VKPDFContext *context, VKPDFTextBlock &block, VKPDFTextLine *lines,
                  int32_t lineCount, bool turned, const VKRect &frameBounds,
                  VKPDFPageObject &object) {
  if (turned && object.paths != nullptr) return;
  VKRect r = object.bounds;
  if (object.kind == kVKPDFObjectRectangle && filled(object.paint) && !stroked(object.paint) &&
      (object.objectFlags & kVKPDFObjectFlagRectangle) != 0 && r.right - r.left > kBarWidth) {
    r.bottom = r.top;
  }
  const VKRect &itemBounds = static_cast<VKPageItem *>(object.modelObject)->record.geometricBounds;
  bool apply = false;
  if (VKRectFlatWithin(&r, &block.bounds, kNearTolerance) ||
      VKRectFlatWithin(&itemBounds, &frameBounds, kNearTolerance) ||
      within(itemBounds, frameBounds, 0)) {
    apply = true;
  } else if (!VKRectFlatWithin(&r, &block.bounds, kLinkTolerance) &&
             !within(itemBounds, frameBounds, kLinkTolerance)) {
    return;
  }
  for (int32_t lineIndex = 0; lineIndex < lineCount; ++lineIndex) {
    const LineOutcome outcome = decorateLine(context, block, lines[lineIndex], object, r, apply);
    if (outcome != LineOutcome::nextLine) break;
  }
}

void decorateBlock(VKPDFContext *context, VKPDFPage *page, VKPDFTextBlock &block,
                   DecorationCandidates &candidates) {
  const int32_t lineCount = VKPDFClosedLineCount(&block);
  VKPDFTextLine *lines = VKPDFClosedLines(&block);
  const bool cell = (block.flags & kVKPDFBlockTableCell) != 0;
  if (lineCount <= 0 || lines == nullptr) return;
  if (cell ? block.cellStory == nullptr : block.frame == nullptr) return;
  const VKPDFTextLine &firstLine = lines[0];
  const bool turned = firstLine.angle != 0 || firstLine.skew != 0 ||
                      (firstLine.flags &
                       (kVKPDFLineNegativeHorizontalScale | kVKPDFLineNegativeVerticalScale)) != 0;
  const VKRect &frameBounds = cell ? block.cellFrameBounds : block.frame->record.geometricBounds;
  VKPDFPageObject *objects = VKPDFPageObjects(page->objects);
  const int64_t objectCount = VKPDFPageObjectCount(page->objects);
  if (candidates.listed) {
    for (const int64_t index : candidates.indexes) {
      if (index >= objectCount) break;
      VKPDFPageObject &object = objects[index];
      if (!isCandidate(context, object)) continue;
      decorateWith(context, block, lines, lineCount, turned, frameBounds, object);
    }
    return;
  }
  candidates.listed = true;
  for (int64_t index = 0; index < objectCount; ++index) {
    VKPDFPageObject &object = objects[index];
    if (object.kind == kVKPDFObjectPageEnd) break;
    if (!isCandidate(context, object)) continue;
    candidates.indexes.push_back(index);
    decorateWith(context, block, lines, lineCount, turned, frameBounds, object);
  }
}

}  // namespace

void VKPDFApplyLineDecorations(VKPDFContext *context, VKPDFPage *page) {
  if (context == nullptr || context->reconstruction == nullptr || page == nullptr ||
      page->objects == nullptr)
    return;
  DecorationCandidates candidates;
  for (VKPDFTextBlock &block : context->reconstruction->textBlocks) {
    const bool cell = (block.flags & kVKPDFBlockTableCell) != 0;
    if (!cell && VKPDFIsTextFrame(nullptr, block.frame) == 0) continue;
    decorateBlock(context, page, block, candidates);
  }
}

void VKPDFRaiseTextFrames(VKPDFContext *context, VKPDFPage *page) {
  if (context == nullptr || context->reconstruction == nullptr || page == nullptr ||
      page->objects == nullptr)
    return;
  VKPDFPageObject *objects = VKPDFPageObjects(page->objects);
  const int64_t objectCount = VKPDFPageObjectCount(page->objects);
  for (VKPDFTextBlock &block : context->reconstruction->textBlocks) {
    if (block.frame == nullptr || block.firstObject == nullptr || block.currentObject == nullptr)
      continue;
    auto *firstItem = static_cast<VKPageItem *>(block.firstObject->modelObject);
    auto *currentItem = static_cast<VKPageItem *>(block.currentObject->modelObject);
    if (firstItem == nullptr || currentItem == nullptr) continue;
    if (firstItem->record.Self == 0 || currentItem->record.Self == 0 ||
        firstItem->record.self == nullptr || currentItem->record.self == nullptr ||
        firstItem->record.parentList == nullptr || currentItem->record.parentList == nullptr) {
      continue;
    }
    VKArray *list = firstItem->record.parentList->record.items.get();
    if (list == nullptr) continue;
    // The block's objects are records of this page's list; anything else is
    // left alone.
    const int64_t first = block.firstObject - objects;
    const int64_t last = block.currentObject - objects;
    if (first < 0 || last >= objectCount || first > last) continue;
    for (int64_t index = first; index <= last; ++index) {
      const VKPDFPageObject &object = objects[index];
      if (object.kind != kVKPDFObjectPath && object.kind != kVKPDFObjectRectangle &&
          object.kind != kVKPDFObjectImage)
        continue;
      const int64_t framePlace = list->indexOfObject(block.frame);
      const int64_t objectPlace =
          list->indexOfObject(static_cast<VKPageItem *>(object.modelObject));
      // Only a graphic drawn above the frame moves under it: exchanging one
      // that already lies behind the frame would bring it back in front.
      if (framePlace < 0 || objectPlace < 0 || framePlace > objectPlace) continue;
      list->exchangeObjectAtIndex(framePlace, objectPlace);
    }
  }
}
