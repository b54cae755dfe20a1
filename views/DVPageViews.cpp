/*
 * Paints a document's view tree onto a canvas: pasteboard, pages and bleed outline first, then the
 * page items, then master items replayed on the pages that use them. The document view's drawRect
 * paints the ground, and spread layer and group views narrow or composite what their children
 * paint. Box views draw one item each, calling the box views of items placed inside it directly. A
 * master page view finds the separate master tree through its root and runs that tree's box views
 * on its own canvas. The views share each item's appearance and draw cache, where some values are
 * changed for the length of a call and put back, so those steps must stay paired.
 */
#include "views/DVPageViews.h"

#include <functional>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/images/VKImage.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKLayoutSupport.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "platform/dispatch/MainQueue.h"
#include "views/DVTextOnPathView.h"
#include "views/DVTextView.h"
#include "views/VKItemDrawing.h"
#include "views/VKItemPainting.h"
#include "views/VKViewBuilder.h"

using ardix::platform::Canvas;
using ardix::platform::CanvasBlendMode;
using ardix::platform::CanvasBlendModeFromCode;
using ardix::platform::CanvasPath;
using ardix::platform::CanvasRect;

namespace {

// Space kept between a box view's edge and the bounds of its item's path. drawRect adds it,
// getDVBoxViewRect takes it off and VKDrawMasterItems moves back by it, so the three must agree.
constexpr double kBoxMargin = 5;
// Added to kBoxMargin on every side when the item has text on its path, which makes 24 + 5 = 29 in
// all.
constexpr double kTextOnPathMargin = 24;
// Bits 22 and 23 of itemFlags. The draw cache has a switch for each, and either source is enough
// to make the matching test below true.
constexpr uint64_t kContainedItem = 1ull << 22;
constexpr uint64_t kDrawnByContainer = 1ull << 23;
// A based-on master chain is followed this far at most: a visited set ends
// a cycle, and the cap keeps a hostile file's very long chain of distinct
// masters from drawing a page without bound (real documents nest a few).
constexpr int kMaxMasterChain = 64;

// The callers keep the result in a function static, so each colour is made once, on first use, and
// the same object is handed out from then on.
const VKColor *sharedColor(double red, double green, double blue) {
  return VKColor::createRGB(red, green, blue, 1, 0);
}

// Gate for items, shadows and master pages. The document and separator views test only the
// document and its data, so the ground is still painted while drawingBlocked is set.
bool canDraw(const vkReader::VKDocument *document) {
  return document != nullptr && document->dataRec != nullptr && !document->drawingBlocked;
}

// An item inside a frame draws only while its frame draws it: by the model's
// flags, or as the view builder marked it in the draw cache.
bool isContained(const VKPageItem *item) {
  return (item->record.itemFlags & kContainedItem) != 0 ||
         item->drawCache().switches[kContainedSwitch];
}
// The switch is true only while a containing box view runs the child's drawRect, so it also tells
// drawContained that the child is already being drawn.
bool drawnByContainer(const VKPageItem *item) {
  return (item->record.itemFlags & kDrawnByContainer) != 0 ||
         item->drawCache().switches[kDrawnByContainerSwitch];
}

CanvasPath transformedPath(const CanvasPath &path, const ardix::platform::CanvasMatrix &m) {
  return path.transformed(m);
}

bool intersects(const VKCGRect &a, const VKCGRect &b) {
  VKCGRect unused;
  return VKCGRectIntersection(&a, &b, &unused);
}

// The four bleeds (top, bottom, inside, outside) when the outline is drawn.
bool bleedValues(const vkReader::VKDocument *document, double bleeds[4]) {
  const VKDocumentDataRec *data = document->dataRec;
  // Returning false leaves the outline out altogether, whatever the bleeds are. bleeds is then
  // unwritten, and the caller must not use it.
  if ((data->viewFlags & kVKViewFlagNoBleedDisplay) != 0 || data->imageList != nullptr)
    return false;
  if (data->documentType == kVKDocumentTypePDF || data->documentType == kVKDocumentTypeIllustrator)
    return false;
  if (document->drawingBlocked) return false;
  // The print settings' own bleeds, unless they print with the document's.
  const auto *print = dynamic_cast<const VKPrintPreference *>(data->printPreference);
  // The preset's bleeds count only when print settings exist and their use-document flag is clear.
  // Without print settings the document's own setup is taken.
  if (print != nullptr && (print->record.preset.flags & kVKPresetUseDocumentBleedToPrint) == 0) {
    const VKPrintPresetRec &preset = print->record.preset;
    bleeds[0] = preset.BleedTop;
    bleeds[1] = preset.BleedBottom;
    bleeds[2] = preset.BleedInside;
    bleeds[3] = preset.BleedOutside;
  } else {
    const VKDocumentPreference &setup = data->documentPreference;
    bleeds[0] = setup.DocumentBleedTopOffset;
    bleeds[1] = setup.DocumentBleedBottomOffset;
    bleeds[2] = setup.DocumentBleedInsideOrLeftOffset;
    bleeds[3] = setup.DocumentBleedOutsideOrRightOffset;
  }
  // One finite bleed other than zero is enough. With 0, 0, 0, 9 the outline is drawn and differs
  // from the page edge on the right only.
  for (int index = 0; index < 4; ++index)
    if (bleeds[index] != 0 && std::isfinite(bleeds[index])) return true;
  return false;
}

}  // namespace

