#include <algorithm>
#include <cmath>

#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFLineClosing.h"
#include "engine/pdf/reconstruct/text/VKPDFRunAppending.h"
#include "engine/pdf/reconstruct/text/VKPDFRunNeighbours.h"
#include "engine/pdf/reconstruct/text/VKPDFSpaceMetrics.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"
#include "platform/text/UnicodeClasses.h"

namespace {

// Glyphs whose trackings differ less than this from their group's mean are
// one group, registered with the mean: small adjustments placing each glyph
// (a setting kerned or hinted glyph by glyph) then keep the words' width as
// a whole, where one glyph's tracking standing for all of them would not.
// Records of trackings this near are one record anyway.
constexpr double kGroupTracking = 0.02;
constexpr double kSpaceTolerance = 0.25;
// The space width per size may differ this much from a gap's tracking.
constexpr double kSpaceTrackingDifference = 0.1;
// A gap after a letter this many expected spaces wide separates words.
constexpr double kWideGapSpaces = 2;
// A gap after a run's last glyph this share of a bare space wide or wider
// separates its word from the next run's.
constexpr double kRunEndWordGapSpaces = 0.75;
// Character spacing wider than this (per unit of size) does not space
// letters: it places characters apart, as in table rows drawn as one string
// whose kerns pull some characters back together.
constexpr double kWidestLetterSpacing = 1.0;

bool isBlankChar(uint16_t code) { return VKIsUnicodeSpace(code) || VKIsTabChar(code); }

bool isLetterOrDigit(uint16_t code) { return ardix::platform::IsLetterOrDigit(code); }

// Registers a run's characters in groups that share one tracking, turning
// gaps drawn as displacements into inserted spaces and wide gaps into tabs.
class RunSpacingAnalysis {
 public:
  RunSpacingAnalysis(VKPDFContext *context, VKPDFPageObject *run, VKPDFTextLine *line)
      : context_(context), run_(run), line_(line), text_(run->text) {
    size_ = text_.state.fontSize;
    horizontalScale_ = text_.horizontalScale;
    characterSpacingPerSize_ = text_.state.characterSpacing;
    wordSpacingPerSize_ = text_.state.wordSpacing;
    characterSpacing_ = characterSpacingPerSize_ * size_;
    wordSpacing_ = wordSpacingPerSize_ * size_;
    noSpaceWidth_ = (text_.font.flags & kVKPDFRunFontNoSpaceWidth) != 0;
    const double spaceWidth = noSpaceWidth_ || text_.fontSpaceWidthPerSize == 0
                                  ? line->spaceMetrics.spaceWidth
                                  : text_.fontSpaceWidthPerSize * size_;
    expectedSpace_ = horizontalScale_ * spaceWidth + wordSpacing_;
    if (VKPDFIsTextRun(run)) {
      runGlyphs_ = VKPDFRunChars(run);
      runGlyphCount_ = VKPDFRunCharCount(run);
    }
  }

  double glyphByGlyph(int32_t glyphCount, double largestAdjustment);
  double runAtOnce(int32_t glyphCount);
  double columnAtOnce(int32_t glyphCount);

 private:
  VKPDFTextChar &character(int32_t position) {
    return VKPDFLineChars(line_)[line_->runStart + position];
  }
  // The run's own character at index, read from the run's glyphs while the
  // index lies among them (they do not change while the run is analysed);
  // past them, that of the run going on after it.
  uint16_t runCharAt(int32_t index) const {
    if (runGlyphs_ != nullptr && index >= 0 && index < runGlyphCount_)
      return runGlyphs_[index].code;
    return VKPDFRunCharAt(context_, run_, index);
  }
  // A length per unit of size (0 for a run without size).
  double perSize(double length) const { return size_ != 0 ? length / size_ : 0; }
  bool inLine(int32_t position) const {
    return line_->runStart + position < VKPDFLineCharCount(line_);
  }
  bool rightToLeftMark(int32_t position) {
    const VKPDFTextChar &glyph = character(position);
    return (glyph.flags & (kVKPDFCharArabic | kVKPDFCharHebrew)) != 0 &&
           ardix::platform::IsCombiningMark(glyph.code);
  }

