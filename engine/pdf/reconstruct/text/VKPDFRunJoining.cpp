/*
 * Merges right-to-left runs drawn glyph by glyph into the first run of their chain.
 * VKPDFJoinGlyphByGlyphRuns walks the page's objects once, keeping the index of the chain's first
 * run; VKPDFFindRunStarts supplies start points and followers, and VKPDFRunGoesOnGlyphByGlyph
 * decides from style and position whether a run goes on with the chain. The glyphs of a joined run
 * are appended to the chain, whose former last glyph gets a new advance. Joined runs are only
 * marked during the walk and removed together afterwards, so the indexes into starts and followers
 * hold until then.
 */
#include "engine/pdf/reconstruct/text/VKPDFRunJoining.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/reconstruct/text/VKPDFRightToLeftOrder.h"
#include "engine/pdf/reconstruct/text/VKPDFRunStarts.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"
#include "platform/text/UnicodeClasses.h"

namespace {

// How far, in ems, a mark may stand above or below the line and beside its
// letter; and how far the right end of a joined letter may lie from the
// start of the letter before it (joined letters overlap a little, and
// kerning moves them).
constexpr double kMarkReach = 0.5;
constexpr double kLetterReach = 0.35;
// Letters on one baseline lie this close (ems).
constexpr double kBaselineReach = 0.05;

// Both tests must hold. A combining mark not taken as right-to-left stops the search back for a
// letter, and the join is then refused.
bool isMark(const VKPDFTextChar &character) {
  return ardix::platform::IsCombiningMark(character.code) && VKPDFIsRightToLeftChar(character);
}

bool samePaint(const VKPDFPaint &a, const VKPDFPaint &b) {
  // Whether a colour was set just before the run says nothing of its paint.
  constexpr uint16_t kPainting =
      static_cast<uint16_t>(~(kVKPDFPaintColorsResolved | kVKPDFPaintFillSet));
  // A gradient on either side refuses the join, even when both runs have the same one.
  return a.fillColorId == b.fillColorId && a.fillColorSecondId == b.fillColorSecondId &&
         a.fillTint == b.fillTint && a.fillAlpha == b.fillAlpha &&
         a.strokeColorId == b.strokeColorId && a.strokeTint == b.strokeTint &&
         a.strokeWidth == b.strokeWidth && (a.flags & kPainting) == (b.flags & kPainting) &&
         a.gradientList == nullptr && b.gradientList == nullptr;
}

// A joined run lives on only as glyphs in the chain's record, so whatever differed here would be
// lost. Clip paths are compared by pointer: equal paths held in two objects count as different.
bool sameStyle(const VKPDFPageObject &a, const VKPDFPageObject &b) {
  const VKPDFTextRecord &first = a.text;
  const VKPDFTextRecord &second = b.text;
  return first.font.fontID == second.font.fontID && first.state.fontSize == second.state.fontSize &&
         first.horizontalScale == second.horizontalScale &&
         first.verticalScale == second.verticalScale && first.textFlags == second.textFlags &&
         first.state.textFlags == second.state.textFlags &&
         samePaint(first.textPaint, second.textPaint) && a.clipPaths == b.clipPaths &&
         a.layerId == b.layerId && a.objectFlags == b.objectFlags &&
         a.annotationId == b.annotationId;
}

bool upright(const VKPDFPageObject &object) {
  const VKPDFTextRecord &text = object.text;
  return object.kind == kVKPDFObjectText && text.characters != nullptr &&
         text.characters->count() > 0 && text.state.rotation == 0 && text.state.skew == 0 &&
         (text.state.textFlags &
          (kVKPDFRunNegativeHorizontalScale | kVKPDFRunNegativeVerticalScale)) == 0 &&
         text.horizontalScale > 0 && text.state.fontSize > 0;
}

// The characters must have been checked for null first. The pointer leads into the data's own
// buffer, so fetch it again after an append.
const VKPDFTextChar *charsOf(const VKPDFPageObject &run) {
  return reinterpret_cast<const VKPDFTextChar *>(run.text.characters->bytes());
}

}  // namespace

