/*
 * Decides how the distance between a line and the next run is written into the text.
 * VKPDFBridgeGap is the chooser: it refuses runs set at another angle or mirrored differently,
 * then tries tracking, a tab and finally spaces, handing the work to VKPDFAbsorbGapInTracking,
 * insertTab, insertOneSpace and VKPDFFillGapWithSpace. They share the line's pen, the current
 * block's pen and the block's character style runs, so a character and its style have to be added
 * together. The last two functions judge a run's position instead: whether it can be absorbed by
 * the line, or lands in it.
 */
#include <cmath>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/text/VKPDFLineClosing.h"
#include "engine/pdf/reconstruct/text/VKPDFRunNeighbours.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextLines.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"

// Gaps between the end of the current line and the start of the run being
// placed become tracking on the character before the gap, spaces or tabs.

namespace {

constexpr double kTabInterval = 36;
constexpr double kAngleTolerance = 1;
constexpr double kSizeTolerance = 0.25;
constexpr int32_t kMostSpaces = 5;
constexpr double kWidestDefaultTab = 37;
constexpr double kSmallestTabPosition = 3;

// A gap of at least this share of a space between two words' letters is a
// word gap, however close it is to the tracking range.
constexpr double kWordGapSpaces = 0.75;

// Both ends are excluded, so a zero gap is in no range, and a space width of 0 makes the ranges
// built on it empty.
bool between(double low, double value, double high) { return low < value && value < high; }

// A gap wide enough to part words between a line that does not end in a
// blank and a run that does not start with one: tracking would run the
// words together.
bool separatesWords(const VKPDFPageObject *run, const VKPDFTextLine *line, double gap) {
  const double spaceWidth = line->spaceWidth;
  return spaceWidth > 0 && gap >= kWordGapSpaces * spaceWidth && line->lastCharacter != 0 &&
         !VKIsUnicodeSpace(line->lastCharacter) && !VKIsTabChar(line->lastCharacter) &&
         !VKIsUnicodeSpace(VKPDFFirstRunChar(run));
}

// 0 < x < 2 sw, or 0 > x > -2 sw.
bool withinTwoSpaces(double gap, double spaceWidth) {
  return between(0, gap, 2 * spaceWidth) || between(-2 * spaceWidth, gap, 0);
}

// The run's size and horizontal scale as a divisor of a gap in points that
// gives ems; 0 when either is 0.
double emDivisor(const VKPDFPageObject *run) {
  return run->text.state.fontSize * run->text.horizontalScale;
}

bool isSpaceTerminalOrHyphen(uint16_t code) {
  return VKIsUnicodeSpace(code) || VKIsTerminalPunctuation(code) || VKIsHyphenChar(code);
}

// Ends the gap with a tab at the gap's end: a pending default stop when the
// position is on the 36-point grid, else an explicit stop.
bool insertTab(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line, double gap) {
  // Measured from the line's start, as tab stops are: a start of 72, a pen at 114 and a gap of 30
  // give position 72. Positions under 3 points add no tab but still count as handled.
  const double position = line->penX - line->startX + gap;
  if (position < kSmallestTabPosition) return true;
  const double rounded = std::trunc(position + 0.5);
  const double remainder = std::fmod(rounded, kTabInterval);
  // Distance to the nearest grid line on either side: 71 leaves a remainder of 35 and is 1 off,
  // which still counts as on the grid; 75 is 3 off and needs an explicit stop.
  const double offGrid = std::fmin(std::fabs(remainder), kTabInterval - std::fabs(remainder));
  const bool afterMarker = line->lastCharacter == kVKPDFTabMarker;
  // A line can hold just one pending stop, so once the flag is set any further tab gets an
  // explicit one.
  const bool explicitStop = gap > kWidestDefaultTab || (line->flags & kVKPDFLinePendingTab) != 0 ||
                            afterMarker || !(offGrid <= 1);
  const VKPDFTabStop stop{{0, 0}, 0, position};
  if (explicitStop) {
    if (afterMarker && VKPDFLineTextCount(line) > 0) {
      // The marker already stands for the tab, so its advance is widened instead of adding a
      // second tab character.
      VKPDFLineChars(line)[VKPDFLineFilledCount(line) - 1].naturalAdvance += gap;
    } else {
      VKPDFInsertRunChar(context, run, line, kVKPDFTabChar, gap);
    }
    VKPDFAddTabStop(context, line, &stop);
  } else {
    line->flags |= kVKPDFLinePendingTab;
    line->pendingTabStop = stop;
    VKPDFInsertRunChar(context, run, line, kVKPDFTabChar, gap);
  }
  return true;
}

// Spaces for a gap of about one space width: one space of the line's space
// width, the rest as its tracking; a word gap narrower than a space is one
// space of the gap's width, drawn so by a tracking that narrows it (a
// justified line set tight).
void insertOneSpace(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line, double gap) {
  const double spaceWidth = line->spaceWidth;
  const double divisor = emDivisor(run);
  if (spaceWidth <= 0 || divisor == 0) return;
  // With a space width of 3 and a divisor of 10, a gap of 2.4 between letters becomes one space
  // with tracking -0.06.
  if (gap <= spaceWidth && separatesWords(run, line, gap)) {
    VKPDFAppendTextChar(context, line, ' ', -1, gap);
    VKPDFRegisterRunChars(context, run, 1, true, (gap - spaceWidth) / divisor, 0);
    return;
  }
  // The gap is reduced before the tracking is registered, so only the remainder is tracked: 3.5
  // against a space of 3 leaves 0.5. VKPDFBridgeGap calls this for gaps under 1.5 spaces, which
  // means one pass at most.
  while (gap > spaceWidth) {
    VKPDFAppendTextChar(context, line, ' ', -1, spaceWidth);
    gap -= spaceWidth;
    VKPDFRegisterRunChars(context, run, 1, true, gap / divisor, 0);
  }
}

}  // namespace

