#pragma once

// The items of one spread's block into the model: groups assembled from
// their members (by index in the block or by link id, table groups made into
// tables), then every item moved into the spread layer of its document
// layer, a table on the page or in a group as the text frame that holds it.
// Walks over file data stop at a repeat or beyond a depth limit and
// report it once. The placement keeps no state of its own; through its
// context it reads the document's block items and the file manager's pass
// flags and format version, touches the model's layers, builds tables
// through the document's table builder and reports document errors.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/readers/quark/QuarkFileContext.h"

class VKPageItem;
class VKSpread;
class VKSpreadLayer;

namespace vkReader {

class QuarkTableBuilder;

class QuarkItemPlacement {
 public:
  // It places the items of blockItems, the block being read, and makes
  // tables of table groups through tables.
  QuarkItemPlacement(QuarkFileContext context, const VKRef<VKArray> &blockItems,
                     QuarkTableBuilder &tables)
      : context_(context), blockItems_(blockItems), tables_(tables) {}

  // The block's items into the spread's layers (groups assembled first):
  // 0, or -1 without a spread.
  int32_t placeItemsOnLayers(VKSpread *spread);
  int32_t assembleGroups();
  int32_t linkGroupMembers(VKPageItem *group);
  void findGroupTopIndex(VKPageItem *group);
  int32_t placeGroupMembers(VKSpreadLayer *layer, VKPageItem *group);

 private:
  QuarkFileContext context_;
  const VKRef<VKArray> &blockItems_;
  QuarkTableBuilder &tables_;
};

}  // namespace vkReader