  struct LeftwardStep {
    bool leftwards = false;      // a right-to-left glyph or cluster stepping left
    bool withinCluster = false;  // a letter or mark followed by a mark of its cluster
    double advance = 0;          // the cluster's advance up to this glyph
    double nextWidth = 0;        // the width of the glyph after the cluster
  };
  // How the glyph at position steps when right-to-left text was drawn
  // leftwards in reading order.
  LeftwardStep leftwardStep(int32_t position, int32_t count) {
    LeftwardStep step;
    const VKPDFTextChar &glyph = character(position);
    // Punctuation among right-to-left letters drawn leftwards steps
    // leftwards with them.
    const bool rightToLeft = (glyph.flags & (kVKPDFCharArabic | kVKPDFCharHebrew)) != 0;
    if (!rightToLeft && !(rightToLeftRun_ && glyph.advance < 0 && !isLetterOrDigit(glyph.code) &&
                          !isBlankChar(glyph.code)))
      return step;
    int32_t first = position;
    while (first > 0 && rightToLeftMark(first)) --first;
    int32_t last = position;
    while (last + 1 < count && inLine(last + 1) && rightToLeftMark(last + 1)) ++last;
    double advance = 0;
    for (int32_t index = first; index <= last; ++index) advance += character(index).advance;
    if (!(advance < 0)) return step;
    step.leftwards = true;
    step.withinCluster = position < last;
    for (int32_t index = first; index <= position; ++index)
      step.advance += character(index).advance;
    step.nextWidth = last + 1 < count && inLine(last + 1) ? glyphWidthFrom(last + 1, count)
                                                          : followingGlyphWidth(first);
    return step;
  }

  // The natural width of the glyph whose records start at position: a
  // glyph written as several characters advances on its last one.
  double glyphWidthFrom(int32_t position, int32_t count) {
    double width = 0;
    for (int32_t index = position; index < count && inLine(index); ++index) {
      width += character(index).naturalAdvance;
      if ((character(index).flags & kVKPDFCharNotMeasured) == 0 ||
          character(index).naturalAdvance != 0)
        break;
    }
    return width;
  }

  // The width of the first glyph of the run that goes on where this one
  // ends; the glyph at position's own when none does.
  double followingGlyphWidth(int32_t position) {
    const VKPDFPageObject *next = VKPDFTextRunAfter(context_, run_);
    const VKPDFTextChar *glyphs = VKPDFRunChars(next);
    if (next != nullptr && glyphs != nullptr && next->text.placementMode == kVKPDFRunContinues) {
      double width = 0;
      for (int32_t index = 0; index < VKPDFRunCharCount(next); ++index) {
        width += glyphs[index].naturalAdvance;
        if ((glyphs[index].flags & kVKPDFCharNotMeasured) == 0 || glyphs[index].naturalAdvance != 0)
          break;
      }
      if (width > 0) return width;
    }
    return character(position).naturalAdvance;
  }

  // A right-to-left letter with its marks at the end of a run, which a run
  // of its own follows or which ends the line: where the text goes on is
  // settled with the next run (a word gap, a word drawn left of it), not in
  // the letter's spacing. A letter drawn leftwards steps back over nothing
  // there, and the marks drawn over it advance nothing.
  bool endsRightToLeftRun(int32_t position, int32_t count) {
    const VKPDFTextChar &glyph = character(position);
    if ((glyph.flags & (kVKPDFCharArabic | kVKPDFCharHebrew)) == 0 || rightToLeftMark(position))
      return false;
    int32_t last = position;
    while (last + 1 < count && inLine(last + 1) && rightToLeftMark(last + 1)) ++last;
    return last + 1 >= count && last > position;
  }

