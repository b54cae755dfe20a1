#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocumentData.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/text/VKPDFListLabels.h"
#include "engine/pdf/reconstruct/text/VKPDFRightToLeftOrder.h"
#include "engine/pdf/reconstruct/text/VKPDFRunNeighbours.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextLines.h"

namespace {

constexpr int32_t kPScriptProducer = 1019;
constexpr double kAngleTolerance = 1;
constexpr double kBaselineTolerance = 2;
constexpr double kSizeTolerance = 0.25;
constexpr double kNewDocumentScriptSize = 58.3;
// How far a shifted run's share of the line's size may lie from the
// document's superscript or subscript size for the run to be written as one.
// A run written as a superscript or subscript takes the line's size and is
// shown at the document's script size, so a run drawn at another share (a
// footnote number at two thirds of its line) would come out at a size it
// was not drawn at: any other shifted run keeps its own size with a
// baseline shift, as drawn.
constexpr double kScriptShareTolerance = 0.02;
constexpr double kBlockReach = 144;
constexpr double kListLabelReach = 72;
constexpr double kMostLeadings = 4.8;
constexpr int32_t kMostReturns = 10;
// Runs on one baseline whose sizes differ by this factor (a heading beside
// a running head) and that lie at least a column's width apart are two
// texts, never one line with a tab.
constexpr double kHeadingSizeStep = 1.5;
constexpr double kColumnGap = 72;
// Word gaps a run drawn left of a right-to-left line may lie away from it.
constexpr double kMostWordGaps = 3;
// How far a run read before a right-to-left line may reach into it.
constexpr double kRightOverlap = 1;
// How far, in ems, the next line of a right-to-left paragraph may reach right
// of the lines before it (a first-line indent of the one before).
constexpr double kRightToLeftIndent = 2;

bool near(double a, double b, double tolerance) { return VKDifferenceWithin(a, b, tolerance); }
bool between(double low, double value, double high) { return low < value && value < high; }

// The superscript and subscript sizes of the document's text preferences, in
// per cent; those of a new document without one.
void scriptSizes(const VKPDFContext *context, double *superscript, double *subscript) {
  *superscript = *subscript = kNewDocumentScriptSize;
  if (context->owner == nullptr || context->owner->dataRec == nullptr) return;
  *superscript = context->owner->dataRec->textPreference.SuperscriptSize;
  *subscript = context->owner->dataRec->textPreference.SubscriptSize;
}

// One placement: the current block B, its line L and the run R.
class Placement {
 public:
  Placement(VKPDFContext *context, VKPageItem *frame, VKPDFTextBlock *block, VKPDFPageObject *run,
            VKPDFTextLine *line)
      : context_(context), frame_(frame), block_(block), run_(run), line_(line), text_(run->text) {}

  void run() {
    if (!movePen()) return;
    px_ = block_->penX;
    py_ = block_->penY;
    dx_ = VKSnapNearZero(px_ - line_->penX);
    dy_ = VKSnapNearZero(py_ - line_->penY);
    if (dx_ == 0 && dy_ == 0) return continueLine();
    if (std::fabs(text_.state.rotation - line_->angle) > kAngleTolerance) return newBlock();
    if (producerRule()) return;
    if (rightToLeftWordBefore()) return;
    if (farLeftOfRightToLeftLine()) return newBlock();
    if (runRightOfRightToLeftLine()) return;
    if (smallGap()) return;
    if (near(py_, line_->penY, kBaselineTolerance)) return sameBaseline();
    otherBaseline();
  }

 private:
  double spaceWidth() const { return line_->spaceWidth; }
  double fontSize() const { return line_->paragraph.fontSize; }
  bool rotated() const { return text_.state.rotation != 0 || text_.state.skew != 0; }
  bool closeToLineStart() const {
    return VKWithinThreeQuarters(py_, line_->startY, fontSize() * line_->paragraph.verticalScale);
  }

