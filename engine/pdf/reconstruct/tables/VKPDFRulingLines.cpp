/*
 * Finds the ruling lines among a page's objects and derives a table's column and row positions
 * from them. Each object is classified once, and the class and edges are kept in its
 * VKPDFRuleGeometry. The grid collection reads these stored classes without computing them, so
 * VKPDFClassifyRule has to run on the objects first. It then keeps rules that touch at least two
 * others and grows a region from the first horizontal one, noting positions on the way.
 */
#include "engine/pdf/reconstruct/tables/VKPDFRulingLines.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/model/classes/VKShape.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFExtGState.h"

namespace {

// A line is thinner than this in one direction and longer in the other.
constexpr double kLineThickness = 2.25;
constexpr double kSquareTolerance = 0.025;
constexpr double kPositionMerge = 0.1;
// A bit in an object's kind; the grid collection passes over objects that carry it.
constexpr int32_t kGroupMarker = 0x8000;

int64_t pointCount(const VKPath *path) {
  return path != nullptr && path->record.points ? path->record.points->count() : 0;
}

// One two-point path, or a list without other multi-point paths.
bool isTwoPointPath(VKArray *paths) {
  // Without a path list the bounds alone decide.
  if (paths == nullptr) return true;
  if (VKPDFCountMultiPointPaths(paths) != 1) return false;
  // Only the first entry is measured, so a single point ahead of the line makes the list fail.
  return pointCount(static_cast<VKPath *>(paths->objectAtIndex(0))) == 2;
}

// How far a dashed line is stretched at both ends, so that a gap at an end does not break contact.
// Lengths 3 and 2 with phase 1 give 3 + 2 - 1 = 4; a solid line gives 0.
double dashExtensionOf(const VKPDFPageObject &object) {
  if (object.dashPattern == nullptr || object.dashPattern->count() < 1) return 0;
  const auto *dash = reinterpret_cast<const VKPDFDashPattern *>(object.dashPattern->bytes());
  if (dash == nullptr || dash->count <= 0) return 0;
  double extension = dash->lengths[0];
  if (dash->count > 1) extension += dash->lengths[1];
  return extension - dash->phase;
}

// A filled list of several rectangles none of which is as thin as a line:
// the shading of a table's cells drawn as one path (a header band and its
// cells, or every body cell). Its bounds span the cells it shades; taken as
// one rule it would become the left or top edge and the fill of every cell
// it reaches and push out the cells' own shading.
bool isShadingOfRectangles(const VKPDFPageObject &object) {
  VKArray *paths = object.paths;
  if (paths == nullptr || VKPDFCountMultiPointPaths(paths) < 2) return false;
  for (int64_t index = 0; index < paths->count(); ++index) {
    const auto *path = static_cast<const VKPath *>(paths->objectAtIndex(index));
    // Stray points are skipped and do not decide; one thin rectangle is enough to refuse the whole
    // list.
    if (pointCount(path) < 2) continue;
    const VKRect &box = path->record.bounds;
    if (box.right - box.left < kLineThickness || box.bottom - box.top < kLineThickness)
      return false;
  }
  return true;
}

bool isFilled(const VKPDFPaint &paint) {
  return (paint.flags & (kVKPDFPaintFill | kVKPDFPaintFillSet)) != 0;
}
bool isStroked(const VKPDFPaint &paint) { return (paint.flags & kVKPDFPaintStroke) != 0; }

// The object is marked classified before any test, so one that is refused is not examined again.
// Every early return leaves it with kVKPDFNoRule and without new edges.
void classify(VKPDFRuleGeometry &rule, const VKPDFPageObject &object) {
  rule.classified = true;
  rule.ruleClass = kVKPDFNoRule;
  const VKRect &bounds = object.bounds;
  const double w = VKSnapNearZero(bounds.right - bounds.left);
  const double h = VKSnapNearZero(bounds.bottom - bounds.top);
  switch (object.kind) {
    case kVKPDFObjectPath: {
      // Both comparisons are strict: 1 by 100 is a line, while 2 by 2 is not, nor is a side of
      // exactly 2.25.
      const bool line =
          (w < kLineThickness && h > kLineThickness) || (h < kLineThickness && w > kLineThickness);
      if (!line || !isTwoPointPath(object.paths)) return;
      rule.thickness = object.lineWidth;
      const double half = object.lineWidth / 2;
      rule.dashExtension = dashExtensionOf(object);
      // The bounds follow the path without its line width, so half of it is added on each side. A
      // horizontal line at 100 with width 1 covers 99.5 to 100.5.
      VKRect r = bounds;
      if (bounds.right - bounds.left > bounds.bottom - bounds.top) {
        rule.ruleClass = kVKPDFRuleHorizontal;
        r.top -= half;
        r.bottom += half;
        r.left -= rule.dashExtension;
        r.right += rule.dashExtension;
      } else {
        rule.ruleClass = kVKPDFRuleVertical;
        r.left -= half;
        r.right += half;
        r.top -= rule.dashExtension;
        r.bottom += rule.dashExtension;
      }
      rule.ruleRect = r;
      break;
    }
    case kVKPDFObjectRectangle:
    case kVKPDFObjectImage: {
      const bool rectangle = (object.objectFlags & kVKPDFObjectFlagRectangle) != 0 ||
                             VKPDFPathListKind(object.paths) == kVKPDFPathRectangle;
      if (!rectangle || isShadingOfRectangles(object)) return;
      const bool filled = isFilled(object.paint);
      const bool stroked = isStroked(object.paint);
      // Stroke alone makes a box and fill alone a bar or square. Both together, or neither, make
      // no rule.
      if (!filled && stroked) {
        rule.ruleClass = kVKPDFRuleBox;
      } else if (filled && !stroked) {
        // Thinness is not required here: a filled 200 by 30 area counts as horizontal, and 5 by
        // 5.02 is a square.
        if (std::fabs(w - h) <= kSquareTolerance) {
          rule.ruleClass = kVKPDFRuleSquare;
        } else {
          rule.ruleClass = w >= h ? kVKPDFRuleHorizontal : kVKPDFRuleVertical;
        }
      } else {
        return;
      }
      rule.thickness = object.lineWidth;
      rule.ruleRect = bounds;
      break;
    }
    default:
      return;
  }
  // These edges include the half width and dash extension, and the contact tests and sorting work
  // on them.
  rule.x1 = rule.ruleRect.left;
  rule.y1 = rule.ruleRect.top;
  rule.x2 = rule.ruleRect.right;
  rule.y2 = rule.ruleRect.bottom;
}

bool horizontalLike(int32_t ruleClass) {
  return ruleClass == kVKPDFRuleHorizontal || ruleClass == kVKPDFRuleSquare;
}

// Two rules of the same direction touch when the end of one meets the start of the other; their
// offset across that direction is not compared. Crossing rules touch when the left or top edge of
// s lies within the length of r, and r lies within the length of s, each widened by t.
bool contactWithin(const VKPDFRuleGeometry &r, const VKPDFRuleGeometry &s, double t) {
  if (horizontalLike(r.ruleClass)) {
    if (horizontalLike(s.ruleClass))
      return std::fabs(r.x1 - s.x2) <= t || std::fabs(r.x2 - s.x1) <= t;
    if (s.ruleClass == kVKPDFRuleVertical) {
      return s.x1 >= r.x1 - t && s.x1 <= r.x2 + t && r.y1 >= s.y1 - t && r.y2 <= s.y2 + t;
    }
    return false;
  }
  if (r.ruleClass == kVKPDFRuleVertical) {
    if (s.ruleClass == kVKPDFRuleVertical)
      return std::fabs(r.y1 - s.y2) <= t || std::fabs(r.y2 - s.y1) <= t;
    if (horizontalLike(s.ruleClass)) {
      return s.y1 >= r.y1 - t && s.y1 <= r.y2 + t && r.x1 >= s.x1 - t && r.x2 <= s.x2 + t;
    }
  }
  return false;
}

// Only the top left corner counts: an object that starts inside the region may run far out of it,
// but one that starts before it and crosses it fails.
bool cornerNear(const VKRect &bounds, const VKRect &region, double t) {
  return bounds.left >= region.left - t && bounds.left <= region.right + t &&
         bounds.top >= region.top - t && bounds.top <= region.bottom + t;
}

void widen(VKRect &region, const VKRect &by) {
  region.top = std::min(region.top, by.top);
  region.left = std::min(region.left, by.left);
  region.bottom = std::max(region.bottom, by.bottom);
  region.right = std::max(region.right, by.right);
}

}  // namespace