  // The run's record is built at its first registration; later ones take
  // only the tracking and its flag anew, the rest of the text state staying
  // as it is while the run is analysed.
  void registerCharacters(int32_t count) {
    text_.tracking = tracking_;
    if (!recordBuilt_) {
      VKPDFBuildCharAttributes(context_, &text_, &record_);
      recordBuilt_ = true;
    }
    VKPDFRegisterRetrackedCharAttributes(context_, &text_, &record_, count);
  }
  void flush() {
    waitingTrackings_ = 0;
    if (waiting_ == 0) return;
    registerCharacters(waiting_);
    waiting_ = 0;
  }
  // Adds a glyph to the waiting group, first registering the group when the
  // glyph's tracking is too far from its mean.
  void wait(const VKPDFTextChar &glyph, double tracking) {
    if (waiting_ > 0 && std::fabs(tracking - tracking_) > kGroupTracking) flush();
    ++waiting_;
    waitingTrackings_ += tracking;
    tracking_ = waitingTrackings_ / waiting_;
    offset_ += glyph.advance;
  }
  // Inserts a character right behind the one at position; false when the
  // line did not grow.
  bool insertBehind(int32_t position, uint16_t code, double width) {
    const int32_t before = VKPDFLineCharCount(line_);
    VKPDFAppendTextChar(context_, line_, code, line_->runStart + position + 1, width);
    return VKPDFLineCharCount(line_) == before + 1;
  }

  void takeFirstSpace(const VKPDFTextChar &space);
  // The rule for a gap too wide for tracking; true when a tab was inserted.
  bool applyTabRule(int32_t position);
  // Registers the glyph with the tracking and inserts a space behind it;
  // true when inserted.
  // leftwardNextWidth: for right-to-left glyphs drawn leftwards, the width of
  // the glyph after the gap; negative otherwise.
  bool insertSpace(int32_t position, double adjustment, double spaceTracking, double glyphTracking,
                   double leftwardNextWidth = -1);
  // The tracking of a space inserted for a gap of the given tracking after
  // a glyph: the glyph keeps the character spacing, and the space's width
  // with this tracking spans the rest, so that a line drawn again is as
  // wide as in the source (a justified line's spaces stretched or shrunk).
  double spanningTracking(double tracking) const {
    return tracking - characterSpacingPerSize_ - perSize(expectedSpace_ - wordSpacing_);
  }

  VKPDFContext *context_;
  VKPDFPageObject *run_;
  VKPDFTextLine *line_;
  VKPDFTextRecord &text_;
  double size_ = 0;
  double horizontalScale_ = 0;
  double characterSpacingPerSize_ = 0;
  double wordSpacingPerSize_ = 0;
  double characterSpacing_ = 0;
  double wordSpacing_ = 0;
  bool noSpaceWidth_ = false;
  double expectedSpace_ = 0;
  double tracking_ = 0;
  double offset_ = 0;            // of the current character within the run
  int32_t waiting_ = 0;          // characters not yet registered with tracking_
  double waitingTrackings_ = 0;  // the sum of their trackings
  bool rightToLeftRun_ = false;  // right-to-left letters go with the run

