/*
 * Names the glyphs of an embedded font by comparing their pictures, pixel by pixel, with those of
 * an installed font. One bitmap holds two equal cells, the embedded glyph in the left and its
 * rival in the right, and must be prepared before anything is drawn. VKMatchGlyph drives the rest:
 * it draws a glyph, measures its ink, stores its picture, tries the edited glyph set and then
 * ranks the installed glyphs. That order matters, as each step reads what the one before left in
 * the bitmap or the glyph. Flags on the glyphs keep finished steps from being repeated.
 */
#include "engine/pdf/content/glyphs/VKGlyphMatching.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "platform/text/Font.h"
#include "platform/text/UnicodeClasses.h"

namespace {

constexpr uint8_t kWhite = 255;
constexpr double kFontSize = 50.0;
constexpr int32_t kBoundsTolerance = 4;

// The address decides, so callers must pass the record's own member; a copy of the embedded font
// would be drawn in the installed cell.
bool isEmbedded(const VKGlyphConversionRec *record, const VKGlyphFont *glyphFont) {
  return glyphFont == &record->embedded;
}

const VKShortRect &cellOf(const VKGlyphConversionRec *record, const VKGlyphBitmap &bitmap,
                          const VKGlyphFont *glyphFont) {
  return isEmbedded(record, glyphFont) ? bitmap.embeddedCell : bitmap.installedCell;
}

void fillRect(VKGlyphBitmap &bitmap, const VKShortRect &rect, uint8_t value) {
  const int32_t top = std::max<int32_t>(rect.top, 0);
  const int32_t bottom = std::min<int32_t>(rect.bottom, bitmap.height);
  const int32_t left = std::max<int32_t>(rect.left, 0);
  const int32_t right = std::min<int32_t>(rect.right, bitmap.width);
  for (int32_t row = top; row < bottom; ++row) {
    if (left >= right) break;
    std::fill_n(bitmap.pixels.begin() + static_cast<int64_t>(row) * bitmap.bytesPerRow + left,
                right - left, value);
  }
}

// A pixel of the bitmap; outside it, white paper.
uint8_t pixelAt(const VKGlyphBitmap &bitmap, int32_t row, int32_t column) {
  if (row < 0 || row >= bitmap.height || column < 0 || column >= bitmap.width) return kWhite;
  return bitmap.pixels[static_cast<size_t>(row) * bitmap.bytesPerRow + column];
}

VKShortRect moved(const VKShortRect &rect, int32_t dx, int32_t dy) {
  VKShortRect result = rect;
  VKShortRectOffset(&result, static_cast<int16_t>(dx), static_cast<int16_t>(dy));
  return result;
}

// Latin up to Extended-A, general punctuation and the Latin ligatures such as fi (U+FB01).
// VKMatchGlyph accepts characters outside these ranges only on an identical picture in the same
// place.
bool inMatchRanges(uint16_t c) {
  return c <= 0x017F || (c >= 0x2000 && c <= 0x206F) || (c >= 0xFB00 && c <= 0xFB06);
}

// Whether the two glyphs advance alike, as shares of their ems: glyphs of
// one picture (a Hebrew vav and a dotless i, Latin and Cyrillic capitals)
// often differ here.
bool advancesAgree(const VKGlyphConversionRec *record, const VKGlyphInfo &embedded,
                   const VKGlyphInfo &installed) {
  const ardix::platform::Font *embeddedFont = record->embedded.font;
  const ardix::platform::Font *installedFont = record->installed.font;
  if (embeddedFont == nullptr || installedFont == nullptr) return true;
  const std::optional<int32_t> a =
      embeddedFont->glyphAdvance(static_cast<uint32_t>(embedded.glyphID));
  const std::optional<int32_t> b =
      installedFont->glyphAdvance(static_cast<uint32_t>(installed.glyphID));
  // An advance that cannot be had counts as agreeing, so missing data does not rule out an equal
  // picture.
  if (!a || !b) return true;
  // 0.005 em is 5 units in a font of 1000 units per em.
  constexpr double kAdvanceTolerance = 0.005;
  return std::fabs(*a / record->embedded.unitsPerEm - *b / record->installed.unitsPerEm) <=
         kAdvanceTolerance;
}

// The character an exact match stands for, for ranking equal pictures: a
// presentation form counts as its plain letter, so that the common letter
// wins over a regional one drawn alike (Arabic yeh over Farsi yeh).
uint32_t rankingCharacter(const VKGlyphChars &chars) {
  const std::u16string plain = ardix::platform::PlainLettersOfPresentationForm(chars.units[0]);
  return plain.empty() ? chars.units[0] : plain[0];
}

// The block of 256 characters an exact match's letter counts in; Latin
// letters and the punctuation of the matched ranges count in block 0, the
// kana, ideographs and full-width forms of CJK text all in block 0x30.
size_t blockOf(const VKGlyphChars &chars) {
  const uint32_t c = rankingCharacter(chars);
  if (c < 0x0180) return 0;
  if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF))
    return 0x30;
  // The high byte: Cyrillic U+0416 counts in block 4, Hebrew U+05D0 in block 5. The mask keeps the
  // result a valid index into the 256 counters of lettersMatched.
  return (c >> 8) & 0xFF;
}

