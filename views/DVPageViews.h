#pragma once

// The views that show a read document: the document view (pasteboard,
// pages, bleed outline), one spread-layer view per spread and document
// layer, the separators between spreads, the master-page views, and per page
// item its box view with, below it, its drop-shadow view. A line box draws a
// plain rule for interface files.
//
// Views point into the engine document and its records without owning them;
// the model must outlive them. The document view of the spreads holds the
// document view of the master spreads, whose items the master-page views
// draw on each page, and the receiver of clicks on its pages; the model
// knows neither.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "platform/canvas/CanvasTypes.h"
#include "views/DVClickReceiver.h"
#include "views/DVView.h"

class VKColor;
class DVBoxView;
class DVTextContainer;

// TextWrapMode and TextWrapSide values.
enum DVTextWrapMode : int32_t {
  kDVNoTextWrap = 0,
  kDVJumpObjectTextWrap = 1,
  kDVNextColumnTextWrap = 2,
  kDVBoundingBoxTextWrap = 3,
  kDVContourTextWrap = 6,
};
enum DVTextWrapSide : int32_t {
  kDVBothSides = 0,
  kDVLeftSide = 1,
  kDVRightSide = 2,
  kDVSideTowardsSpine = 3,
  kDVSideAwayFromSpine = 4,
  kDVLargestArea = 5,
};

// What the document view collects for one item that wraps a text frame.
struct DVTextExclusionRequest {
  DVBoxView *textBox = nullptr;
  VKPageItem *wrapItem = nullptr;  // the item, or the group that holds it
  VKSpread *spread = nullptr;
  VKCGRect textBoxRect;  // the text frame's box rectangle
  int32_t wrapMode = 0;
  int32_t wrapSide = 0;
  VKRect wrapOffsets;  // top, left, bottom, right
  DVBoxView *wrappingBox = nullptr;
  VKCGRect wrapRect;
  // The last column container that received an exclusion.
  DVTextContainer *result = nullptr;
};

// Switches of an item's draw cache that the views use: the item lies inside
// a frame, and the frame is drawing it now.
inline constexpr int kContainedSwitch = 0;
inline constexpr int kDrawnByContainerSwitch = 1;

class DVDocumentView;

// Who builds the spreads' views of a document view only as they are needed
// (VKSpreadViewSupply): the spreads a drawing meets are built before it
// starts, and one spread can be held built while something else draws its
// items (a page export). Main thread.
class DVSpreadViewSource {
 public:
  virtual ~DVSpreadViewSource() = default;
  // Builds the views of the spreads that rect (bounds coordinates) meets.
  virtual void prepareRect(DVDocumentView &view, const VKCGRect &rect) = 0;
  // Builds the spread's views if needed and keeps them until letGoSpread;
  // false when they cannot be built (cancelled).
  virtual bool holdSpread(DVDocumentView &view, int64_t index) = 0;
  virtual void letGoSpread(DVDocumentView &view, int64_t index) = 0;
};

// While one lives (on the main thread), the walk over a spread's item views
// that DVDocumentView::setTextExclusions makes for a text frame is made once
// for all the frames it is asked for, and made again only where the views
// walked have changed: building a spread's text asks it of every frame.
class DVTextWrapScope {
 public:
  DVTextWrapScope();
  ~DVTextWrapScope();
  DVTextWrapScope(const DVTextWrapScope &) = delete;
  DVTextWrapScope &operator=(const DVTextWrapScope &) = delete;

  struct Walks;

 private:
  std::unique_ptr<Walks> walks_;
  Walks *previous_;
};

class DVDocumentView : public DVView {
 public:
  explicit DVDocumentView(const VKCGRect &frame) : DVView(frame) {}
  int32_t getViewType() const override { return kDVViewTypeDocument; }
  void drawRect(ardix::platform::Canvas &canvas, const VKCGRect &dirty) override;
  // With a spread view source, the spreads rect meets are built first.
  void displayRect(ardix::platform::Canvas &canvas, const VKCGRect &rect) override;

  // Rebuilds the text frame's exclusions from the items that wrap it: the
  // last column container that received one, or null.
  DVTextContainer *setTextExclusions(DVBoxView *textBox);
  // Shapes the request's rectangle by its wrap mode and side and adds it to
  // every column it meets.
  void setTextExclusionRects(DVTextExclusionRequest *request);
  // Does nothing: the exclusions live on each frame's page item and are
  // rebuilt by setTextExclusions, so the document view holds none to reset.
  void resetTextExclusions();