// A thickness of 0.5 gives 2.6, so a horizontal rule ending at 150 still touches a vertical one at
// 152, but not one at 153.
double VKPDFRuleTolerance(double thickness) { return 2 + thickness + 0.1; }

// Classifies on the first call and answers from the stored class afterwards. The rectangle is
// optional and only ever grows, so the caller must give it a starting value.
int32_t VKPDFClassifyRule(VKPDFPageRules &rules, VKPDFPageObject *object, VKRect *rect) {
  VKPDFRuleGeometry *rule = rules.of(object);
  if (rule == nullptr) return kVKPDFNoRule;
  if (!rule->classified) classify(*rule, *object);
  if (rule->ruleClass != kVKPDFNoRule && rect != nullptr &&
      !VKRectIsDegenerate(&rule->ruleRect, object->kind)) {
    widen(*rect, rule->ruleRect);
  }
  return rule->ruleClass;
}

// Keeps the list ascending and merges near positions: the older position stays and the larger
// thickness wins. With 100 of thickness 0.5 in the list, a thin 100.5 is merged, as 0.5 is within
// 0.1 + 0.5, and 101 becomes an entry of its own.
void VKPDFInsertGridPosition(std::vector<VKPDFGridPosition> &list, double position,
                             double thickness) {
  auto place = list.end();
  for (auto entry = list.begin(); entry != list.end(); ++entry) {
    const double distance = std::fabs(position - entry->position);
    if (distance <= kPositionMerge + thickness || distance <= kPositionMerge + entry->thickness) {
      entry->thickness = std::max(entry->thickness, thickness);
      return;
    }
    if (position < entry->position) {
      place = entry;
      break;
    }
  }
  list.insert(place, VKPDFGridPosition{position, thickness});
}