  // The run's own glyphs (null unless it is a text run) and its record.
  const VKPDFTextChar *runGlyphs_ = nullptr;
  int32_t runGlyphCount_ = 0;
  VKPDFCharAttributes record_{};
  bool recordBuilt_ = false;
};

void RunSpacingAnalysis::takeFirstSpace(const VKPDFTextChar &space) {
  VKPDFSpaceMetrics &metrics = line_->spaceMetrics;
  const double width = space.naturalAdvance;
  metrics.fontSpaceWidth = width;
  metrics.spaceWidth = width;
  text_.spaceMetrics = metrics;
  line_->spaceWidth = width + wordSpacing_ * horizontalScale_;
  line_->secondSpaceWidth = line_->spaceWidth;
  line_->characterSpacing = characterSpacing_ * horizontalScale_;
  line_->wordSpacing = wordSpacing_ * horizontalScale_;
  expectedSpace_ = width * horizontalScale_ + wordSpacing_;
  // Later runs in this font at this size find the measured space.
  if (metrics.cacheIndex < 0 || metrics.cacheIndex >= VKPDFSpaceMetricsCount(context_)) return;
  VKPDFSpaceMetricsEntry &entry = VKPDFSpaceMetricsEntries(context_)[metrics.cacheIndex];
  if (entry.fontID == text_.font.fontID &&
      VKDifferenceWithin(entry.fontSize, size_, kSpaceTolerance))
    entry.metrics = metrics;
}

bool RunSpacingAnalysis::applyTabRule(int32_t position) {
  flush();
  offset_ += character(position).advance;
  tracking_ = 0;
  registerCharacters(1);
  bool inserted = false;
  if (isBlankChar(line_->lastCharacter)) {
    character(position).code = kVKPDFTabChar;
    line_->lastCharacter = kVKPDFTabChar;
  } else if (insertBehind(position, kVKPDFTabChar, 0)) {
    registerCharacters(1);
    inserted = true;
  }
  // Stops are measured from the line's start; the run may start later.
  const VKPDFTabStop stop{{0, 0}, 0, line_->penX - line_->startX + offset_};
  VKPDFAddTabStop(context_, line_, &stop);
  return inserted;
}

bool RunSpacingAnalysis::insertSpace(int32_t position, double adjustment, double spaceTracking,
                                     double glyphTracking, double leftwardNextWidth) {
  tracking_ = glyphTracking;
  registerCharacters(1);
  offset_ += character(position).advance;
  if (!insertBehind(position, ' ', expectedSpace_ - adjustment)) return false;
  if (leftwardNextWidth >= 0) {
    // Right-to-left glyphs drawn leftwards: the space stands right of the
    // next glyph, in the gap, and steps on to that glyph, so that every
    // record keeps the place it is drawn at.
    const double step = character(position).advance;
    character(position).advance = step + leftwardNextWidth;
    character(position + 1).advance = -leftwardNextWidth;
  }
  tracking_ = spaceTracking;
  text_.state.textFlags |= kVKPDFRunExplicitTracking;
  registerCharacters(1);
  text_.state.textFlags &= ~kVKPDFRunExplicitTracking;
  tracking_ = 0;
  return true;
}

double RunSpacingAnalysis::glyphByGlyph(int32_t glyphCount, double largestAdjustment) {
  int32_t count = glyphCount;
  int32_t insertedCount = 0;
  // Whether right-to-left letters go with the run: its own, or those of the
  // line it goes on.
  // The line is read up to the run's end for every run, so the search stops
  // at the first such letter.
  const VKPDFTextChar *lineCharacters = VKPDFLineChars(line_);
  const int32_t scanned =
      lineCharacters != nullptr ? std::min(line_->runStart + count, VKPDFLineCharCount(line_)) : 0;
  for (int32_t index = 0; index < scanned && !rightToLeftRun_; ++index) {
    if ((lineCharacters[index].flags & (kVKPDFCharArabic | kVKPDFCharHebrew)) != 0)
      rightToLeftRun_ = true;
  }
  for (int32_t position = 0; position < count && inLine(position); ++position) {
    VKPDFTextChar &glyph = character(position);
    if (glyph.code == kVKPDFTabMarker) {
      glyph.code = kVKPDFTabChar;
    } else if (glyph.code < ' ' && glyph.code != kVKPDFTabChar) {
      glyph.code = ' ';
    }
    line_->lastCharacter = glyph.code == kVKPDFTabChar ? kVKPDFTabMarker : glyph.code;
    if (glyph.code == ' ' && line_->spaceMetrics.fontSpaceWidth == 0) takeFirstSpace(glyph);
    if ((glyph.flags & kVKPDFCharNotMeasured) != 0 || glyph.naturalAdvance == 0) {
      if (waiting_ > 0 && tracking_ != 0) flush();
      wait(glyph, 0);
      continue;
    }
    // Right-to-left glyphs drawn leftwards, in the order they are read,
    // step back over the next glyph's width: the gap between the two is the
    // step beyond that width. A letter with marks steps as one: the letter
    // to its marks, the last mark on to the next letter.
    const LeftwardStep leftward = leftwardStep(position, count);
    double tracking = 0;
    if (leftward.withinCluster || endsRightToLeftRun(position, count)) {
      tracking = 0;
    } else if (leftward.leftwards) {
      tracking = horizontalScale_ != 0
                     ? perSize(-leftward.advance / horizontalScale_ - leftward.nextWidth)
                     : 0;
    } else if (horizontalScale_ != 0) {
      tracking = perSize(glyph.advance / horizontalScale_ - glyph.naturalAdvance);
    }
    const double scale = context_->reconstruction->trackingScale;
    bool tabRule = tracking * scale > kVKPDFHighestScaledTracking;
    if (!tabRule && scale > 0 && tracking * scale < kVKPDFLowestScaledTracking)
      tracking = kVKPDFLowestScaledTracking / scale;
    const double gap = tracking * size_;
    const double adjustment = glyph.adjustment;
    const bool spaceSizedGap = gap > expectedSpace_ / 2 && gap < 2 * expectedSpace_;
    if (!tabRule && adjustment != 0 && VKIsTabChar(line_->lastCharacter)) tabRule = true;
    // A gap of more than two spaces after a letter, beyond the character
    // spacing, separates words: a space carries it, or a tab when its
    // tracking is out of range. As tracking alone the words would run on.
    // Character spacing too wide for letter spacing is part of the gap
    // between glyphs, also after the run's last one: appending has already
    // made that glyph's advance reach the next run on the line, or taken the
    // spacing off at the line's end.
    const bool placedApart = characterSpacingPerSize_ > kWidestLetterSpacing;
    const double letterSpacing = placedApart ? 0 : characterSpacing_;
    if (!tabRule && expectedSpace_ > 0 && !isBlankChar(glyph.code) &&
        gap - letterSpacing >= kWideGapSpaces * expectedSpace_) {
      flush();
      const double spaceTracking = perSize(gap - letterSpacing - expectedSpace_);
      if (VKPDFTrackingInRange(context_, spaceTracking) &&
          VKPDFTrackingInRange(context_, perSize(letterSpacing))) {
        const double nextWidth = leftward.leftwards ? leftward.nextWidth * horizontalScale_ : -1;
        if (insertSpace(position, 0, spaceTracking, perSize(letterSpacing), nextWidth)) {
          ++position;
          ++count;
          ++insertedCount;
        }
        continue;
      }
      tabRule = true;
    }
    if (tabRule) {
      if (applyTabRule(position)) {
        ++position;
        ++count;
        ++insertedCount;
      }
      continue;
    }
    bool insertion = false;
    bool plain = false;
    double spaceTracking = 0;
    if (adjustment != 0) {
      if (VKIsUnicodeSpace(line_->lastCharacter)) {
        // A space displaced further keeps the displacement and its word
        // spacing in its tracking: it is drawn as wide as the gap it leaves
        // (the cells of a table row written as one text array keep their
        // columns). Right-to-left text keeps measuring its gaps as before:
        // its glyphs step back or are read in another order than drawn.
        flush();
        tracking_ = leftward.leftwards || rightToLeftRun_
                        ? tracking - (wordSpacingPerSize_ + perSize(adjustment))
                        : tracking;
        registerCharacters(1);
        continue;
      }
      if (noSpaceWidth_) {
        plain = true;
      } else if (largestAdjustment != 0 && largestAdjustment >= expectedSpace_ &&
                 VKDifferenceWithin(gap, largestAdjustment, kSpaceTolerance)) {
        insertion = true;
        spaceTracking = spanningTracking(tracking);
      } else if (!spaceSizedGap) {
        plain = true;
      }
    } else {
      const uint16_t glyphCode = runCharAt(position - insertedCount);
      // A run that draws its spaces leaves no word gap between its glyphs,
      // but the gap after its last one, which appending made reach the next
      // run, lies outside what it draws: three quarters of a bare space or
      // more there parts words, unless the next run starts with a space of
      // its own. Right-to-left text keeps measuring its gaps as before: its
      // runs are read in another order than they are drawn.
      const bool wordGapAfterRun =
          position + 1 == count && !rightToLeftRun_ &&
          gap - letterSpacing >= kRunEndWordGapSpaces * (expectedSpace_ - wordSpacing_) &&
          !VKIsUnicodeSpace(runCharAt(glyphCount));
      const bool drawsItsGaps = noSpaceWidth_ && !wordGapAfterRun;
      if (drawsItsGaps || !spaceSizedGap || VKIsUnicodeSpace(glyphCode)) {
        wait(glyph, tracking);
        continue;
      }
    }
    if (!plain && !insertion) {
      // A gap of one space whose tracking, the word spacing taken off, is
      // no bare space's width is letter spacing. The expected space holds
      // the word spacing as well: compared with the bare width, every word
      // gap of a line justified by word spacing would be taken for letter
      // spacing and its words run together.
      if (VKDifferenceWithin(gap, expectedSpace_, kSpaceTolerance) &&
          std::fabs(perSize(expectedSpace_ - wordSpacing_) - (tracking - wordSpacingPerSize_)) >
              kSpaceTrackingDifference) {
        plain = true;
      } else {
        spaceTracking = spanningTracking(tracking);
        tracking -= wordSpacingPerSize_;
        insertion = true;
      }
    }
    if (insertion && VKPDFTrackingInRange(context_, characterSpacingPerSize_)) {
      flush();
      const double nextWidth = leftward.leftwards ? leftward.nextWidth * horizontalScale_ : -1;
      if (insertSpace(position, adjustment, spaceTracking, characterSpacingPerSize_, nextWidth)) {
        ++position;
        ++count;
        ++insertedCount;
      }
      continue;
    }
    wait(character(position), tracking);
  }
  flush();
  return tracking_;
}

double RunSpacingAnalysis::columnAtOnce(int32_t glyphCount) {
  // One tracking for the whole column: its glyphs stand evenly down it, and
  // a space of the column (an ideographic space) is a character like the
  // others, no gap to analyse.
  double extra = 0;
  int32_t measured = 0;
  for (int32_t position = 0; position < glyphCount && inLine(position); ++position) {
    const VKPDFTextChar &glyph = character(position);
    line_->lastCharacter = glyph.code;
    if ((glyph.flags & kVKPDFCharNotMeasured) != 0) continue;
    // Down a column the glyphs advance by their vertical metrics, which no
    // horizontal scaling changes.
    extra += glyph.advance - glyph.naturalAdvance;
    ++measured;
  }
  tracking_ = measured > 0 ? perSize(extra / measured) : 0;
  if (!VKPDFTrackingInRange(context_, tracking_)) tracking_ = 0;
  registerCharacters(glyphCount);
  text_.tracking = tracking_;
  return tracking_;
}

double RunSpacingAnalysis::runAtOnce(int32_t glyphCount) {
  tracking_ = characterSpacingPerSize_;
  for (int32_t position = 0; position < glyphCount && inLine(position); ++position) {
    const VKPDFTextChar &glyph = character(position);
    line_->lastCharacter = glyph.code;
    if (glyph.adjustment != 0) {
      flush();
      tracking_ = characterSpacingPerSize_ + perSize(glyph.adjustment);
      offset_ += glyph.adjustment;
    }
    offset_ += glyph.naturalAdvance * horizontalScale_ + characterSpacing_;
    if (VKIsUnicodeSpace(glyph.code)) offset_ += wordSpacing_;
    ++waiting_;
  }
  flush();
  tracking_ = characterSpacingPerSize_;
  text_.tracking = tracking_;
  return tracking_;
}

}  // namespace

