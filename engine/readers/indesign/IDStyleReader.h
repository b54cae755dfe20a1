#pragma once

// The style lists (character, paragraph, table, cell, object and
// table-of-contents styles), each only while the document has no such group.
// It writes the data record's style groups and the context's list extras.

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
class VKStyle;
class VKStylesGroup;
struct VKTOCStyleRec;

namespace vkReader {

class IDObjectAccess;
class IDOptionGroupReader;

class IDStyleReader {
 public:
  IDStyleReader(IDReadContext &context, IDObjectAccess &objects, IDOptionGroupReader &options)
      : context_(context), objects_(objects), options_(options) {}
  IDStyleReader(const IDStyleReader &) = delete;
  IDStyleReader &operator=(const IDStyleReader &) = delete;

  // The style lists, each only while the document has no such group.
  void readCharacterStyles();
  void readParagraphStyles();
  void readTableStyles();
  void readCellStyles();
  void readObjectStyles();
  void readTOCStyles();
  // A new style group (the caller's, never null) of the list packet
  // listTag of the resources or document object, or of the objects of the
  // fallback class when the packet is missing.
  VKStylesGroup *readStyleList(int32_t listTag, int32_t fallbackClass, int32_t styleKind);
  // Fills the style from its object's packets; nested lists read their
  // styles into the group. ancestors holds the ids being read above it.
  void readStyle(VKStylesGroup *group, IDMarkerPacket *object, VKStyle *style,
                 std::vector<int32_t> *ancestors);
  void readStyleHeader(VKStylesGroup *group, VKData *data, VKStyle *style);
  static void readEnabledCategories(VKData *data, VKStyle *style);

 private:
  // The options and entries of a table-of-contents style (packet 71173).
  void readTOCStyleOptions(VKData *data, VKTOCStyleRec *record, const VKObject *paragraphs,
                           const VKObject *characters);

  IDReadContext &context_;
  IDObjectAccess &objects_;
  IDOptionGroupReader &options_;
};

}  // namespace vkReader