// Fallback for a document view whose mSpreadColor is null; the other colours below stand in for
// unset view colours in the same way.
const VKColor *DVPasteboardColor() {
  static const VKColor *color = sharedColor(2.0 / 3, 2.0 / 3, 2.0 / 3);
  return color;
}
const VKColor *DVPageColor() {
  static const VKColor *color = sharedColor(1, 1, 1);
  return color;
}
const VKColor *DVPageBorderColor() {
  static const VKColor *color = sharedColor(1.0 / 3, 1.0 / 3, 1.0 / 3);
  return color;
}
const VKColor *DVSeparatorColor() {
  static const VKColor *color = sharedColor(0.5, 0.5, 0.5);
  return color;
}
const VKColor *DVBleedOutlineColor() {
  static const VKColor *color = sharedColor(1, 0, 0);
  return color;
}

// The source runs before the base class walks the subviews, so views it adds for this rectangle
// are drawn in the same pass.
void DVDocumentView::displayRect(Canvas &canvas, const VKCGRect &rect) {
  // The source is kept for the call: building may be what drops the view's
  // last other hold on it.
  if (std::shared_ptr<DVSpreadViewSource> source = mSpreadViewSource)
    source->prepareRect(*this, rect);
  DVView::displayRect(canvas, rect);
}

// Paints only the ground under the items: the pasteboard, then page by page the white sheet and
// its edge, then one bleed outline per spread. The layer views serve here just to find the
// spreads.
void DVDocumentView::drawRect(Canvas &canvas, const VKCGRect &dirty) {
  if (mVKDocumentPtr == nullptr || mVKDocumentPtr->dataRec == nullptr) return;
  canvas.saveState();
  // A negative inset grows the rectangle: a dirty area of 10, 10, 100, 100 is filled as 8, 8, 104,
  // 104, which leaves no unpainted seam at its border.
  VKFillRectColor(canvas, VKCGRectInset(dirty, -2, -2),
                  mSpreadColor != nullptr ? mSpreadColor : DVPasteboardColor());
  // Spans the view's full width, so a page that lies beside the dirty area, but at its height,
  // does not count as being past it.
  const VKCGRect band = {0, dirty.y, frame().width, dirty.height};
  double bleeds[4] = {};
  const bool outline = bleedValues(mVKDocumentPtr, bleeds);
  const VKSpread *previous = nullptr;
  bool stop = false;
  for (DVView *subview : subviews()) {
    if (stop) break;
    auto *layerView = dynamic_cast<DVSpreadLayerView *>(subview);
    if (layerView == nullptr || layerView->getViewType() != kDVViewTypeSpreadLayer) continue;
    const VKSpread *spread = layerView->mSpreadPtr;
    // A spread has a view per layer but its pages are painted once. Only the last spread is
    // remembered, so the layer views of one spread must be neighbours among the subviews.
    if (spread == nullptr || spread == previous) continue;
    previous = spread;
    if (!spread->record.pageLayer || !spread->record.pageLayer->record.items) continue;
    if (!intersects(spread->viewRect, dirty)) {
      // Relies on spreads running downwards in subview order. For a dirty area from y 500 to 700,
      // a spread ending at 400 is skipped, while one starting at 800 ends the loop.
      if (spread->viewRect.y > dirty.y) break;
      continue;
    }
    std::vector<VKRect> bleedRects;
    const VKArray *pages = spread->record.pageLayer->record.items.get();
    for (int64_t index = 0; index < pages->count(); ++index) {
      const auto *page = dynamic_cast<const VKPageItem *>(pages->objectAtIndex(index));
      if (page == nullptr) continue;
      const VKCGRect p = VKPageRectOfPage(page);
      VKFillRectColor(canvas, p, mPageColor != nullptr ? mPageColor : DVPageColor());
      VKStrokeRectFrame(canvas, p, nullptr, 0.8);
      VKDrawPageEdgeLine(
          canvas, p, mPageBorderColor != nullptr ? mPageBorderColor : DVPageBorderColor(), true, 1);
      // A page below the band ends the walk at the next subview only; the remaining pages of this
      // spread and its outline are still painted.
      if (!intersects(p, band) && p.y > dirty.y) stop = true;
      if (outline) {
        // The order is top, left, bottom, right. A page at x 100, y 50, 600 wide and 800 high with
        // bleeds of 9 gives 41, 91, 859, 709.
        bleedRects.push_back({p.y - bleeds[0], p.x - bleeds[2], p.y + p.height + bleeds[1],
                              p.x + p.width + bleeds[3]});
      }
    }
    if (outline && !bleedRects.empty()) {
      // One rectangle can stand for the spread only if neighbouring pages agree in top and bottom
      // within 1 unit. When they do not, the spread gets no outline.
      bool aligned = true;
      for (size_t index = 1; index < bleedRects.size(); ++index) {
        if (std::fabs(bleedRects[index].top - bleedRects[index - 1].top) > 1.0 ||
            std::fabs(bleedRects[index].bottom - bleedRects[index - 1].bottom) > 1.0)
          aligned = false;
      }
      if (aligned) {
        // Takes the left edge from the first page and the right edge from the last, so the pages
        // array has to run from left to right.
        const VKRect outlineRect{bleedRects.front().top, bleedRects.front().left,
                                 bleedRects.front().bottom, bleedRects.back().right};
        VKStrokeRectFrame(canvas, VKRectToNSRect(outlineRect), DVBleedOutlineColor(), 1);
      }
    }
  }
  canvas.restoreState();
}

