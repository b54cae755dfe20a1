#pragma once

// Colours: the UI colour list, swatches, colour groups, inks, trap presets
// and colour-management profiles, into the data record. It reads the
// context's default swatch ids and owns the swatch order and profiles it
// read.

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
class VKColorData;
class VKInk;

namespace vkReader {

class IDObjectAccess;

class IDSwatchReader {
 public:
  IDSwatchReader(IDReadContext &context, IDObjectAccess &objects)
      : context_(context), objects_(objects) {}
  IDSwatchReader(const IDSwatchReader &) = delete;
  IDSwatchReader &operator=(const IDSwatchReader &) = delete;

  // The UI colour list: the 37 stock colours, then the document's own.
  void readStockColors();
  void buildDefaultStockColors();
  // Swatches, colour groups, inks, trap presets and profiles, in this order.
  // The file's swatches and inks replace those of a new document.
  void readSwatches();
  void readColorGroups();
  void readInks();
  void readTrapPresets();
  void readColorProfiles();
  // Fills a zeroed colour record from a swatch object.
  void readColorRecord(IDMarkerPacket *object, VKColorData *record);
  void readInkRecord(IDMarkerPacket *object, VKInk *ink);
  // The swatch order of the swatch list; null when the file gives none.
  VKData *swatchOrder() const { return context_.dataRec()->swatchOrder; }
  VKBinaryDict *colorProfiles() const { return context_.dataRec()->colorProfiles; }

 private:
  IDReadContext &context_;
  IDObjectAccess &objects_;
  // The swatch and ink steps run once per document by their own flags, not
  // by the document's dictionaries: a swatch or ink dictionary already there
  // when they run (defaults made for the document) is replaced by the file's
  // own rather than taken as read.
  bool swatchesRead_ = false;
  bool inksRead_ = false;
};

}  // namespace vkReader