// Spacing is held in ems and returned in points: character spacing 0.02 at size 10 and scale 1
// gives 0.2, and a space with word spacing 0.1 gets 1.2. Tabs, returns and tab markers get none,
// as their width comes from the gap.
double VKPDFCharExtraSpacing(const VKPDFPageObject *run, uint16_t code) {
  if (run == nullptr || code == 0 || code == kVKPDFTabChar || code == kVKPDFReturnChar ||
      code == kVKPDFTabMarker)
    return 0;
  const VKPDFTextRecord &text = run->text;
  const double unit = text.state.fontSize * text.horizontalScale;
  double extra = text.state.characterSpacing * unit;
  if (VKIsUnicodeSpace(code)) extra += text.state.wordSpacing * unit;
  return extra;
}

// Adds the gap, converted to ems, to the tracking of the last character placed. A false result
// leaves the line and the style runs as they were, so the caller can try another way. Without
// attributes, style runs or a previous run there is nothing to track, and only the line's pen
// moves.
bool VKPDFAbsorbGapInTracking(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line,
                              double gap) {
  if (gap == 0) return true;
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || line == nullptr) return false;
  const int32_t attributeCount = VKPDFCharAttributesCount(context);
  const VKPDFPageObject *previous = VKPDFTextRunBefore(context, run);
  if (attributeCount > 0 && block->charRuns != nullptr && block->charRuns->count() > 0 &&
      previous != nullptr) {
    // Works on a copy, so the previous run keeps its own tracking and flags.
    VKPDFPageObject copy = *previous;
    const auto *styleRuns = reinterpret_cast<const VKPDFCharStyleRun *>(block->charRuns->bytes());
    const VKPDFCharStyleRun &last = styleRuns[block->charRuns->count() - 1];
    const int32_t index = last.attributeIndex;
    // An index outside the table falls back to record 0, which exists because the count was
    // checked above.
    const VKPDFCharAttributes &record =
        *VKPDFCharAttributesValues(context, index > 0 && index < attributeCount ? index : 0);
    const double divisor = emDivisor(&copy);
    if (divisor == 0) return false;
    // The style run's own tracking takes precedence over the shared record's. A tracking of 0.01
    // and a gap of 0.6 at size 12 give 0.06.
    const double tracking =
        (last.hasOwnTracking != 0 ? last.ownTracking : record.tracking) + gap / divisor;
    if (!VKPDFTrackingInRange(context, tracking)) return false;
    uint32_t &flags = copy.text.state.textFlags;
    flags = (record.attributeFlags & kVKPDFAttrExplicitTracking) != 0
                ? flags | kVKPDFRunExplicitTracking
                : flags & ~kVKPDFRunExplicitTracking;
    copy.text.tracking = tracking;
    // Takes the last character out of its style run and registers it again with the new tracking,
    // so that the characters before it keep theirs. The order matters: registering first would
    // count the character twice.
    VKPDFShortenLastStyleRun(block);
    VKPDFRegisterCharAttributes(context, &copy.text, 1);
  }
  line->penX = block->penX;
  return true;
}

