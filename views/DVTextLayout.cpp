/*
 * Fits text lines around exclusions and draws the leaders that fill tabs. The layout engine asks
 * DVTextContainer for a line fragment; the container takes the base class's answer and cuts it by
 * each exclusion in list order, handing back the part beyond an exclusion through the remaining
 * rectangle. When drawing, DVLayoutManager puts leaders down before the glyphs, if the container
 * is marked as having any, with positions from DVComputeLeader. setTextContainer resets the
 * exclusions and flags, so they have to be set after it.
 */
#include "views/DVTextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/model/classes/VKPageItem.h"
#include "platform/canvas/Canvas.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextAttributes.h"
#include "platform/text/TextShaping.h"
#include "views/DVPageViews.h"
#include "views/DVTextView.h"
#include "views/display/DVDisplayAttributeIDs.h"

using ardix::platform::AttributedString;
using ardix::platform::Canvas;
using ardix::platform::CanvasColor;
using ardix::platform::CanvasPoint;
using ardix::platform::CanvasRect;
using ardix::platform::LineMovementDirection;
using ardix::platform::LineSweepDirection;
using ardix::platform::TextAttributes;
using ardix::platform::TextRange;

namespace {

// A remaining part that would start this close to the right edge is dropped.
constexpr double kRightEdgeSlack = 47;
// No fragment is answered narrower or lower than this.
constexpr double kMinimumFragment = 5;

// Rectangles that only touch give an empty result. The negated comparisons also turn a NaN extent
// into an empty result instead of passing it on.
CanvasRect intersection(const CanvasRect &a, const CanvasRect &b) {
  const double left = std::max(a.x, b.x);
  const double top = std::max(a.y, b.y);
  const double right = std::min(a.x + a.width, b.x + b.width);
  const double bottom = std::min(a.y + a.height, b.y + b.height);
  if (!(right > left) || !(bottom > top)) return {};
  return {left, top, right - left, bottom - top};
}

bool hasArea(const CanvasRect &rect) { return rect.width > 0 && rect.height > 0; }

}  // namespace

// The exclusion pointer is dropped here, so a container bound to another view can't keep wrapping
// around the previous list.
void DVTextContainer::setTextContainer(DVBoxView *boxView, DVTextView *textView) {
  mTextBoxView = boxView;
  mDVTextView = textView;
  mExclusions = nullptr;
  isSimpleRect = true;
  hasTabLeader = false;
  paraRuleAboveOn = false;
  paraRuleBelowOn = false;
  setLineFragmentPadding(5.0);
}

// An empty result means that there is no room for the line. S stays the uncut fragment while R is
// narrowed, so a failed attempt on the left can start over from S.
CanvasRect DVTextContainer::lineFragmentRect(const CanvasRect &proposed, LineSweepDirection sweep,
                                             LineMovementDirection movement,
                                             CanvasRect *remaining) const {
  const CanvasRect S = TextContainer::lineFragmentRect(proposed, sweep, movement, remaining);
  CanvasRect R = S;
  if (S.width == 0 || S.height == 0) {
    R = proposed;
    R.width = width();
    if (R.width == 0 || proposed.height == 0) return {};
  }
  // Clears what the base class may have stored, so a remaining part is reported only when an
  // exclusion below really splits the line.
  if (remaining != nullptr) *remaining = {};
  // A line has to fit in full: at 290 with height 14 it would end at 304 and is refused by a
  // container 300 high.
  if (proposed.y + proposed.height > height()) return {};
  if (mExclusions == nullptr || mExclusions->empty()) return R;

  for (const DVTextExclusion &exclusion : *mExclusions) {
    if (!exclusion.wrappingBox) continue;
    const CanvasRect E{exclusion.x, exclusion.y, exclusion.width, exclusion.height};
    // The overlap is taken with the narrowed R, so an exclusion lying wholly in a part already cut
    // away has no further effect.
    const CanvasRect I = intersection(E, R);
    if (!hasArea(I)) continue;
    if (S.x < I.x) {
      // The exclusion starts right of the line's start: the left part.
      R.width = I.x - R.x;
      if (R.width >= kDVMinimumWrapFragment) {
        if (remaining != nullptr) {
          CanvasRect &M = *remaining;
          M.x = I.x + I.width;
          // In a container 200 wide the limit is 153: a remaining part starting at 160 is dropped,
          // one starting at 100 is kept and runs to the right edge of the proposal.
          if (M.x >= width() - kRightEdgeSlack) {
            M = {};
          } else {
            M.width = proposed.x + proposed.width - (I.x + I.width);
            M.y = S.y;
            M.height = S.height;
            if (!(M.width > 0) || !(M.height > 0)) M = {};
          }
        }
        continue;
      }
      // The left part was too narrow, so the full width comes back before the right part is
      // measured. For an exclusion from 20 to 100 on a line of 200, R then becomes 100 wide,
      // starting at 100.
      R = S;
    }
    // The part right of the exclusion.
    R.width = R.width - (I.x + I.width - R.x);
    R.x = I.x + I.width;
    if (R.width >= kDVMinimumWrapFragment) continue;
    // No room on either side: the line goes below the exclusion.
    R = {0, E.y + E.height + S.height, S.width, S.height};
    // An earlier exclusion may have stored a remaining part beside the old position, which no
    // longer belongs to the moved line.
    if (remaining != nullptr) *remaining = {};
    break;
  }
  CanvasRect answer = intersection(R, {0, 0, width(), height()});
  // This has to come before the minimum size is applied, or an empty intersection, such as a line
  // moved past the bottom, would come back as a 5 by 5 fragment.
  if (!hasArea(answer)) return {};
  answer.width = std::max(answer.width, kMinimumFragment);
  answer.height = std::max(answer.height, kMinimumFragment);
  return answer;
}