  void continueLine() {
    // The glyphs of a line of right-to-left letters drawn leftwards keep
    // their places: it is put into reading order from them.
    const int32_t filled = VKPDFLineFilledCount(line_);
    if (dx_ != 0 && filled > 0 && line_->freeTail == 0 &&
        (block_->flags & (kVKPDFBlockArabic | kVKPDFBlockHebrew)) != 0 && lineExtent().leftwards)
      VKPDFLineChars(line_)[filled - 1].advance += block_->penX - line_->penX;
    line_->penX = block_->penX;
  }
  void newBlock() { VKPDFStartNewTextBlock(context_, frame_, run_, nullptr, line_); }
  void newLine() { VKPDFStartNextLine(context_, run_, line_); }
  bool fillOrAbsorb(double gap) {
    return VKPDFFillGapWithSpace(context_, run_, line_, gap) ||
           VKPDFAbsorbGapInTracking(context_, run_, line_, gap);
  }
  bool bridge(bool allowTab, double gap) {
    return VKPDFBridgeGap(context_, run_, line_, allowTab, gap);
  }

  // Moves B's pen to where the run starts; false when the placement ends.
  bool movePen() {
    const int32_t mode = text_.placementMode;
    if (mode == kVKPDFRunContinues) {
      block_->drift += line_->penX - block_->penX;
      block_->penX = line_->penX;
      return true;
    }
    if (mode == kVKPDFRunAbsolute) {
      if (text_.origin.x == block_->penX && text_.origin.y == block_->penY) return true;
      block_->penX = text_.origin.x;
      block_->penY = text_.origin.y;
      block_->drift = 0;
      return !rotated() || unrotateLineStart();
    }
    if (rotated()) {
      block_->penX -= block_->drift;
      if (mode != kVKPDFRunNextLine) block_->penX += text_.relativeMove.x;
      block_->penY += text_.relativeMove.y;
    } else {
      block_->penX = text_.origin.x;
      block_->penY = text_.origin.y;
    }
    block_->drift = 0;
    return true;
  }

  // Brings a rotated run's line start into the block's unrotated space.
  bool unrotateLineStart() {
    if (std::fabs(line_->angle - text_.state.rotation) > kAngleTolerance) {
      line_->flags |= kVKPDFLineOtherRotation;
      return false;
    }
    const uint32_t flags = text_.state.textFlags;
    const bool flipX = (flags & kVKPDFRunNegativeHorizontalScale) != 0;
    const bool flipY = (flags & kVKPDFRunNegativeVerticalScale) != 0;
    double angle = text_.state.rotation;
    VKPoint pivot{line_->startX, line_->startY};
    if (flipX && !flipY) {
      angle += 180;
      if (angle >= 360) angle -= 360;
    } else {
      if (VKPDFClosedLineCount(block_) > 0) {
        const VKPDFTextLine &first = VKPDFClosedLines(block_)[0];
        pivot = VKPoint{first.startX, first.startY};
      }
      if (flipY && !flipX) pivot.x = text_.lineStartPoint.x;
    }
    const VKRect center{pivot.y, pivot.x, pivot.y, pivot.x};
    VKPoint start = text_.lineStartPoint;
    VKRotatePointAboutRectCenter(&center, &start, -angle, -text_.state.skew);
    text_.lineStartPoint = start;
    block_->penX = start.x;
    block_->penY = start.y;
    block_->drift = 0;
    return true;
  }

  // Some producers repeat a space at the start of a run that steps back over
  // the end of a split ligature.
  bool producerRule() {
    if (context_->producerCode != kPScriptProducer || !(dx_ < 0) ||
        !near(py_, line_->penY, kBaselineTolerance) || !VKIsUnicodeSpace(VKPDFFirstRunChar(run_)))
      return false;
    const VKPDFPageObject *before = VKPDFObjectBeforeRun(context_, run_);
    if (!VKPDFIsTextRun(before)) return false;
    const int32_t count = VKPDFRunCharCount(before);
    const VKPDFTextChar *glyphs = VKPDFRunChars(before);
    if (count > 1 && (glyphs[count - 2].flags & kVKPDFCharNotMeasured) != 0 &&
        (glyphs[count - 1].flags & kVKPDFCharLigatureMask) != 0) {
      const bool threeLetters = (glyphs[count - 1].flags & (1u << 2)) != 0;
      run_->text.characters->removeElements(1, 0);
      if (threeLetters && VKIsUnicodeSpace(VKPDFFirstRunChar(run_)))
        run_->text.characters->removeElements(1, 0);
    }
    block_->penX = line_->penX;
    return true;
  }