// Writes the gap as a single space whose tracking makes up the difference from the normal space
// width, unless tracking on the previous character will do. False means that nothing was added.
bool VKPDFFillGapWithSpace(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line,
                           double gap) {
  if (gap == 0) return true;
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || run == nullptr || line == nullptr) return false;
  const double spaceWidth = line->spaceWidth;
  const uint16_t last = line->lastCharacter;
  const uint16_t first = VKPDFFirstRunChar(run);
  const bool lastSpace = VKIsUnicodeSpace(last);
  const bool lastTerminal = VKIsTerminalPunctuation(last);
  const bool lastHyphen = VKIsHyphenChar(last);
  if (lastSpace || lastTerminal || gap <= 0 || gap > spaceWidth) {
    // An overlap of less than four spaces can be closed by tracking. Positive gaps are absorbed
    // here just after a space or hyphen, and a line ending in terminal punctuation that is neither
    // skips this step.
    const bool closesUp = between(-4 * spaceWidth, gap, 0);
    const bool absorbable =
        ((lastSpace || lastHyphen) && (between(0, gap, 2 * spaceWidth) || closesUp)) ||
        (!lastSpace && !lastTerminal && !lastHyphen && closesUp);
    if (absorbable && VKPDFAbsorbGapInTracking(context, run, line, gap)) return true;
    if (VKIsUnicodeSpace(first) && gap < -2 * spaceWidth) return false;
  }
  const double divisor = emDivisor(run);
  // The whole gap, not just its excess over a space, must fit the tracking range.
  if (divisor == 0 || !VKPDFTrackingInRange(context, gap / divisor)) return false;
  const double second = line->secondSpaceWidth;
  // Narrow means clearly below both space widths: with widths 3 and 2.5, a gap of 1 qualifies,
  // while 2.2 is too close to 2.5 and gets a space.
  const bool narrow = gap < second && gap < spaceWidth && !VKDifferenceWithin(gap, second, 0.5) &&
                      !VKDifferenceWithin(gap, spaceWidth, 0.5) && !separatesWords(run, line, gap);
  if ((VKIsUnicodeSpace(first) || narrow) && VKPDFAbsorbGapInTracking(context, run, line, gap))
    return true;
  VKPDFAppendTextChar(context, line, ' ', -1, gap);
  // A gap of 9 with a space width of 3 and a divisor of 12 yields tracking 0.5 on the one space.
  VKPDFRegisterRunChars(context, run, 1, true, VKSnapNearZero((gap - spaceWidth) / divisor),
                        line->paragraph.fontSize);
  line->penX = block->penX;
  return true;
}