// Inserts the candidate before the first entry with a strictly lower
// agreement; its position, or -1 when it was not kept.
int32_t insertCandidate(VKRankedList &list, const VKGlyphCandidate &candidate) {
  for (int32_t index = 0; index < kVKRankedCandidates; ++index) {
    const VKGlyphCandidate &entry = list.entries[index];
    // An installedIndex of 0 marks a free slot. Only a lower agreement gives way, so an equal
    // candidate lands behind those found earlier: 0.7 offered to the list 0.9, 0.7 goes third. A
    // candidate with agreement 0 does not take a free slot.
    if (entry.installedIndex == 0 || entry.agreement < candidate.agreement) {
      if (entry.installedIndex != 0 || candidate.agreement > 0) {
        std::move_backward(list.entries + index, list.entries + kVKRankedCandidates - 1,
                           list.entries + kVKRankedCandidates);
        list.entries[index] = candidate;
        return index;
      }
      return -1;
    }
  }
  return -1;
}

void moveToFront(VKRankedList &list, int32_t index) {
  if (index <= 0) return;
  const VKGlyphCandidate chosen = list.entries[index];
  std::move_backward(list.entries, list.entries + index, list.entries + index + 1);
  list.entries[0] = chosen;
}

}  // namespace

int32_t VKPrepareGlyphBitmap(VKGlyphConversionRec *record, VKGlyphBitmap *bitmap, bool antialias) {
  if (record == nullptr || bitmap == nullptr) return 0;
  // The first successful call settles the size and the anti-aliasing; later ones return here,
  // whatever antialias they pass.
  if (bitmap->ready) return 1;
  bitmap->fontSize = kFontSize;
  bitmap->boundsTolerance = kBoundsTolerance;
  bitmap->antialias = antialias;
  const VKGlyphFont &embedded = record->embedded;
  const VKGlyphFont &installed = record->installed;
  const double s1 = embedded.scale;
  const double s2 = installed.scale;
  // Rounds positive values to nearest, 33.6 to 34, while the installed font's box below is cut
  // down, 33.6 to 33.
  const auto embeddedValue = [](double value) {
    return static_cast<int32_t>(std::trunc(value + 0.5));
  };
  int32_t W = embeddedValue((embedded.boxRight - embedded.boxLeft) * s1);
  int32_t H = embeddedValue((embedded.boxBottom - embedded.boxTop) * s1);
  int32_t L = embeddedValue((embedded.ascent + embedded.descent) * s1);
  int32_t A = embeddedValue(embedded.ascent * s1);
  // Taking the larger value of both fonts gives the two cells one size and one baseline.
  if (installed.font != nullptr) {
    W = std::max(W,
                 static_cast<int32_t>(std::trunc((installed.boxRight - installed.boxLeft) * s2)));
    H = std::max(H,
                 static_cast<int32_t>(std::trunc((installed.boxBottom - installed.boxTop) * s2)));
    L = std::max(L, static_cast<int32_t>(std::trunc((installed.ascent + installed.descent) * s2)));
    A = std::max(A, embeddedValue(installed.ascent * s2));
  }
  // A hostile font box must not make a huge bitmap: glyphs at 50 pixels per
  // em fit in a few hundred pixels.
  W = std::clamp(W, 1, 1000);
  H = std::clamp(H, 1, 1000);
  // Gives a multiple of 4 that is 9 to 12 pixels more than W: 50 becomes (12 + 3) * 4 = 60. With
  // antialias the cell is half of that, 30.
  int32_t w = (W / 4 + 3) * 4;
  const int32_t h = (H / 4 + 3) * 4;
  if (antialias) w /= 2;
  bitmap->halfWidth = w;
  bitmap->cellHeight = h;
  bitmap->embeddedCell = {0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
  // Leaves room for glyphs that reach left of the origin: a scaled boxLeft of -5.2 gives 4.7 after
  // the absolute value, is cut to 4 and puts the pen at 4.5.
  bitmap->embeddedPenX = std::trunc(std::fabs(embedded.boxLeft * s1 + 0.5)) + 0.5;
  // Counted up from the bottom edge, while baselineRow counts down from the top. H = 60, L = 56
  // and A = 42 give h = 72, a pen at trunc(72 - 44.5) + 0.5 = 27.5 and a baselineRow of 44.
  bitmap->embeddedPenY = std::trunc(h - (A + (H - L) / 2.0 + 0.5)) + 0.5;
  bitmap->installedCell = moved(bitmap->embeddedCell, w, 0);
  // The pens lie exactly one cell width apart, so a position relative to its pen means the same in
  // both cells. VKMatchGlyph relies on this.
  bitmap->installedPenX = bitmap->embeddedPenX + w;
  bitmap->installedPenY = bitmap->embeddedPenY;
  bitmap->frame = bitmap->embeddedCell;
  bitmap->frame.right = static_cast<int16_t>(bitmap->installedCell.left + 2 * w);
  bitmap->baselineRow = static_cast<int32_t>(std::trunc(h - bitmap->embeddedPenY));
  bitmap->width = 2 * w;
  bitmap->height = h;
  bitmap->bytesPerRow = 2 * w;
  try {
    bitmap->pixels.assign(static_cast<size_t>(h) * 2 * w, kWhite);
  } catch (const std::bad_alloc &) {
    bitmap->pixels.clear();
    // The ready flag is still false here, so a later call tries the allocation again.
    return 0;
  }
  bitmap->fillValue = 0;
  bitmap->ready = true;
  return 1;
}

void VKPasteGlyphImage(VKGlyphConversionRec *record, const std::vector<uint8_t> *image,
                       const VKShortRect &rect) {
  if (record == nullptr || image == nullptr || image->empty()) return;
  VKGlyphBitmap &bitmap = record->matching;
  const int32_t width = rect.right - rect.left;
  const int32_t height = rect.bottom - rect.top;
  // The image is read row by row without gaps, so it must hold at least width * height bytes; the
  // product is taken in 64 bits so that it cannot overflow.
  if (width <= 0 || height <= 0 ||
      static_cast<int64_t>(width) * height > static_cast<int64_t>(image->size())) {
    return;
  }
  for (int32_t row = 0; row < height; ++row) {
    const int32_t y = rect.top + row;
    if (y < 0 || y >= bitmap.height) continue;
    for (int32_t column = 0; column < width; ++column) {
      const int32_t x = rect.left + column;
      if (x < 0 || x >= bitmap.width) continue;
      bitmap.pixels[static_cast<size_t>(y) * bitmap.bytesPerRow + x] =
          (*image)[static_cast<size_t>(row) * width + column];
    }
  }
}

void VKDrawGlyph(VKGlyphConversionRec *record, VKGlyphFont *glyphFont, VKGlyphInfo *glyph) {
  if (record == nullptr || glyphFont == nullptr || glyph == nullptr) return;
  VKGlyphBitmap &bitmap = record->matching;
  if (!bitmap.ready || bitmap.pixels.empty()) return;
  const VKShortRect &cell = cellOf(record, bitmap, glyphFont);
  // Wipes this cell alone: the glyph in the other cell must survive, as the two are compared side
  // by side.
  fillRect(bitmap, cell, kWhite);
  // The stored picture was copied from this bitmap by VKBuildRunTable, so pasting it at its ink
  // bounds replaces a fresh drawing.
  if (glyph->image && !glyph->image->empty()) {
    VKPasteGlyphImage(record, glyph->image.get(), glyph->inkBounds);
    return;
  }
  if (glyphFont->font == nullptr) return;
  ardix::platform::GreyPixels target;
  target.pixels = bitmap.pixels.data();
  target.width = bitmap.width;
  target.height = bitmap.height;
  target.bytesPerRow = bitmap.bytesPerRow;
  // Clipping to the cell keeps a wide glyph from spilling into its neighbour and spoiling the
  // comparison.
  target.clipLeft = cell.left;
  target.clipTop = cell.top;
  target.clipRight = cell.right;
  target.clipBottom = cell.bottom;
  const bool embedded = isEmbedded(record, glyphFont);
  glyphFont->font->drawGlyph(static_cast<uint32_t>(glyph->glyphID), bitmap.fontSize,
                             embedded ? bitmap.embeddedPenX : bitmap.installedPenX,
                             embedded ? bitmap.embeddedPenY : bitmap.installedPenY,
                             bitmap.antialias, (glyphFont->flags & kVKGlyphFontSlanted) != 0,
                             target);
}

// The glyph must be the one last drawn in its cell, since the bounds are read from the pixels.
// They are bitmap coordinates, so those of an installed glyph include the offset of the right
// cell.
void VKFindInkBounds(VKGlyphConversionRec *record, VKGlyphFont *glyphFont, VKGlyphInfo *glyph) {
  if (record == nullptr || glyphFont == nullptr || glyph == nullptr) return;
  if ((glyph->flags & kVKGlyphBoundsDone) != 0 || glyphFont->glyphs.empty()) return;
  const VKGlyphBitmap &bitmap = record->matching;
  if (bitmap.pixels.empty()) return;
  // Set after the checks above, so a glyph met without a bitmap can still be measured later.
  glyph->flags |= kVKGlyphBoundsDone;
  const VKShortRect &cell = cellOf(record, bitmap, glyphFont);
  const int32_t x0 = cell.left;
  const int32_t x1 = std::min<int32_t>(x0 + bitmap.halfWidth, bitmap.width);
  const auto rowHasInk = [&](int32_t row) {
    const uint8_t *line = bitmap.pixels.data() + static_cast<size_t>(row) * bitmap.bytesPerRow;
    return std::any_of(line + x0, line + x1, [](uint8_t pixel) { return pixel != kWhite; });
  };
  int32_t top = -1;
  for (int32_t row = 0; row < bitmap.cellHeight && row < bitmap.height; ++row) {
    if (rowHasInk(row)) {
      top = row;
      break;
    }
  }
  if (top < 0) {
    glyph->inkBounds = kVKNoInkRect;
    glyph->flags |= kVKGlyphBlank;
    // A glyph without ink becomes a space at once; VKMatchGlyph then decides it without any
    // comparison.
    glyph->chars = VKGlyphChars();
    glyph->chars.units[0] = 32;
    return;
  }
  // The scan from below stops short of the top row, so a glyph one row high keeps this value.
  // Bottom and right are exclusive: ink in columns 12 to 30 gives left 12 and right 31.
  int32_t bottom = top + 1;
  for (int32_t row = bitmap.height - 1; row > top; --row) {
    if (rowHasInk(row)) {
      bottom = row + 1;
      break;
    }
  }
  int32_t left = x1;
  int32_t right = x0;
  for (int32_t row = top; row < bottom; ++row) {
    const uint8_t *line = bitmap.pixels.data() + static_cast<size_t>(row) * bitmap.bytesPerRow;
    for (int32_t x = x0; x < x1; ++x) {
      if (line[x] != kWhite) {
        left = std::min(left, x);
        break;
      }
    }
    for (int32_t x = x1 - 1; x >= x0; --x) {
      if (line[x] != kWhite) {
        right = std::max(right, x + 1);
        break;
      }
    }
  }
  glyph->inkBounds = {static_cast<int16_t>(top), static_cast<int16_t>(left),
                      static_cast<int16_t>(bottom), static_cast<int16_t>(right)};
}

void VKBuildRunTable(VKGlyphConversionRec *record, VKGlyphFont *glyphFont, VKGlyphInfo *glyph) {
  if (record == nullptr || glyphFont == nullptr || glyph == nullptr) return;
  if ((glyph->flags & kVKGlyphRunsDone) != 0) return;
  // Set before the work, so neither a blank glyph nor a failed allocation is tried again.
  glyph->flags |= kVKGlyphRunsDone;
  if ((glyph->flags & kVKGlyphBlank) != 0 || VKIsEmptyInkRect(glyph->inkBounds)) return;
  const VKGlyphBitmap &bitmap = record->matching;
  const VKShortRect bounds = glyph->inkBounds;
  const int32_t width = bounds.right - bounds.left;
  const int32_t height = bounds.bottom - bounds.top;
  if (width <= 0 || height <= 0) return;
  std::shared_ptr<std::vector<uint8_t>> image;
  try {
    image = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(width) * height);
    glyph->runTable.assign(static_cast<size_t>(height), VKGlyphRunRow());
  } catch (const std::bad_alloc &) {
    image.reset();
    glyph->runTable.clear();
    return;
  }
  for (int32_t row = 0; row < height; ++row) {
    // A run holds its first and last ink column, both inclusive and counted from the left ink
    // edge: ink in columns 0 to 3 and 7 to 8 gives {0, 3} and {7, 8}.
    VKGlyphRunRow &runs = glyph->runTable[row];
    bool inRun = false;
    for (int32_t column = 0; column < width; ++column) {
      const uint8_t pixel = pixelAt(bitmap, bounds.top + row, bounds.left + column);
      (*image)[static_cast<size_t>(row) * width + column] = pixel;
      if (pixel != kWhite) {
        if (!inRun) {
          inRun = true;
          if (runs.runCount < kVKStoredRuns)
            runs.runs[runs.runCount][0] = static_cast<int16_t>(column);
          // Counting goes on past kVKStoredRuns, so runCount is the true number of runs while only
          // the first ones have their ends stored.
          ++runs.runCount;
        }
        if (runs.runCount <= kVKStoredRuns)
          runs.runs[runs.runCount - 1][1] = static_cast<int16_t>(column);
      } else {
        inRun = false;
      }
    }
  }
  glyph->image = std::move(image);
}