// The result is also stored in isSimpleRect, although the method is const. Any list that is set,
// even an empty one, makes the container not simple; without one, a frame path must be a plain
// rectangle.
bool DVTextContainer::isSimpleRectangularTextContainer() const {
  isSimpleRect = mExclusions == nullptr;
  if (isSimpleRect && mDVTextView != nullptr && mDVTextView->mPageItem != nullptr) {
    const VKPageItem *item = mDVTextView->mPageItem;
    if (item->appearance().framePath &&
        !(item->appearance().isRectangle && item->record.shapeCode == kVKPageItemShapeRectangle)) {
      isSimpleRect = false;
    }
  }
  return isSimpleRect;
}

// Without a usable size or position the result has no positions, which the caller takes as nothing
// to draw. A tab box 16 high gives size 12 and a step of exactly kDVLeaderStep.
DVLeaderLayout DVComputeLeader(const CanvasRect &tabBox, double endX) {
  DVLeaderLayout leader;
  const double size = std::floor(0.75 * tabBox.height);
  if (!(size > 0) || !std::isfinite(size) || !std::isfinite(endX) || !std::isfinite(tabBox.x))
    return leader;
  leader.size = size;
  leader.step = size / 12 * kDVLeaderStep;
  // A leader is never longer than the line is wide; this bounds the loop.
  constexpr int kMaxLeaderCharacters = 4096;
  // A character is placed only if its whole step ends before endX. With a step of 4 from 10 to 20
  // that gives 10 and 14; 18 would reach 22.
  for (double x = tabBox.x; endX > x + leader.step && leader.xs.size() < kMaxLeaderCharacters;
       x += leader.step)
    leader.xs.push_back(x);
  return leader;
}

void DVLayoutManager::drawGlyphsForGlyphRange(TextRange glyphRange, CanvasPoint origin,
                                              Canvas &canvas) {
  if (mVKDocumentPtr == nullptr) return;
  canvas.saveState();
  // The container is looked up from the first glyph alone, so the range is expected to stay within
  // one container.
  const auto *container =
      dynamic_cast<const DVTextContainer *>(textContainerForGlyphAtIndex(glyphRange.location));
  if (container != nullptr && container->mTextBoxView != nullptr && container->hasTabLeader) {
    canvas.saveState();
    drawTabLeaders(glyphRange, origin, container, canvas);
    canvas.restoreState();
  }
  LayoutManager::drawGlyphsForGlyphRange(glyphRange, origin, canvas);
  canvas.restoreState();
}

