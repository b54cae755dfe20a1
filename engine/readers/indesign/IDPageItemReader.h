#pragma once

// Page items: lists of items, each item with its packets, children, kind,
// shape, bounds and transform. Graphics, interactive parts, text frames and
// links come from their readers. It touches the context's item path.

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
#include "engine/readers/indesign/IDItemRecords.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

class VKArray;
class VKPageItem;
struct VKGuideRec;
struct VKPageItemRec;

namespace vkReader {

class IDGraphicReader;
class IDInteractiveReader;
class IDLinkReader;
class IDObjectAccess;
class IDOptionGroupReader;
class IDPathReader;
class IDSpreadReader;
class IDStoryReader;

class IDPageItemReader {
 public:
  IDPageItemReader(IDReadContext &context, IDGraphicReader &graphics,
                   IDInteractiveReader &interactive, IDLinkReader &links, IDObjectAccess &objects,
                   IDOptionGroupReader &options, IDPathReader &paths, IDSpreadReader &spreads,
                   IDStoryReader &stories)
      : context_(context),
        graphics_(graphics),
        interactive_(interactive),
        links_(links),
        objects_(objects),
        options_(options),
        paths_(paths),
        spreads_(spreads),
        stories_(stories) {}
  IDPageItemReader(const IDPageItemReader &) = delete;
  IDPageItemReader &operator=(const IDPageItemReader &) = delete;

  // Page items. spreadKind is 5121 on master spreads, 0 in stories and
  // another value on spreads. A list at the data's position (a count and
  // the ids; the caller's), null for null data; items whose objects are
  // missing are left out with an error entry. An item (the caller's), or
  // null when its object is missing or names one of its own ancestors.
  VKArray *readPageItemList(int32_t spreadKind, VKData *data);
  VKPageItem *readPageItem(int32_t spreadKind, int32_t objectId);
  // Kind, shape, bounds and transform parts of an item whose packets are
  // read.
  void classifyPageItem(VKPageItem *item);
  void markHyperlinkSourcesOfItem(int32_t itemId);
  void readGuideRecord(VKData *data, VKGuideRec *guide);
  // Packet 26129 into the item's EPS text: its texts, and a copy of the
  // packet in big-endian order.
  void readEPSText(VKPageItemRec *record, VKData *data);
  // A critical read error: text with the label of the spread being read,
  // a master spread's when spreadKind is 5121 (or, without a kind, when a
  // master spread is being read).
  void addPageItemError(const char *text, int32_t spreadKind = -1);

 private:
  void readItemChildren(VKPageItem *item, VKData *data, int32_t spreadKind);
  void readColumns(VKData *data, VKPageItemRec *record);
  void readMasterOverrides(VKData *data, VKPageItemRec *record);
  void classifyShape(VKPageItemRec *record);
  static void setPolygonFlag(VKPageItemRec *record, bool on);

  IDReadContext &context_;
  IDGraphicReader &graphics_;
  IDInteractiveReader &interactive_;
  IDLinkReader &links_;
  IDObjectAccess &objects_;
  IDOptionGroupReader &options_;
  IDPathReader &paths_;
  IDSpreadReader &spreads_;
  IDStoryReader &stories_;
};

}  // namespace vkReader