int32_t VKWithinTolerance(int32_t a, int32_t b, int32_t tolerance) {
  return std::abs(a - b) <= tolerance ? 1 : 0;
}

int32_t VKInkRectsClose(const VKShortRect &a, const VKShortRect &b, int32_t tolerance) {
  // Tolerance 0 switches the test off and lets everything through; it does not ask for equal
  // rectangles.
  if (tolerance == 0) return 1;
  return VKWithinTolerance(a.top, b.top, tolerance) &&
                 VKWithinTolerance(a.left, b.left, tolerance) &&
                 VKWithinTolerance(a.bottom, b.bottom, tolerance) &&
                 VKWithinTolerance(a.right, b.right, tolerance)
             ? 1
             : 0;
}

double VKCompareGlyphPixels(VKGlyphConversionRec *record, const VKShortRect &a,
                            const VKShortRect &b, VKGlyphCandidate *candidate) {
  const VKGlyphBitmap &bitmap = record->matching;
  ++record->comparisons;
  const int32_t width = std::max(a.right - a.left, b.right - b.left);
  const int32_t height = std::max(a.bottom - a.top, b.bottom - b.top);
  int32_t agreeing = 0;
  int32_t background = 0;
  int32_t whiteInBoth = 0;
  for (int32_t row = 0; row < height && a.top + row < bitmap.height && b.top + row < bitmap.height;
       ++row) {
    for (int32_t column = 0; column < width; ++column) {
      const uint8_t pa = pixelAt(bitmap, a.top + row, a.left + column);
      const uint8_t pb = pixelAt(bitmap, b.top + row, b.left + column);
      // Ink is exactly 0 here and any other value is background, whereas VKFindInkBounds takes all
      // but 255 as ink. The two readings coincide in a bitmap without grey.
      if (pa == 0 && pb == 0) {
        ++agreeing;
      } else if (pa != 0) {
        ++background;
        if (pb != 0) {
          ++agreeing;
          ++whiteInBoth;
        }
      }
    }
  }
  candidate->area = std::max(width, 0) * std::max(height, 0);
  candidate->agreeing = agreeing;
  candidate->whiteInBoth = whiteInBoth;
  // When every pixel agrees the quotient is n / n, exactly 1.0, so callers can test for equality
  // without a tolerance.
  candidate->agreement = candidate->area > 0 ? static_cast<double>(agreeing) / candidate->area : 0;
  candidate->backgroundAgreement =
      background > 0 ? static_cast<double>(whiteInBoth) / background : 0;
  return candidate->backgroundAgreement;
}

