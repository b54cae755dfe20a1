/*
 * Turns a drawn rule's paint and position into attributes on a story's runs, for a character range
 * or for one paragraph. The entry points that take a frame look up its finished story, write the
 * attributes and then have the story finished again, so that its segments match the changed runs.
 * Character ranges are cut out of the run list by splitting runs; the pieces share one attribute
 * dictionary until one of them is decorated. Colour and tint come from one routine for both kinds
 * of decoration, with the document's black as the fallback.
 */
#include "engine/pdf/reconstruct/decorations/VKPDFTextDecorations.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/model/text/VKStorySegment.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFObjectColors.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace {

// The model's rule-width codes.
constexpr int32_t kRuleWidthColumn = 1;
constexpr int32_t kRuleWidthText = 2;
// A rule whose right end lies this near the line's end spans the text.
constexpr double kLineEndTolerance = 2;

// The finished story with text that the text frame shows; null otherwise.
VKStory *readyStory(const VKPDFContext *context, VKPageItem *frame) {
  VKDocumentDataRec *data = VKPDFOwnerData(context);
  if (data == nullptr || data->stories == nullptr || frame == nullptr) return nullptr;
  int32_t storyID = frame->record.storyLink.read().ParentStory;
  // A frame may hold its story directly without a parent id; the story's own id then serves as the
  // key. An id of 0 means there is no story to look up.
  if (storyID == 0 && frame->record.storyLink.read().story != nullptr)
    storyID = frame->record.storyLink.read().story->Self;
  if (storyID == 0) return nullptr;
  auto *story = dynamic_cast<VKStory *>(data->stories->objectForKey(storyID));
  // The finished flag is required because callers change the runs and then finish the story a
  // second time.
  if (story == nullptr || !story->record.text || (story->record.storyFlags & kVKStoryFinished) == 0)
    return nullptr;
  return story;
}

// The attribute id under which a name of the element is stored.
int32_t attributeIdOf(int32_t kind, const char *name) {
  // The id is learned by storing a throwaway 0 under the name in a scratch dictionary and reading
  // back which id the entry received. A name that cannot be stored gives -1, which numberOf()
  // treats as a missing attribute.
  VKRef<VKBinaryDict> scratch = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(4, 4));
  VKAttributeValue *value = VKSetNumberByName(scratch.get(), kind, name, 0);
  return value != nullptr ? value->attributeId : -1;
}

double numberOf(const VKBinaryDict *attributes, int32_t id, double fallback) {
  double number = fallback;
  if (attributes == nullptr || id < 0 || VKGetAttribute(attributes, id, &number) == nullptr)
    return fallback;
  return number;
}

// A copy of the run's record and attributes over [start, end), put into the
// list after the run.
VKAttributesRun *insertCopy(VKArray *runs, int64_t after, const VKAttributesRun *run, int32_t start,
                            int32_t end) {
  auto *copy = new VKAttributesRun();
  copy->record.appliedStyle = run->record.appliedStyle;
  copy->record.native = run->record.native;
  copy->record.lastValue = run->record.lastValue;
  copy->record.start = start;
  copy->record.end = end;
  // Shared until one of the two is decorated: decorate() takes its own copy.
  copy->record.attributes = run->record.attributes;
  // Inserting at after + 1 keeps the list in text order, provided the caller passes the index of
  // the run that ends where the copy starts.
  runs->insertObjectAtIndex(copy, after + 1);
  // The list's own reference keeps the copy alive from here on, so the returned pointer is
  // borrowed and must not be released by the caller.
  copy->release();
  return copy;
}

void decorate(VKAttributesRun *run, int32_t color, double tint, int32_t kind, int32_t blackId) {
  if (!run->record.attributes)
    run->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(8, 8));
  // Runs made from one attribute record share their dictionary.
  VKBinaryDict *attributes = VKOwnAttributes(&run->record.attributes);
  // A run without its own fill counts as black at 100 percent, so the comparisons below have a
  // value to work with even for unstyled text.
  const double fillColor =
      numberOf(attributes, attributeIdOf(vkIDMLKind::kCharacterStyleRange, "FillColor"), blackId);
  const double fillTint =
      numberOf(attributes, attributeIdOf(vkIDMLKind::kCharacterStyleRange, "FillTint"), 100);
  const bool strike = kind == kVKPDFDecorationStrikeThrough;
  VKSetNumberByName(attributes, vkIDMLKind::kCharacterStyleRange,
                    strike ? "StrikeThru" : "Underline", 1);
  // Colour and tint are stored only where they differ from the text's fill. A red rule under black
  // text adds UnderlineColor, while a black one at tint 100 adds nothing besides Underline.
  if (static_cast<double>(color) != fillColor) {
    VKSetNumberByName(attributes, vkIDMLKind::kCharacterStyleRange,
                      strike ? "StrikeThroughColor" : "UnderlineColor", color);
  }
  if (tint != fillTint) {
    VKSetNumberByName(attributes, vkIDMLKind::kCharacterStyleRange,
                      strike ? "StrikeThroughTint" : "UnderlineTint", tint);
  }
}

}  // namespace

