#pragma once

// The object access every part of the InDesign reader builds on: the root
// objects, objects and id lists by id or class, and the field readers of
// packet data (strings, bounds, attribute lists). It touches the context's
// file, version and data record (attribute lists record the swatch and font
// ids they use) and owns the cached root objects.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/indesign/IDPacket.h"
#include "engine/readers/indesign/IDReadContext.h"

namespace vkReader {

class IDObjectAccess {
 public:
  explicit IDObjectAccess(IDReadContext &context) : context_(context) {}
  IDObjectAccess(const IDObjectAccess &) = delete;
  IDObjectAccess &operator=(const IDObjectAccess &) = delete;

  // The root objects are read on first use and kept; an object without
  // packets is not kept (the next call tries again). The resources object
  // (class 8706) is also the preferences object (preferencesObject) that holds the stock colour
  // list and the linked-story options.
  IDMarkerPacket *documentObject();
  IDMarkerPacket *resourcesObject();
  // An object by id (the caller's), or null.
  IDMarkerPacket *loadObject(int32_t objectId);
  // Object ids: packet tag of the resources object (32-bit n, n ids), else
  // every object of classCode (0: none); null when neither gives one.
  // *fromPacket tells which. Lists are 4-byte ids in memory order.
  VKData *listedObjectIDs(int32_t tag, int32_t classCode, bool *fromPacket);
  // n ids at the data's position, as many as its bytes hold.
  static VKData *readIDList(VKData *data, int64_t count);

  // 1 with the data at position 0 when the packet has data, else 0 (the
  // packetHasData test of the list readers).
  static int32_t hasPacketData(IDPacket *packet);
  // A string field at the data's position (never null); the data is left
  // after the last character read. At most 1024 characters are kept.
  VKString *readString(VKData *data);
  // Four doubles left, top, right, bottom.
  static void readBounds(VKData *data, VKRect *rect);
  // An attribute list at the data's position: a dictionary (the caller's)
  // from attribute id to VKAttribute, or null for null data or a group
  // count outside 1 ... 65535. typeTable gives each id's value kind.
  VKBinaryDict *readAttributeList(VKData *data, const VKBinaryDict *typeTable, bool countIs32Bit,
                                  bool recordUsedIDs);

 private:
  IDMarkerPacket *rootObject(VKRef<IDMarkerPacket> *cache, int32_t classCode);

  IDReadContext &context_;
  VKRef<IDMarkerPacket> documentObject_;
  VKRef<IDMarkerPacket> resourcesObject_;
};

}  // namespace vkReader
