#pragma once

// Interactive parts of page items: button behaviours, the states and
// appearance nodes of multi-state objects, media, media content, media path
// and poster, and QR codes.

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
struct VKPageItemRec;
struct VKPicBoxRec;

namespace vkReader {

class IDGraphicReader;
class IDPageItemReader;
class IDObjectAccess;
class IDPathReader;

class IDInteractiveReader {
 public:
  IDInteractiveReader(IDReadContext &context, IDGraphicReader &graphics, IDPageItemReader &items,
                      IDObjectAccess &objects, IDPathReader &paths)
      : context_(context), graphics_(graphics), items_(items), objects_(objects), paths_(paths) {}
  IDInteractiveReader(const IDInteractiveReader &) = delete;
  IDInteractiveReader &operator=(const IDInteractiveReader &) = delete;

  // Interactive items. Button behaviours (packet 87553) go into the item's
  // lastMembers[0] as a VKArray of IDBehaviorList; the states of a
  // multi-state object (83233) into the state table, rare.stateEntries
  // (VKObjectStateEntry: id as the state index, enabled, type as the state
  // id; the active state's id in rare.activeStateIndex); its
  // appearance nodes (83238) into objectStates, each node's items in its
  // member and the last node's first item's bounds in thirdRectangle.
  void readBehaviors(VKData *data, VKPageItemRec *record);
  IDBehavior *readBehavior(int32_t objectId, int32_t kind, VKData *data);
  void readStates(VKData *data, VKPageItemRec *record);
  void readAppearanceNodes(VKData *data, VKPageItemRec *record, int32_t spreadKind);
  // Media (81924) and media content (81954) of a graphic, its media path
  // and poster (mediaMembers 0 and 1), and its QR code (packet 281).
  void readMedia(VKData *data, VKPicBoxRec *picture);
  void readMediaContent(VKData *data, VKPicBoxRec *picture);
  void readMediaPathAndPoster(IDMarkerPacket *object, VKPageItemRec *record);
  void readQRCode(int32_t qrObjectId, VKPicBoxRec *picture);

 private:
  IDReadContext &context_;
  IDGraphicReader &graphics_;
  IDPageItemReader &items_;
  IDObjectAccess &objects_;
  IDPathReader &paths_;
};

}  // namespace vkReader