  vkReader::VKDocument *mVKDocumentPtr = nullptr;
  const VKColor *mSpreadColor = nullptr;      // pasteboard; light grey when unset
  const VKColor *mPageColor = nullptr;        // white when unset
  const VKColor *mPageBorderColor = nullptr;  // page shadow line; dark grey when unset
  bool mRegisteredForDraggedTypes = false;
  // Set when the spreads' views are built as they are drawn.
  std::shared_ptr<DVSpreadViewSource> mSpreadViewSource;
  // The master spreads' tree whose items the master-page views of this
  // tree draw; null in the master tree itself.
  VKRef<DVDocumentView> mMasterPagesView;
  // Hears of clicks on the page items of this tree; none when expired.
  std::weak_ptr<DVClickReceiver> mClickReceiver;

 protected:
  ~DVDocumentView() override { mVKDocumentPtr = nullptr; }
};

class DVSpreadLayerView : public DVView {
 public:
  explicit DVSpreadLayerView(const VKCGRect &frame) : DVView(frame) {}
  int32_t getViewType() const override { return kDVViewTypeSpreadLayer; }
  // A click reports the id of the page item under it (0 for none) to the
  // click receiver of its document view; Command reaches through the
  // selected item.
  bool acceptsFirstMouse(const DVEvent *event) const override;
  void mouseDown(const DVEvent &event) override;
  // The indexes among the subviews of the front-most and of the back-most
  // box view; both 2^63 - 1 without one.
  void getSpreadTopBottomBoxes(std::pair<uint64_t, uint64_t> *boxes) const;
  // Draws the subtree within mContentClip when one is set.
  void displayRect(ardix::platform::Canvas &canvas, const VKCGRect &rect) override;

  vkReader::VKDocument *mVKDocumentPtr = nullptr;
  uint64_t mSpreadLayerIndex = 0;
  // Where the layer's items show, in this view's bounds; none: the whole
  // spread with its pasteboard. A Photoshop document's canvas hides the parts
  // of its layers that lie beyond it, so its items show only on the page.
  std::optional<VKCGRect> mContentClip;
  VKSpread *mSpreadPtr = nullptr;
  VKSpreadLayer *mSpreadLayerPtr = nullptr;
  VKDocLayer *mDocLayerPtr = nullptr;
  VKRef<VKObject> mSpreadPreview;  // always null

 protected:
  ~DVSpreadLayerView() override { mVKDocumentPtr = nullptr; }
};

// The members of a group that is painted as one (a transparency group with
// an opacity or a blend mode of its own): its subviews, the members' views,
// are composed on their own and then painted at the group's opacity in its
// blend mode. Its frame and bounds are those of the view that holds it, so
// the members' views keep their places.
class DVTransparencyGroupView : public DVView {
 public:
  DVTransparencyGroupView(const VKCGRect &frame, double opacity, int32_t blendMode)
      : DVView(frame), mOpacity(opacity), mBlendMode(blendMode) {}
  int32_t getViewType() const override { return kDVViewTypeTransparencyGroup; }
  void displayRect(ardix::platform::Canvas &canvas, const VKCGRect &rect) override;

  double mOpacity = 1;     // 0 ... 1
  int32_t mBlendMode = 0;  // the model's blend mode code

 protected:
  ~DVTransparencyGroupView() override = default;
};

class DVSpreadSeparatorView : public DVView {
 public:
  explicit DVSpreadSeparatorView(const VKCGRect &frame) : DVView(frame) {}
  int32_t getViewType() const override { return kDVViewTypeSpreadSeparator; }
  void drawRect(ardix::platform::Canvas &canvas, const VKCGRect &dirty) override;

  vkReader::VKDocument *mVKDocumentPtr = nullptr;
  const VKColor *mSpreadSeparatorColor = nullptr;  // grey when unset
  double mSpreadSeparatorHeight = 0;

 protected:
  ~DVSpreadSeparatorView() override { mVKDocumentPtr = nullptr; }
};

class DVBoxView : public DVView {
 public:
  explicit DVBoxView(const VKCGRect &frame) : DVView(frame) {}
  int32_t getViewType() const override { return kDVViewTypeBox; }
  // Clicks go to the spread-layer view that holds the box.
  bool acceptsFirstMouse(const DVEvent *event) const override;
  void mouseDown(const DVEvent &event) override;
  void setBoxView(vkReader::VKDocument *document, VKPageItem *pageItem);
  void drawRect(ardix::platform::Canvas &canvas, const VKCGRect &dirty) override;
  // The item's rectangle in the superview: the frame less the margins it was
  // made with.
  VKCGRect getDVBoxViewRect() const;
  // Moves the drop-shadow view to the item's rectangle grown by the object
  // shadow's offset and size.
  void adjustShadowRect();
  void setBoxShapeChanged();
  // Recomputes the column rectangles and moves and resizes the frame-text
  // views and containers to them.
  void setTextContainerFrames();
  // Draws a rotated or sheared text frame's columns through the item's
  // matrix.
  void drawRotatedTextBox(ardix::platform::Canvas &canvas, const VKCGRect &dirty);

