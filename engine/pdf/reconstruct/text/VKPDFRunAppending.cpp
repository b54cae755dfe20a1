#include "engine/pdf/reconstruct/text/VKPDFRunAppending.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/pdf/content/fonts/VKPDFTextMetrics.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/text/VKPDFRightToLeftOrder.h"
#include "engine/pdf/reconstruct/text/VKPDFRunNeighbours.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextLines.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"

namespace {

constexpr int64_t kLineCharGrowStep = 64;
// A lone tab glyph this close to a space's width is a space.
constexpr double kTabAsSpaceTolerance = 3;
// A gap to a following non-text object smaller than this stays.
constexpr double kSmallestAbsorbedGap = 1.5;
constexpr double kSpaceGapTolerance = 0.25;
// A next run that starts this far or farther left of the run's end on the
// same line is not the line going on: the placement decides where it goes.
constexpr double kFarthestStepBack = 36;
// Runs this close to one baseline are on it, as text placement has them.
constexpr double kSameBaseline = 2;

// The line's character list, made on first use with room for the first
// run's glyphCount records and a few runs more.
bool ensureCharacterList(VKPDFContext *context, VKPDFTextLine *line, int32_t glyphCount) {
  if (line->characters != nullptr) return true;
  // Every character is written whole as it is appended: the room is not
  // cleared first.
  auto *list = new VKData(sizeof(VKPDFTextChar), 0, glyphCount + kLineCharGrowStep,
                          kLineCharGrowStep, false);
  if (list->bytes() == nullptr) {
    list->release();
    context->pageErrorCode = kVKStatusMemoryFull;
    return false;
  }
  line->characters = list;
  return true;
}

// A run of one tab glyph no wider than a space is a space.
void turnLoneTabIntoSpace(VKPDFPageObject *run) {
  VKPDFTextChar *glyphs = VKPDFRunChars(run);
  if (VKPDFRunCharCount(run) != 1 || !VKIsTabChar(glyphs[0].code) ||
      (run->objectFlags & kVKPDFObjectFlagKeepTab) != 0)
    return;
  const double spaceWidth = run->text.spaceWidth;
  if (glyphs[0].advance < spaceWidth ||
      VKDifferenceWithin(glyphs[0].advance, spaceWidth * run->text.horizontalScale,
                         kTabAsSpaceTolerance))
    glyphs[0].code = ' ';
}

// The largest adjustment of the run's glyphs, when the font gives no space
// width and there is no word spacing.
double largestAdjustment(const VKPDFPageObject *run) {
  if (run->text.fontSpaceWidthPerSize != 0 || run->text.state.wordSpacing != 0) return 0;
  const VKPDFTextChar *glyphs = VKPDFRunChars(run);
  double largest = 0;
  for (int32_t index = 0; index < VKPDFRunCharCount(run); ++index) {
    largest = std::max(largest, glyphs[index].adjustment);
  }
  return largest;
}

// Whether the line holds right-to-left glyphs drawn leftwards in reading
// order.
bool drawnLeftwards(const VKPDFTextLine *line) {
  const VKPDFTextChar *characters = VKPDFLineChars(line);
  const int32_t count = VKPDFLineFilledCount(line);
  for (int32_t index = 0; characters != nullptr && index + 1 < count; ++index) {
    if (characters[index].advance < 0 && VKPDFIsRightToLeftChar(characters[index])) return true;
  }
  return false;
}

// Settles the gap between the run's end (pen) and the next run's start
// (next, null when no run follows) on the run's last character.
// runStartX: where the run starts; nextRun: the run that starts at next.
void settleGapToNextRun(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line,
                        double runStartX, const VKPDFPageObject *nextRun, const VKPoint *next,
                        VKPoint *pen) {
  const int32_t count = VKPDFLineCharCount(line);
  if (count == line->freeTail || run->text.state.rotation != 0) return;
  const int32_t lastIndex = count - line->freeTail - 1;
  if (lastIndex < 0 || lastIndex >= count) return;
  VKPDFTextChar &last = VKPDFLineChars(line)[lastIndex];
  const VKPDFTextRecord &text = run->text;
  const double horizontalScale = text.horizontalScale;
  const double size = text.state.fontSize;
  const bool lastIsSpace = VKIsUnicodeSpace(last.code);
  if (next != nullptr &&
      (VKSnapNearZero(next->y - pen->y) == 0 ||
       VKWithinThreeQuarters(next->y, pen->y, line->paragraph.largestSize * text.verticalScale))) {
    const double gapX = VKSnapNearZero(next->x - pen->x);
    if (gapX <= -kFarthestStepBack) return;
    // Right-to-left text drawn a word at a time leftwards: placement puts
    // the next word before this one, so the step back is no spacing.
    if (gapX < 0 && std::fabs(next->y - pen->y) <= kSameBaseline &&
        VKPDFRunDrawnLeftOf(VKPDFRunChars(run), VKPDFRunCharCount(run), runStartX, nextRun, next->x,
                            line->spaceWidth, nullptr))
      return;
    // Nor is the step on to a run right of a line of right-to-left glyphs
    // drawn leftwards: placement decides where that run is read.
    if (gapX > 0 && drawnLeftwards(line)) return;
    const double space = text.spaceWidth * horizontalScale;
    const bool spaceSized = (gapX > 0 && gapX < 2 * space) || (gapX < 0 && gapX > -space);
    if (spaceSized) {
      const VKPDFPageObject *previous = VKPDFObjectBeforeRun(context, run);
      const uint16_t overprint = kVKPDFPaintFillOverprint | kVKPDFPaintStrokeOverprint;
      if (previous != nullptr && !VKPDFIsTextRun(previous) &&
          (previous->paint.flags & overprint) == 0 &&
          !VKDifferenceWithin(gapX, -gapX, kSmallestAbsorbedGap) && horizontalScale != 0) {
        last.drift += gapX / horizontalScale;
        last.advance += gapX;
        pen->x = next->x;
        return;
      }
    }
    const bool beforeLoneHyphen = !lastIsSpace && VKPDFNextRunIsLoneHyphen(context, run);
    const bool spaceShortened =
        lastIsSpace &&
        VKDifferenceWithin(gapX, last.naturalAdvance - last.advance, kSpaceGapTolerance);
    if (!spaceSized || beforeLoneHyphen || spaceShortened) {
      last.advance += gapX;
      pen->x = next->x;
    }
    return;
  }
  // The next run starts another line, or no run follows: the spacing after
  // the last character and its drift do not belong to this line.
  const double characterSpacing = text.state.characterSpacing * size * horizontalScale;
  last.advance -= characterSpacing;
  pen->x -= characterSpacing;
  if (lastIsSpace) {
    const double wordSpacing = text.state.wordSpacing * size * horizontalScale;
    last.advance -= wordSpacing;
    pen->x -= wordSpacing;
  }
  last.advance -= last.drift;
  pen->x -= last.drift;
  last.drift = 0;
}

// Right-to-left glyphs mark their block whichever way the run's spacing is
// analysed: the block's paragraphs learn their direction from these marks;
// glyphs written vertically make it a block of columns.
void markBlockScripts(VKPDFTextBlock *block, const VKPDFTextChar *glyphs, int32_t count) {
  for (int32_t index = 0; index < count; ++index) {
    if ((glyphs[index].flags & kVKPDFCharVertical) != 0) block->flags |= kVKPDFBlockVertical;
    if ((glyphs[index].flags & kVKPDFCharArabic) != 0) {
      block->flags |= kVKPDFBlockArabic;
    } else if ((glyphs[index].flags & kVKPDFCharHebrew) != 0) {
      block->flags |= kVKPDFBlockHebrew;
    }
  }
}

// The drop cap letter takes the size of the text beside it: its character
// is counted again with the run's text state at that size.
void restyleDropCapLine(VKPDFContext *context, VKPDFTextBlock *block, VKPDFPageObject *run,
                        VKPDFTextLine *line, VKPoint next) {
  const int32_t count = VKPDFLineCharCount(line);
  const int32_t base = VKPDFClosedTextCount(block);
  for (int32_t remaining = count; remaining > 0; --remaining) {
    if (VKPDFSkipStyleRunChar(context, base + remaining - 1) <= 0) break;
  }
  const double size = block->dropCap.fontSize;
  run->text.state.fontSize = size;
  VKPDFRegisterCharAttributes(context, &run->text, count);
  line->paragraph.lastRunSize = size;
  line->paragraph.fontSize = size;
  line->paragraph.largestSize = size;
  line->paragraph.horizontalScale = run->text.horizontalScale;
  line->paragraph.verticalScale = run->text.verticalScale;
  line->horizontalScale = run->text.horizontalScale;
  line->startY = next.y;
  line->penY = next.y;
}

// How much wider than their advances the page views draw the run's
// characters when a glyph of it stands for several (a producer that maps a
// whole word to one glyph): measured only then, since otherwise the glyphs
// are the characters' own and their advances what the views draw.
double drawnOverflow(VKPDFContext *context, const VKPDFPageObject *run, const VKPDFTextChar *glyphs,
                     int32_t count) {
  // Columns of vertical text are measured down the page, not across.
  if (count <= 0 || (glyphs[0].flags & kVKPDFCharVertical) != 0 ||
      std::none_of(glyphs, glyphs + count, [](const VKPDFTextChar &glyph) {
        return (glyph.flags & kVKPDFCharExpanded) != 0;
      }))
    return 0;
  std::vector<char16_t> units;
  double advances = 0;
  for (int32_t index = 0; index < count; ++index) {
    const uint16_t code = glyphs[index].code;
    advances += glyphs[index].advance;
    if (code == kVKPDFReturnChar || VKIsTabChar(code)) continue;
    units.push_back(static_cast<char16_t>(code));
  }
  const VKPDFTextRecord &text = run->text;
  const double drawn =
      VKPDFMeasureTextAsDrawn(context, text.font.fontID, text.font.thirdName, text.state.fontSize,
                              units.data(), static_cast<int32_t>(units.size()));
  if (drawn == 0) return 0;
  const double scale = text.horizontalScale != 0 ? std::fabs(text.horizontalScale) : 1.0;
  return drawn * scale - advances;
}

}  // namespace

