#pragma once

// The reader of one master spread or spread part: the MasterSpread and Spread
// elements with their spread layers, the pages with their guides and master
// overrides, and the placement of the top-level page items in the spread
// layer of their layer. Each spread is registered under its Self (a spread
// without one gets a fresh id) with an item layer and a guide layer per
// document layer and the page layer on the first layer. It reads through the
// element layer (IDMLElementReader) and the page item reader, and touches
// only the spreads, master spreads, page count and object ids of the
// document's data record (and adds a default layer to a document without
// layers, and a warning for an item on an unknown layer).

#include <cstdint>
#include <string>
#include <vector>

class VKArray;
class VKBinaryDict;
class VKPageItem;
class VKSpread;
class VKSpreadLayer;
struct VKDocumentDataRec;

namespace vkReader {

class IDMLElementReader;

class IDMLSpreadsReader {
 public:
  explicit IDMLSpreadsReader(IDMLElementReader &reader);

  // The part's root loop; the part is open in the reader's file manager.
  int32_t readSpreadPart();
  int32_t readMasterSpreadPart();

 private:
  int32_t readSpreadChild();
  int32_t readMasterSpreadChild();
  int32_t readSpreadElement(bool master);
  int32_t setUpSpread(VKBinaryDict *target, VKSpread *spread);
  // list 0: the item layers, 1: the guide layers.
  static VKSpreadLayer *findSpreadLayer(VKSpread *spread, int32_t layerID, int32_t list);
  int32_t readFlattenerPreference();
  // Puts an item read on a spread into the item layer of its layer (the
  // first layer, with a warning, when its layer is unknown).
  void placeTopLevelItem(VKSpread *spread, VKPageItem *item, bool master);
  // -1 for "UseMasterColor", 0 for "Nothing" or a name that is no stock
  // colour, else the stock colour id.
  int32_t pageColorFromName(const char *name) const;
  int32_t readPage(VKBinaryDict *target, VKSpread *spread);
  int32_t readGuide(VKBinaryDict *target, VKSpread *spread, int32_t pageID);
  // The token's id pairs as VKMasterOverrides (an unpaired last id is
  // dropped); null for an empty token.
  VKArray *readMasterOverrides();
  std::vector<int32_t> tokenAsObjectIDs();

  IDMLElementReader &in_;  // the element layer: tokenizer, element loops, option readers
  VKDocumentDataRec *data_;
};

}  // namespace vkReader