  vkReader::VKDocument *mVKDocumentPtr = nullptr;
  VKPageItem *mPageItem = nullptr;
  VKRef<VKObject> mDVLayoutMgr;  // the text layout of a text frame
  double mNumColumns = 1;
  double mColumnWidth = 0;
  double mColumnGutter = 0;
  bool mOverflowChecked = false;
  int64_t mOverflowTextLen = 0;
  bool mBoxShapeChanged = false;

 protected:
  ~DVBoxView() override { mVKDocumentPtr = nullptr; }
};

class DVDropShadowView : public DVView {
 public:
  explicit DVDropShadowView(const VKCGRect &frame) : DVView(frame) {}
  int32_t getViewType() const override { return kDVViewTypeDropShadow; }
  void setDropShadowView(vkReader::VKDocument *document, VKPageItem *pageItem,
                         const ardix::platform::CanvasShadow &shadow, VKShadowState *shadowState);
  void drawRect(ardix::platform::Canvas &canvas, const VKCGRect &dirty) override;

  vkReader::VKDocument *mVKDocumentPtr = nullptr;
  VKPageItem *mPageItem = nullptr;
  ardix::platform::CanvasShadow mNSShadow;
  bool mHasShadow = false;
  VKShadowState *mGraphicsShadowRecPtr = nullptr;

 protected:
  ~DVDropShadowView() override { mVKDocumentPtr = nullptr; }
};

// A horizontal or vertical rule on white: type 2 is 3 units wide, any other
// type 1 unit.
class DSLineBoxView : public DVView {
 public:
  explicit DSLineBoxView(const VKCGRect &frame) : DVView(frame) {}
  void setLineType(void *window, int32_t lineType) {
    mDVDocWindow = window;
    mLineType = lineType;
  }
  void drawRect(ardix::platform::Canvas &canvas, const VKCGRect &dirty) override;

  void *mDVDocWindow = nullptr;
  int32_t mLineType = 0;

 protected:
  ~DSLineBoxView() override = default;
};

class DVMasterPageView : public DVView {
 public:
  explicit DVMasterPageView(const VKCGRect &frame) : DVView(frame) {}
  int32_t getViewType() const override { return kDVViewTypeMasterPage; }
  // Draws the items of the applied master (and of the masters it is based
  // on, deepest first) moved onto the page, leaving out overridden items.
  void drawRect(ardix::platform::Canvas &canvas, const VKCGRect &dirty) override;
  // Renders the master items behind the page once, through the page
  // exporter, into mMasterPageImagePtr and the page item's image cache; a
  // page that has one already hands it over. Main thread.
  void createMasterPageImage(VKPageItem *page);

  vkReader::VKDocument *mVKDocumentPtr = nullptr;
  VKPageItem *mSpreadPageItemPtr = nullptr;
  VKPageItem *mMasterSpreadPageItemPtr = nullptr;
  int32_t mPageIndex = 0;
  int32_t mPageSide = 0;
  int32_t mMasterToApply = 0;
  int32_t mLayerID = 0;
  VKArray *mOverrideListPtr = nullptr;
  VKObject *mMasterPageImagePtr = nullptr;  // not owned
  bool mMasterPageImageIsCopy = false;

 protected:
  ~DVMasterPageView() override { mVKDocumentPtr = nullptr; }
};

// The document view at the top of the view's tree; null when the top is no
// document view.
DVDocumentView *VKDocumentViewOf(DVView *view);
// The master spreads' tree that the view's tree draws master items from;
// null without one.
DVDocumentView *VKMasterPagesViewOf(DVView *view);
// The spread-layer view of the master-pages view for that master spread and
// layer; null for id 0 or when there is none.
DVSpreadLayerView *VKFindSpreadLayerView(DVDocumentView *masterPagesView, int32_t masterSpreadID,
                                         int32_t layerID);
// Draws the master spread-layer view's box views into the canvas, moved from
// the master page onto the document page, leaving out the ids of the
// override list and what lies off the master page.
void VKDrawMasterItems(ardix::platform::Canvas &canvas, DVSpreadLayerView *masterView,
                       VKPageItem *page, const VKArray *overrideList, const VKCGRect &masterRect,
                       const VKCGRect &pageRect);

// Renders the master items applied to a document page (on one layer, the
// page's override list left out), drawn by the master spreads' views, as a
// one-page PDF; empty when nothing was drawn. The page exporter, which lives
// above the views, installs it.
using DVMasterPageImageRenderer = std::vector<uint8_t> (*)(vkReader::VKDocument *document,
                                                           DVDocumentView *masterPagesView,
                                                           VKPageItem *page, int32_t layerID,
                                                           int32_t masterToApply,
                                                           const VKArray *overrideList);
void DVSetMasterPageImageRenderer(DVMasterPageImageRenderer renderer);

// The shared colours of the views.
const VKColor *DVPasteboardColor();
const VKColor *DVPageColor();
const VKColor *DVPageBorderColor();
const VKColor *DVSeparatorColor();
const VKColor *DVBleedOutlineColor();