double VKPDFAnalyzeRunSpacing(VKPDFContext *context, VKPageItem *frame, VKPDFPageObject *run,
                              VKPDFTextLine *line, int32_t glyphCount, double largestAdjustment) {
  VKPDFTextBlock *block = VKPDFCurrentTextBlock(context);
  if (glyphCount <= 0 || VKPDFIsTextFrame(nullptr, frame) == 0 || block == nullptr ||
      run == nullptr || line == nullptr || line->runStart < 0)
    return 0;
  VKPDFAdoptRunMetrics(context, line, run);
  RunSpacingAnalysis analysis(context, run, line);
  const VKPDFTextChar *glyphs = VKPDFRunChars(run);
  const bool column = glyphs != nullptr && (glyphs[0].flags & kVKPDFCharVertical) != 0;
  const double tracking = column ? analysis.columnAtOnce(glyphCount)
                          : (run->text.state.textFlags & kVKPDFRunFontFound) != 0
                              ? analysis.glyphByGlyph(glyphCount, largestAdjustment)
                              : analysis.runAtOnce(glyphCount);
  if ((run->text.state.textFlags & kVKPDFRunMarkWordEnds) != 0) {
    const uint16_t last = line->lastCharacter;
    const bool wordEnd =
        !VKIsUnicodeSpace(last) && !VKIsTerminalPunctuation(last) && !VKIsHyphenChar(last);
    line->flags =
        wordEnd ? line->flags | kVKPDFLineEndsInWord : line->flags & ~kVKPDFLineEndsInWord;
  } else {
    line->flags &= ~kVKPDFLineEndsInWord;
  }
  return tracking;
}