// Gives positions in subviews(): first ends as the highest index of a box view, second as the
// lowest. For group, box, box it answers 2 and 1. Both stay at kNone, the largest signed 64-bit
// value, when there is no box, so callers must test for it before indexing.
void DVSpreadLayerView::getSpreadTopBottomBoxes(std::pair<uint64_t, uint64_t> *boxes) const {
  if (boxes == nullptr) return;
  constexpr uint64_t kNone = 9223372036854775807ull;
  boxes->first = kNone;
  boxes->second = kNone;
  const auto &views = subviews();
  for (size_t index = 0; index < views.size(); ++index) {
    const auto *box = dynamic_cast<const DVBoxView *>(views[index]);
    if (box == nullptr || box->getViewType() != kDVViewTypeBox) continue;
    boxes->first = index;
    if (boxes->second == kNone) boxes->second = index;
  }
}

void DVSpreadLayerView::displayRect(Canvas &canvas, const VKCGRect &rect) {
  if (!mContentClip) {
    DVView::displayRect(canvas, rect);
    return;
  }
  VKCGRect visible;
  // The clip and rect share this view's coordinates. When they do not meet, the children are not
  // visited at all.
  if (!VKCGRectIntersection(&rect, &*mContentClip, &visible)) return;
  canvas.saveState();
  canvas.clipToRect({mContentClip->x, mContentClip->y, mContentClip->width, mContentClip->height});
  DVView::displayRect(canvas, visible);
  canvas.restoreState();
}

// The children are painted into one group, and opacity and blend mode apply to the finished
// result. Members that overlap at opacity 0.5 therefore do not show through one another, as they
// would if each were painted at 0.5.
void DVTransparencyGroupView::displayRect(Canvas &canvas, const VKCGRect &rect) {
  canvas.saveState();
  canvas.setBlendMode(CanvasBlendModeFromCode(mBlendMode));
  canvas.beginTransparencyGroup();
  DVView::displayRect(canvas, rect);
  // mOpacity is a fraction from 0 to 1, unlike a picture's opacity, which is a percentage.
  canvas.endTransparencyGroup(std::clamp(mOpacity, 0.0, 1.0));
  canvas.restoreState();
}

void DVSpreadSeparatorView::drawRect(Canvas &canvas, const VKCGRect &dirty) {
  if (mVKDocumentPtr == nullptr || mVKDocumentPtr->dataRec == nullptr) return;
  canvas.saveState();
  VKFillRectColor(canvas, VKCGRectInset(dirty, -1, -1),
                  mSpreadSeparatorColor != nullptr ? mSpreadSeparatorColor : DVSeparatorColor());
  VKStrokeRectFrame(canvas, {0, 0, frame().width, frame().height - 1}, nullptr, 1);
  canvas.restoreState();
}

// Binds the view to an item and returns its text state to the start: the layout manager is dropped
// and the columns go back to one, so text has to be laid out again after this call.
void DVBoxView::setBoxView(vkReader::VKDocument *document, VKPageItem *pageItem) {
  mVKDocumentPtr = document;
  mPageItem = pageItem;
  mDVLayoutMgr = VKRef<VKObject>();
  mNumColumns = 1;
  mColumnWidth = 0;
  mColumnGutter = 12;
  // A gutter of zero or less in the preferences, or a document without data, leaves the 12 set
  // above.
  if (document != nullptr && document->dataRec != nullptr &&
      document->dataRec->textFramePreference.TextColumnGutter > 0)
    mColumnGutter = document->dataRec->textFramePreference.TextColumnGutter;
  mOverflowChecked = false;
  mOverflowTextLen = 0;
  mBoxShapeChanged = false;
}

