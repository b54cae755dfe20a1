#pragma once

// QuarkXPress page items into model page items, shared by every format
// generation: the spread coordinates, the transform, the wrap, stroke, dash,
// arrowhead, anchoring, blend and picture settings, and the shapes of ovals
// and lines without one. It receives the file and model, the swatch reader
// for blends, the items of the block being read and the text chains it adds
// text boxes to.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/readers/quark/QuarkFileContext.h"

class VKPageItem;
class VKShape;
class VKSpread;

class VKData;

namespace vkReader {

class QuarkSwatchReader;

class QuarkPageItemConverter {
 public:
  QuarkPageItemConverter(QuarkFileContext context, QuarkSwatchReader &swatches,
                         const VKRef<VKArray> &blockItems, VKRef<VKBinaryDict> &textChains)
      : context_(context), swatches_(swatches), blockItems_(blockItems), textChains_(textChains) {}
  QuarkPageItemConverter(const QuarkPageItemConverter &) = delete;
  QuarkPageItemConverter &operator=(const QuarkPageItemConverter &) = delete;

  // 0, or -1 without a spread, a page or usable path bounds.
  int32_t convertPageItem(VKSpread *spread, VKPageItem *item);
  int32_t convertPicture(VKPageItem *item);
  static void offsetShape(VKShape *shape, double dx, double dy);
  void makeOvalShape(VKPageItem *item) const;
  void makeLineShape(VKPageItem *item) const;
  // The last item of the block with the link id; null when none.
  VKPageItem *findBlockItemByLinkId(int32_t linkId) const;
  // The blend of a converted item (its fill's, else its frame's), or the
  // gradient geometry of an item filled with a gradient swatch.
  void applyBlends(VKPageItem *item);
  // A drop-shadow carrier's shadow (a QuarkShadowRecord) written onto the
  // block item it names: a Multiply drop shadow whose opacity, with
  // knockout mode 0, is relative to that item's fill opacity.
  void applyDropShadow(const VKData *data);

 private:
  QuarkFileContext context_;
  QuarkSwatchReader &swatches_;
  const VKRef<VKArray> &blockItems_;
  VKRef<VKBinaryDict> &textChains_;  // VKTextChain by link id
};

}  // namespace vkReader