  // Right-to-left text drawn a word at a time leftwards: the run ends left of
  // the line's last run on its baseline. The line keeps its records in
  // drawing order; the run's glyphs follow them, after a space where the
  // gap separates words, and the records' advances step to where each
  // stands, so that the line can be laid out from left to right when the
  // block's right-to-left lines are put into reading order.
  bool rightToLeftWordBefore() {
    if (!(dx_ < 0) || rotated() || !near(py_, line_->penY, kBaselineTolerance)) return false;
    const int32_t filled = VKPDFLineFilledCount(line_);
    const int32_t runStart = line_->runStart;
    if (filled <= 0 || runStart < 0 || runStart >= filled || line_->freeTail != 0) return false;
    const VKPDFTextChar *characters = VKPDFLineChars(line_);
    double beforeStart = line_->penX;
    for (int32_t index = runStart; index < filled; ++index)
      beforeStart -= characters[index].advance;
    double gap = 0;
    if (!VKPDFRunDrawnLeftOf(characters + runStart, filled - runStart, beforeStart, run_, px_,
                             spaceWidth(), &gap))
      return false;
    const double width = VKPDFRunAdvanceSum(run_);
    VKPDFTextChar &last = VKPDFLineChars(line_)[filled - 1];
    line_->flags |= kVKPDFLineRunsLeftward;
    if (gap > spaceWidth() / 2) {
      last.advance += px_ + width - line_->penX;
      VKPDFInsertRunChar(context_, run_, line_, ' ', gap);
      VKPDFLineChars(line_)[VKPDFLineFilledCount(line_) - 1].advance = -width;
    } else {
      last.advance += px_ - line_->penX;
    }
    // The records hold the move now.
    line_->penX = block_->penX;
    return true;
  }

  // Where the current line's glyphs stand: from the leftmost glyph's start
  // to the rightmost glyph's end, found back from the pen; whether it holds
  // right-to-left letters and whether some of them were drawn leftwards, in
  // the order they are read.
  struct LineExtent {
    double left = 0;
    double right = 0;
    bool rightToLeft = false;
    bool leftwards = false;
  };
  LineExtent lineExtent() const {
    LineExtent extent;
    const int32_t filled = VKPDFLineFilledCount(line_);
    const VKPDFTextChar *characters = VKPDFLineChars(line_);
    double x = line_->penX;
    extent.left = extent.right = x;
    for (int32_t index = filled - 1; characters != nullptr && index >= 0; --index) {
      const VKPDFTextChar &character = characters[index];
      x -= character.advance;
      extent.left = std::min(extent.left, x);
      extent.right = std::max(extent.right, x + character.naturalAdvance * line_->horizontalScale);
      if (!VKPDFIsRightToLeftChar(character)) continue;
      extent.rightToLeft = true;
      if (character.advance < 0) extent.leftwards = true;
    }
    return extent;
  }

  // The reach of the run right of its start: its rightmost glyph's end.
  double runRightReach() const {
    double right = 0;
    double x = 0;
    const VKPDFTextChar *glyphs = VKPDFRunChars(run_);
    for (int32_t index = 0; glyphs != nullptr && index < VKPDFRunCharCount(run_); ++index) {
      right = std::max(right, x + glyphs[index].naturalAdvance * text_.horizontalScale);
      x += glyphs[index].advance;
    }
    return right;
  }