// Answers the item's own rectangle by taking the margins off the view's frame. The lambda writes a
// local by reference, so the frame read must have finished before the margins are applied.
VKCGRect DVBoxView::getDVBoxViewRect() const {
  VKCGRect rect;
  auto read = [&] { rect = frame(); };
  // Frames are set on the main thread; the text path may ask from another.
  ardix::platform::MainQueue::runSync(read);
  // With text on the path, a frame of 100, 100, 258, 158 becomes 124, 124, 210, 110 here and 129,
  // 129, 200, 100 after the box margin.
  if (mPageItem != nullptr && VKHasTextOnPath(mPageItem->record))
    rect = VKCGRectInset(rect, kTextOnPathMargin, kTextOnPathMargin);
  return VKCGRectInset(rect, kBoxMargin, kBoxMargin);
}

// Fits the shadow view around the item's present rectangle, so it is to be called after the frame
// has changed. It does nothing for an item without a shadow view.
void DVBoxView::adjustShadowRect() {
  if (mPageItem == nullptr || !mPageItem->drawCache().dropShadowView) return;
  VKCGRect rect = getDVBoxViewRect();
  // A straight line can have no width or height; at least 1 keeps its rectangle from being empty.
  rect.width = std::max(rect.width, 1.0);
  rect.height = std::max(rect.height, 1.0);
  const VKShadowState &shadow = mPageItem->appearance().shadows[kVKShadowObject];
  // Grows the rectangle on both sides by offset plus size. With offsets 3 and 4 and size 5, 10,
  // 20, 100, 50 becomes 2, 11, 116, 68. DVDropShadowView::drawRect places the path by the same
  // sums, so change them together.
  rect = VKCGRectInset(rect, -(shadow.xOffset + shadow.size), -(shadow.yOffset + shadow.size));
  auto *view = static_cast<DVView *>(mPageItem->drawCache().dropShadowView.get());
  view->setFrame(rect);
  view->setNeedsDisplay(true);
}

// Sets marks only: it neither makes the path again nor asks for a redraw.
void DVBoxView::setBoxShapeChanged() {
  if (mPageItem == nullptr) return;
  mPageItem->appearance().shapeChanged = true;
  // Text on the path follows the new shape once its path is made again.
  if (auto *pathView = dynamic_cast<DVTextOnPathView *>(mPageItem->drawCache().textView))
    pathView->dvCGPathDataRec.recalcCGPath = true;
}

