/*
 * Cuts text runs where the next glyph stands far left of all that was drawn, so that each piece
 * can be placed by itself. VKPDFSplitRunsAtJumps goes through the page's objects from the last to
 * the first, gets the cuts of each upright run from VKPDFRunJumpPositions, and also asks
 * VKPDFRunReadOnRight whether the run continuing it should stand apart. The original record keeps
 * the first part and copies inserted after it take the others. Start points are worked out once,
 * before any advance or placement changes, and the later steps rely on them.
 */
#include "engine/pdf/reconstruct/text/VKPDFRunJumps.h"

#include <algorithm>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/reconstruct/text/VKPDFRightToLeftOrder.h"
#include "engine/pdf/reconstruct/text/VKPDFRunStarts.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"
#include "platform/text/UnicodeClasses.h"

namespace {

// In widths of the font's space; the larger of this and kJumpEms applies.
constexpr double kJumpSpaces = 3;
constexpr double kJumpEms = 0.75;
// How far a run read before a right-to-left run may reach into it.
constexpr double kReadOnRightOverlap = 1;

// The records of one glyph: a glyph written as several units advances on
// its last; combining marks after it stand over it.
int32_t clusterEnd(const VKPDFTextChar *characters, int32_t count, int32_t first) {
  // The result is the index of the cluster's last record, never less than first, so a caller that
  // goes on from the one after it always moves forward.
  int32_t last = first;
  while (last + 1 < count) {
    const VKPDFTextChar &next = characters[last + 1];
    // A zero advance says that the glyph goes on in the next record; the record that carries the
    // advance ends it.
    const bool unit = (characters[last].flags & kVKPDFCharNotMeasured) != 0 &&
                      characters[last].advance == 0 && (next.flags & kVKPDFCharNotMeasured) != 0;
    if (!unit && !ardix::platform::IsCombiningMark(next.code)) break;
    ++last;
  }
  return last;
}

// An unrotated, unflipped run with characters.
bool upright(const VKPDFPageObject &object) {
  // The font size is not tested here, since VKPDFRunJumpPositions finds no cuts for a size that is
  // not positive.
  const VKPDFTextRecord &text = object.text;
  return object.kind == kVKPDFObjectText && text.characters != nullptr &&
         text.characters->count() > 0 && text.state.rotation == 0 && text.state.skew == 0 &&
         (text.state.textFlags &
          (kVKPDFRunNegativeHorizontalScale | kVKPDFRunNegativeVerticalScale)) == 0 &&
         text.horizontalScale > 0;
}

// A part of a split run: a copy of the run that owns none of its lists but
// shares its paths, starts at x on the run's baseline and holds count
// characters from first.
bool makePart(VKPDFPageObject *part, const VKPDFPageObject &run, VKPoint at, int32_t first,
              int32_t count) {
  *part = run;
  // The assignment above copied bare pointers without taking references, so those that stay with
  // the original are cleared here.
  for (VKObject *&payload : part->payload) payload = nullptr;
  part->text.glyphs = nullptr;
  part->text.characters = nullptr;
  part->imageHolder = nullptr;
  part->image = nullptr;
  part->dashPattern = nullptr;
  part->paint.gradientList = nullptr;
  part->text.textPaint.gradientList = nullptr;
  part->modelObject = nullptr;
  // Two records now point to these paths, so the part takes a reference of its own.
  if (part->paths != nullptr) part->paths->retain();
  if (part->clipPaths != nullptr) part->clipPaths->retain();
  // The part must not depend on the pen position left by the run before it, so it gets a fixed
  // start and no relative move.
  part->text.placementMode = kVKPDFRunAbsolute;
  part->text.origin = part->text.lineStartPoint = at;
  part->text.relativeMove = VKPoint{};
  auto *characters = new VKData(sizeof(VKPDFTextChar), 0, count, count, false);
  void *slots = characters->appendElements(count, false);
  if (slots == nullptr) {
    characters->release();
    return false;
  }
  const auto *source = reinterpret_cast<const VKPDFTextChar *>(run.text.characters->bytes());
  std::copy(source + first, source + first + count, static_cast<VKPDFTextChar *>(slots));
  // The part takes over the reference made by new; on the failure path above it was released
  // instead.
  part->text.characters = characters;
  return true;
}

// The displacement that carried the jump does not belong to the part.
void endPartAtGlyph(VKPDFTextChar *last, double horizontalScale) {
  // The advance includes the scaled adjustment, so it is taken out before the field is cleared: an
  // advance of -40 with an adjustment of -45.5 at scale 1 becomes 5.5, the glyph's plain step.
  last->advance -= last->adjustment * horizontalScale;
  last->adjustment = 0;
}

}  // namespace