  // A run on the baseline of a line of right-to-left letters that ends
  // further left of all the line's glyphs than a few word gaps is text of
  // its own (a table cell read after the one right of it), not the line
  // going on: right-to-left text read on leftwards lies within a word gap.
  bool farLeftOfRightToLeftLine() const {
    if (!(dx_ < 0) || rotated() || !near(py_, line_->penY, kBaselineTolerance)) return false;
    if (VKPDFLineFilledCount(line_) <= 0 || line_->freeTail != 0) return false;
    const LineExtent extent = lineExtent();
    return extent.rightToLeft && px_ + runRightReach() < extent.left - kMostWordGaps * spaceWidth();
  }

  // Rule for gaps of about half a space or less, and runs shifted up or down
  // on the same line; true when it decided.
  bool smallGap() {
    const double half = spaceWidth() / 2;
    if (!near(px_, line_->penX, 2.5) && !near(dx_, half, 2) && !near(-dx_, half, 2)) return false;
    if (near(py_, line_->penY, kBaselineTolerance)) {
      if (line_->lastCharacter == kVKPDFTabMarker && bridge(true, dx_)) {
        continueLine();
      } else {
        fillOrAbsorb(dx_);
      }
      return true;
    }
    if (dy_ == 0 || !closeToLineStart() || text_.state.rotation != 0) return false;
    double superscript = 0;
    double subscript = 0;
    scriptSizes(context_, &superscript, &subscript);
    const double ratio = fontSize() != 0 ? text_.state.fontSize / fontSize() : 0;
    if (dy_ < 0 && near(ratio, superscript / 100, kScriptShareTolerance)) {
      text_.state.textFlags |= kVKPDFRunSuperscript;
      text_.state.fontSize = fontSize();
    } else if (dy_ > 0 && near(ratio, subscript / 100, kScriptShareTolerance)) {
      text_.state.textFlags |= kVKPDFRunSubscript;
      text_.state.fontSize = fontSize();
    } else {
      fillOrAbsorb(dx_);
      text_.baselineShift = VKRoundTo1Decimal(-dy_);
    }
    continueLine();
    return true;
  }

  void sameBaseline() {
    if (line_->lastCharacter == kVKPDFTabMarker && bridge(true, dx_)) return continueLine();
    const uint16_t first = VKPDFFirstRunChar(run_);
    const double advance = VKPDFFirstGlyphAdvance(run_);
    if ((near(py_, line_->penY, 0.5) || rotated()) && advance != 0) {
      const VKPDFPageObject *before = VKPDFObjectBeforeRun(context_, run_);
      const bool beforeIsText = VKPDFIsTextRun(before);
      const bool beforeOverprints =
          beforeIsText && (before->text.state.textFlags & kVKPDFRunOverprint) != 0;
      if (dx_ < 0 && near(dx_, -advance, 1.5) && !beforeOverprints &&
          VKPDFFirstRunChar(before) == first) {
        // The same character drawn again just beside itself: fake bold.
        text_.state.textFlags |= kVKPDFRunOverprint;
        line_->penX = px_;
        if (beforeIsText) VKPDFRestyleOverprintedChar(context_, run_);
        return;
      }
      if (dx_ > 0 && beforeOverprints) return continueLine();
    }
    if (dx_ < 0 && text_.placementMode == kVKPDFRunRelative && VKIsBreakChar(first))
      return continueLine();
    if (dx_ < 0) {
      if (dx_ < -3 * spaceWidth() &&
          VKPDFCheckBackwardRun(context_, run_, line_, -3 * spaceWidth()))
        return;
      if (dx_ < spaceWidth() && dx_ > -36) return continueLine();
    }
    if (near(dx_, spaceWidth(), 2) || near(-dx_, spaceWidth(), 2)) {
      VKPDFFillGapWithSpace(context_, run_, line_, dx_);
      return;
    }
    if (!near(text_.state.fontSize, fontSize(), kSizeTolerance)) {
      const double width =
          text_.spaceWidth * text_.horizontalScale + VKPDFCharExtraSpacing(run_, first);
      if (near(dx_, width, 2) || near(-dx_, width, 2)) {
        VKPDFAdoptRunMetrics(context_, line_, run_);
        VKPDFFillGapWithSpace(context_, run_, line_, dx_);
        return;
      }
    }
    if (VKPDFLineTextCount(line_) < 1) return continueLine();
    if (headingStepApart()) return newBlock();
    const bool allowTab = dy_ == 0 || closeToLineStart();
    if (bridge(allowTab, dx_)) return continueLine();
    if (px_ >= line_->startX || rotated()) {
      if (VKPDFLineFilledCount(line_) > 0 && VKPDFFillGapWithSpace(context_, run_, line_, dx_))
        return;
      if (VKPDFNextRunIsLoneHyphen(context_, run_) || (dx_ < 0 && VKIsBreakChar(first)))
        return continueLine();
      return newBlock();
    }
    startsLeftOfLine();
  }