void VKPDFRuleColor(VKPDFContext *context, const VKPDFPageObject *rule, int32_t *color,
                    double *tint) {
  int32_t resultColor = context != nullptr && context->reconstruction != nullptr
                            ? context->reconstruction->blackSwatchId
                            : 0;
  double resultTint = 100;
  if (rule != nullptr) {
    // Colour-list indices become document colour ids on a copy.
    VKPDFPaint paint = rule->paint;
    if (context != nullptr) VKPDFResolveObjectColors(context, &paint);
    // A stroke takes precedence over a fill when both flags are set. Ids and tints that are not
    // positive leave the defaults in place, and the paint's 0 to 1 tint becomes a percentage, so
    // 0.5 gives 50.
    if ((paint.flags & kVKPDFPaintStroke) != 0) {
      if (paint.strokeColorSecondId > 0) resultColor = paint.strokeColorSecondId;
      if (paint.strokeTint > 0) resultTint = 100 * paint.strokeTint;
    } else if ((paint.flags & (kVKPDFPaintFill | kVKPDFPaintFillSet)) != 0) {
      if (paint.fillColorSecondId > 0) resultColor = paint.fillColorSecondId;
      if (paint.fillTint > 0) resultTint = 100 * paint.fillTint;
    }
  }
  if (color != nullptr) *color = resultColor;
  if (tint != nullptr) *tint = resultTint;
}

void VKPDFApplyTextDecoration(VKPDFContext *context, VKPageItem *frame, int32_t first, int32_t end,
                              const VKPDFPageObject *rule, int32_t kind) {
  VKStory *story = readyStory(context, frame);
  if (story == nullptr) return;
  // Finishing is skipped when no run changed; otherwise the flag is set first to mark the story as
  // needing it.
  if (VKPDFDecorateStoryRange(context, story, first, end, rule, kind)) {
    story->record.storyFlags |= kVKStoryNeedsFinishing;
    VKFinishStory(VKPDFOwnerData(context), story);
  }
}

bool VKPDFDecorateStoryRange(VKPDFContext *context, VKStory *story, int32_t first, int32_t end,
                             const VKPDFPageObject *rule, int32_t kind) {
  if (story == nullptr || rule == nullptr || first >= end) return false;
  VKArray *runs = story->record.characterRuns.get();
  if (runs == nullptr) return false;
  int32_t color = 0;
  double tint = 100;
  VKPDFRuleColor(context, rule, &color, &tint);
  const int32_t blackId =
      context->reconstruction != nullptr ? context->reconstruction->blackSwatchId : 0;

  bool changed = false;
  // The position is the first character still to be decorated and moves to the end of each
  // decorated piece. Runs have to be in ascending order without gaps: the break relies on the
  // order, and a hole at the position would leave the rest of the range undecorated.
  int32_t position = first;
  for (int64_t index = 0; index < runs->count(); ++index) {
    auto *run = dynamic_cast<VKAttributesRun *>(runs->objectAtIndex(index));
    if (run == nullptr) continue;
    if (run->record.start >= end) break;
    if (position < run->record.start || position >= run->record.end) continue;
    const int32_t runEnd = run->record.end;
    VKAttributesRun *chosen = run;
    // When the run starts exactly at the position it is decorated in place, and only a tail beyond
    // the range is split off. With runs [0,8) and [8,21) and the range [6,11), the second run
    // shrinks to [8,11) and a copy takes [11,21).
    if (position == run->record.start) {
      if (end < runEnd) {
        insertCopy(runs, index, run, end, runEnd);
        run->record.end = end;
      }
    } else {
      // The part from the position on becomes a run of its own; a part past
      // the range's end follows it with the old attributes.
      chosen = insertCopy(runs, index, run, position, std::min(end, runEnd));
      if (end < runEnd) insertCopy(runs, index + 1, run, end, runEnd);
      run->record.end = position;
      // Steps onto the copy just inserted, so that the loop goes on with the run after it.
      ++index;
    }
    decorate(chosen, color, tint, kind, blackId);
    changed = true;
    position = chosen->record.end;
    if (position >= end) break;
  }
  return changed;
}

