#pragma once

// The items of one spread's block into the model: groups assembled from
// their members (by index in the block or by link id, table groups made into
// tables), then every item moved into the spread layer of its document
// layer. Walks over file data stop at a repeat or beyond a depth limit and
// report it once. The placement keeps no state of its own; through its
// context it reads the document's block items and the file manager's pass
// flags and format version, touches the model's layers, builds tables
// through the document's table builder and reports document errors.

#include <cstdint>

#include "engine/readers/quark/QuarkReadContext.h"

class VKPageItem;
class VKSpread;
class VKSpreadLayer;

namespace vkReader {

class QuarkItemPlacement {
 public:
  explicit QuarkItemPlacement(QuarkReadContext context) : context_(context) {}

  // The block's items into the spread's layers (groups assembled first):
  // 0, or -1 without a spread.
  int32_t placeItemsOnLayers(VKSpread *spread);
  int32_t assembleGroups();
  int32_t linkGroupMembers(VKPageItem *group);
  void findGroupTopIndex(VKPageItem *group);
  int32_t placeGroupMembers(VKSpreadLayer *layer, VKPageItem *group);

 private:
  QuarkReadContext context_;
};

}  // namespace vkReader