// Paints from back to front: shadow when exporting, a stroke of alignment 2, fill, items inside,
// picture, any other stroke, then text or column rules. Moving a step changes what covers what.
void DVBoxView::drawRect(Canvas &canvas, const VKCGRect &dirty) {
  if (!canDraw(mVKDocumentPtr) || mPageItem == nullptr || getViewType() != kDVViewTypeBox) return;
  VKPageItem *item = mPageItem;
  const uint64_t flags = item->record.itemFlags;
  // An item inside a frame has a view in the tree too. Without this test the ordinary pass would
  // draw it a second time, without its frame's clip.
  if (isContained(item) && !drawnByContainer(item)) return;
  if ((flags & kVKPageItemVisible) == 0) return;
  VKItemAppearance &look = item->appearance();
  VKItemDrawCache &cache = item->drawCache();
  // During export the shadow is drawn from here, ahead of the fill so that it lies beneath the
  // item.
  if (mVKDocumentPtr->exportDrawing && cache.dropShadowView) {
    static_cast<DVView *>(cache.dropShadowView.get())->drawRect(canvas, dirty);
  }
  canvas.saveState();
  // Moves path coordinates to view coordinates. With pathBounds.x at 40, dx is -35 and the path's
  // left edge lands at 5, or at 29 with text on the path.
  double dx = kBoxMargin - look.pathBounds.x;
  double dy = kBoxMargin - look.pathBounds.y;
  if (VKHasTextOnPath(item->record)) {
    dx += kTextOnPathMargin;
    dy += kTextOnPathMargin;
  }
  const VKStrokeState &stroke = look.stroke;
  const bool strokePaint = stroke.color != nullptr || stroke.gradient.color != nullptr ||
                           stroke.gapGradient.color != nullptr;
  auto drawStroke = [&] {
    // The gradient painter is not passed a weight, so the width is put in the shared appearance
    // first.
    look.strokeWidth = stroke.weight;
    // A plain colour wins over a gradient. A stroke with only a gap gradient goes to
    // VKStrokeItemPath with a null colour.
    if (stroke.gradient.color != nullptr && stroke.color == nullptr) {
      VKDrawItemGradient(canvas, &look, true, dx, dy);
    } else {
      VKStrokeItemPath(canvas, &look, static_cast<const VKColor *>(stroke.color), true, dx, dy,
                       stroke.weight);
    }
  };
  bool strokeDrawn = false;
  // Painted before the fill, so that the fill, the items inside and the picture cover the part of
  // it that lies within the path.
  if (stroke.weight != 0 && stroke.alignment == 2 && strokePaint) {
    drawStroke();
    strokeDrawn = true;
  }
  // The gradient fill of the frame path (VKGradientFillItemPath) is the
  // painting services' VKDrawItemGradient without the stroke flag.
  if (look.fill.gradient.color != nullptr) {
    // For the fill the gradient wins over the plain colour, the reverse of the stroke's rule.
    VKDrawItemGradient(canvas, &look, false, dx, dy);
  } else if (look.fill.color != nullptr) {
    VKFillItemPath(canvas, &look, static_cast<const VKColor *>(look.fill.color), dx, dy);
  }

  // Items placed inside this one draw here, through its frame.
  const VKArray *contained = item->record.childItems.get();
  // Without a frame path there is nothing to clip to, and the items inside are not drawn.
  if (contained != nullptr && look.framePath) {
    const ardix::platform::CanvasMatrix frameMatrix{look.rotationMatrix.a,
                                                    look.rotationMatrix.b,
                                                    look.rotationMatrix.c,
                                                    look.rotationMatrix.d,
                                                    dx,
                                                    dy};
    // The clip is in this view's coordinates and is built once for all the children.
    const CanvasPath clip = transformedPath(*look.framePath, frameMatrix);
    // A group placed inside has no view of its own: its members draw, and
    // those of the groups it holds.
    std::function<void(VKPageItem *, int)> drawContained = [&](VKPageItem *child, int depth) {
      constexpr int kMostGroupDepth = 64;
      // An item cannot draw itself, and a child whose switch is up is being drawn further up the
      // call stack. If A holds B and B holds A, the second visit to B stops here. The depth limit
      // bounds groups that hold one another, as they have no view and no switch.
      if (child == nullptr || child == item || drawnByContainer(child) || depth > kMostGroupDepth)
        return;
      auto *childView =
          dynamic_cast<DVBoxView *>(static_cast<VKObject *>(child->drawCache().boxView.get()));
      if (childView == nullptr) {
        const VKArray *members = child->record.groupMembers.get();
        for (int64_t index = 0; members != nullptr && index < members->count(); ++index)
          drawContained(dynamic_cast<VKPageItem *>(members->objectAtIndex(index)), depth + 1);
        return;
      }
      // Only a direct child must be marked as contained; members reached through a group are drawn
      // because the group is inside.
      if (depth == 0 && !isContained(child)) return;
      canvas.saveState();
      // Has to come before the translation below, which would shift the clip along with the child.
      canvas.clipToPath(clip);
      // The child's box view draws from its own origin; move it onto this
      // one's. Moving the canvas by the two views' offset places the child's
      // path and picture where they lie on the spread, so its drawing bounds
      // and picture position are used as they stand, never changed for the
      // moment, and a child drawn twice (by the window and here) cannot be
      // left with another item's values.
      canvas.translate(childView->frame().x - frame().x, childView->frame().y - frame().y);
      // Lets the child's drawRect past its contained test. It must be lowered again straight
      // after, or the ordinary pass would draw the child without the clip and the next
      // drawContained would skip it.
      child->drawCache().switches[kDrawnByContainerSwitch] = true;
      childView->drawRect(canvas, childView->bounds());
      child->drawCache().switches[kDrawnByContainerSwitch] = false;
      canvas.restoreState();
    };
    for (int64_t index = 0; index < contained->count(); ++index) {
      auto *child = dynamic_cast<VKPageItem *>(contained->objectAtIndex(index));
      if (child != nullptr && (isContained(child) || child->record.groupMembers))
        drawContained(child, 0);
    }
  }

  // The picture, clipped to the frame.
  if ((flags & kVKPageItemPictureContainer) != 0 && item->record.graphicContent) {
    VKImageDrawInfo info;
    VKImage *image = VKPageItemImage(mVKDocumentPtr, item, &info, 0);
    // 96 is 64 + 32: both bits must be set, one alone does not count.
    const bool plusDarker = (info.flags & 96) == 96;
    // A 1-bit picture whose light pixels are clear (colourised, or darkening
    // what lies under it) is drawn from its bits as a mask of its ink.
    const ardix::platform::BilevelImage *bilevel =
        image != nullptr && (image->colorized() || plusDarker) ? image->bilevel() : nullptr;
    if (image != nullptr && (bilevel != nullptr || image->hasImage())) {
      canvas.saveState();
      // The order matters: the frame path is clipped in the frame's rotated space, then the image
      // matrix is added, and only then is the picture's own clip path applied, in picture space.
      canvas.concat({look.rotationMatrix.a, look.rotationMatrix.b, look.rotationMatrix.c,
                     look.rotationMatrix.d, dx, dy});
      if (look.framePath && !look.framePath->isEmpty()) canvas.clipToPath(*look.framePath);
      canvas.concat(VKCanvasMatrixOf(VKEffectiveMatrix(info.imageMatrix)));
      if (look.imageClipPath && !look.imageClipPath->isEmpty())
        canvas.clipToPath(*look.imageClipPath);
      const VKRect &bounds = info.pictureBounds;
      const ardix::platform::CanvasRect rect{bounds.left, bounds.top, bounds.right - bounds.left,
                                             bounds.bottom - bounds.top};
      // A percentage brought to 0 to 1: 40 gives 0.4 and 150 is held at 1.
      const double opacity = std::clamp(info.opacity / 100, 0.0, 1.0);
      if (bilevel != nullptr) {
        // Ink painted over what lies under it is what darkening gives a
        // black and white picture.
        canvas.setBlendMode(plusDarker ? CanvasBlendMode::normal
                                       : CanvasBlendModeFromCode(info.blendMode));
        const double *ink = image->inkColor();
        canvas.drawBilevelImage(*bilevel, rect, {ink[0], ink[1], ink[2], opacity});
      } else {
        canvas.setBlendMode(plusDarker ? CanvasBlendMode::plusDarker
                                       : CanvasBlendModeFromCode(info.blendMode));
        // Drawn into pixels, the picture is read at about the device
        // pixels it covers (surfaceForDevice); other targets take it whole.
        int32_t deviceWidth = 0, deviceHeight = 0;
        // When the canvas reports no device size, or no surface comes back, the whole image is
        // drawn by the branch below.
        cairo_surface_t *surface = canvas.devicePixelsSpanned(rect, &deviceWidth, &deviceHeight)
                                       ? image->surfaceForDevice(deviceWidth, deviceHeight)
                                       : nullptr;
        if (surface != nullptr) {
          canvas.drawSurface(surface, rect, opacity);
        } else if (const ardix::platform::BitmapImage *pixels = image->image()) {
          canvas.drawImage(*pixels, rect, opacity);
        }
      }
      canvas.restoreState();
    }
  }

  if (stroke.weight != 0 && stroke.alignment != 2 && !strokeDrawn && strokePaint) drawStroke();
  // The text: along the path, through the matrix of a rotated frame, or by
  // the column views (subviews), whose rules lie in the gutters here.
  if (VKHasTextOnPath(item->record)) {
    for (DVView *subview : subviews()) {
      if (auto *pathView = dynamic_cast<DVTextOnPathView *>(subview))
        pathView->drawTextOnPath(canvas, dirty);
    }
  } else if (item->record.itemKind == kVKPageItemTextFrame) {
    // A frame drawn through its matrix has its text painted here. Otherwise the text comes from
    // the column subviews, and only the rules between them are added.
    if (dv_text::DrawnThroughMatrix(item)) {
      drawRotatedTextBox(canvas, dirty);
    } else if (item->record.textFramePreferences.read().columnRule.ColumnRuleOverride != 0) {
      for (DVView *subview : subviews()) {
        auto *view = dynamic_cast<DVTextView *>(subview);
        if (view != nullptr && view->getViewType() == kDVViewTypeText) view->drawColumnRule(canvas);
      }
    }
  }
  canvas.restoreState();
}