void DVLayoutManager::drawTabLeaders(TextRange glyphRange, CanvasPoint origin,
                                     const ardix::platform::TextContainer *container,
                                     Canvas &canvas) {
  const std::u16string &text = textStorage().string();
  const size_t glyphCount = numberOfGlyphs();
  const size_t end = std::min(glyphRange.end(), glyphCount);
  for (size_t index = glyphRange.location; index < end; ++index) {
    // Glyphs reach their characters through the clusters.
    const size_t character = characterIndexForGlyphAtIndex(index);
    if (character >= text.size() || text[character] != u'\t') continue;
    const CanvasPoint location = locationForGlyphAtIndex(index);
    const CanvasRect box = boundingRectForGlyphRange({index, 1}, container);
    // The leader ends where the next glyph starts. A tab that is the last glyph gets its own left
    // edge as the end, so it has no leader.
    const double endX = index + 1 < glyphCount ? positionOfGlyphAtIndex(index + 1).x : box.x;
    const TextAttributes &attributes = textStorage().attributes(character);

    // Only the first stop past the tab decides.
    auto style = ardix::platform::ParagraphStyleAttribute(attributes);
    if (!style || style->tabStops.empty()) continue;
    int32_t code = 0;
    for (const ardix::platform::TextTab &stop : style->tabStops) {
      if (!(stop.location > location.x)) continue;
      // A stop without this option still ends the search with code 0. The bound of 1e9 keeps the
      // conversion to int32_t in range, since converting a larger double would be undefined.
      auto found = stop.options.find(std::string(kDVLeaderStrID));
      if (found != stop.options.end() && std::isfinite(found->second) &&
          std::fabs(found->second) < 1e9)
        code = static_cast<int32_t>(found->second);
      break;
    }
    if (code == 0) continue;
    const DVLeaderLayout leader = DVComputeLeader(box, endX);
    if (leader.xs.empty()) continue;

    std::shared_ptr<const ardix::platform::Font> font = ardix::platform::FontAttribute(attributes);
    if (!font)
      font = std::shared_ptr<const ardix::platform::Font>(
          ardix::platform::DefaultTextFont()->withSize(leader.size));
    if (!font) continue;
    TextAttributes leaderAttributes;
    leaderAttributes[std::string(ardix::platform::NSFontAttributeName)] = font;
    leaderAttributes[std::string(ardix::platform::NSForegroundColorAttributeName)] =
        ardix::platform::ColorAttribute(attributes, ardix::platform::NSForegroundColorAttributeName)
            .value_or(CanvasColor{0, 0, 0, 1});
    // Kerning, baseline offset and superscript are set to zero so that the tab's own shifts can't
    // move the leader off its computed positions.
    leaderAttributes[std::string(ardix::platform::NSKernAttributeName)] = 0.0;
    leaderAttributes[std::string(ardix::platform::NSBaselineOffsetAttributeName)] = 0.0;
    leaderAttributes[std::string(ardix::platform::NSSuperscriptAttributeName)] = int64_t{0};
    const std::u16string pair = code == kDVUnderscoreLeader ? u"_" : u" .";
    const double ascender = font->ascender();
    const double descender = std::fabs(font->descender());
    // With a box from 0 to 20, ascender 10, descender 3 and no leading, y is 20 - 13 - 3 = 4.
    // Taking the absolute descender makes its sign irrelevant.
    const double y =
        box.y + box.height - std::floor(ascender + descender + font->leading() + 0.5) - descender;
    for (size_t turn = 0; turn < leader.xs.size(); ++turn) {
      // The two-character pattern alternates by position, so dots land on every second step,
      // beginning with the second; the underscore fills each step.
      const char16_t shown = pair.size() == 1 ? pair[0] : pair[turn % 2];
      if (shown == u' ') continue;  // a space draws nothing
      ardix::platform::DrawAttributedString(
          AttributedString(std::u16string(1, shown), leaderAttributes),
          {origin.x + leader.xs[turn], origin.y + y}, canvas);
    }
  }
}

void DVLayoutManager::disposeDVTextAttachments() {
  if (mVKDocumentPtr == nullptr) return;
  const AttributedString &text = textStorage();
  text.enumerateRuns({0, text.length()}, [](const TextAttributes &attributes, TextRange) {
    (void)ardix::platform::AttachmentAttribute(attributes);
  });
}
