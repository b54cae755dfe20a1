#include "engine/pdf/reconstruct/text/VKPDFVerticalColumns.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPage.h"
#include "engine/pdf/reconstruct/text/VKPDFRunStarts.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"
#include "platform/text/UnicodeClasses.h"

namespace {

// A vertically writing run's text goes down the page.
constexpr double kVerticalRotation = -90;
// The share of an em an upright glyph reaches above its baseline; the rest
// lies below it.
constexpr double kAscentShare = 0.88;
// How far, in ems, the glyphs of one column may stand from one another
// across it and along it (a glyph's origin is set by its own vertical
// metrics, a little above or below the pen).
constexpr double kAcrossColumn = 0.3;
constexpr double kBackUpColumn = 1.0;
constexpr double kDownColumn = 3.5;
constexpr int32_t kLeastColumnGlyphs = 3;
constexpr int32_t kMostUnitsPerGlyph = 2;

const VKPDFTextChar *charsOf(const VKPDFPageObject &run) {
  return reinterpret_cast<const VKPDFTextChar *>(run.text.characters->bytes());
}

bool hasCharacters(const VKPDFPageObject &object) {
  return object.kind == kVKPDFObjectText && object.text.characters != nullptr &&
         object.text.characters->count() > 0;
}

bool verticallyWritten(const VKPDFPageObject &run) {
  return hasCharacters(run) && (charsOf(run)[0].flags & kVKPDFCharVertical) != 0;
}

// A run of one upright glyph, unrotated: a glyph of a column set glyph by
// glyph.
bool uprightGlyph(const VKPDFPageObject &run) {
  if (!hasCharacters(run) || verticallyWritten(run)) return false;
  const VKPDFTextRecord &text = run.text;
  const int64_t count = text.characters->count();
  if (count > kMostUnitsPerGlyph || text.state.rotation != 0 || text.state.skew != 0 ||
      (text.state.textFlags &
       (kVKPDFRunNegativeHorizontalScale | kVKPDFRunNegativeVerticalScale)) != 0 ||
      !(text.state.fontSize > 0))
    return false;
  const VKPDFTextChar *characters = charsOf(run);
  for (int64_t index = 0; index < count; ++index) {
    if (!ardix::platform::IsUprightInVerticalText(characters[index].code)) return false;
  }
  return true;
}

// Whether the glyph run at `next` (starting at nextStart) goes on the column
// that starts at first (firstStart) and ends with the glyph at lastStart.
bool continuesColumn(const VKPDFPageObject &first, const VKPoint &firstStart,
                     const VKPoint &lastStart, const VKPDFPageObject &next,
                     const VKPoint &nextStart) {
  if (!uprightGlyph(next) || next.text.font.fontID != first.text.font.fontID ||
      next.text.state.fontSize != first.text.state.fontSize)
    return false;
  const double size = first.text.state.fontSize;
  const double step = nextStart.y - lastStart.y;
  return std::fabs(nextStart.x - firstStart.x) <= kAcrossColumn * size &&
         step > -kBackUpColumn * size && step < kDownColumn * size && nextStart.y > firstStart.y;
}

// The place on the page of the glyphs of a run that a vertically writing
// font shows from its origin down: from the origin's x as wide as an em,
// from an em above the origin down by its advances.
VKRect verticalRunBounds(const VKPDFPageObject &run, const VKPoint &start) {
  const double size = run.text.state.fontSize;
  double length = 0;
  const VKPDFTextChar *characters = charsOf(run);
  for (int64_t index = 0; index < run.text.characters->count(); ++index)
    length += characters[index].advance;
  const double top = start.y - size;
  return VKRect{top, start.x, top + std::max(length, size), start.x + size};
}

void unite(VKRect *bounds, const VKRect &other, bool first) {
  if (first) {
    *bounds = other;
    return;
  }
  bounds->top = std::min(bounds->top, other.top);
  bounds->left = std::min(bounds->left, other.left);
  bounds->bottom = std::max(bounds->bottom, other.bottom);
  bounds->right = std::max(bounds->right, other.right);
}

// Joins the glyph runs of one column into the first: its glyphs in the
// order they were drawn, each advancing by the column's mean step, the run
// turned and placed as a vertically writing font's run; false when the
// list did not grow.
bool makeColumn(VKPDFContext *context, VKPDFPageObject *records, const std::vector<int64_t> &column,
                const VKPDFRunStarts &runs) {
  VKPDFPageObject &target = records[column.front()];
  const double size = target.text.state.fontSize;
  const VKPoint top = runs.starts[static_cast<size_t>(column.front())];
  const VKPoint bottom = runs.starts[static_cast<size_t>(column.back())];
  const double step = (bottom.y - top.y) / static_cast<double>(column.size() - 1);
  VKRect bounds{};
  std::vector<VKPDFTextChar> glyphs;
  for (size_t at = 0; at < column.size(); ++at) {
    const VKPDFPageObject &run = records[column[at]];
    const VKPoint start = runs.starts[static_cast<size_t>(column[at])];
    double width = 0;
    const VKPDFTextChar *characters = charsOf(run);
    const int64_t count = run.text.characters->count();
    for (int64_t index = 0; index < count; ++index) {
      VKPDFTextChar glyph = characters[index];
      width += glyph.naturalAdvance * run.text.horizontalScale;
      // A glyph written as several units advances on its last one.
      glyph.advance = index + 1 < count ? 0 : step;
      glyph.adjustment = 0;
      glyph.drift = 0;
      glyph.flags |= kVKPDFCharVertical;
      glyphs.push_back(glyph);
    }
    const VKRect box{start.y - kAscentShare * size, start.x, start.y + (1 - kAscentShare) * size,
                     start.x + std::max(width, size)};
    unite(&bounds, box, at == 0);
  }
  VKData *characters = target.text.characters;
  characters->removeElements(characters->count(), 0);
  void *slots = characters->appendElements(static_cast<int64_t>(glyphs.size()), false);
  if (slots == nullptr) {
    context->pageErrorCode = kVKStatusMemoryFull;
    return false;
  }
  std::copy(glyphs.begin(), glyphs.end(), static_cast<VKPDFTextChar *>(slots));
  VKPDFTextRecord &text = target.text;
  text.state.rotation = kVerticalRotation;
  text.placementMode = kVKPDFRunAbsolute;
  text.origin = text.lineStartPoint = VKPoint{bounds.left, bounds.top + size};
  text.relativeMove = VKPoint{};
  target.bounds = bounds;
  return true;
}

}  // namespace

