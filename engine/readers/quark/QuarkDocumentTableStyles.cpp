// The borders a table style of a newer project gives one cell: the style's
// outer and inner borders, then its region rules in order (corner cells,
// first and last columns, column and row stripes, header and footer rows),
// and last the cell style named for the cell. Stored records are read only
// within their sizes.

#include <algorithm>
#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkItemRecord.h"

namespace vkReader {

namespace {

// These must match the sizes readTableStyles gives its records. Shorter records are skipped, which
// keeps the fixed offsets used below within bounds.
constexpr size_t kTableStyleSize = 578;
constexpr size_t kRegionRuleSize = 888;
constexpr size_t kCellRecordSize = 102;
constexpr size_t kCellStyleSize = 270;
constexpr int kBorderSize = 36;

// The values index the borders of a table style and both rule tables below, so their order is tied
// to the stored layout. Cell styles store right before bottom and are addressed by explicit
// offsets instead.
enum Side { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3, kInnerH = 4, kInnerV = 5 };

// Host-order loads of record fields, as the item record reads them.
constexpr auto *load32 = &QuarkItemRecord::load32;

// Which of a rule's borders reach which side of the cell.
struct Decisions {
  // Each name gives the cell's side first and the rule's border second: bottomFromTop puts the
  // rule's top border on this cell's bottom. Such crossed pairs serve cells just outside the
  // rule's region, which share an edge with it.
  bool topFromTop = false, leftFromLeft = false, bottomFromBottom = false, rightFromRight = false;
  bool bottomFromTop = false, topFromBottom = false, topFromInnerH = false, bottomFromInnerH = false;
  bool rightFromLeft = false, leftFromRight = false, leftFromInnerV = false, rightFromInnerV = false;
};

// For a region of a single cell, where all four sides are outer edges.
void inside(Decisions *d) { d->topFromTop = d->leftFromLeft = d->bottomFromBottom = d->rightFromRight = true; }

}  // namespace

// Overlays source on target field by field, so a rule can change the colour and leave the width
// from an earlier layer. The mask needs three readable bytes; with a null target or mask nothing
// changes.
void QuarkDocument::mergeBorder(QuarkBorder *target, const QuarkBorder &source, const uint8_t *mask,
                                int32_t widthDefault) {
  if (target == nullptr || mask == nullptr) return;
  // A set bit means the source does not define that field and the target keeps its own. With
  // mask[0] equal to 2, the width is taken over but the line style is not.
  const auto unset = [mask](int byte, int bit) { return (mask[byte] >> bit & 1) != 0; };
  if (!unset(0, 0)) {
    target->width = source.width;
    // A zero width is replaced only when the default is even and not zero: a default of 2 gives
    // 8192, while 0 or 1 leaves the width at 0. Region rules pass 0, so this concerns cell styles
    // only.
    if (source.width == 0 && widthDefault != 0 && widthDefault % 2 == 0) target->width = 8192;
  }
  if (!unset(0, 1)) target->lineStyle = source.lineStyle;
  if (!unset(1, 2)) target->colour = source.colour;
  if (!unset(1, 0)) target->shade = source.shade;
  if (!unset(1, 1)) target->opacity = source.opacity;
  if (!unset(1, 3)) target->fourth = source.fourth;
  if (!unset(2, 2)) target->gapColour = source.gapColour;
  if (!unset(2, 0)) target->gapShade = source.gapShade;
  if (!unset(2, 1)) target->gapOpacity = source.gapOpacity;
  if (!unset(2, 3)) target->ninth = source.ninth;
}

// Builds the borders in layers, each overwriting only what it defines: table style, region rules,
// then cell style. Returns 1 once the table style is found, even if no rule touches the cell; on 0
// the result is left as it was.
int32_t QuarkDocument::applyTableStyleBorders(VKTable *table, const VKTableCellRec *cell, int32_t tableStyleId,
                                              QuarkCellBorders *result) {
  if (table == nullptr || cell == nullptr || result == nullptr || !tableStyles || !cellStyles) return 0;
  const QuarkTableStyle *style = nullptr;
  // The first record with the id wins if several share it.
  for (const QuarkTableStyle &candidate : *tableStyles) {
    if (candidate.record.size() >= kTableStyleSize &&
        VKLoadLE32(candidate.record.data()) == static_cast<uint32_t>(tableStyleId)) {
      style = &candidate;
      break;
    }
  }
  if (style == nullptr) return 0;
  const VKTableRec &t = table->record;
  const int32_t H = t.HeaderRowCount;
  const int32_t B = t.BodyRowCount;
  const int32_t F = t.FooterRowCount;
  // Rows are numbered through all three parts. With H = 1, B = 4 and F = 1, row 0 is the header,
  // rows 1 to 4 the body, row 5 the footer, and R is 6.
  const int32_t R = H + B + F;
  const int32_t C = t.ColumnCount;
  const int32_t r = cell->row;
  const int32_t c = cell->column;

  QuarkBorder *out = result->sides;
  for (int k = 0; k < 6; ++k) out[k] = QuarkBorder();
  const uint8_t *s = style->record.data();
  // The borders follow three 32-bit values, the first being the id, so they start at 12 and the
  // sixth ends at 228.
  const auto styleBorder = [s](int k) { return QuarkBorder::fromBytes(s + 12 + kBorderSize * k); };
  if (r == 0) out[kTop] = styleBorder(kTop);
  if (c == 0) out[kLeft] = styleBorder(kLeft);
  if (r == R - 1) out[kBottom] = styleBorder(kBottom);
  if (c == C - 1) out[kRight] = styleBorder(kRight);
  const QuarkBorder innerH = styleBorder(kInnerH);
  out[kInnerH] = innerH;
  // Sides that don't lie on the table's edge take the inner border instead. In a table of one cell
  // none of these four apply and all sides keep the outer borders.
  if (r != 0) out[kTop] = innerH;
  if (r != R - 1) out[kBottom] = innerH;
  const QuarkBorder innerV = styleBorder(kInnerV);
  out[kInnerV] = innerV;
  if (c != 0) out[kLeft] = innerV;
  if (c != C - 1) out[kRight] = innerV;

  // Rule borders by side (top, left, bottom, right, inner horizontal, inner
  // vertical) and the offsets of their masks.
  static const int kRuleBorders[6] = {13, 49, 85, 121, 157, 193};
  // Masks are three bytes each and are stored with right (343) before bottom (346), unlike the
  // borders, so this table can't be replaced by a fixed step.
  static const int kRuleMasks[6] = {337, 340, 346, 343, 349, 352};
  // Order matters here: where two rules define the same field of the same side, the later one
  // stays.
  for (const std::vector<uint8_t> &rule : style->regionRules) {
    if (rule.size() < kRegionRuleSize) continue;
    const uint8_t *p = rule.data();
    const uint32_t type = VKLoadLE32(p);
    const auto border = [p](int k) { return QuarkBorder::fromBytes(p + kRuleBorders[k]); };
    const auto mask = [p](int k) { return p + kRuleMasks[k]; };
    const auto merge = [&](int into, int from) { mergeBorder(&out[into], border(from), mask(from), 0); };
    int32_t first = load32(p + 4);
    int32_t second = load32(p + 8);

    if (type == 15 || type == 16) {
      const bool header = type == 15;
      // The rule covers all rows of its part as one block. With two header rows, row 0 takes its
      // top border and row 1 its bottom one, and the edge between them takes the inner horizontal
      // border.
      const int32_t from = header ? 0 : H + B;
      const int32_t to = header ? H - 1 : R - 1;
      if (r >= from && r <= to && (header ? H > 0 : F > 0)) {
        if (r == from) merge(kTop, kTop);
        if (c == 0) merge(kLeft, kLeft);
        if (r == to) merge(kBottom, kBottom);
        if (c == C - 1) merge(kRight, kRight);
        if (r != from) merge(kTop, kInnerH);
        if (r != to) merge(kBottom, kInnerH);
        if (C > 0 && c != 0) merge(kLeft, kInnerV);
        if (C > 0 && c != C - 1) merge(kRight, kInnerV);
      }
      if (header && r == H) merge(kTop, kBottom);
      if (!header && r == H + B - 1) merge(kBottom, kTop);
      continue;
    }
    // The remaining kinds act on body rows only. This also drops kind 0, which the reader stores
    // for codes it can't place.
    if (type < 1 || type > 14 || r < H || r > H + B - 1) continue;

    Decisions d;
    const int32_t firstBody = H;
    const int32_t lastBody = H + B - 1;
    // For a cell in a region one column wide: left and right are outer edges, while top and bottom
    // are outer only at the ends of the body.
    const auto columnInside = [&](bool atTop, bool atBottom) {
      d.leftFromLeft = d.rightFromRight = true;
      (atTop ? d.topFromTop : d.topFromInnerH) = true;
      (atBottom ? d.bottomFromBottom : d.bottomFromInnerH) = true;
    };
    const auto rowInside = [&](bool atLeft, bool atRight) {
      d.topFromTop = d.bottomFromBottom = true;
      (atLeft ? d.leftFromLeft : d.leftFromInnerV) = true;
      (atRight ? d.rightFromRight : d.rightFromInnerV) = true;
    };
    switch (type) {
      // Kinds 1 to 4 are the corners of the body, not of the table. With one header row, kind 1
      // styles row 1, column 0; the cell to its right takes the rule's right border on its left,
      // and the cell below takes the bottom border on its top.
      case 1:
        if (c == 0 && r == firstBody) inside(&d);
        if (c == 1 && r == firstBody) d.leftFromRight = true;
        if (c == 0 && r == firstBody + 1) d.topFromBottom = true;
        break;
      case 2:
        if (c == C - 1 && r == firstBody) inside(&d);
        if (c == C - 2 && r == firstBody) d.rightFromLeft = true;
        if (c == C - 1 && r == firstBody + 1) d.topFromBottom = true;
        break;
      case 3:
        if (c == 0 && r == lastBody) inside(&d);
        if (c == 1 && r == lastBody) d.leftFromRight = true;
        if (c == 0 && r == lastBody - 1) d.bottomFromTop = true;
        break;
      case 4:
        if (c == C - 1 && r == lastBody) inside(&d);
        if (c == C - 2 && r == lastBody) d.rightFromLeft = true;
        if (c == C - 1 && r == lastBody - 1) d.bottomFromTop = true;
        break;
      case 5:
        if (c == 0) columnInside(r == firstBody, r == lastBody);
        if (c == 1) d.leftFromRight = true;
        break;
      case 6:
        if (c == C - 1) columnInside(r == firstBody, r == lastBody);
        if (c == C - 2) d.rightFromLeft = true;
        break;
      case 7:
      case 8: {
        // Kind 7 styles the odd columns and kind 8 the even ones, counted from 0. Column 2 is
        // therefore styled under kind 8 and a neighbour under kind 7.
        const bool styled = (c % 2 == 1) == (type == 7);
        if (styled) {
          columnInside(r == firstBody, r == lastBody);
        } else if (type == 7) {
          d.rightFromLeft = true;
          if (c != 0) d.leftFromRight = true;
        } else {
          // An unstyled column is odd here, so it is at least 1 and has a styled column on its
          // left. Only the right side needs a check.
          d.leftFromRight = true;
          if (c != C - 1) d.rightFromLeft = true;
        }
        break;
      }
      case 9:
      case 10: {
        // The upper limit is raised to 1 because std::clamp needs its bounds in order. A stored 0
        // counts as 1 for both the stripe width W and the repeat distance P.
        const int32_t cap = std::max(C, 1);
        const int32_t W = std::clamp(first == 0 ? 1 : first, 1, cap);
        const int32_t P = std::clamp(second == 0 ? 1 : second, 1, cap);
        int32_t S;
        int32_t last;
        if (type == 9) {
          // The stripe opens each period. With P = 3 and W = 1, column 4 gets S = 3: it lies just
          // after that stripe and takes the rule's right border on its left. With P below 2 there
          // is a single stripe at column 0.
          S = P >= 2 ? P * (c / P) : 0;
          last = S + W - 1;
        } else if (P < 2) {
          S = C - W;
          last = C - 1;
        } else {
          // The stripe closes each period. With P = 3 and W = 1, column 4 gets S = 5 and lies just
          // before the stripe, while column 3 follows the previous stripe at column 2.
          S = P * (c / P) + (P - W);
          last = S + W - 1;
        }
        if (c >= S && c <= last) {
          (r == firstBody ? d.topFromTop : d.topFromInnerH) = true;
          (r == lastBody ? d.bottomFromBottom : d.bottomFromInnerH) = true;
          (c == S ? d.leftFromLeft : d.leftFromInnerV) = true;
          // The table may end within a stripe. With W = 2, P = 3 and C = 4, the stripe at column 3
          // would run to 4, so column 3 must take the outer right border.
          const bool rightEdge = type == 9 ? (c == last || c == C - 1) : c == last;
          (rightEdge ? d.rightFromRight : d.rightFromInnerV) = true;
        } else if (type == 9) {
          if (c == S + W) d.leftFromRight = true;
          if (c == S + P - 1 && c != C - 1) d.rightFromLeft = true;
        } else {
          if (c == S - 1) d.rightFromLeft = true;
          if (c == S - (P - W) && c != 0) d.leftFromRight = true;
        }
        break;
      }
      case 11:
      case 12: {
        // Rows are counted from the first body row, so adding a header row does not swap the
        // stripes. Kind 11 styles the odd ones, kind 12 the even ones.
        const bool odd = (r - firstBody) % 2 == 1;
        if (odd == (type == 11)) {
          rowInside(c == 0, c == C - 1);
        } else {
          if (r != firstBody) d.topFromBottom = true;
          if (r != lastBody) d.bottomFromTop = true;
        }
        break;
      }
      case 13:
      case 14: {
        const int32_t cap = std::max(B, 1);
        const int32_t W = std::clamp(first == 0 ? 1 : first, 1, cap);
        const int32_t P = std::clamp(second == 0 ? 1 : second, 1, cap);
        int32_t S;
        int32_t last;
        if (type == 13) {
          // Same scheme as for columns, measured from the first body row. With H = 1, P = 3 and W
          // = 2, row 5 gets S = 1 + 3 * (4 / 3) = 4 and is the second row of its stripe.
          S = P < 2 ? firstBody : firstBody + P * ((r - firstBody) / P);
          last = S + W - 1;
        } else if (P < 2) {
          S = firstBody + B - W;
          last = lastBody;
        } else {
          // With H = 1, P = 3 and W = 1, row 2 gets S = 3 and lies just above the stripe; row 4
          // gets S = 6 and lies just below the one at row 3.
          S = firstBody + P * ((r - firstBody) / P) + (P - W);
          last = S + W - 1;
        }
        if (r >= S && r <= last) {
          (r == S ? d.topFromTop : d.topFromInnerH) = true;
          (r == last ? d.bottomFromBottom : d.bottomFromInnerH) = true;
          (c == 0 ? d.leftFromLeft : d.leftFromInnerV) = true;
          (c == C - 1 ? d.rightFromRight : d.rightFromInnerV) = true;
        } else if (type == 13) {
          if (r == S + W) d.topFromBottom = true;
          // The last row before the next stripe, as the column stripes do.
          if (P >= 2 && r == S + P - 1 && r != lastBody) d.bottomFromTop = true;
        } else {
          if (r == S - 1 && r != firstBody) d.bottomFromTop = true;
          if (r == S - (P - W) && r != firstBody) d.topFromBottom = true;
        }
        break;
      }
      default: break;
    }
    // Under a header, the top of the first body row is left to the other layers, so a body rule
    // can't replace the edge it shares with the header.
    const bool headerTop = r == firstBody && H > 0;
    if (d.topFromTop && !headerTop) merge(kTop, kTop);
    if (d.leftFromLeft) merge(kLeft, kLeft);
    if (d.bottomFromBottom && !(r == lastBody && F > 0)) merge(kBottom, kBottom);
    if (d.rightFromRight) merge(kRight, kRight);
    if (d.bottomFromTop && !(r == lastBody && H > 0)) mergeBorder(&out[kBottom], border(kTop), mask(kTop), 0);
    if (d.topFromBottom && !headerTop) mergeBorder(&out[kTop], border(kBottom), mask(kBottom), 0);
    if (d.topFromInnerH && r != firstBody) merge(kTop, kInnerH);
    if (d.bottomFromInnerH && r != lastBody) merge(kBottom, kInnerH);
    // The mask belongs to the rule's border being copied, not to the side it lands on, so both
    // come from the same index.
    if (d.rightFromLeft) mergeBorder(&out[kRight], border(kLeft), mask(kLeft), 0);
    if (d.leftFromRight) mergeBorder(&out[kLeft], border(kRight), mask(kRight), 0);
    if (d.leftFromInnerV && c != 0) merge(kLeft, kInnerV);
    if (d.rightFromInnerV && c != C - 1) merge(kRight, kInnerV);
  }

  // The cell style named for this cell.
  const int32_t index = c >= 0 && r >= 0 ? r * std::max(C, 0) + c : -1;
  if (index >= 0 && static_cast<size_t>(index) < style->cellRecords.size()) {
    const std::vector<uint8_t> &entry = style->cellRecords[static_cast<size_t>(index)];
    if (entry.size() >= kCellRecordSize) {
      // An id that matches no cell style leaves the borders as the rules made them.
      const uint32_t cellStyleId = VKLoadLE32(entry.data() + 34);
      for (const std::vector<uint8_t> &cellStyle : *cellStyles) {
        if (cellStyle.size() < kCellStyleSize || VKLoadLE32(cellStyle.data()) != cellStyleId)
          continue;
        const uint8_t *p = cellStyle.data();
        // The default sits just ahead of the masks and is shared by all four sides. The inner
        // borders in the result are not touched here and stay those of the table style.
        const int32_t widthDefault = load32(p + 236);
        // Borders at 8 (top), 44 (left), 80 (right), 116 (bottom); masks at
        // 240, 243, 246, 249 in the same order.
        mergeBorder(&out[kTop], QuarkBorder::fromBytes(p + 8), p + 240, widthDefault);
        mergeBorder(&out[kLeft], QuarkBorder::fromBytes(p + 44), p + 243, widthDefault);
        mergeBorder(&out[kRight], QuarkBorder::fromBytes(p + 80), p + 246, widthDefault);
        mergeBorder(&out[kBottom], QuarkBorder::fromBytes(p + 116), p + 249, widthDefault);
        break;
      }
    }
  }
  return 1;
}

}  // namespace vkReader
