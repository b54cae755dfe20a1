/*
 * Finds tables drawn as ruled grids on a page and folds each into one merged object.
 * VKPDFDetectTables walks the page's objects and hands the first rule of a possible grid to
 * detectFrom, which gathers the rules, builds cells, assigns edges, merges spans, places text and
 * shadings, and hides the parts. The order matters, because later steps read the edges and spans
 * that earlier ones wrote. Hiding deletes nothing: the object's kind moves to savedKind, from
 * which VKPDFUndoTable brings it back. VKPDFEdgePaint separately turns a rule's paint into the
 * stroke paint of an edge.
 */
#include "engine/pdf/reconstruct/tables/VKPDFTableDetection.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/model/classes/VKShape.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/reconstruct/VKPDFBlendRecognition.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/tables/VKPDFRulingLines.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

namespace {

constexpr int32_t kGroupMarker = 0x8000;
// Objects this near the growing candidate still belong to it.
constexpr double kNeighbourDistance = 9;
// An edge may end this much short of a cell's side.
constexpr double kEdgeSlack = 0.25;
// Stands for a pen position that no run has set yet. It lies far outside a page, so a run
// continuing from it fails the test against the table's bounds.
constexpr double kUnsetPosition = 2147483647.0;
// More cells than this make no table: the grid of a hostile page stays
// within bounds.
constexpr size_t kMostCells = 100 * 1000;
// Shapes this thin or thinner shade no cell (the table builder gives them
// no fill either).
constexpr double kThinShade = 4;

struct Detection {
  VKPDFContext *context;
  VKPDFPageRules &rules;

