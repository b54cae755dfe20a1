// Mark shapes: a glyph is cut into segments separated by empty rows; the
// last segment followed by an empty row (the mark above an accented letter)
// is classified, and the look-alike group of the best candidate gives the
// member with that mark.

#include <algorithm>
#include <cstdint>
#include <functional>

#include "engine/pdf/content/glyphs/VKGlyphMatching.h"

namespace {

constexpr int16_t kUnset = INT16_MAX;

bool within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

struct RowView {
  const VKGlyphRunRow *row;
  int32_t runs() const { return row->runCount; }
  int32_t start(int run) const { return row->runs[run][0]; }
  int32_t end(int run) const { return row->runs[run][1]; }
  bool thin() const { return row->runCount > 0 && end(0) - start(0) <= 1; }
};

// Outcome of one pair for a test.
enum class Pair { met, failed, passed };

// Runs the pairs of rows t ... b - 1 through a test; a failing first or last
// pair is tolerated when one of its rows is thin. True when no pair failed
// and at least one met the condition.
bool walkPairs(const VKGlyphInfo *glyph, int32_t t, int32_t b,
               const std::function<Pair(const RowView &, const RowView &)> &test) {
  bool anyMet = false;
  const auto &table = glyph->runTable;
  for (int32_t r = t; r <= b - 2; ++r) {
    if (r + 1 >= static_cast<int32_t>(table.size())) break;
    const RowView upper{&table[r]};
    const RowView lower{&table[r + 1]};
    const Pair outcome = test(upper, lower);
    if (outcome == Pair::met) {
      anyMet = true;
    } else if (outcome == Pair::failed) {
      if ((r == t || r == b - 2) && (upper.thin() || lower.thin())) continue;
      return false;
    }
  }
  return anyMet;
}

bool shortRectUnset(const VKShortRect &rect) { return rect.top == kUnset || rect.left == kUnset; }

}  // namespace

