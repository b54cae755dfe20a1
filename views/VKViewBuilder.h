#pragma once

// Builds the view tree of a read document, once per spread dictionary: the
// document view with, per spread, the spread-layer view of every document
// layer (holding the pages' master-page views and the items' box and
// drop-shadow views) and a separator after every spread but the last. Also
// answers where a page, and the spread holding it, lie in that view.
//
// The model keeps what the views need in its own terms: the parent matrix
// of a group's member (its groups' state, inner and own transforms, unless
// the group's children stand untransformed) and the state matrix a state's
// items take from their host are worked out once by post-processing, into
// the item's group transform and inner transforms, where placing the items
// on their pages needs them too; an item keeps its place on the page in
// the page-origin values of its drawing cache, so no further page offset is
// added to its box rectangle; an item's bounds are its path bounds, else its
// second bounds, else its first, as no reader keeps a geometry-override
// object; and a contained item that is not to be drawn is one without
// bounds, which gets no view.
//
// Threads: the window draws these views and reads the items' drawing caches
// on the main thread, so whatever fills them runs there. VKBuildDocumentViews,
// VKBuildSpreadViews and VKReleaseSpreadViews may be called from any thread
// and hop to the main thread themselves (VKBuildEmptyDocumentView needs no
// hop: the view it makes is its caller's alone until handed on); the other
// builders are the steps of those and run on the main thread.

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/geometry/VKCGRect.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "views/DVPageViews.h"

// Height of the band between two spreads.
inline constexpr double kDVSpreadSeparatorHeight = 36.0;

// A new document view (the caller owns it), or null without document or
// dictionary. The master spreads' dictionary makes the master pass.
DVDocumentView *VKBuildDocumentViews(vkReader::VKDocument *document, VKBinaryDict *spreads,
                                     bool selectable);
// The document view of VKBuildDocumentViews with the spreads laid out but
// none of their views: VKBuildSpreadViews adds one spread's and
// VKReleaseSpreadViews takes them out again, so that drawing one spread
// after another never holds the views and text layouts of them all. The
// caller owns it.
DVDocumentView *VKBuildEmptyDocumentView(vkReader::VKDocument *document, VKBinaryDict *spreads,
                                         bool selectable);
// Adds the views of the spread at index and builds its text, as
// VKBuildDocumentViews does for each spread (its progress step included);
// false, with nothing more built, when the document is cancelled.
bool VKBuildSpreadViews(vkReader::VKDocument *document, VKBinaryDict *spreads, int64_t index,
                        DVDocumentView *documentView);
// Takes the spread's layer views (and the separator after them) out of the
// document view and lets them go with everything its items and pages keep
// of them; its views and text can be built again.
// With letGoOfDrawing the items' drawing states go too: for a tree that
// nothing draws again soon, such as the spreads a page export built for
// itself, which would otherwise hold every item's state to the export's end.
void VKReleaseSpreadViews(vkReader::VKDocument *document, VKSpread *spread,
                          DVDocumentView *documentView, bool letGoOfDrawing = false);
// The spreads' views of a document view built only as they are needed:
// before a drawing the spreads it meets are built, and once more than
// `keep` spreads hold views (or as many as the last drawing needed, when
// that is more) the ones drawn least recently, and not held, are let go.
// A long document so holds the views and text of a few spreads, not of
// all. Main thread.
class VKSpreadViewSupply : public DVSpreadViewSource {
 public:
  VKSpreadViewSupply(vkReader::VKDocument *document, VKBinaryDict *spreads, size_t keep);
  void prepareRect(DVDocumentView &view, const VKCGRect &rect) override;
  bool holdSpread(DVDocumentView &view, int64_t index) override;
  void letGoSpread(DVDocumentView &view, int64_t index) override;
  // The indexes of the spreads that hold views now, in order.
  std::vector<int64_t> builtSpreads() const;

 private:
  bool build(DVDocumentView &view, int64_t index);
  // Lets spreads go, least recently drawn first, down to the limit; those
  // in `needed` and the held ones stay.
  void trim(DVDocumentView &view, const std::vector<int64_t> &needed);
  // Puts the spreads' views in spread order and renumbers them.
  void reorder(DVDocumentView &view);

  vkReader::VKDocument *document_;
  VKBinaryDict *spreads_;
  size_t keep_;
  uint64_t clock_ = 0;
  std::map<int64_t, uint64_t> built_;  // spread index -> when last drawn
  std::map<int64_t, int> held_;
  std::unordered_map<const DVView *, int64_t> spreadOfView_;
};

// A document view laid out as VKBuildDocumentViews lays it out whose
// spreads' views come from a VKSpreadViewSupply keeping `keep` spreads;
// the caller owns it.
DVDocumentView *VKBuildDocumentViewsOnDemand(vkReader::VKDocument *document, VKBinaryDict *spreads,
                                             bool selectable, size_t keep);
// Lays the spreads out one below the other and returns the document view's
// rectangle.
VKCGRect VKLayoutSpreadViews(vkReader::VKDocument *document, VKBinaryDict *spreads);
void VKBuildSpreadLayerViews(vkReader::VKDocument *document, VKBinaryDict *spreads,
                             DVDocumentView *documentView, double documentWidth);
// The shared values of one build.
struct VKSpreadBuildState {
  bool masterPass = false;
  int32_t currentSpreadID = 0;
  bool imageItemPlaced = false;
};
void VKMakeSpreadLayerView(vkReader::VKDocument *document, VKSpread *spread, VKDocLayer *layer,
                           int64_t index, int64_t count, double documentWidth,
                           DVDocumentView *documentView, VKSpreadBuildState *state);
// The rectangle of page number (from 1) in the document view; the default
// page rectangle when there is no such page.
void VKPageRectForPage(vkReader::VKDocument *document, VKBinaryDict *spreads, uint32_t pageNumber,
                       VKCGRect *result);
// The rectangle covering every page of the spread holding that page.
void VKPageViewForPage(vkReader::VKDocument *document, VKBinaryDict *spreads, uint32_t pageNumber,
                       VKCGRect *result, bool unionFromEmpty);
bool VKIsNaN(double value);
VKMatrix *VKMatrixMake(VKMatrix *matrix, double a, double b, double c, double d, double tx,
                       double ty);

// True when the group is painted as one, composed first (a group with an
// opacity below 100 % or a blend mode of its own); opacity (0 ... 1) and
// blendMode receive how.
bool VKGroupIsComposed(vkReader::VKDocument *document, const VKPageItem *group, double *opacity,
                       int32_t *blendMode);

// The views of the page items.
void VKBuildLayerItemViews(vkReader::VKDocument *document, DVSpreadLayerView *layerView);
void VKBuildGroupItemViews(vkReader::VKDocument *document, VKPageItem *group);
void VKBuildItemViews(vkReader::VKDocument *document, VKPageItem *item, DVView *parentView,
                      bool modelItem);
DVDropShadowView *VKMakeDropShadowView(vkReader::VKDocument *document, VKPageItem *item,
                                       DVView *parentView);
void VKMakeBoxView(vkReader::VKDocument *document, VKPageItem *item);
void VKComputeBoxRect(vkReader::VKDocument *document, VKPageItem *item);
void VKPlaceImageListItem(vkReader::VKDocument *document, VKPageItem *item, DVView *parentView);

// The page rectangle of a page item in the document view.
VKCGRect VKPageRectOfPage(const VKPageItem *page);