  VKPDFPageObject *object(int64_t index) const { return rules.object(index); }
  VKPDFRuleGeometry *rule(int64_t index) const { return rules.at(index); }
  int32_t ruleClass(int64_t index) const {
    const VKPDFRuleGeometry *geometry = rule(index);
    return geometry != nullptr ? geometry->ruleClass : kVKPDFNoRule;
  }
};

// Calling this on an object already hidden would save the empty kind over the real one and lose
// it, which is why hideIfVisible checks first.
void hide(VKPDFPageObject *object) {
  if (object == nullptr) return;
  object->savedKind = object->kind;
  object->kind = kVKPDFObjectEmpty;
}

void hideIfVisible(VKPDFPageObject *object) {
  if (object != nullptr && object->kind != kVKPDFObjectEmpty) hide(object);
}

// Clearing savedKind marks the object as no longer hidden, so an undo that meets it again through
// another cell leaves it alone.
void restore(VKPDFPageObject *object) {
  if (object == nullptr) return;
  object->kind = object->savedKind;
  object->savedKind = 0;
}

bool isFilled(const VKPDFPaint &paint) {
  return (paint.flags & (kVKPDFPaintFill | kVKPDFPaintFillSet)) != 0;
}
bool isStroked(const VKPDFPaint &paint) { return (paint.flags & kVKPDFPaintStroke) != 0; }

// A zero tableDetection switches detection off altogether. Otherwise tableDetectionGateOpen admits
// files of any producer, and without it only the producers listed here pass.
bool gateOpen(const VKPDFContext *context) {
  const VKPDFReconstructionState &state = *context->reconstruction;
  if (state.tableDetection == 0) return false;
  if (state.tableDetectionGateOpen != 0) return true;
  switch (context->producerCode) {
    case kVKPDFProducerInDesign:
    case kVKPDFProducerQuarkXPress:
    case kVKPDFProducerWord:
    case kVKPDFProducerPublisher:
      return true;
    default:
      return false;
  }
}

bool touches(const VKRect &p, const VKRect &g) {
  return p.left <= g.right && p.top <= g.bottom && p.right >= g.left && p.bottom >= g.top;
}

bool near(double a, double b, double t) { return std::fabs(a - b) <= t; }

// The rules from the candidate's first on, and the objects among and beside
// them; the last rule met becomes the candidate's last.
void gather(Detection &detection, VKPDFTable &table, VKRect &g) {
  bool squareSeen = false;
  for (int64_t index = table.first;; ++index) {
    VKPDFPageObject *p = detection.object(index);
    if (p == nullptr || p->kind == kVKPDFObjectPageEnd) break;
    // Classifying also grows g to take in the rule, so the tests below measure against the grid
    // found so far.
    const int32_t ruleClass = VKPDFClassifyRule(detection.rules, p, &g);
    if (ruleClass != kVKPDFNoRule) {
      VKPDFRuleGeometry &rule = *detection.rule(index);
      // After a square has been met, later rules are lengthened by their own thickness at both
      // ends: a 0.5 thick horizontal rule from 100 to 200 then runs from 99.5 to 200.5.
      if (ruleClass == kVKPDFRuleHorizontal && squareSeen) {
        rule.x1 -= rule.thickness;
        rule.x2 += rule.thickness;
      } else if (ruleClass == kVKPDFRuleVertical && squareSeen) {
        rule.y1 -= rule.thickness;
        rule.y2 += rule.thickness;
      } else if (ruleClass == kVKPDFRuleSquare) {
        squareSeen = true;
      }
      // Only rules move the end of the range. Text and shapes after the last rule stay outside it,
      // though placeContent can still put them in cells.
      table.last = index;
      continue;
    }
    VKRect common;
    const VKRect &b = p->bounds;
    const bool among =
        (p->kind & kGroupMarker) != 0 || VKRectIntersect(&b, &g, &common) || touches(b, g) ||
        near(b.left, g.right, kNeighbourDistance) || near(b.top, g.bottom, kNeighbourDistance) ||
        near(b.right, g.left, kNeighbourDistance) || near(b.bottom, g.top, kNeighbourDistance);
    if (!among) break;
  }
}

// Needs one grid position more than there are rows or columns: 100, 200, 300 and 400 bound three
// columns, the third running from 300 to 400. Returns false for an empty grid or one above
// kMostCells, before the cells are allocated.
bool makeCells(VKPDFTable &table, const std::vector<VKPDFGridPosition> &columns,
               const std::vector<VKPDFGridPosition> &rows) {
  const size_t count = static_cast<size_t>(table.rowCount) * static_cast<size_t>(table.columnCount);
  if (count == 0 || count > kMostCells) return false;
  table.cells.resize(count);
  for (int32_t r = 0; r < table.rowCount; ++r) {
    for (int32_t c = 0; c < table.columnCount; ++c) {
      VKPDFTableCell &cell = *table.cellAt(r, c);
      cell.row = r;
      cell.column = c;
      cell.bounds = VKRect{
          rows[static_cast<size_t>(r)].position, columns[static_cast<size_t>(c)].position,
          rows[static_cast<size_t>(r) + 1].position, columns[static_cast<size_t>(c) + 1].position};
    }
  }
  return true;
}

// The first rule in page order keeps the side. Later ones are hidden at once, before it is known
// whether the table stands, so giving the table up after this requires VKPDFUndoTable.
void offerEdge(Detection &detection, VKPDFTableCell &cell, int64_t &edge, int64_t index) {
  VKPDFPageObject *o = detection.object(index);
  if (edge != kVKPDFNoObject) {
    // A second rule on the same side draws over the first.
    if (edge != index) hideIfVisible(o);
    return;
  }
  edge = index;
  // An edge that covers a real part of the cell shades it too; a thin rule
  // merely touching it does not, so that the cell's own shading still can.
  VKRect common;
  if (!VKRectIntersect(&o->bounds, &cell.bounds, &common)) return;
  // The overlap must exceed kThinShade both ways. A shading over 100 by 20 of the cell can become
  // its fill as well as its edge, while a rule that overlaps it by 0.25 stays an edge only.
  if (common.right - common.left <= kThinShade || common.bottom - common.top <= kThinShade) return;
  int64_t *slot = o->kind == kVKPDFObjectRectangle ? &cell.fill
                  : o->kind == kVKPDFObjectImage   ? &cell.imageFill
                                                   : nullptr;
  if (slot == nullptr || *slot == index) return;
  if (*slot != kVKPDFNoObject) {
    hideIfVisible(o);
  } else {
    *slot = index;
  }
}

// The cell's side may lie short of the rule's start by kEdgeSlack: a side at 100 passes for a
// start of 100.2, one at 99.9 does not.
bool reachesLow(double side, double limit) {
  return side >= limit || near(side, limit, kEdgeSlack);
}
bool reachesHigh(double side, double limit) {
  return side <= limit || near(side, limit, kEdgeSlack);
}

// A long rule can serve every cell it runs along, and one between two rows is the bottom edge of
// the cells above and the top edge of those below. mergeSpans looks at both sides, so both must be
// recorded.
void assignEdges(Detection &detection, VKPDFTable &table) {
  for (int64_t index = table.first; index <= table.last; ++index) {
    const int32_t ruleClass = detection.ruleClass(index);
    if (ruleClass != kVKPDFRuleHorizontal && ruleClass != kVKPDFRuleVertical) continue;
    const VKPDFPageObject *o = detection.object(index);
    const VKPDFRuleGeometry &rule = *detection.rule(index);
    const double d = VKPDFRuleTolerance(o->lineWidth);
    for (VKPDFTableCell &cell : table.cells) {
      const VKRect &c = cell.bounds;
      if (ruleClass == kVKPDFRuleHorizontal) {
        if (!reachesLow(c.left, rule.x1 - d) || !reachesHigh(c.right, rule.x2 + d)) continue;
        if (near(c.top, rule.y1, d)) offerEdge(detection, cell, cell.topEdge, index);
        if (near(c.bottom, rule.y1, d)) offerEdge(detection, cell, cell.bottomEdge, index);
      } else {
        if (!reachesLow(c.top, rule.y1 - d) || !reachesHigh(c.bottom, rule.y2 + d)) continue;
        if (near(c.left, rule.x1, d)) offerEdge(detection, cell, cell.leftEdge, index);
        if (near(c.right, rule.x1, d)) offerEdge(detection, cell, cell.rightEdge, index);
      }
    }
  }
}

// One cell without an edge rejects the whole grid. This has to be asked before mergeSpans, which
// lends cells the edges of their neighbours and could mask a cell that had none.
bool everyCellHasAnEdge(const VKPDFTable &table) {
  return std::all_of(table.cells.begin(), table.cells.end(), [](const VKPDFTableCell &cell) {
    return cell.topEdge != kVKPDFNoObject || cell.leftEdge != kVKPDFNoObject ||
           cell.bottomEdge != kVKPDFNoObject || cell.rightEdge != kVKPDFNoObject;
  });
}

// A missing rule between neighbours joins them. Spans count the extra cells, so 0 means a single
// one: with no rule between the first two of three columns, the first cell gets columnSpan 1 and
// the second's right edge, and the second is marked covered.
void mergeSpans(VKPDFTable &table) {
  for (VKPDFTableCell &cell : table.cells) {
    if (cell.rightEdge == kVKPDFNoObject) {
      for (int32_t c = cell.column + 1; c < table.columnCount; ++c) {
        VKPDFTableCell &next = *table.cellAt(cell.row, c);
        if (next.leftEdge != kVKPDFNoObject) break;
        if (cell.covered == 0) {
          cell.columnSpan = next.column - cell.column;
          cell.rightEdge = next.rightEdge;
        }
        next.covered = 1;
      }
    }
    if (cell.bottomEdge == kVKPDFNoObject) {
      for (int32_t r = cell.row + 1; r < table.rowCount; ++r) {
        VKPDFTableCell &below = *table.cellAt(r, cell.column);
        if (below.topEdge != kVKPDFNoObject) break;
        // A covered cell records no span but still passes the mark on. In a two-by-two merge the
        // top right cell covers the bottom right one this way, which the top left cell's own loops
        // never reach.
        if (cell.covered == 0) {
          cell.rowSpan = below.row - cell.row;
          cell.bottomEdge = below.bottomEdge;
        }
        below.covered = 1;
      }
    }
  }
}

// The comparisons are strict, so a point exactly on the side shared by two cells lies in neither.
bool inside(const VKPDFTableCell &cell, double x, double y) {
  const VKRect &b = cell.bounds;
  return y > b.top && y < b.bottom && x > b.left && x < b.right;
}

// Puts the glyphs of the run into the cell from (x, y) on, going on in the
// cells to its right that the pen reaches.
void placeRun(Detection &detection, VKPDFTable &table, VKPDFTableCell *cell, int64_t runIndex,
              double x, double y) {
  VKPDFPageObject *run = detection.object(runIndex);
  detection.rule(runIndex)->inCell = true;
  const int32_t glyphCount = VKPDFRunCharCount(run);
  const VKPDFTextChar *glyphs = VKPDFRunChars(run);
  auto enter = [&](VKPDFTableCell &target, double startX, int32_t remaining) -> VKPDFPageObject * {
    // Text entering a covered cell lifts its mark for the time being; hideTable sets it again when
    // it moves the text to the spanning cell.
    target.covered = 0;
    if (target.firstText == kVKPDFNoObject) target.firstText = runIndex;
    target.lastText = runIndex;
    return target.textPieces.addPiece(*run, startX, y, remaining);
  };
  VKPDFPageObject *piece = enter(*cell, x, glyphCount);
  double px = x;
  for (int32_t index = 0; index < glyphCount; ++index) {
    if (piece != nullptr && piece->text.characters != nullptr) {
      if (void *slot = piece->text.characters->appendElements(1, false)) {
        *static_cast<VKPDFTextChar *>(slot) = glyphs[index];
      }
    }
    px += glyphs[index].advance;
    // A glyph stays in the cell where it starts, even if it crosses the rule. With the right side
    // at 200 and a glyph ending at 203.9, the next glyph opens a piece in the next cell at 203.9.
    // The last glyph opens none, as that piece would be empty.
    if (px < cell->bounds.right || index + 1 == glyphCount) continue;
    VKPDFTableCell *next = table.cellAt(cell->row, cell->column + 1);
    // Glyphs past the last cell the pen reaches stay in the cell they are in
    // rather than being cut off: the run is hidden from the page, so glyphs
    // no cell took would be lost from the document.
    if (next == nullptr || !inside(*next, px, y)) continue;
    cell = next;
    piece = enter(*cell, px, glyphCount - index - 1);
  }
}

struct Tolerances {
  double top = 0, left = 0, bottom = 0, right = 0;
};

// A side without an edge gets a tolerance of 0, so a shape must meet that side exactly to count as
// covering the cell.
Tolerances edgeTolerances(Detection &detection, const VKPDFTableCell &cell) {
  auto of = [&](int64_t edge) {
    const VKPDFPageObject *o = detection.object(edge);
    return o != nullptr ? VKPDFRuleTolerance(o->lineWidth) : 0.0;
  };
  return {of(cell.topEdge), of(cell.leftEdge), of(cell.bottomEdge), of(cell.rightEdge)};
}

VKRect cellArea(VKPDFTable &table, const VKPDFTableCell &cell) {
  VKRect area = cell.bounds;
  if (cell.columnSpan != 0) {
    if (const VKPDFTableCell *last = table.cellAt(cell.row, cell.column + cell.columnSpan))
      area.right = last->bounds.right;
  }
  if (cell.rowSpan != 0) {
    if (const VKPDFTableCell *last = table.cellAt(cell.row + cell.rowSpan, cell.column))
      area.bottom = last->bounds.bottom;
  }
  return area;
}

// The shape lies on the area, its sides within the edges' tolerances of
// the area's sides.
bool covers(const VKRect &shape, const VKRect &area, const Tolerances &t) {
  // The sides first: a grid's fills are tried against every cell, and the
  // sides rule out nearly all of them at less cost than the intersection.
  if (!near(shape.top, area.top, t.top) || !near(shape.left, area.left, t.left) ||
      !near(shape.bottom, area.bottom, t.bottom) || !near(shape.right, area.right, t.right)) {
    return false;
  }
  VKRect common;
  return VKRectIntersect(&shape, &area, &common);
}

void offerFill(Detection &detection, VKPDFTableCell &cell, int64_t index) {
  VKPDFPageObject *o = detection.object(index);
  int64_t &slot = o->kind == kVKPDFObjectImage ? cell.imageFill : cell.fill;
  // The same object can be offered to a cell repeatedly, since placeFill goes through its paths
  // once for each uncovered cell's tolerances. Without this check the second offer would hide the
  // shape as a rival of itself.
  if (slot == index) return;
  if (slot != kVKPDFNoObject) {
    hideIfVisible(o);
  } else {
    slot = index;
  }
}

void placeFill(Detection &detection, VKPDFTable &table, int64_t index) {
  VKPDFPageObject *o = detection.object(index);
  const int32_t multiPoint = VKPDFCountMultiPointPaths(o->paths);
  // One object may paint several rectangles that shade different cells. Its overall bounds need
  // not fit any cell, so its paths are then matched one by one. Other shapes are matched by their
  // bounds, and only if they have at most one multi-point path.
  const bool rectangles = isFilled(o->paint) && !isStroked(o->paint) && multiPoint >= 2 &&
                          ((o->objectFlags & kVKPDFObjectFlagRectangle) != 0 ||
                           VKPDFPathListKind(o->paths) == kVKPDFPathRectangle);
  for (VKPDFTableCell &cell : table.cells) {
    if (cell.covered != 0) continue;
    const Tolerances tolerances = edgeTolerances(detection, cell);
    if (rectangles) {
      for (int32_t p = 0; p < multiPoint && p < o->paths->count(); ++p) {
        const auto *path = static_cast<const VKPath *>(o->paths->objectAtIndex(p));
        if (path == nullptr || !path->record.points || path->record.points->count() == 0) continue;
        for (VKPDFTableCell &target : table.cells) {
          if (target.covered == 0 &&
              covers(path->record.bounds, cellArea(table, target), tolerances)) {
            offerFill(detection, target, index);
          }
        }
      }
    } else if (multiPoint <= 1 && covers(o->bounds, cellArea(table, cell), tolerances)) {
      offerFill(detection, cell, index);
    }
  }
}

void placeContent(Detection &detection, VKPDFTable &table) {
  double x = kUnsetPosition;
  double y = kUnsetPosition;
  // Starts at the page's first object, not at the table's first rule, because shadings and cell
  // text may be drawn before the rules.
  for (int64_t index = 0;; ++index) {
    VKPDFPageObject *item = detection.object(index);
    if (item == nullptr || item->kind == kVKPDFObjectPageEnd) break;
    if (item->kind == kVKPDFObjectText) {
      const VKPDFTextRecord &text = item->text;
      if (text.placementMode != 0) {
        if (text.state.rotation != 0 || text.state.skew != 0) continue;
        x = text.origin.x;
        y = text.origin.y;
      } else {
        // A run without a position of its own goes on where the text before it ended: after a run
        // at 105 whose advances add up to 25.57 it starts at 130.57, on the same y. Hidden text
        // counts too, since an earlier table may have taken that run.
        for (int64_t back = index - 1; back >= 0; --back) {
          const VKPDFPageObject *before = detection.object(back);
          if (before->kind == kVKPDFObjectPageStart) break;
          if (before->kind != kVKPDFObjectText && before->savedKind != kVKPDFObjectText) continue;
          const VKPDFTextChar *glyphs = VKPDFRunChars(before);
          for (int32_t g = 0; glyphs != nullptr && g < VKPDFRunCharCount(before); ++g)
            x += glyphs[g].advance;
          break;
        }
      }
      if (!VKPDFPointInRectTolerant(x, y, &table.bounds) || VKPDFRunCharCount(item) <= 0) continue;
      for (VKPDFTableCell &cell : table.cells) {
        if (!inside(cell, x, y)) continue;
        placeRun(detection, table, &cell, index, x, y);
        break;
      }
    } else if (item->kind == kVKPDFObjectRectangle || item->kind == kVKPDFObjectImage) {
      placeFill(detection, table, index);
    }
  }
}

void hideTable(Detection &detection, VKPDFTable &table) {
  for (VKPDFTableCell &cell : table.cells) {
    for (int64_t part : {cell.topEdge, cell.leftEdge, cell.bottomEdge, cell.rightEdge, cell.fill,
                         cell.imageFill}) {
      hideIfVisible(detection.object(part));
    }
    if (cell.firstText == kVKPDFNoObject) continue;
    for (int64_t index = cell.firstText; index <= cell.lastText; ++index) {
      VKPDFPageObject *run = detection.object(index);
      // The range from firstText to lastText may enclose runs that no cell took, so inCell
      // decides. The kind test keeps a run shared by two cells from being hidden twice.
      if (run != nullptr && run->kind == kVKPDFObjectText && detection.rule(index)->inCell)
        hide(run);
    }
  }
  for (int64_t index = table.first; index <= table.last; ++index)
    hideIfVisible(detection.object(index));

  // Text of the cells a span covers goes to the spanning cell.
  for (VKPDFTableCell &cell : table.cells) {
    // Text of a spanning cell that ran past its first column was put into the covered cell beside
    // it. The run range now goes to the spanning cell and the covered mark returns; a covered cell
    // without text is left as it is.
    auto take = [&](VKPDFTableCell *covered) {
      if (covered == nullptr || covered->firstText == kVKPDFNoObject) return;
      cell.covered = 0;
      if (cell.firstText == kVKPDFNoObject) cell.firstText = covered->firstText;
      cell.lastText = covered->lastText;
      covered->covered = 1;
      covered->firstText = covered->lastText = kVKPDFNoObject;
    };
    for (int32_t c = 1; c <= cell.columnSpan; ++c) take(table.cellAt(cell.row, cell.column + c));
    for (int32_t r = 1; r <= cell.rowSpan; ++r) take(table.cellAt(cell.row + r, cell.column));
  }
  for (VKPDFTableCell &cell : table.cells) {
    if (cell.columnSpan == 0 && cell.rowSpan == 0) continue;
    // Pieces are collected row by row and from left to right over the whole spanned block, the
    // spanning cell included. A separate list is needed because that cell's own pieces are among
    // those read.
    VKPDFTextPieces merged;
    for (int32_t r = cell.row; r <= cell.row + cell.rowSpan; ++r) {
      for (int32_t c = cell.column; c <= cell.column + cell.columnSpan; ++c) {
        VKPDFTableCell *part = table.cellAt(r, c);
        if (part == nullptr || part->textPieces.empty()) continue;
        merged.append(part->textPieces);
      }
    }
    cell.textPieces = std::move(merged);
  }
}

// Measures the table by its outer rules plus half their thickness: columns from 100 to 400 with
// 0.5 thick rules give 99.75 to 400.25. It reads ruleClass, so it must run before detectFrom
// clears the classes.
VKRect tableBounds(Detection &detection, VKPDFTable &table) {
  VKRect bounds;
  VKRectInitEmpty(&bounds);
  for (const VKPDFTableCell &cell : table.cells) {
    auto edge = [&](int64_t index, int32_t wanted) -> const VKPDFRuleGeometry * {
      const VKPDFRuleGeometry *rule = detection.rule(index);
      return rule != nullptr && rule->ruleClass == wanted ? rule : nullptr;
    };
    if (cell.row == 0) {
      if (const VKPDFRuleGeometry *top = edge(cell.topEdge, kVKPDFRuleHorizontal))
        bounds.top = std::min(bounds.top, top->y1 - top->thickness / 2);
    }
    if (cell.row == table.rowCount - 1) {
      if (const VKPDFRuleGeometry *bottom = edge(cell.bottomEdge, kVKPDFRuleHorizontal))
        bounds.bottom = std::max(bounds.bottom, bottom->y2 + bottom->thickness / 2);
    }
    if (cell.column == 0) {
      if (const VKPDFRuleGeometry *left = edge(cell.leftEdge, kVKPDFRuleVertical))
        bounds.left = std::min(bounds.left, left->x1 - left->thickness / 2);
    }
    if (cell.column == table.columnCount - 1) {
      if (const VKPDFRuleGeometry *right = edge(cell.rightEdge, kVKPDFRuleVertical))
        bounds.right = std::max(bounds.right, right->x2 + right->thickness / 2);
    }
  }
  return bounds;
}

// Makes the candidate's table and, when it stands, the table object.
// Returns the index after which the walk goes on.
int64_t detectFrom(Detection &detection, int64_t start, VKRect g) {
  // The table belongs to this function until it stands. Early returns destroy it; on success the
  // rule record of the table object becomes its owner.
  auto candidate = std::make_unique<VKPDFTable>();
  VKPDFTable &table = *candidate;
  table.first = table.last = start;
  gather(detection, table, g);
  table.bounds = g;
  std::vector<VKPDFGridPosition> columns;
  std::vector<VKPDFGridPosition> rows;
  columns.reserve(16);
  rows.reserve(16);
  VKPDFCollectTableGrid(detection.rules, table, columns, rows);
  table.columnCount = static_cast<int32_t>(columns.size()) - 1;
  table.rowCount = static_cast<int32_t>(rows.size()) - 1;
  // Two rows and two columns at least, so three grid positions each way. Nothing is hidden yet,
  // and returning start lets the walk try again from the next object.
  if (table.columnCount < 2 || table.rowCount < 2) return start;
  if (!makeCells(table, columns, rows)) return start;
  assignEdges(detection, table);
  if (!everyCellHasAnEdge(table)) {
    // assignEdges may already have hidden rival rules, so they are restored. Returning the last
    // rule skips the whole candidate instead of trying its later rules again.
    VKPDFUndoTable(detection.context, table.last, &table);
    return table.last;
  }
  mergeSpans(table);
  placeContent(detection, table);
  hideTable(detection, table);
  table.bounds = tableBounds(detection, table);
  const VKRect &b = table.bounds;
  if (detection.object(table.first) == nullptr || VKRectIsDegenerate(&b, kVKPDFObjectMerged) ||
      b.bottom <= b.top || b.right <= b.left) {
    VKPDFUndoTable(detection.context, start, &table);
    return start;
  }
  const int64_t firstIndex = table.first;
  const int64_t last = table.last;
  for (int64_t index = firstIndex; index <= last; ++index) {
    VKPDFPageObject *o = detection.object(index);
    VKPDFRuleGeometry &rule = *detection.rule(index);
    if (index != firstIndex &&
        (rule.ruleClass == kVKPDFRuleSquare || rule.ruleClass == kVKPDFRuleBox)) {
      o->savedKind = o->kind;
      o->kind = kVKPDFObjectEmpty;
    }
    rule.ruleClass = kVKPDFNoRule;
  }
  // The table object takes the place of the earliest record the table hid:
  // its first rule, or a shading or cell text drawn before it.
  int64_t tableIndex = firstIndex;
  // With a shading at index 2 and the first rule at 5, the table object goes to index 2.
  for (const VKPDFTableCell &cell : table.cells) {
    for (int64_t part : {cell.fill, cell.imageFill, cell.firstText}) {
      if (part != kVKPDFNoObject && detection.object(part)->kind == kVKPDFObjectEmpty) {
        tableIndex = std::min(tableIndex, part);
      }
    }
  }
  VKPDFPageObject *tableObject = detection.object(tableIndex);
  VKPDFRuleGeometry &holder = *detection.rule(tableIndex);
  // The record now stands for the table, so what the object was is kept aside. Its kind comes from
  // savedKind because hiding has emptied kind; savedKind is then cleared so that the general
  // restore passes the object by.
  holder.ruleKind = tableObject->savedKind;
  holder.objectBounds = tableObject->bounds;
  holder.objectPaint = tableObject->paint;
  tableObject->savedKind = 0;
  tableObject->kind = kVKPDFObjectMerged;
  tableObject->bounds = table.bounds;
  table.tableObject = tableIndex;
  holder.table = std::move(candidate);
  return last;
}

}  // namespace

