#pragma once

// Page-object lists of ruling lines and text runs built in code, for the
// tests of the table detection. Used by the tests only.

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/classes/VKShape.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/reconstruct/text/VKPDFTextTesting.h"

namespace ardix::testing {

class RuleFixture : public TextFixture {
 public:
  // A filled, unstroked rectangle: a thin one is a rule.
  VKPDFPageObject &addBar(double top, double left, double bottom, double right) {
    VKPDFPageObject &bar = addObject(kVKPDFObjectRectangle);
    bar.bounds = VKRect{top, left, bottom, right};
    bar.paint.flags = kVKPDFPaintFill | kVKPDFPaintFillSet;
    bar.paint.fillTint = bar.paint.fillAlpha = 1;
    bar.lineWidth = 1;
    bar.objectFlags |= kVKPDFObjectFlagRectangle;
    return bar;
  }
  // A stroked two-point line of the given width, without a path list.
  VKPDFPageObject &addLine(double x1, double y1, double x2, double y2, double width) {
    VKPDFPageObject &line = addObject(kVKPDFObjectPath);
    line.bounds = VKRect{std::min(y1, y2), std::min(x1, x2), std::max(y1, y2), std::max(x1, x2)};
    line.paint.flags = kVKPDFPaintStroke;
    line.lineWidth = width;
    return line;
  }
  // A grid of thin bars: horizontal ones at the ys from the first x to the
  // last, vertical ones at the xs, each 0.5 thick, drawn row rules first.
  void addGrid(const std::vector<double> &xs, const std::vector<double> &ys) {
    for (double y : ys) addBar(y - 0.25, xs.front(), y + 0.25, xs.back());
    for (double x : xs) addBar(ys.front(), x - 0.25, ys.back(), x + 0.25);
  }
  void end() { addObject(kVKPDFObjectPageEnd); }
};

// A path list of one open path through the points.
inline VKArray *pathListThrough(const std::vector<VKPoint> &points) {
  auto *list = new VKArray();
  auto *path = new VKPath();
  path->record.points = VKRef<VKData>::adopt(new VKData(sizeof(VKPathPoint), 0, 8, 8, true));
  VKRectInitEmpty(&path->record.bounds);
  for (const VKPoint &point : points) {
    auto *record = static_cast<VKPathPoint *>(path->record.points->appendElements(1, true));
    record->anchor = record->leftDirection = record->rightDirection = point;
    path->record.bounds.top = std::min(path->record.bounds.top, point.y);
    path->record.bounds.left = std::min(path->record.bounds.left, point.x);
    path->record.bounds.bottom = std::max(path->record.bounds.bottom, point.y);
    path->record.bounds.right = std::max(path->record.bounds.right, point.x);
  }
  list->addObject(path);
  path->release();
  return list;
}

}  // namespace ardix::testing