// The shadowState pointer is kept and read at every draw, so the state it points to must live as
// long as this view uses it.
void DVDropShadowView::setDropShadowView(vkReader::VKDocument *document, VKPageItem *pageItem,
                                         const ardix::platform::CanvasShadow &shadow,
                                         VKShadowState *shadowState) {
  mVKDocumentPtr = document;
  mPageItem = pageItem;
  mNSShadow = shadow;
  mHasShadow = true;
  mGraphicsShadowRecPtr = shadowState;
}

void DVDropShadowView::drawRect(Canvas &canvas, const VKCGRect & /*dirty*/) {
  if (!canDraw(mVKDocumentPtr) || mPageItem == nullptr || !mHasShadow ||
      mGraphicsShadowRecPtr == nullptr)
    return;
  if (getViewType() != kDVViewTypeDropShadow || mGraphicsShadowRecPtr->mode == 0) return;
  if ((mPageItem->record.itemFlags & kVKPageItemVisible) == 0) return;
  VKItemAppearance &look = mPageItem->appearance();
  const VKShadowState &shadow = *mGraphicsShadowRecPtr;
  canvas.saveState();
  // Matches the frame set by adjustShadowRect: with xOffset 3, size 5 and pathBounds.x at 40, dx
  // is -32 and the path starts 8 inside the view.
  const double dx = shadow.xOffset + shadow.size - look.pathBounds.x;
  const double dy = shadow.yOffset + shadow.size - look.pathBounds.y;
  // The appearance is shared with the item's own drawing. Both modes are replaced for this one
  // fill and must be restored before returning, or the item would be painted with the shadow's
  // modes.
  const int32_t savedObject = look.blending[kVKBlendObject].blendMode;
  const int32_t savedFill = look.blending[kVKBlendFill].blendMode;
  const int32_t mode = shadow.knockedOut ? 0 : 1;
  look.blending[kVKBlendObject].blendMode = mode;
  look.blending[kVKBlendFill].blendMode = mode;
  canvas.setShadow(mNSShadow);
  VKFillItemPath(canvas, &look, nullptr, dx, dy);
  look.blending[kVKBlendObject].blendMode = savedObject;
  look.blending[kVKBlendFill].blendMode = savedFill;
  canvas.restoreState();
}