uint16_t VKPDFRunCharAt(VKPDFContext *context, const VKPDFPageObject *run, int32_t index) {
  if (!VKPDFIsTextRun(run)) return 0;
  if (index >= 0 && index < VKPDFRunCharCount(run)) return VKPDFRunChars(run)[index].code;
  for (const VKPDFPageObject *next = VKPDFTextRunAfter(context, run); next != nullptr;
       next = VKPDFTextRunAfter(context, next)) {
    if (VKPDFRunCharCount(next) > 0) return VKPDFRunChars(next)[0].code;
  }
  return 0;
}

void VKPDFAppendTextRun(VKPDFContext *context, VKPageItem *frame, VKPDFPageObject *run,
                        VKPDFTextLine *line) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || frame == nullptr || run == nullptr || line == nullptr) return;
  const int32_t glyphCount = VKPDFRunCharCount(run);
  if (glyphCount <= 0) return;
  turnLoneTabIntoSpace(run);
  if (!ensureCharacterList(context, line, glyphCount)) return;
  const int64_t start = line->characters->count();
  void *slot = line->characters->appendElements(glyphCount, false);
  if (slot == nullptr) {
    context->pageErrorCode = kVKStatusMemoryFull;
    return;
  }
  const VKPDFTextChar *glyphs = VKPDFRunChars(run);
  std::copy(glyphs, glyphs + glyphCount, static_cast<VKPDFTextChar *>(slot));
  line->runStart = static_cast<int32_t>(start);
  markBlockScripts(block, glyphs, glyphCount);
  if ((glyphs[0].flags & kVKPDFCharVertical) != 0 && run->bounds.right > run->bounds.left) {
    VKRect &columns = block->columnBounds;
    if (!(columns.right > columns.left)) {
      columns = run->bounds;
    } else {
      columns = VKRect{
          std::min(columns.top, run->bounds.top), std::min(columns.left, run->bounds.left),
          std::max(columns.bottom, run->bounds.bottom), std::max(columns.right, run->bounds.right)};
    }
  }

  const VKPDFTextRecord &text = run->text;
  line->paragraph.fontSize = text.state.fontSize;
  line->paragraph.largestSize = std::max(line->paragraph.largestSize, text.state.fontSize);
  line->paragraph.horizontalScale = text.horizontalScale;
  line->paragraph.verticalScale = text.verticalScale;
  line->horizontalScale = text.horizontalScale;

  VKPoint pen{line->penX, line->penY};
  VKPoint next = pen;
  const VKPDFPageObject *nextRun = VKPDFNextRunOrigin(context, run, &next);
  const bool hasNextRun = nextRun != nullptr;
  for (int32_t index = 0; index < glyphCount; ++index) {
    pen.x += glyphs[index].advance;
    if (glyphs[index].drift != 0) line->drift += glyphs[index].drift;
  }
  line->overflow += drawnOverflow(context, run, glyphs, glyphCount);
  const double adjustment = largestAdjustment(run);
  settleGapToNextRun(context, run, line, line->penX, nextRun, hasNextRun ? &next : nullptr, &pen);
  if (!hasNextRun) next = pen;

  const bool hadDropCap = block->dropCap.lineCount != 0;
  if (!hadDropCap) VKPDFDetectDropCap(context, run, line, pen);
  VKPDFAnalyzeRunSpacing(context, frame, run, line, glyphCount, adjustment);
  line->penX = pen.x;
  if (!hadDropCap && block->dropCap.lineCount != 0)
    restyleDropCapLine(context, block, run, line, next);
}