int32_t VKClassifyMarkShape(const VKGlyphInfo *glyph, const VKShortRect &segment) {
  if (glyph == nullptr || shortRectUnset(segment) || segment.bottom <= segment.top) return 0;
  const int32_t t = segment.top;
  const int32_t b = segment.bottom;
  // Test 1 and 2: a slanted bar, one run a row.
  const auto slantTest = [&](int32_t low, int32_t high, bool *allUpright, int32_t *lastDe) {
    *allUpright = true;
    return walkPairs(glyph, t, b, [&](const RowView &u, const RowView &l) {
      if (u.runs() != 1) return Pair::failed;
      if (l.runs() != 1) return Pair::passed;
      const int32_t ds = l.start(0) - u.start(0);
      const int32_t de = l.end(0) - u.end(0);
      *lastDe = de;
      if (!within(ds, low, high) || !within(de, low, high)) return Pair::failed;
      // Rows that start at the segment's left edge make a dot or an
      // upright bar.
      if (!within(u.start(0) - segment.left, -2, 2) || !within(l.start(0) - segment.left, -2, 2)) {
        *allUpright = false;
      }
      return Pair::met;
    });
  };
  bool upright = true;
  int32_t lastDe = 0;
  if (slantTest(-2, 0, &upright, &lastDe)) {
    if (upright) return 11;
    // A bar whose start moved: an acute when it runs far enough.
    const auto &table = glyph->runTable;
    const int32_t last = std::min<int32_t>(b - 2, static_cast<int32_t>(table.size()) - 1);
    const int32_t d = table[last].runs[0][0] - table[t].runs[0][0];
    return !within(d, -4, 4) || !within(lastDe, -4, 4) ? 1 : 11;
  }
  if (slantTest(0, 2, &upright, &lastDe)) return 2;
  // Test 3: two parallel strokes.
  {
    bool haveGap = false;
    int32_t firstGap = 0;
    bool gapBroken = false;
    const bool holds = walkPairs(glyph, t, b, [&](const RowView &u, const RowView &l) {
      if (u.runs() != 2) return Pair::failed;
      if (l.runs() != 2) return Pair::passed;
      const int32_t gap = l.start(1) - l.end(0);
      if (!haveGap) {
        haveGap = true;
        firstGap = gap;
      } else if (std::abs(gap - firstGap) > 4) {
        gapBroken = true;
        return Pair::failed;
      }
      const bool ok = within(l.start(0) - u.start(0), -2, 2) &&
                      within(l.end(0) - u.end(0), -2, 2) &&
                      within(l.start(1) - u.start(1), -2, 2) && within(l.end(1) - u.end(1), -2, 2);
      return ok ? Pair::met : Pair::failed;
    });
    if (holds && !gapBroken) return 3;
  }
  // Test 4: an opening shape (circumflex).
  {
    bool haveGap = false;
    int32_t firstGap = 0;
    const bool holds = walkPairs(glyph, t, b, [&](const RowView &u, const RowView &l) {
      if (u.runs() == 0) return Pair::failed;
      if (u.runs() == 1 && l.runs() == 1) {
        return within(l.start(0) - u.start(0), -2, 2) && within(l.end(0) - u.end(0), 0, 2)
                   ? Pair::met
                   : Pair::failed;
      }
      if (u.runs() == 2 && l.runs() == 2) {
        const int32_t gap = l.start(1) - l.end(0);
        if (!haveGap) {
          haveGap = true;
          firstGap = gap;
        }
        const bool ok = within(l.start(0) - u.start(0), -2, 0) &&
                        within(l.end(0) - u.end(0), -2, 0) &&
                        within(l.start(1) - u.start(1), 0, 2) &&
                        within(l.end(1) - u.end(1), 0, 2) && gap >= firstGap;
        return ok ? Pair::met : Pair::failed;
      }
      return Pair::passed;
    });
    if (holds) return 4;
  }
  // Test 5: a wave (ring above), which needs a two-run pair.
  {
    bool twoRunMet = false;
    const bool holds = walkPairs(glyph, t, b, [&](const RowView &u, const RowView &l) {
      if (u.runs() == 0) return Pair::failed;
      if (u.runs() == 1 && l.runs() == 1) {
        return within(l.start(0) - u.start(0), -4, 4) && within(l.end(0) - u.end(0), -4, 4)
                   ? Pair::met
                   : Pair::failed;
      }
      if (u.runs() == 2 && l.runs() == 2) {
        const bool ok =
            within(l.start(0) - u.start(0), -4, 4) && within(l.end(0) - u.end(0), -4, 4) &&
            within(l.start(1) - u.start(1), -4, 4) && within(l.end(1) - u.end(1), -4, 4);
        if (ok) twoRunMet = true;
        return ok ? Pair::met : Pair::failed;
      }
      return Pair::passed;
    });
    if (holds && twoRunMet) return 6;
  }
  // Test 6: tilde.
  {
    const bool holds = walkPairs(glyph, t, b, [&](const RowView &u, const RowView &l) {
      if (u.runs() == 0) return Pair::failed;
      if (u.runs() == 1 && l.runs() == 1) {
        return within(l.start(0) - u.start(0), -2, 2) && within(l.end(0) - u.end(0), 0, 2)
                   ? Pair::met
                   : Pair::failed;
      }
      if (u.runs() == 2 && l.runs() == 2) {
        const bool ok = within(l.start(0) - u.start(0), -2, 2) &&
                        within(l.end(0) - u.end(0), -2, 2) &&
                        within(l.start(1) - u.start(1), 0, 2) && within(l.end(1) - u.end(1), 0, 2);
        return ok ? Pair::met : Pair::failed;
      }
      return Pair::passed;
    });
    if (holds) return 5;
  }
  return 0;
}

void VKAnalyseGlyphShape(VKGlyphConversionRec *record, VKGlyphFont *glyphFont, VKGlyphInfo *glyph) {
  if (record == nullptr || glyphFont == nullptr || glyph == nullptr) return;
  if ((glyph->flags & kVKGlyphBoundsDone) == 0) {
    VKDrawGlyph(record, glyphFont, glyph);
    VKFindInkBounds(record, glyphFont, glyph);
  }
  if ((glyph->flags & (kVKGlyphBlank | kVKGlyphShapeDone)) != 0 || glyphFont->glyphs.empty() ||
      record->matching.pixels.empty()) {
    return;
  }
  glyph->flags |= kVKGlyphShapeDone;
  VKBuildRunTable(record, glyphFont, glyph);
  if (glyph->runTable.empty()) return;
  VKShortRect segment = kVKNoInkRect;
  for (size_t index = 0; index < glyph->runTable.size(); ++index) {
    const int16_t row = static_cast<int16_t>(index);
    segment.top = std::min(segment.top, row);
    segment.bottom = std::max(segment.bottom, row);
    const VKGlyphRunRow &runs = glyph->runTable[index];
    if (runs.runCount == 0) {
      if (!shortRectUnset(segment) && segment.bottom != segment.top) {
        glyph->strokeBounds = segment;
        glyph->shapeClass = VKClassifyMarkShape(glyph, segment);
      }
      segment = kVKNoInkRect;
      continue;
    }
    const int32_t stored = std::min(runs.runCount, kVKStoredRuns);
    for (int32_t run = 0; run < stored; ++run) {
      segment.left = std::min(segment.left, runs.runs[run][0]);
      segment.right = std::max(segment.right, runs.runs[run][1]);
    }
  }
  glyph->runBounds = segment;
}

