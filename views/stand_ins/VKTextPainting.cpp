#include "views/stand_ins/VKTextPainting.h"

#include <cmath>

#include "views/VKItemDrawing.h"

using ardix::platform::CanvasPath;
using ardix::platform::CanvasPoint;

void VKDrawRuleLine(ardix::platform::Canvas &canvas, const VKItemAppearance &, const VKColumnRuleRec &rule,
                    CanvasPoint start, CanvasPoint end, const VKObject *color) {
  const double width = rule.ColumnRuleStrokeWidth;
  if (!(width > 0) || !std::isfinite(width)) return;
  ardix::platform::CanvasColor stroke{0, 0, 0, 1};
  if (color != nullptr && !VKCanvasColorOf(color, &stroke)) return;
  CanvasPath line;
  line.moveTo(start.x, start.y);
  line.lineTo(end.x, end.y);
  canvas.saveState();
  canvas.setStrokeColor(stroke);
  canvas.setLineWidth(width);
  canvas.strokePath(line);
  canvas.restoreState();
}

void VKShiftStoryMarkers(vkReader::VKDocument *, VKStoryRec *, int32_t, int32_t) {}

std::vector<VKPathElement> VKPathElementsFromCGPath(const CanvasPath &path) {
  std::vector<VKPathElement> elements;
  for (const CanvasPath::Element &element : path.elements()) {
    VKPathElement entry;
    switch (element.kind) {
      case CanvasPath::Kind::moveTo:
      case CanvasPath::Kind::lineTo:
        entry.type = element.kind == CanvasPath::Kind::moveTo ? 0 : 1;
        entry.end = entry.control1 = entry.control2 = element.points[0];
        break;
      case CanvasPath::Kind::curveTo:
        entry.type = 3;
        entry.curve = 1;
        entry.control1 = element.points[0];
        entry.control2 = element.points[1];
        entry.end = element.points[2];
        break;
      case CanvasPath::Kind::close:
        entry.type = 4;
        break;
    }
    elements.push_back(entry);
  }
  return elements;
}
