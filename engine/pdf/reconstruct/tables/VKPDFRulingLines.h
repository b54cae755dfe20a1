#pragma once

// Ruling lines and the grid of a table candidate: which page objects are
// rules (stroked two-point paths, thin filled rectangles, stroked
// rectangles) and where each lies, and, for a candidate, which rules meet
// others and at which positions its rows and columns begin and end.
//
// Coordinates are page coordinates in points, y growing downwards.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/VKRect.h"
#include "engine/pdf/reconstruct/tables/VKPDFTable.h"

struct VKPDFContext;
struct VKPDFPageObject;

// A row or column position and the thickest rule found there.
struct VKPDFGridPosition {
  double position = 0;
  double thickness = 0;
};

// A rule of a candidate (by its index in the page's list) and whether the
// grid took it.
struct VKPDFRuleEntry {
  int64_t rule = kVKPDFNoObject;
  int32_t taken = 0;
};

// How near two rules must come to touch: 2 + thickness + 0.1 points.
double VKPDFRuleTolerance(double thickness);

// Classifies the object on its first call and keeps the result; on every
// call widens rect (when given) by the rule rectangle of a rule. The rule
// class (0 for no rule).
int32_t VKPDFClassifyRule(VKPDFPageRules &rules, VKPDFPageObject *object, VKRect *rect);

// For the candidate whose first and last bound the objects looked at: keeps
// the rules that meet at least two others, grows the table's region from
// the first horizontal one, fills the ascending column and row positions
// and narrows first and last to the rules taken.
void VKPDFCollectTableGrid(VKPDFPageRules &rules, VKPDFTable &table,
                           std::vector<VKPDFGridPosition> &columns,
                           std::vector<VKPDFGridPosition> &rows);

// Inserts into an ascending position list, or merges into an entry within
// 0.1 plus either thickness (which keeps its position and the larger
// thickness).
void VKPDFInsertGridPosition(std::vector<VKPDFGridPosition> &list, double position,
                             double thickness);

// Inserts the rule before the first entry that starts at or beyond it in
// both directions; appends it otherwise.
void VKPDFInsertRule(VKPDFPageRules &rules, std::vector<VKPDFRuleEntry> &list, int64_t rule);