void VKRefineGlyphMatch(VKGlyphConversionRec *record, VKGlyphInfo *glyph, VKRankedList *list) {
  if (record == nullptr || glyph == nullptr || list == nullptr) return;
  VKGlyphCandidate &first = list->entries[0];
  if (first.installedIndex == 0 || first.chars.units[0] < 0x0080) return;
  if ((glyph->flags & kVKGlyphShapeDone) == 0)
    VKAnalyseGlyphShape(record, &record->embedded, glyph);
  if (VKIsEmptyInkRect(glyph->strokeBounds) || glyph->shapeClass == 0) return;
  // The final segment compared on its own. The embedded cell is cleared and
  // the segment drawn back from the glyph's picture, so that the comparison
  // sees the segment alone.
  if (!VKIsEmptyInkRect(glyph->runBounds) && !shortRectUnset(glyph->runBounds) && glyph->image) {
    VKGlyphInfo copy = *glyph;
    const VKShortRect &run = glyph->runBounds;
    copy.inkBounds = {static_cast<int16_t>(run.top + glyph->inkBounds.top),
                      static_cast<int16_t>(run.left + glyph->inkBounds.left),
                      static_cast<int16_t>(run.bottom + 1 + glyph->inkBounds.top),
                      static_cast<int16_t>(run.right + 1 + glyph->inkBounds.left)};
    copy.image.reset();
    VKGlyphBitmap &bitmap = record->matching;
    VKShortRect cell = bitmap.embeddedCell;
    for (int32_t row = cell.top; row < cell.bottom; ++row) {
      std::fill_n(
          bitmap.pixels.begin() + static_cast<int64_t>(row) * bitmap.bytesPerRow + cell.left,
          cell.right - cell.left, 255);
    }
    VKPasteGlyphImage(record, glyph->image.get(), glyph->inkBounds);
    // Only the final segment stays.
    for (int32_t row = cell.top; row < cell.bottom; ++row) {
      if (row >= copy.inkBounds.top && row < copy.inkBounds.bottom) continue;
      std::fill_n(
          bitmap.pixels.begin() + static_cast<int64_t>(row) * bitmap.bytesPerRow + cell.left,
          cell.right - cell.left, 255);
    }
    const VKGlyphChars saved = record->suggestion;
    VKRankedList fresh;
    if (VKMatchGlyph(record, &copy, 1, 0, &fresh) != 0 &&
        fresh.entries[0].agreement > list->entries[0].agreement) {
      *list = fresh;
    }
    record->suggestion = saved;
    // The whole glyph back in its cell.
    VKDrawGlyph(record, &record->embedded, glyph);
  }
  const uint16_t best = list->entries[0].chars.units[0];
  const VKLookAlikeEntry *table = VKLookAlikeTable();
  const VKLookAlikeEntry *group = nullptr;
  for (const VKLookAlikeEntry *entry = table; entry->character != 0;) {
    const VKLookAlikeEntry *start = entry;
    bool holds = false;
    for (; entry->character != 0; ++entry) holds = holds || entry->character == best;
    ++entry;  // past the group's end
    if (holds) {
      group = start;
      break;
    }
  }
  if (group == nullptr) return;
  const VKLookAlikeEntry *member = nullptr;
  for (const VKLookAlikeEntry *entry = group; entry->character != 0; ++entry) {
    if (entry->markClass == glyph->shapeClass) {
      member = entry;
      break;
    }
  }
  if (member == nullptr || member->character == best) return;
  const std::vector<VKGlyphInfo> &installed = record->installed.glyphs;
  int32_t found = -1;
  for (size_t index = record->installed.firstGlyph(); index < installed.size(); ++index) {
    if (installed[index].chars.units[0] == member->character) {
      found = static_cast<int32_t>(index);
      break;
    }
  }
  if (found < 0) return;
  for (int32_t index = 0; index < kVKRankedCandidates; ++index) {
    if (list->entries[index].installedIndex != 0 &&
        list->entries[index].chars.units[0] == member->character) {
      const VKGlyphCandidate chosen = list->entries[index];
      std::move_backward(list->entries, list->entries + index, list->entries + index + 1);
      list->entries[0] = chosen;
      return;
    }
  }
  VKGlyphCandidate added = list->entries[0];
  added.installedIndex = found;
  added.embeddedIndex = glyph->glyphIndex;
  added.embeddedCode = glyph->code;
  added.installedGlyphID = installed[found].glyphID;
  added.installedCode = installed[found].code;
  added.chars = installed[found].chars;
  std::move_backward(list->entries, list->entries + kVKRankedCandidates - 1,
                     list->entries + kVKRankedCandidates);
  list->entries[0] = added;
}