// Returns true when the gap has been dealt with and false when the run cannot continue the line
// this way. The order of the attempts matters, since each one that succeeds ends the search.
bool VKPDFBridgeGap(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line, bool allowTab,
                    double gap) {
  if (gap == 0 || run == nullptr || line == nullptr) return false;
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr) return false;
  const VKPDFTextRecord &text = run->text;
  // Comes before the angle and mirroring checks, so a gap after a marker is settled by its width
  // alone.
  if (line->lastCharacter == kVKPDFTabMarker) {
    return gap > 3 && insertTab(context, run, line, gap);
  }
  if (std::fabs(text.state.rotation - line->angle) > kAngleTolerance ||
      std::fabs(text.state.skew - line->skew) > kAngleTolerance)
    return false;
  const bool runFlipX = (text.state.textFlags & kVKPDFRunNegativeHorizontalScale) != 0;
  const bool runFlipY = (text.state.textFlags & kVKPDFRunNegativeVerticalScale) != 0;
  if (runFlipX != ((line->flags & kVKPDFLineNegativeHorizontalScale) != 0) ||
      runFlipY != ((line->flags & kVKPDFLineNegativeVerticalScale) != 0))
    return false;
  // Tracking comes first because it adds no character; gaps that part words are kept out so that
  // the words stay separate.
  if (withinTwoSpaces(gap, line->spaceWidth) && !separatesWords(run, line, gap) &&
      VKPDFAbsorbGapInTracking(context, run, line, gap))
    return true;

  const double size = text.state.fontSize;
  const double width =
      text.spaceWidth * text.horizontalScale + VKPDFCharExtraSpacing(run, line->lastCharacter);
  // Reaches 1 at a gap of 9 points and 2 at 45. The count only steers the choice: one tab is
  // inserted however wide the gap is.
  const double tabs = std::trunc(gap / kTabInterval + 0.75);
  const bool wide = gap > 2 * width || VKDifferenceWithin(gap, 2 * width, 1) || width > size / 2;
  if (allowTab && wide && tabs >= 1) {
    // After a space, closing punctuation or a hyphen, a gap of up to five spaces may be plain
    // loose setting, so tracking is tried before a tab.
    if (tabs == 1 && isSpaceTerminalOrHyphen(line->lastCharacter) &&
        gap <= kMostSpaces * line->spaceWidth && VKPDFAbsorbGapInTracking(context, run, line, gap))
      return true;
    return insertTab(context, run, line, gap);
  }

  // The line's space width belongs to another font size here, so the run's space is measured and
  // its metrics adopted before spaces are counted.
  if (!VKDifferenceWithin(size, line->paragraph.fontSize, kSizeTolerance)) {
    VKPDFSpaceMetrics metrics = run->text.spaceMetrics;
    VKPDFMeasureSpaceWidth(context, block->frame, &run->text, &metrics);
    run->text.spaceMetrics.spaceWidth = metrics.spaceWidth;
    run->text.spaceMetrics.secondSpaceWidth = metrics.secondSpaceWidth;
    VKPDFAdoptRunMetrics(context, line, run);
  }
  // Read again because the metrics may just have changed, which is also why tracking gets a second
  // try.
  const double spaceWidth = line->spaceWidth;
  if (withinTwoSpaces(gap, spaceWidth) && !separatesWords(run, line, gap) &&
      VKPDFAbsorbGapInTracking(context, run, line, gap))
    return true;
  if (!(spaceWidth > 0)) return false;
  // Rounds to the nearest count: 1.4 spaces give 1, 1.6 give 2, and from 5.5 on the gap is
  // refused.
  const double spaces = std::trunc(gap / spaceWidth + 0.5);
  if (!(spaces > 0 && spaces <= kMostSpaces)) return false;
  if (spaces == 1) {
    insertOneSpace(context, run, line, gap);
  } else {
    VKPDFFillGapWithSpace(context, run, line, gap);
  }
  return true;
}

// Lays the run's advances out from the line's start and accepts the run if they end within 2
// points of the next run's origin. With a start of 72 and advances of 30, a next run at 101
// matches the end at 102. The run is then flagged as absorbed and the line's pen moves to that
// end; no characters are added here.
bool VKPDFCheckBackwardRun(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line,
                           double) {
  if (run == nullptr || line == nullptr || VKPDFRunCharCount(run) == 0) return false;
  VKPoint next{line->penX, line->penY};
  if (VKPDFNextRunOrigin(context, run, &next) == nullptr) return false;
  double advances = 0;
  const VKPDFTextChar *characters = VKPDFRunChars(run);
  for (int32_t index = 0; index < VKPDFRunCharCount(run); ++index) {
    advances += characters[index].advance;
  }
  const double end = line->startX + advances;
  if (!VKDifferenceWithin(end, next.x, 2)) return false;
  run->objectFlags |= kVKPDFObjectFlagAbsorbed;
  line->penX = end;
  return true;
}

// Tells whether the run, whose position is the block's pen, continues the current line. It changes
// nothing.
bool VKPDFRunLandsInLine(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line) {
  const VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  const int32_t count = VKPDFRunCharCount(run);
  if (block == nullptr || line == nullptr || count == 0) return false;
  // Accepted before the height test, since a shifted baseline would otherwise count against the
  // run.
  if ((run->text.state.textFlags & kVKPDFRunBaselineShifted) != 0) return true;
  // Three quarters of the scaled font size: 9 points at size 12.
  const double height = line->paragraph.fontSize * line->paragraph.verticalScale * 0.75;
  if (!VKDifferenceWithin(block->penY, line->penY, height)) return false;
  // A run starting at or past the line's end passes. One starting before it passes only if all its
  // characters are ASCII digits and the line already holds text.
  if (block->penX >= line->penX) return true;
  const VKPDFTextChar *characters = VKPDFRunChars(run);
  double advances = 0;
  for (int32_t index = 0; index < count; ++index) {
    if (!VKIsASCIIDigit(characters[index].code)) return false;
    advances += characters[index].advance;
  }
  return VKPDFLineFilledCount(line) > 0 && line->penX + advances > block->penX - 0.5;
}
