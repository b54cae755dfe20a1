#pragma once

// Layers, master spreads and spreads with their spread layers; the page
// items of each layer come from the page-item reader. It writes the data
// record's layers and spreads and the context's current spread.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKArray;
class VKSpread;
struct VKDynamicTargetRec;
struct VKFlattenerSettingsRec;
struct VKSpreadRec;

namespace vkReader {

class IDPageItemReader;
class IDObjectAccess;

class IDSpreadReader {
 public:
  IDSpreadReader(IDReadContext &context, IDPageItemReader &items, IDObjectAccess &objects)
      : context_(context), items_(items), objects_(objects) {}
  IDSpreadReader(const IDSpreadReader &) = delete;
  IDSpreadReader &operator=(const IDSpreadReader &) = delete;

  // Master spreads (list class 5121) and spreads (1281), each only while
  // the document has none; their spread layers and page items.
  void readMasterSpreads();
  void readSpreads();
  void readSpreadList(int32_t listClass);
  // The new spread (its dictionary's), or null when the object is missing.
  VKSpread *readSpread(int32_t listClass, int32_t objectId);
  void readSpreadLayers(VKData *data, VKSpread *spread, int32_t listClass);
  void readSpreadLayer(VKSpread *spread, int32_t position, int32_t listClass,
                       int32_t layerObjectId);
  void readFlattenerSettings(VKData *data, VKFlattenerSettingsRec *record);
  void readDynamicTargets(VKData *data, VKSpreadRec *record);
  // The timing of a spread or page item into the dynamic-target block:
  // values the list count, trigger + 1 and group count, attributes the
  // VKTimingGroups under their index.
  void readTimingSetting(VKData *data, VKDynamicTargetRec *record);
  void readLayers();
  void readLayer(int32_t layerId);

 private:
  bool hasDocumentPreferences();

  IDReadContext &context_;
  IDPageItemReader &items_;
  IDObjectAccess &objects_;
};

}  // namespace vkReader