  bool headingStepApart() const {
    const double size = text_.state.fontSize;
    const double lineSize = fontSize();
    if (!(size > 0) || !(lineSize > 0) || dx_ < kColumnGap) return false;
    return std::max(size, lineSize) >= kHeadingSizeStep * std::min(size, lineSize);
  }

  // The run starts left of the line: a list label, or a run that cannot be
  // attached.
  void startsLeftOfLine() {
    VKUniStr1024 text;
    VKUniStrClear(&text);
    double width = 0;
    VKPDFCollectRunText(context_, run_, &text, &width);
    const bool bullet = VKUniStrLength(&text) == 1 && text.units[0] == kVKPDFBulletChar;
    if (line_->index > 0 || bullet) {
      if (VKPDFDetectListLabel(context_, run_, line_) >= 1) return;
    } else {
      VKPoint next{px_, line_->penY};
      if (VKPDFNextRunOrigin(context_, run_, &next) != nullptr) {
        const double nextDx = VKSnapNearZero(next.x - px_);
        const double nextDy = VKSnapNearZero(next.y - line_->penY);
        if (nextDx >= -kListLabelReach && nextDx <= kListLabelReach && nextDy > 0 &&
            nextDy < 2 * VKPDFLineLead(line_) && VKPDFDetectListLabel(context_, run_, line_) > 0)
          return;
      }
    }
    line_->flags |= kVKPDFLineNotAttached;
    text_.state.textFlags |= kVKPDFRunNoAttachment;
    newBlock();
  }

  void otherBaseline() {
    const double lead = VKPDFLineLead(line_);
    if (!(lead > 0)) return newBlock();
    double dy = dy_;
    if (near(dy, lead, 0.5)) dy = lead;
    const double ratio = dy / lead;
    const double whole = std::trunc(ratio);
    const double rest = VKSnapNearZero(dy - whole * lead);
    const double returns = rest != 0 ? whole - 1 : whole;
    const double dxs = VKSnapNearZero(px_ - line_->startX);
    if (!(text_.state.leading >= 0 && whole >= 0 && returns > -kMostReturns &&
          returns < kMostReturns && (text_.state.textFlags & kVKPDFRunNoAttachment) == 0 &&
          (block_->flags & kVKPDFBlockNoAttachment) == 0))
      return newBlock();
    if (continueList(dxs)) return;
    if (ratio > 0 && outsideRightToLeftBlock()) return newBlock();
    if (!nextLineOfBlock(dxs, dy, ratio)) {
      if (ratio < 0) {
        if ((text_.state.textFlags & kVKPDFRunBaselineShifted) != 0 ||
            VKPDFRunLandsInLine(context_, run_, line_)) {
          text_.baselineShift = -VKRoundTo1Decimal(VKSnapNearZero(py_ - line_->penY));
          text_.state.textFlags |= kVKPDFRunBaselineShifted;
          return continueLine();
        }
        return newBlock();
      }
      if (!near(px_, line_->startX, 1) && !VKIsHyphenChar(line_->lastCharacter)) return newBlock();
    }
    nextLine(dy, ratio, rest, static_cast<int32_t>(returns), dxs, lead);
  }