int32_t VKPDFApplyRuleBelow(VKPDFContext *context, VKPageItem *frame, const VKPDFTextLine *line,
                            const VKPDFPageObject *rule) {
  if (frame == nullptr || line == nullptr || rule == nullptr) return 0;
  VKStory *story = readyStory(context, frame);
  if (story == nullptr || !story->record.paragraphRuns) return 0;
  VKArray *runs = story->record.paragraphRuns.get();
  VKAttributesRun *paragraph = nullptr;
  for (int64_t index = 0; index < runs->count() && paragraph == nullptr; ++index) {
    auto *run = dynamic_cast<VKAttributesRun *>(runs->objectAtIndex(index));
    // Run ends are exclusive, so a line that starts right where one paragraph ends belongs to the
    // next one.
    if (run != nullptr && run->record.start <= line->textOffset &&
        line->textOffset < run->record.end)
      paragraph = run;
  }
  if (paragraph == nullptr) return 0;
  if (!paragraph->record.attributes)
    paragraph->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(8, 8));
  // Paragraphs made from one attribute record share their dictionary.
  VKBinaryDict *attributes = VKOwnAttributes(&paragraph->record.attributes);
  int32_t color = 0;
  double tint = 100;
  VKPDFRuleColor(context, rule, &color, &tint);
  const VKRect &bounds = rule->bounds;
  const VKRect &frameBounds = frame->record.geometricBounds;
  // The rule's right end is compared with the pen position at the end of the line. A bar ending at
  // 172 under a short line ending near 99 is far outside the tolerance of 2, so it is measured
  // against the column.
  const int32_t width =
      std::fabs(bounds.right - line->penX) <= kLineEndTolerance ? kRuleWidthText : kRuleWidthColumn;
  VKSetNumberByName(attributes, vkIDMLKind::kParagraphStyleRange, "RuleBelow", 1);
  VKSetNumberByName(attributes, vkIDMLKind::kParagraphStyleRange, "RuleBelowType",
                    kVKSolidStrokeType);
  // A bar drawn as a filled shape is as heavy as it is high; its line width
  // is only the graphics state's.
  const bool strokedRule = (rule->paint.flags & kVKPDFPaintStroke) != 0;
  VKSetNumberByName(attributes, vkIDMLKind::kParagraphStyleRange, "RuleBelowLineWeight",
                    strokedRule ? rule->lineWidth : bounds.bottom - bounds.top);
  VKSetNumberByName(attributes, vkIDMLKind::kParagraphStyleRange, "RuleBelowColor", color);
  VKSetNumberByName(attributes, vkIDMLKind::kParagraphStyleRange, "RuleBelowTint", tint);
  VKSetNumberByName(attributes, vkIDMLKind::kParagraphStyleRange, "RuleBelowWidth", width);
  VKSetNumberByName(attributes, vkIDMLKind::kParagraphStyleRange, "RuleBelowLeftIndent",
                    bounds.left - frameBounds.left);
  // The right indent is measured inwards from the frame's right edge and applies only to a
  // column-wide rule; a text-wide one ends with the text and gets 0.
  VKSetNumberByName(attributes, vkIDMLKind::kParagraphStyleRange, "RuleBelowRightIndent",
                    width == kRuleWidthColumn ? frameBounds.right - bounds.right : 0);
  // The offset runs from the line's baseline down to the middle of the rule, not to its top. A bar
  // 2 high whose top lies 1.5 below the baseline gives 1.5 + 1 = 2.5.
  VKSetNumberByName(attributes, vkIDMLKind::kParagraphStyleRange, "RuleBelowOffset",
                    bounds.top + (bounds.bottom - bounds.top) / 2 - line->startY);
  // The story's segments are made again: they point at the paragraph's
  // dictionary and tell which of its attributes the writer puts in child
  // elements (the rule's type and colour).
  story->record.storyFlags |= kVKStoryNeedsFinishing;
  VKFinishStory(VKPDFOwnerData(context), story);
  return 1;
}