void DSLineBoxView::drawRect(Canvas &canvas, const VKCGRect &dirty) {
  const double w = frame().width;
  const double h = frame().height;
  canvas.saveState();
  canvas.setFillColor({1, 1, 1, 1});
  canvas.fillRect({dirty.x, dirty.y, dirty.width, dirty.height});
  CanvasPath line;
  // The longer side decides the direction, and a square counts as horizontal. At y 1.5 a line of
  // width 1 covers 1 to 2 and one of width 3 covers 0 to 3, so both start and end on whole units.
  if (w >= h) {
    line.moveTo(0.5, 1.5);
    line.lineTo(w + 0.5, 1.5);
  } else {
    line.moveTo(0.5, 0.5);
    line.lineTo(0.5, h + 0.5);
  }
  canvas.setLineWidth(mLineType == 2 ? 3.0 : 1.0);
  canvas.setStrokeColor({0, 0, 0, 1});
  canvas.strokePath(line);
  canvas.restoreState();
}

// Climbs to the top of the tree. The answer is null for a null view or when the topmost view is
// not a document view, as for a view not yet attached.
DVDocumentView *VKDocumentViewOf(DVView *view) {
  while (view != nullptr && view->superview() != nullptr) view = view->superview();
  return dynamic_cast<DVDocumentView *>(view);
}

// The master tree hangs on the document view by a member, not as a subview, so climbing from a
// page's view cannot reach it directly.
DVDocumentView *VKMasterPagesViewOf(DVView *view) {
  DVDocumentView *root = VKDocumentViewOf(view);
  return root != nullptr ? root->mMasterPagesView.get() : nullptr;
}

// Both ids must match, since a spread has a view for each layer. A master id of 0 means no master
// and answers null.
DVSpreadLayerView *VKFindSpreadLayerView(DVDocumentView *root, int32_t masterSpreadID,
                                         int32_t layerID) {
  if (masterSpreadID == 0 || root == nullptr || root->mVKDocumentPtr == nullptr) return nullptr;
  for (DVView *subview : root->subviews()) {
    auto *layerView = dynamic_cast<DVSpreadLayerView *>(subview);
    if (layerView == nullptr || layerView->mDocLayerPtr == nullptr ||
        layerView->mSpreadPtr == nullptr)
      continue;
    if (layerView->mDocLayerPtr->record.Self == layerID &&
        layerView->mSpreadPtr->record.Self == masterSpreadID)
      return layerView;
  }
  return nullptr;
}

// Paints one master's items for one layer onto a page. The canvas origin must be the page's top
// left corner; masterRect is the matching master page in the master tree and decides which items
// are taken.
void VKDrawMasterItems(Canvas &canvas, DVSpreadLayerView *masterView, VKPageItem *page,
                       const VKArray *overrideList, const VKCGRect &masterRect,
                       const VKCGRect &pageRect) {
  if (masterView == nullptr || masterView->mVKDocumentPtr == nullptr ||
      masterView->mVKDocumentPtr->dataRec == nullptr)
    return;
  if ((masterView->mVKDocumentPtr->dataRec->viewFlags & kVKViewFlagNoMasterDrawing) != 0) return;
  // The box views, those of groups painted as one among them.
  std::vector<DVView *> views;
  for (DVView *subview : masterView->subviews()) {
    // Groups are opened one level, so that each member gets its own override and visibility test.
    if (subview->getViewType() == kDVViewTypeTransparencyGroup) {
      views.insert(views.end(), subview->subviews().begin(), subview->subviews().end());
    } else {
      views.push_back(subview);
    }
  }
  for (DVView *subview : views) {
    auto *box = dynamic_cast<DVBoxView *>(subview);
    if (box == nullptr || box->mPageItem == nullptr) continue;
    VKPageItem *item = box->mPageItem;
    bool overridden = false;
    for (int64_t index = 0; overrideList != nullptr && index < overrideList->count(); ++index) {
      const auto *entry =
          dynamic_cast<const VKMasterOverride *>(overrideList->objectAtIndex(index));
      if (entry != nullptr && entry->record.masterItemID == item->record.Self) overridden = true;
    }
    if (overridden) continue;
    // The item's box rectangle and the master page are both in the master
    // tree's document-view coordinates.
    const VKCGRect &itemRect = item->drawCache().boxRect;
    VKCGRect visible;
    // Drops items on the master spread's other pages or wholly on its pasteboard.
    if (!VKCGRectIntersection(&itemRect, &masterRect, &visible)) continue;
    // Page numbers in the frame's text show this page's number.
    if (auto *textView = dynamic_cast<DVTextView *>(item->drawCache().textView);
        textView != nullptr && page != nullptr)
      textView->setPageNum(page->record.pageNumber);
    canvas.saveState();
    // Keeps the item's distance from the page corner. With the item at x 150 and the master page
    // at 100, the shift is 45, and the box's own margin of 5 brings the path to 50.
    canvas.translate(itemRect.x - masterRect.x - kBoxMargin,
                     itemRect.y - masterRect.y - kBoxMargin);
    // The box with its text views.
    box->displayRect(canvas, {std::max(0.0, visible.x - itemRect.x) + kBoxMargin,
                              std::max(0.0, visible.y - itemRect.y) + kBoxMargin, visible.width,
                              visible.height});
    canvas.restoreState();
    // Filled once, while the size is still zero, with the item's place on the page: x 150 on a
    // master page at 100 becomes 750 for a page at 700. Later draws leave it as it is.
    if (item->record.graphicContent && item->drawCache().masterItemRect.width == 0 &&
        item->drawCache().masterItemRect.height == 0) {
      item->drawCache().masterItemRect = item->drawCache().boxRect;
      item->drawCache().masterItemRect.x += pageRect.x - masterRect.x;
      item->drawCache().masterItemRect.y += pageRect.y - masterRect.y;
    }
  }
}