int32_t VKCompareWithEditedGlyph(VKGlyphConversionRec *record, VKGlyphInfo *glyph,
                                 VKEditedGlyph *entry) {
  if (record == nullptr || glyph == nullptr || entry == nullptr) return 0;
  const VKShortRect gb = glyph->inkBounds;
  VKShortRect eb = entry->bounds;
  // Joined at the left and bottom edges, the rectangles are equal only if their sizes are. As top,
  // left, bottom, right, {0, 0, 30, 30} moves 20 across and 10 down to fit {10, 20, 40, 50}.
  eb = moved(eb, gb.left - eb.left, gb.bottom - eb.bottom);
  if (!entry->image || entry->image->empty() || !(eb == gb)) return 0;
  const int32_t width = eb.right - eb.left;
  const int32_t height = eb.bottom - eb.top;
  if (width <= 0 || height <= 0 ||
      static_cast<int64_t>(width) * height != static_cast<int64_t>(entry->image->size())) {
    return 0;
  }
  VKGlyphBitmap &bitmap = record->matching;
  // The right cell serves as scratch space, so an installed glyph in it is lost and must be drawn
  // again before use. The glyph itself has to stand in the left cell.
  fillRect(bitmap, bitmap.installedCell, kWhite);
  const VKShortRect shifted = moved(eb, bitmap.halfWidth, 0);
  VKPasteGlyphImage(record, entry->image.get(), shifted);
  VKGlyphCandidate candidate;
  VKCompareGlyphPixels(record, gb, shifted, &candidate);
  if (candidate.agreement != 1.0) return 0;
  entry->bounds = gb;
  return 1;
}