std::vector<int32_t> VKPDFRunJumpPositions(const VKPDFTextChar *characters, int32_t count,
                                           double size, double spaceWidth, double horizontalScale,
                                           double followingWidth) {
  std::vector<int32_t> positions;
  // Written as a negation so that a size that is not a number is turned away too.
  if (characters == nullptr || count < 1 || !(size > 0)) return positions;
  // For 10-point text with spaces 2.5 wide both measures give 7.5; with spaces 4 wide the three
  // spaces win with 12. A negative space width counts as 0, leaving the em to decide.
  const double reach = std::max(kJumpSpaces * std::max(spaceWidth, 0.0), kJumpEms * size);
  double x = 0;
  // The leftmost glyph start of the current part, measured like x from the start of the run.
  double leftmost = 0;
  for (int32_t first = 0; first < count;) {
    const int32_t last = clusterEnd(characters, count, first);
    // Adds the whole cluster, so x is now where the next glyph starts and no cut can fall between
    // a letter and its marks.
    for (int32_t index = first; index <= last; ++index) x += characters[index].advance;
    const int32_t next = last + 1;
    // With no run after this one, the last advance leads to no glyph and cannot be a jump.
    if (next >= count && followingWidth < 0) break;
    // The natural advance is the glyph's width; its own advance may contain a displacement.
    const double nextWidth =
        next < count ? characters[next].naturalAdvance * horizontalScale : followingWidth;
    const double nextRight = x + nextWidth;
    // With glyphs 5 wide and a reach of 7.5, advances 5 and -60 put the next right end at -50,
    // past -7.5, so index 2 starts a part. Advances 5 and -14 put it at -4, and the run goes on.
    if (nextRight < leftmost - reach) {
      positions.push_back(next);
      // The new part is measured from its own first glyph, so a second jump has to go beyond this
      // part, not the one before.
      leftmost = x;
    } else {
      leftmost = std::min(leftmost, x);
    }
    first = next;
  }
  return positions;
}

bool VKPDFRunReadOnRight(const VKPDFTextChar *characters, int32_t count, double start,
                         double horizontalScale, double followingStart) {
  if (characters == nullptr || count < 1) return false;
  bool leftwards = false;
  double x = start;
  double right = start;
  for (int32_t index = 0; index < count; ++index) {
    // The right edge is the furthest any glyph reaches, which for leftward text is usually found
    // near the first glyph.
    right = std::max(right, x + characters[index].naturalAdvance * horizontalScale);
    // The last glyph's advance is left out, as it leads to the following run and says nothing of
    // the direction within this one.
    if (index + 1 < count && characters[index].advance < 0 &&
        VKPDFIsRightToLeftChar(characters[index]))
      leftwards = true;
    x += characters[index].advance;
  }
  // If the glyphs reach to 369.6, a run starting at 368.6 or further right counts as standing on
  // the right.
  return leftwards && followingStart >= right - kReadOnRightOverlap;
}

