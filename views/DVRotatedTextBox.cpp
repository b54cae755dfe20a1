// A rotated or sheared text frame: its text views draw nothing, and the box
// view draws each column's glyphs through the item's matrix.

#include <cmath>

#include "engine/model/classes/VKPageItem.h"
#include "views/DVPageViews.h"
#include "views/DVTextLayout.h"
#include "views/DVTextView.h"

namespace {

// The frame's top left lies this far into the box view and its columns.
constexpr double kBoxMargin = 5;

// The least x and y of the item's untransformed frame path; false without.
bool framePathOrigin(const VKPageItem *item, double *x, double *y) {
  const auto &path = item->appearance().framePath;
  if (!path || path->isEmpty()) return false;
  double minX = INFINITY, minY = INFINITY;
  for (const auto &element : path->elements()) {
    const int count = element.kind == ardix::platform::CanvasPath::Kind::curveTo ? 3
                      : element.kind == ardix::platform::CanvasPath::Kind::close ? 0
                                                                                 : 1;
    for (int index = 0; index < count; ++index) {
      minX = std::min(minX, element.points[index].x);
      minY = std::min(minY, element.points[index].y);
    }
  }
  *x = minX;
  *y = minY;
  return std::isfinite(minX) && std::isfinite(minY);
}

}  // namespace

void DVBoxView::drawRotatedTextBox(ardix::platform::Canvas &canvas, const VKCGRect &) {
  if (mVKDocumentPtr == nullptr || mPageItem == nullptr) return;
  VKPageItem *item = mPageItem;
  if (item->record.itemKind != kVKPageItemTextFrame) return;
  if (!dv_text::DrawnThroughMatrix(item)) return;
  double rotation = 0, shear = 0;
  dv_text::ItemAngles(item, &rotation, &shear);
  auto *layout = dynamic_cast<DVLayoutManager *>(mDVLayoutMgr.get());
  if (layout == nullptr) return;
  const VKItemAppearance &look = item->appearance();
  const VKMatrix &m = look.rotationMatrix;

  // The columns were laid out with the frame's top left at (5, 5): map
  // that space onto the frame as the box view draws it. With a frame path
  // the columns were sized from it, so its corner, mapped through the
  // item's matrix, places them.
  double tx = 0, ty = 0;
  double originX = 0, originY = 0;
  if (framePathOrigin(item, &originX, &originY)) {
    const double dx = kBoxMargin - look.pathBounds.x;
    const double dy = kBoxMargin - look.pathBounds.y;
    const double px = originX - kBoxMargin;
    const double py = originY - kBoxMargin;
    tx = m.a * px + m.c * py + dx;
    ty = m.b * px + m.d * py + dy;
  } else {
    // Without a path: the unrotated frame centred on the item's box, of the
    // size the columns were laid out at (the shear taken off as there), so
    // that the glyphs land in the columns they were set in.
    const VKCGRect &box = look.itemBox;
    double width = 0, height = 0;
    dv_text::UnrotatedSize(box.width, box.height, rotation, shear, &width, &height);
    const double cx = kBoxMargin + width / 2;
    const double cy = kBoxMargin + height / 2;
    tx = kBoxMargin + box.width / 2 - (m.a * cx + m.c * cy);
    ty = kBoxMargin + box.height / 2 - (m.b * cx + m.d * cy);
  }
  if (!std::isfinite(tx) || !std::isfinite(ty)) return;
  canvas.saveState();
  const ardix::platform::CanvasMatrix transform{m.a, m.b, m.c, m.d, tx, ty};
  if (!(transform.a == 1 && transform.b == 0 && transform.c == 0 && transform.d == 1 && tx == 0 &&
        ty == 0))
    canvas.concat(transform);
  bool first = true;
  for (const auto &held : layout->textContainers()) {
    auto *container = dynamic_cast<DVTextContainer *>(held.get());
    if (container == nullptr) continue;
    DVTextView *view = container->mDVTextView;
    if (first && view != nullptr &&
        item->record.textFramePreferences.read().columnRule.ColumnRuleOverride != 0)
      view->drawColumnRule(canvas);
    first = false;
    const ardix::platform::TextRange glyphs = layout->glyphRangeForTextContainer(container);
    if (glyphs.length == 0 || view == nullptr) continue;
    layout->drawGlyphsForGlyphRange(glyphs, {view->frame().x, view->frame().y}, canvas);
  }
  canvas.restoreState();
}