  // Where the text that starts with the run ends on the left when it is
  // read on leftwards: the run's leftmost glyph, or that of the runs after
  // it on its baseline that each end within a few word gaps left of the
  // ones before (the words and spaces of one run of right-to-left text).
  double readLeftwardsTo() const {
    constexpr int32_t kMostRuns = 256;
    double left = px_;
    double start = px_;
    const VKPDFPageObject *run = run_;
    for (int32_t step = 0; run != nullptr && step < kMostRuns; ++step) {
      const VKPDFTextChar *glyphs = VKPDFRunChars(run);
      const int32_t count = VKPDFRunCharCount(run);
      double runLeft = start;
      double runRight = start;
      double x = start;
      for (int32_t index = 0; glyphs != nullptr && index < count; ++index) {
        runLeft = std::min(runLeft, x);
        runRight = std::max(runRight, x + glyphs[index].naturalAdvance * run->text.horizontalScale);
        x += glyphs[index].advance;
      }
      if (step > 0 &&
          (runRight > left + kRightOverlap || runRight < left - kMostWordGaps * spaceWidth()))
        break;
      left = std::min(left, runLeft);
      const VKPDFPageObject *next = VKPDFTextRunAfter(context_, run);
      if (next == nullptr || next->text.state.rotation != 0 || next->text.state.skew != 0) break;
      if (next->text.placementMode == kVKPDFRunContinues) {
        start = x;
      } else {
        if (!near(next->text.origin.y, py_, kBaselineTolerance)) break;
        start = next->text.origin.x;
      }
      run = next;
    }
    return left;
  }

  // Producers that lay a line out in runs of one direction draw the runs
  // from left to right, the glyphs of a right-to-left run leftwards in
  // reading order: the run on the right of a right-to-left line, a word gap
  // or less away, is read before it. The run's records follow the line's
  // where they stand, and the line is put into reading order from where its
  // glyphs stand once it is closed.
  bool runRightOfRightToLeftLine() {
    if (!(dx_ > 0) || rotated() || !near(py_, line_->penY, kBaselineTolerance)) return false;
    const int32_t filled = VKPDFLineFilledCount(line_);
    if (filled <= 0 || line_->freeTail != 0) return false;
    const LineExtent extent = lineExtent();
    if (!extent.leftwards) return false;
    const double gap = readLeftwardsTo() - extent.right;
    if (gap < -kRightOverlap || gap > kMostWordGaps * spaceWidth()) return false;
    VKPDFTextChar &last = VKPDFLineChars(line_)[filled - 1];
    line_->flags |= kVKPDFLineRunsLeftward;
    if (gap > spaceWidth() / 2) {
      last.advance += extent.right - line_->penX;
      VKPDFInsertRunChar(context_, run_, line_, ' ', gap);
      VKPDFLineChars(line_)[VKPDFLineFilledCount(line_) - 1].advance = px_ - extent.right;
    } else {
      last.advance += px_ - line_->penX;
    }
    // The records hold the move now.
    line_->penX = block_->penX;
    return true;
  }

  // Below a line of right-to-left letters drawn leftwards in reading order,
  // the next line of the block ends near the block's right edge, where its
  // first glyph is read: a run ending far right of the block or left of it
  // is other text (the next row's first cell of a table).
  bool outsideRightToLeftBlock() const {
    if (rotated() || VKPDFLineFilledCount(line_) <= 0) return false;
    const LineExtent extent = lineExtent();
    if (!extent.leftwards) return false;
    double left = extent.left;
    double right = extent.right;
    const VKRect &bounds = block_->bounds;
    if (VKPDFClosedLineCount(block_) > 0 && bounds.left != kVKPDFUnsetBound) {
      left = std::min(left, bounds.left);
      right = std::max(right, bounds.right);
    }
    const double reach = std::max(kMostWordGaps * spaceWidth(), kRightToLeftIndent * fontSize());
    const double end = px_ + runRightReach();
    return end > right + reach || end < left;
  }