// Draws the applied master and the masters it is based on, for this view's layer. Box views from
// the master tree are run on this canvas; nothing is added to this view's own tree.
void DVMasterPageView::drawRect(Canvas &canvas, const VKCGRect & /*dirty*/) {
  vkReader::VKDocument *document = mVKDocumentPtr;
  if (!canDraw(document) || mSpreadPageItemPtr == nullptr || mMasterSpreadPageItemPtr == nullptr)
    return;
  const VKSpread *spread = mSpreadPageItemPtr->record.parentSpread;
  if (spread == nullptr || (spread->record.flags & kVKSpreadShowMasterItems) == 0 ||
      mMasterToApply == 0)
    return;
  DVDocumentView *root = VKMasterPagesViewOf(this);
  if (root == nullptr || root->mVKDocumentPtr == nullptr) return;
  DVSpreadLayerView *direct = VKFindSpreadLayerView(root, mMasterToApply, mLayerID);
  if (direct == nullptr) return;
  const VKCGRect pageRect = VKPageRectOfPage(mSpreadPageItemPtr);
  const VKCGRect masterRect = VKPageRectOfPage(mMasterSpreadPageItemPtr);
  const VKDocumentDataRec *data = document->dataRec;

  // The based-on chain, with a visited set so that a cycle ends.
  std::vector<int32_t> chain;
  const VKPageItem *master = mMasterSpreadPageItemPtr;
  const VKSpread *masterSpread = master->record.parentSpread;
  // The applied master's page position and side are used all along the chain, to pick the
  // corresponding page in each based-on master.
  const int32_t pageIndex = master->record.indexInSpread;
  const int32_t pageSide = masterSpread != nullptr ? masterSpread->record.BindingLocation : 0;
  // Starts with the applied master, so that when A is based on B and B on A, the chain holds B
  // alone and A is drawn just once.
  std::vector<int32_t> seen{mMasterToApply};
  const VKPageItem *current = master;
  while (current != nullptr && static_cast<int>(chain.size()) < kMaxMasterChain) {
    const VKSpread *currentSpread = current->record.parentSpread;
    // A master spread that does not show master items ends the chain, though its own items are
    // still drawn.
    if (currentSpread == nullptr || (currentSpread->record.flags & kVKSpreadShowMasterItems) == 0)
      break;
    const int32_t basedOn = current->record.AppliedMaster;
    if (basedOn <= 0 || basedOn == currentSpread->record.Self) break;
    if (std::find(seen.begin(), seen.end(), basedOn) != seen.end()) break;
    seen.push_back(basedOn);
    chain.push_back(basedOn);
    // Null when the master has no such page, which ends the loop. The id is already in the chain,
    // and the applied master's rectangle then serves for placing its items.
    current = VKMasterPageForPage(data, basedOn, pageIndex, pageSide);
  }
  // Deepest master first. Each master's items are placed by that master's
  // own page: the master spreads lie apart in the master tree, so the
  // direct master's page would put a based-on master's items elsewhere.
  for (auto id = chain.rbegin(); id != chain.rend(); ++id) {
    DVSpreadLayerView *view = VKFindSpreadLayerView(root, *id, mLayerID);
    if (view == nullptr) continue;
    const VKPageItem *based = VKMasterPageForPage(data, *id, pageIndex, pageSide);
    const VKCGRect basedRect = based != nullptr ? VKPageRectOfPage(based) : masterRect;
    VKDrawMasterItems(canvas, view, mSpreadPageItemPtr,
                      based != nullptr ? based->record.OverrideList.get() : nullptr, basedRect,
                      pageRect);
  }
  // Drawn last, so the applied master lies on top. For A based on B based on C the order is C, B,
  // A.
  VKDrawMasterItems(canvas, direct, mSpreadPageItemPtr, mOverrideListPtr, masterRect, pageRect);
}