void VKPDFFindVerticalColumns(VKPDFContext *context, VKPDFPage *page) {
  if (context == nullptr || page == nullptr || page->objects == nullptr) return;
  const VKPDFRunStarts runs = VKPDFFindRunStarts(page);
  VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  const int64_t count = VKPDFPageObjectCount(page->objects);
  std::vector<bool> joined(static_cast<size_t>(count), false);
  std::vector<int64_t> column;
  auto closeColumn = [&]() {
    if (static_cast<int32_t>(column.size()) >= kLeastColumnGlyphs &&
        makeColumn(context, records, column, runs)) {
      for (size_t at = 1; at < column.size(); ++at) joined[static_cast<size_t>(column[at])] = true;
    }
    column.clear();
  };
  for (int64_t index = 0; index < count; ++index) {
    VKPDFPageObject &object = records[index];
    if (object.kind == kVKPDFObjectPageEnd) break;
    if (!hasCharacters(object)) {
      if (object.kind != kVKPDFObjectText) closeColumn();
      continue;
    }
    const VKPoint start = runs.starts[static_cast<size_t>(index)];
    if (verticallyWritten(object)) {
      closeColumn();
      object.bounds = verticalRunBounds(object, start);
      continue;
    }
    if (!column.empty() &&
        continuesColumn(records[column.front()], runs.starts[static_cast<size_t>(column.front())],
                        runs.starts[static_cast<size_t>(column.back())], object, start)) {
      column.push_back(index);
      continue;
    }
    closeColumn();
    if (uprightGlyph(object)) column.push_back(index);
  }
  closeColumn();
  // The joined glyph runs leave the list; the rest keep their order.
  VKPDFRemoveJoinedRuns(page, joined);
}