int32_t VKMatchEditedGlyph(VKGlyphConversionRec *record, VKGlyphInfo *glyph) {
  if (record == nullptr || glyph == nullptr || record->glyphSet.entries.empty()) return 0;
  record->matching.fillValue = kWhite;
  VKEditedGlyph *decided = nullptr;
  for (int pass = 0; pass < 2 && decided == nullptr; ++pass) {
    for (VKEditedGlyph &entry : record->glyphSet.entries) {
      // The first pass takes entries with the glyph's own code, the second all others. An entry is
      // thus compared at most once, and the same code wins over an equal picture under another.
      if ((entry.code == glyph->code) != (pass == 0)) continue;
      if (VKCompareWithEditedGlyph(record, glyph, &entry) != 0) {
        decided = &entry;
        break;
      }
    }
  }
  record->matching.fillValue = 0;
  if (decided == nullptr || decided->chars.empty()) return 0;
  glyph->flags |= kVKGlyphDecided | kVKGlyphFromEditedSet;
  glyph->chars = decided->chars;
  glyph->glyphSetID = decided->id;
  glyph->spaceFlag = decided->spaceFlag;
  return 1;
}

// Returns 1 when a name was found: one from the edited set lands in glyph->chars, any other in
// record->suggestion. With apply 0 the edited set and the refinement are passed over and no
// installed glyph is marked as taken. A blank glyph is decided either way.
int32_t VKMatchGlyph(VKGlyphConversionRec *record, VKGlyphInfo *glyph, int32_t alreadyDrawn,
                     int32_t apply, VKRankedList *given) {
  if (record == nullptr || glyph == nullptr) return 0;
  const bool hasInstalled = record->installed.font != nullptr && !record->installed.glyphs.empty();
  // Without an installed font only the edited glyph set can name a glyph
  // that shows ink; a blank one is a space whatever else is known.
  const bool canName = hasInstalled || (apply != 0 && !record->glyphSet.entries.empty());
  // A glyph not yet measured goes on even so, since only drawing it shows whether it is blank.
  if (!canName && (glyph->flags & kVKGlyphBoundsDone) != 0 && (glyph->flags & kVKGlyphBlank) == 0)
    return 0;
  VKRankedList local;
  VKRankedList &list = given != nullptr ? *given : local;
  list = VKRankedList();
  record->suggestion = VKGlyphChars();
  VKGlyphBitmap &bitmap = record->matching;
  bool drawn = false;
  if ((glyph->flags & kVKGlyphBoundsDone) == 0) {
    VKDrawGlyph(record, &record->embedded, glyph);
    VKFindInkBounds(record, &record->embedded, glyph);
    VKBuildRunTable(record, &record->embedded, glyph);
    drawn = true;
  }
  if ((glyph->flags & kVKGlyphBlank) != 0) {
    record->suggestion.units[0] = 32;
    glyph->flags |= kVKGlyphDecided;
    return 1;
  }
  if (!canName) return 0;
  // Known bounds do not mean the glyph is in its cell, as another may have been drawn since. A
  // nonzero alreadyDrawn is the caller's word that it is still there.
  if (!drawn && alreadyDrawn == 0) VKDrawGlyph(record, &record->embedded, glyph);
  if (apply != 0 && VKMatchEditedGlyph(record, glyph) != 0) return 1;
  if (!hasInstalled) return 0;
  ++record->glyphsCompared;
  const int32_t epx = static_cast<int32_t>(std::trunc(bitmap.embeddedPenX));
  const int32_t epy = static_cast<int32_t>(std::trunc(bitmap.embeddedPenY));
  const int32_t ipx = static_cast<int32_t>(std::trunc(bitmap.installedPenX));
  const int32_t ipy = static_cast<int32_t>(std::trunc(bitmap.installedPenY));
  // Bounds relative to the pen make the two cells comparable. With pens at 4 and 64, ink starting
  // at 6 and at 66 lies 2 from its pen in both.
  const VKShortRect gb = moved(glyph->inkBounds, -epx, -epy);
  std::vector<VKGlyphInfo> &installed = record->installed.glyphs;
  bool exact = false;
  // Exact matches: the first found, and the best of those that advance
  // as the glyph does: the letter of the script the font has shown most
  // of, Latin on a tie, then the lowest character (the common letter over
  // a regional one drawn alike, Arabic yeh over Farsi yeh).
  std::optional<VKGlyphCandidate> firstExact;
  std::optional<VKGlyphCandidate> bestExact;
  const std::array<int32_t, 256> &matched = record->lettersMatched;
  const int32_t mostMatched = *std::max_element(matched.begin(), matched.end());
  const auto better = [&](const VKGlyphCandidate &a, const VKGlyphCandidate &b) {
    const size_t blockA = blockOf(a.chars);
    const size_t blockB = blockOf(b.chars);
    if (matched[blockA] != matched[blockB]) return matched[blockA] > matched[blockB];
    if ((blockA == 0) != (blockB == 0)) return blockA == 0;
    return rankingCharacter(a.chars) < rankingCharacter(b.chars);
  };
  for (size_t index = record->installed.firstGlyph(); index < installed.size(); ++index) {
    VKGlyphInfo &candidateGlyph = installed[index];
    bool drawnNow = false;
    if ((candidateGlyph.flags & kVKGlyphBoundsDone) == 0) {
      // Glyphs without characters are never candidates: no need to draw them.
      if (candidateGlyph.chars.empty()) continue;
      // The bounds stay on the installed glyph, so later calls can run the tests below without
      // drawing and draw just the candidates that pass.
      VKDrawGlyph(record, &record->installed, &candidateGlyph);
      VKFindInkBounds(record, &record->installed, &candidateGlyph);
      drawnNow = true;
    }
    if ((candidateGlyph.flags & kVKGlyphBlank) != 0 || candidateGlyph.chars.empty()) continue;
    // With apply, an installed glyph already taken for an earlier glyph is out of the running.
    if (apply != 0 && (candidateGlyph.flags & kVKGlyphDecided) != 0) continue;
    const VKShortRect hb = moved(candidateGlyph.inkBounds, -ipx, -ipy);
    if (VKInkRectsClose(hb, gb, bitmap.boundsTolerance) == 0) continue;
    const uint16_t c = candidateGlyph.chars.units[0];
    const VKShortRect d = {
        static_cast<int16_t>(hb.top - gb.top), static_cast<int16_t>(hb.left - gb.left),
        static_cast<int16_t>(hb.bottom - gb.bottom), static_cast<int16_t>(hb.right - gb.right)};
    // A glyph of another script (Greek, Cyrillic, Hebrew, Arabic, CJK ...)
    // is named only by the very same picture in the very same place: its
    // look-alikes are not ranked. Leaving such glyphs out altogether would
    // leave a document in that script unreadable wherever its font has no
    // character map: its letters would go unnamed or take the nearest
    // Latin look-alike, even where the installed font holds their very
    // picture. A Latin letter drawn exactly as another script's (o and
    // omicron, A and Alpha) is not taken for it in Latin text: of such
    // twins the script the font has shown most of so far wins, Latin on a
    // tie (better, above); only twins read before the font has shown a
    // letter of its own script (both of a Greek text that begins "To")
    // stay Latin.
    const bool exactOnly = !inMatchRanges(c);
    if (exactOnly && !(d == VKShortRect())) continue;
    const int zeros = (d.top == 0) + (d.left == 0) + (d.bottom == 0) + (d.right == 0);
    const bool sameSize = VKShortRectIsEmpty(&d);
    const VKShortRect none;
    const bool near = VKShortRectNearlyEqual(&d, &none, 2);
    // Two edges in exactly the same place are enough to go on to the pixel comparison: differences
    // of {0, 0, 3, 3} count two zeros and pass.
    if (!sameSize && !near && zeros < 2) continue;
    if (!drawnNow) VKDrawGlyph(record, &record->installed, &candidateGlyph);
    VKGlyphCandidate candidate;
    candidate.installedIndex = static_cast<int32_t>(index);
    candidate.embeddedIndex = glyph->glyphIndex;
    candidate.embeddedCode = glyph->code;
    candidate.installedGlyphID = candidateGlyph.glyphID;
    candidate.installedCode = candidateGlyph.code;
    candidate.chars = candidateGlyph.chars;
    candidate.difference = d;
    VKCompareGlyphPixels(record, glyph->inkBounds, candidateGlyph.inkBounds, &candidate);
    if (exactOnly && candidate.agreement != 1.0) continue;
    insertCandidate(list, candidate);
    if (candidate.agreement == 1.0) {
      // Kept even when the advances differ, so an equal picture is still used if no exact
      // candidate advances like the glyph.
      if (!firstExact) firstExact = candidate;
      if (!advancesAgree(record, *glyph, candidateGlyph)) continue;
      if (!bestExact || better(candidate, *bestExact)) bestExact = candidate;
      // A glyph of the script the font has shown most of is the answer,
      // unless it is a presentation form, which regional letters share.
      const bool plain = rankingCharacter(candidate.chars) == c;
      // With 30 Greek and 12 Latin letters counted, a Latin o does not end the search, but an
      // omicron further on does. While all counters are 0, the first plain match with a fitting
      // advance ends it.
      if (plain && matched[blockOf(candidate.chars)] >= mostMatched) break;
    }
  }
  if (firstExact) {
    const VKGlyphCandidate chosen = bestExact ? *bestExact : *firstExact;
    if (apply != 0) {
      installed[chosen.installedIndex].flags |= kVKGlyphDecided;
      glyph->flags |= kVKGlyphDecided | kVKGlyphExactMatch;
      // Signs and punctuation are not counted, so they cannot tip the choice between scripts for
      // later glyphs.
      if (ardix::platform::IsLetterOrDigit(rankingCharacter(chosen.chars)))
        ++record->lettersMatched[blockOf(chosen.chars)];
    }
    if (!(list.entries[0].installedIndex == chosen.installedIndex)) {
      // Exact candidates share the agreement 1.0 and stand in the order found, so the chosen one
      // need not be first. It is put in front, and the last entry drops off.
      std::move_backward(list.entries, list.entries + kVKRankedCandidates - 1,
                         list.entries + kVKRankedCandidates);
      list.entries[0] = chosen;
    }
    exact = true;
  }
  if (!exact) {
    if (list.entries[0].installedIndex == 0) return 0;
    int32_t chosen = -1;
    for (int32_t index = 0; index < kVKRankedCandidates && list.entries[index].installedIndex != 0;
         ++index) {
      const VKGlyphCandidate &entry = list.entries[index];
      // The first good enough entry wins: 0.8 on either measure, or a Latin character among the
      // first five. A bullet (U+2022) with 0.78 and 0.75 is thus passed over for an e behind it
      // with 0.76.
      if (entry.agreement >= 0.8 || entry.backgroundAgreement >= 0.8 ||
          (index < 5 && entry.chars.units[0] < 0x0180)) {
        chosen = index;
        break;
      }
    }
    if (chosen < 0) return 0;
    moveToFront(list, chosen);
  }
  // An exact match needs no refinement: every pixel already agrees.
  if (apply != 0 && !exact) VKRefineGlyphMatch(record, glyph, &list);
  const VKGlyphCandidate &best = list.entries[0];
  record->suggestion = best.chars;
  glyph->matchIndex = best.installedIndex;
  // A match is decided when no second candidate was ranked or the ink lies in exactly the same
  // place. An inexact match failing both stays a suggestion here, though 1 is still returned.
  if (apply != 0 && (list.entries[1].installedIndex == 0 || best.difference == VKShortRect())) {
    glyph->flags |= kVKGlyphDecided;
    if (best.installedIndex > 0 && static_cast<size_t>(best.installedIndex) < installed.size()) {
      installed[best.installedIndex].flags |= kVKGlyphDecided;
    }
  }
  return 1;
}