// The rule goes before the first entry that lies neither left of it nor above it, otherwise at the
// end. This is no full sort: of rules starting at (10, 50) and (20, 40), neither has to precede
// the other, so the order of insertion shows.
void VKPDFInsertRule(VKPDFPageRules &rules, std::vector<VKPDFRuleEntry> &list, int64_t rule) {
  const VKPDFRuleGeometry *inserted = rules.at(rule);
  if (inserted == nullptr) return;
  auto place = std::find_if(list.begin(), list.end(), [&](const VKPDFRuleEntry &entry) {
    const VKPDFRuleGeometry *existing = rules.at(entry.rule);
    return existing != nullptr && existing->x1 >= inserted->x1 && existing->y1 >= inserted->y1;
  });
  list.insert(place, VKPDFRuleEntry{rule, 0});
}

// On entry table.first and table.last give the range to search; on return they enclose the rules
// used. Positions are added to columns and rows, which are not cleared, and nothing is added
// unless both directions have rules.
void VKPDFCollectTableGrid(VKPDFPageRules &rules, VKPDFTable &table,
                           std::vector<VKPDFGridPosition> &columns,
                           std::vector<VKPDFGridPosition> &rows) {
  const int64_t first = table.first;
  const int64_t limit = std::min(table.last, rules.count() - 1);
  // Set before the first exit, so that the range shrinks even when nothing is found.
  table.last = table.first;
  if (first < 0 || limit < first) return;
  std::vector<VKPDFRuleEntry> horizontal;
  std::vector<VKPDFRuleEntry> vertical;
  horizontal.reserve(32);
  vertical.reserve(32);
  auto isRule = [&](int64_t index) {
    const VKPDFPageObject *object = rules.object(index);
    const VKPDFRuleGeometry *rule = rules.at(index);
    return object != nullptr && rule != nullptr && rule->ruleClass != kVKPDFNoRule &&
           (object->kind & kGroupMarker) == 0;
  };
  bool firstFound = false;
  for (int64_t r = first; r <= limit; ++r) {
    if (!isRule(r)) continue;
    const VKPDFRuleGeometry &rule = *rules.at(r);
    if (rule.ruleClass == kVKPDFRuleBox) continue;
    int32_t contacts = 0;
    for (int64_t s = first; s <= limit && contacts < 2; ++s) {
      if (s == r || !isRule(s)) continue;
      const VKPDFRuleGeometry &other = *rules.at(s);
      if (other.ruleClass == kVKPDFRuleBox) continue;
      // Trying both tolerances lets the thicker rule decide, whichever of the two is being
      // examined.
      if (contactWithin(rule, other, VKPDFRuleTolerance(rule.thickness)) ||
          contactWithin(rule, other, VKPDFRuleTolerance(other.thickness))) {
        ++contacts;
      }
    }
    if (contacts < 2) continue;
    if (!firstFound) {
      // last moves with first, so that first never lies after last even
      // when no grid follows; the walk below moves last on to the last rule
      // it takes.
      table.first = r;
      table.last = r;
      firstFound = true;
    }
    // A square counts as a contact and can become table.first, but it enters neither list and so
    // gives no position.
    if (rule.ruleClass == kVKPDFRuleHorizontal) VKPDFInsertRule(rules, horizontal, r);
    if (rule.ruleClass == kVKPDFRuleVertical) VKPDFInsertRule(rules, vertical, r);
  }
  if (horizontal.empty() || vertical.empty()) return;

  VKRect region = rules.object(horizontal.front().rule)->bounds;
  horizontal.front().taken = 1;
  // One pass in list order: a horizontal rule outside the region is not tried again after the
  // region grows. Vertical rules not yet taken are tried again for each accepted horizontal one.
  for (VKPDFRuleEntry &entry : horizontal) {
    const VKPDFPageObject *h = rules.object(entry.rule);
    const VKPDFRuleGeometry &hRule = *rules.at(entry.rule);
    if (!cornerNear(h->bounds, region, VKPDFRuleTolerance(hRule.thickness))) continue;
    entry.taken = 1;
    table.last = std::max(table.last, entry.rule);
    // A row is placed at the rule's top edge and a column at its left edge, not at the middle of
    // the line.
    VKPDFInsertGridPosition(rows, hRule.y1, hRule.thickness);
    widen(region, h->bounds);
    for (VKPDFRuleEntry &candidate : vertical) {
      if (candidate.taken != 0) continue;
      const VKPDFPageObject *v = rules.object(candidate.rule);
      const VKPDFRuleGeometry &vRule = *rules.at(candidate.rule);
      if (!cornerNear(v->bounds, region, VKPDFRuleTolerance(vRule.thickness))) continue;
      candidate.taken = 1;
      table.last = std::max(table.last, candidate.rule);
      VKPDFInsertGridPosition(columns, vRule.x1, vRule.thickness);
      widen(region, v->bounds);
    }
  }
}