void VKPDFSplitRunsAtJumps(VKPDFContext *context, VKPDFPage *page) {
  if (context == nullptr || page == nullptr || page->objects == nullptr) return;
  const int64_t objectCount = VKPDFPageObjectCount(page->objects);
  const VKPDFRunStarts runs = VKPDFFindRunStarts(page);
  const std::vector<VKPoint> &starts = runs.starts;
  const std::vector<int64_t> &following = runs.following;
  bool split = false;
  // From the last object back, so that the indexes still to visit stay put.
  for (int64_t index = objectCount - 1; index >= 0; --index) {
    VKPDFPageObject &run = VKPDFPageObjects(page->objects)[index];
    if (!upright(run)) continue;
    const auto count = static_cast<int32_t>(run.text.characters->count());
    const auto *characters = reinterpret_cast<const VKPDFTextChar *>(run.text.characters->bytes());
    const int64_t next = following[static_cast<size_t>(index)];
    VKPDFPageObject *continuing = nullptr;
    double followingWidth = -1;
    if (next >= 0) {
      VKPDFPageObject &candidate = VKPDFPageObjects(page->objects)[next];
      // Only a run placed by continuing from this one is moved by its last advance; one with a
      // position of its own needs no change.
      if (candidate.text.placementMode == kVKPDFRunContinues && upright(candidate)) {
        continuing = &candidate;
        followingWidth =
            reinterpret_cast<const VKPDFTextChar *>(candidate.text.characters->bytes())[0]
                .naturalAdvance *
            candidate.text.horizontalScale;
      }
    }
    std::vector<int32_t> cuts =
        VKPDFRunJumpPositions(characters, count, run.text.state.fontSize, run.text.spaceWidth,
                              run.text.horizontalScale, followingWidth);
    const VKPoint start = starts[static_cast<size_t>(index)];
    // A cut at count lies between this run and the next, not inside this one. It is taken off the
    // list, as it would otherwise make a part without characters.
    const bool followingApart = !cuts.empty() && cuts.back() == count;
    if (followingApart) cuts.pop_back();
    if (continuing != nullptr &&
        (followingApart || VKPDFRunReadOnRight(characters, count, start.x, run.text.horizontalScale,
                                               starts[static_cast<size_t>(next)].x))) {
      // The run after this one starts a part of its own where it stands.
      continuing->text.placementMode = kVKPDFRunAbsolute;
      continuing->text.origin = continuing->text.lineStartPoint = starts[static_cast<size_t>(next)];
      continuing->text.relativeMove = VKPoint{};
      // Comes after the following run has received its fixed start, so shortening this advance no
      // longer moves that run.
      endPartAtGlyph(&reinterpret_cast<VKPDFTextChar *>(run.text.characters->bytes())[count - 1],
                     run.text.horizontalScale);
    }
    if (cuts.empty()) continue;
    const auto parts = static_cast<int64_t>(cuts.size());
    if (page->objects->insertElements(parts, index + 1, true) == nullptr) {
      context->pageErrorCode = kVKStatusMemoryFull;
      return;
    }
    // The insertion may have moved the records, so the references taken above are not used past
    // this point.
    VKPDFPageObject *records = VKPDFPageObjects(page->objects);
    VKPDFPageObject &original = records[index];
    const auto *source = reinterpret_cast<VKPDFTextChar *>(original.text.characters->bytes());
    double x = start.x;
    int32_t position = 0;
    for (int64_t part = 0; part < parts; ++part) {
      const int32_t first = cuts[static_cast<size_t>(part)];
      // Sums the original advances, displacements included, to find where the part's first glyph
      // was drawn; the original must not be trimmed before this loop ends.
      for (; position < first; ++position) x += source[position].advance;
      // Cuts 2 and 4 in a run of six glyphs give parts of glyphs 2 to 3 and 4 to 5, while the
      // original keeps 0 and 1.
      const int32_t end = part + 1 < parts ? cuts[static_cast<size_t>(part + 1)] : count;
      VKPDFPageObject &made = records[index + 1 + part];
      if (!makePart(&made, original, VKPoint{x, start.y}, first, end - first)) {
        context->pageErrorCode = kVKStatusMemoryFull;
        return;
      }
      // The final part keeps its last advance as it stands, because a run that continues from it
      // may still be placed by it.
      if (part + 1 < parts) {
        auto *madeCharacters = reinterpret_cast<VKPDFTextChar *>(made.text.characters->bytes());
        endPartAtGlyph(&madeCharacters[end - first - 1], original.text.horizontalScale);
      }
    }
    auto *kept = reinterpret_cast<VKPDFTextChar *>(original.text.characters->bytes());
    endPartAtGlyph(&kept[cuts.front() - 1], original.text.horizontalScale);
    // Done last, since the parts are copied out of these characters.
    original.text.characters->removeElements(count - cuts.front(), cuts.front());
    split = true;
  }
  if (!split) return;
  VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  // The parts were copied with the original's index and later objects have moved on, so every
  // record is numbered anew by its place.
  for (int64_t index = 0; index < VKPDFPageObjectCount(page->objects); ++index)
    records[index].index = static_cast<int32_t>(index);
}