bool VKPDFRunGoesOnGlyphByGlyph(const VKPDFPageObject &earlier, const VKPoint &earlierStart,
                                const VKPDFPageObject &later, const VKPoint &laterStart) {
  if (!upright(earlier) || !upright(later) || !sameStyle(earlier, later)) return false;
  const VKPDFTextChar *glyphs = charsOf(earlier);
  const auto count = static_cast<int32_t>(earlier.text.characters->count());
  // Steps back over the marks to the letter they belong to; base ends at -1 when the run holds
  // nothing but marks.
  int32_t base = count - 1;
  while (base >= 0 && isMark(glyphs[base])) --base;
  if (base < 0 || !VKPDFIsRightToLeftChar(glyphs[base])) return false;
  double baseX = earlierStart.x;
  // Leaves out the letter's own advance and those of its marks, so baseX is where the letter
  // itself starts.
  for (int32_t index = 0; index < base; ++index) baseX += glyphs[index].advance;
  const double size = earlier.text.state.fontSize;
  const double baseWidth = glyphs[base].naturalAdvance * earlier.text.horizontalScale;
  const VKPDFTextChar &first = charsOf(later)[0];
  // Measured from the start of the chain, not from its last glyph, so a letter drawn after a
  // lowered mark still matches the baseline.
  const double rise = std::fabs(laterStart.y - earlierStart.y);
  if (isMark(first)) {
    // For 10-point text and a letter 5.5 wide at 394.5, a mark may start from 389.5 to 405 and lie
    // up to 5 above or below.
    return rise <= kMarkReach * size && laterStart.x >= baseX - kMarkReach * size &&
           laterStart.x <= baseX + baseWidth + kMarkReach * size;
  }
  if (!VKPDFIsRightToLeftChar(first) || rise > kBaselineReach * size) return false;
  // Letters run leftwards, so the new letter's right end should meet the old one's start: one 5.5
  // wide at 389 ends at 394.5, exactly there, and 3.5 either way is allowed at 10 points.
  const double right = laterStart.x + first.naturalAdvance * later.text.horizontalScale;
  return std::fabs(right - baseX) <= kLetterReach * size;
}

void VKPDFJoinGlyphByGlyphRuns(VKPDFContext *context, VKPDFPage *page) {
  if (context == nullptr || page == nullptr || page->objects == nullptr) return;
  VKPDFRunStarts runs = VKPDFFindRunStarts(page);
  VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  const int64_t count = VKPDFPageObjectCount(page->objects);
  std::vector<bool> joined(static_cast<size_t>(count), false);
  int64_t chain = -1;
  for (int64_t index = 0; index < count; ++index) {
    VKPDFPageObject &run = records[index];
    if (run.kind == kVKPDFObjectPageEnd) break;
    // A text run without characters is passed over and leaves the chain open.
    if (run.kind != kVKPDFObjectText || run.text.characters == nullptr ||
        run.text.characters->count() == 0) {
      // Anything drawn between two runs keeps them apart.
      if (run.kind != kVKPDFObjectText) chain = -1;
      continue;
    }
    const VKPoint start = runs.starts[static_cast<size_t>(index)];
    // A run that does not go on with the chain starts a new one, so every run with characters is
    // either joined or becomes a chain's first.
    if (chain < 0 || runs.following[static_cast<size_t>(chain)] != index ||
        !VKPDFRunGoesOnGlyphByGlyph(records[chain], runs.starts[static_cast<size_t>(chain)], run,
                                    start)) {
      chain = index;
      continue;
    }
    // The chain's last glyph steps to where this run starts; the run's
    // glyphs follow it.
    VKPDFPageObject &target = records[chain];
    VKData *characters = target.text.characters;
    // At least 1, since only a run with characters becomes a chain; the last kept glyph below
    // therefore exists.
    const int64_t kept = characters->count();
    const int64_t added = run.text.characters->count();
    void *slots = characters->appendElements(added, false);
    if (slots == nullptr) {
      // Stops joining, but the runs joined so far are still removed below, because their glyphs
      // already stand in a chain.
      context->pageErrorCode = kVKStatusMemoryFull;
      break;
    }
    // Fetched after the append, which may have moved the buffer.
    auto *glyphs = reinterpret_cast<VKPDFTextChar *>(characters->bytes());
    std::copy(charsOf(run), charsOf(run) + added, glyphs + kept);
    double x = runs.starts[static_cast<size_t>(chain)].x;
    // Stops before the last kept glyph, giving the place where that glyph starts.
    for (int64_t at = 0; at + 1 < kept; ++at) x += glyphs[at].advance;
    VKPDFTextChar &last = glyphs[kept - 1];
    const double step = start.x - x;
    // The adjustment takes up the change in advance, divided by the scale because it is held
    // unscaled. With a letter at 394.5, its mark at 396 and the next letter at 389, the letter
    // steps 1.5 and the mark -7.
    last.adjustment += (step - last.advance) / target.text.horizontalScale;
    last.advance = step;
    // The runs after this one that follow it follow the chain now.
    const int64_t next = runs.following[static_cast<size_t>(index)];
    // Without this a third glyph would not be recognised as the chain's follower and the word
    // would break after two.
    runs.following[static_cast<size_t>(chain)] = next;
    joined[static_cast<size_t>(index)] = true;
  }
  // The joined runs leave the list; the rest keep their order.
  VKPDFRemoveJoinedRuns(page, joined);
}