void VKPDFDetectTables(VKPDFContext *context, VKPDFPage *page) {
  VKPDFPageRules *rules = VKPDFRulesOf(context);
  if (rules == nullptr) return;
  rules->reset(page);
  if (page == nullptr || page->objects == nullptr || !gateOpen(context)) return;
  Detection detection{context, *rules};
  for (int64_t index = 0;; ++index) {
    VKPDFPageObject *e = detection.object(index);
    if (e == nullptr || e->kind == kVKPDFObjectPageEnd) break;
    if (VKPDFAtEnd(context) != 0) break;
    VKRect g;
    VKRectInitEmpty(&g);
    if (VKPDFClassifyRule(*rules, e, &g) == kVKPDFNoRule) continue;
    // Shapes that form a blend can classify as rules, so a recognised series is skipped whole.
    // From index 10 with a series of 4, the loop's own step makes 15 the next object.
    if (const int32_t series = VKPDFRecognizeBlend(context, e, 0); series > 0) {
      index += series;
      continue;
    }
    index = detectFrom(detection, index, g);
  }
}

// Returns the earliest restored index relative to object, less one. For object 12 and a restored
// index of 7 that is -6, which added to 12 gives 6, so a loop stepping on from there resumes at 7.
// The result is -1 if nothing before object was restored, and 0 if there was no table to undo.
int32_t VKPDFUndoTable(VKPDFContext *context, int64_t object, VKPDFTable *table) {
  VKPDFPageRules *rules = VKPDFRulesOf(context);
  if (rules == nullptr || table == nullptr || table->cells.empty()) return 0;
  int64_t earliest = object;
  // A wanted kind of 0 accepts any hidden object; otherwise the object must have been of that kind
  // before it was hidden.
  auto restoreAt = [&](int64_t index, int32_t wanted) {
    VKPDFPageObject *o = rules->object(index);
    if (o == nullptr || o->savedKind == 0 || (wanted != 0 && o->savedKind != wanted)) return;
    restore(o);
    earliest = std::min(earliest, index);
  };
  for (int64_t index = table->first; index >= 0 && index <= table->last; ++index) {
    VKPDFPageObject *o = rules->object(index);
    if (o == nullptr || o->kind == kVKPDFObjectPageEnd) break;
    // The table object goes back to being the rule it was.
    VKPDFRuleGeometry *rule = rules->at(index);
    if (o->kind == kVKPDFObjectMerged && index == table->tableObject) {
      o->kind = rule->ruleKind;
      o->savedKind = 0;
      earliest = std::min(earliest, index);
      continue;
    }
    restoreAt(index, 0);
  }
  // The loop above began at the first rule, so a table object placed on an earlier shading or text
  // run gets its kind back here.
  if (VKPDFPageObject *o = rules->object(table->tableObject);
      o != nullptr && o->kind == kVKPDFObjectMerged && table->tableObject < table->first) {
    o->kind = rules->at(table->tableObject)->ruleKind;
    o->savedKind = 0;
    earliest = std::min(earliest, table->tableObject);
  }
  // Shadings and text can lie before the first rule or after the last, out of the range loop's
  // reach, so they are found again through the cells.
  for (VKPDFTableCell &cell : table->cells) {
    for (int64_t edge : {cell.topEdge, cell.leftEdge, cell.bottomEdge, cell.rightEdge}) {
      restoreAt(edge, kVKPDFObjectPath);
    }
    restoreAt(cell.fill, kVKPDFObjectRectangle);
    restoreAt(cell.imageFill, kVKPDFObjectImage);
    if (cell.firstText == kVKPDFNoObject) continue;
    for (int64_t index = cell.firstText; index <= cell.lastText; ++index) {
      const VKPDFPageObject *o = rules->object(index);
      if (o == nullptr || o->kind == kVKPDFObjectPageEnd) break;
      restoreAt(index, kVKPDFObjectText);
    }
  }
  return static_cast<int32_t>(std::max<int64_t>(earliest - object - 1, INT32_MIN));
}

