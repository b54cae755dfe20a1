#pragma once

// A page item's drawing state: where it sits in its spread's view, its
// frame path, its resolved colours, stroke details, blending and shadows,
// and for pictures the image and how to draw it. The results are kept in the
// item's VKItemDrawCache and VKItemAppearance.

#include <cstdint>
#include <memory>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKShape.h"
#include "platform/canvas/CanvasTypes.h"

class VKColor;
class VKColorData;
class VKImage;

// Item box, matrices, appearance, frame path, drawing bounds and image clip
// of an item that lies on a spread.
void VKPrepareItemDrawing(vkReader::VKDocument *document, VKPageItem *item);
// Resolves colours, stroke, corners, arrowheads, blending and shadows once
// per item. Asked from another thread, it runs on the main queue.
void VKResolveItemAppearance(vkReader::VKDocument *document, VKPageItem *item);

// While one lives on the main thread, an item whose attribute dictionary,
// parent's attribute dictionary, object style and document defaults are
// those of one of the last few items resolved takes that item's resolved
// values (its colours shared, as they are never changed) instead of reading
// them again: the items a page reader makes share their dictionaries. For
// work that changes no dictionary in place while it lasts, such as making a
// spread's views.
class VKItemAppearanceScope {
 public:
  VKItemAppearanceScope();
  ~VKItemAppearanceScope();
  VKItemAppearanceScope(const VKItemAppearanceScope &) = delete;
  VKItemAppearanceScope &operator=(const VKItemAppearanceScope &) = delete;
  // How many items took the values resolved for an item before them.
  int64_t reusedCount() const;

  struct Memo;

 private:
  std::unique_ptr<Memo> memo_;
  Memo *previous_ = nullptr;
};
// A new colour (the caller owns one reference) for the colour attribute with
// its tint, opacity from the transparency attributes; null for no colour.
VKColor *VKResolveColorAttribute(vkReader::VKDocument *document, const VKBinaryDict *attributes,
                                 int32_t colorAttributeID, int32_t tintAttributeID);
// A new colour of a document colour at a tint and opacity (percent).
VKColor *VKMakeItemColor(vkReader::VKDocument *document, const VKColorData *color, double tint,
                         double opacity);
// The item's image (owned by the item) and how to draw it; null without one.
VKImage *VKPageItemImage(vkReader::VKDocument *document, VKPageItem *item, VKImageDrawInfo *info,
                         int32_t force);
void VKBuildItemFramePath(VKPageItem *item, const VKMatrix &pathMatrix);
// A path of the geometry's subpaths; null without item, geometry or
// subpaths. With arrowhead tracking the end angles go into the item's
// stroke state.
VKCanvasPath VKPathFromGeometry(VKPageItem *item, const VKShape *geometry, bool noArrowheads);
// The path turned by the angle (degrees) about the origin, moved back so
// that its bounding box keeps its origin.
VKCanvasPath VKRotatePath(const VKCanvasPath &path, double degrees);
void VKBuildImageClipPath(vkReader::VKDocument *document, VKPageItem *item);

// Stored value to index (toValue false) or index to stored value (true);
// unknown stroke types come back unchanged, unknown line ends give 0.
int32_t VKStrokeTypeIndex(int32_t value, bool toValue);
int32_t VKLineEndIndex(int32_t value, bool toValue);
int32_t VKCornerOptionIndex(int32_t value);

// Drop shadow of one transparency group into the shadow state (mode 0
// without one).
void VKReadItemDropShadow(vkReader::VKDocument *document, VKPageItem *item, int32_t group,
                          VKShadowState *shadow);
void VKResolveShadowColors(vkReader::VKDocument *document, VKPageItem *item);
void VKResolveShadowColor(vkReader::VKDocument *document, VKPageItem *item, VKShadowState *shadow);
// The colour of the first stop of a gradient's stop list (borrowed).
const VKColor *VKFirstGradientStopColor(const VKArray *stops);

// The drawing colour of an engine colour (a gradient: its first stop's);
// false when there is none.
bool VKCanvasColorOf(const VKObject *color, ardix::platform::CanvasColor *out);
// The matrix as the canvas takes it.
ardix::platform::CanvasMatrix VKCanvasMatrixOf(const VKMatrix &matrix);
// A matrix whose linear part is all zero (an unset record matrix) counts as
// the identity with its translation.
VKMatrix VKEffectiveMatrix(const VKMatrix &matrix);