  // A run at the label position of the line's list label starts the next item.
  bool continueList(double dxs) {
    const VKData *labels = line_->paragraph.listLabel;
    if (labels == nullptr || labels->count() < 1) return false;
    const auto *label = reinterpret_cast<const VKPDFListLabel *>(labels->bytes());
    if (label->objectId == 0 || !(near(dxs, 0, 1) || px_ < line_->startX) ||
        !near(px_, label->labelX, kBaselineTolerance))
      return false;
    VKPDFPageObject *labelRun = label->lastRun;
    newLine();
    if (VKPDFDetectListLabel(context_, run_, line_) >= 1 && labelRun != nullptr)
      labelRun->objectFlags |= kVKPDFObjectFlagAbsorbed;
    return true;
  }

  // Whether the run starts the next line of the block by its position alone.
  bool nextLineOfBlock(double dxs, double dy, double ratio) const {
    if (near(dxs, 0, 1)) return false;
    const VKRect &bounds = block_->bounds;
    const double reference = std::min(bounds.left, line_->startX);
    const double leading = text_.state.leading;
    return (reference - kBlockReach <= px_ && px_ <= reference + kBlockReach &&
            between(0, ratio, 3)) ||
           (bounds.left <= px_ && px_ <= bounds.right &&
            ((leading != 0 && near(dy, leading, 1)) || between(0, ratio, 3))) ||
           (near(px_, bounds.left, kBaselineTolerance) && between(0, ratio, kMostLeadings));
  }

  void nextLine(double dy, double ratio, double rest, int32_t returns, double dxs, double lead) {
    const double size = text_.state.fontSize;
    if (fontSize() > size && size != 0 && fontSize() / size > 1.6) {
      // Small text below a large line joins it only when the text after it
      // stays on its baseline.
      VKPoint next{block_->penX, block_->penY};
      if (VKPDFNextRunOrigin(context_, run_, &next) == nullptr || next.y - block_->penY > 3)
        return newBlock();
    }
    if (between(0, ratio, kMostLeadings)) {
      newLine();
      VKPDFTabNumberToBlockLeft(context_, run_, line_);
      return;
    }
    if ((returns > 2 && !near(size, fontSize(), 4)) || returns > 4) return newBlock();
    if (dy / lead > kMostLeadings) return newBlock();
    double baseline = line_->penY;
    for (; returns >= 0; --returns) {
      VKPDFAppendTextChar(context_, line_, kVKPDFReturnChar, -1, 0);
      VKPDFExtendLastStyleRun(context_);
      if (VKIsHyphenChar(line_->lastCharacter) && line_->index != 0 && !near(dxs, 0, 1) &&
          block_->bounds.right - line_->penX > 2 * spaceWidth()) {
        VKPDFPageObject *restart = line_->firstRun;
        line_->savedFirstRun = restart;
        VKPDFStartNewTextBlock(context_, frame_, run_, restart, line_);
        return;
      }
      if (returns == 0) line_->paragraph.spaceAbove = VKRoundTo1Decimal(rest);
      VKPDFCloseAndRestartLine(context_, run_, line_);
      if (returns != 0) {
        baseline += lead;
        line_->startY = line_->penY = baseline;
      }
      line_->paragraph.textLeading = lead;
    }
    VKPDFTabNumberToBlockLeft(context_, run_, line_);
  }

  VKPDFContext *context_;
  VKPageItem *frame_;
  VKPDFTextBlock *block_;
  VKPDFPageObject *run_;
  VKPDFTextLine *line_;
  VKPDFTextRecord &text_;
  double px_ = 0;
  double py_ = 0;
  double dx_ = 0;
  double dy_ = 0;
};

}  // namespace

void VKPDFPlaceTextRun(VKPDFContext *context, VKPageItem *frame, VKPDFPageObject *run,
                       VKPDFTextLine *line) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (block == nullptr || run == nullptr) return;
  if (line == nullptr) line = &block->line;
  Placement(context, frame, block, run, line).run();
}