// A rule drawn as a filled shape has its colour in the fill, while an edge is a stroke, so fill
// and stroke change places: a fill tint of 100 becomes the stroke tint. Paint that has a stroke or
// no fill is copied as it stands. paint must not be the rule's own record, since the exchange
// writes fields it has yet to read.
void VKPDFEdgePaint(const VKPDFPageObject *rule, VKPDFPaint *paint) {
  if (rule == nullptr || paint == nullptr) return;
  const VKPDFPaint &from = rule->paint;
  if (!isFilled(from) || isStroked(from)) {
    VKData *keep = paint->gradientList;
    *paint = from;
    // The gradient list stays the given record's own.
    paint->gradientList = keep;
    return;
  }
  paint->fillColorId = from.strokeColorId;
  paint->fillColorSecondId = from.strokeColorSecondId;
  paint->fillTint = from.strokeTint;
  paint->fillAlpha = from.strokeAlpha;
  paint->strokeColorId = from.fillColorId;
  paint->strokeColorSecondId = from.fillColorSecondId;
  paint->strokeTint = from.fillTint;
  paint->strokeAlpha = from.fillAlpha;
  // Only the fill and stroke bits are cleared; the receiving paint keeps its other flags.
  // Overprint moves with its colour, so a fill that overprints gives a stroke that does.
  uint16_t flags =
      paint->flags &
      static_cast<uint16_t>(~(kVKPDFPaintFill | kVKPDFPaintFillSet | kVKPDFPaintFillOverprint |
                              kVKPDFPaintStroke | kVKPDFPaintStrokeOverprint));
  if (isStroked(from)) flags |= kVKPDFPaintFill;
  if ((from.flags & kVKPDFPaintStrokeOverprint) != 0) flags |= kVKPDFPaintFillOverprint;
  flags |= kVKPDFPaintStroke;
  if ((from.flags & kVKPDFPaintFillOverprint) != 0) flags |= kVKPDFPaintStrokeOverprint;
  paint->flags = flags;
}
