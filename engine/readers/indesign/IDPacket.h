#pragma once

// An InDesign database object read into memory: its packets in the order of
// the object's data, with an index by packet tag.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"

// One packet: an 8-byte head {tag, length} in the object data's byte order,
// then length bytes of payload.
class IDPacket : public VKObject {
 public:
  IDPacket() = default;

  int32_t ownerKey = 0;  // the key of the IDMarkerPacket it belongs to
  int32_t index = 0;     // position in its object when first with its tag, else 0
  int32_t tag = 0;
  int32_t length = 0;  // the declared payload length
  // The payload in the object data's byte order; shorter than length only
  // when the object's data ended inside the packet. Null for an invalid head.
  VKRef<VKData> data;

 protected:
  ~IDPacket() override = default;
};

// Why reading an object's data stopped; 0 when it was read to its end.
enum IDObjectStatus : int32_t {
  kIDObjectComplete = 0,
  kIDPiecePageOutsideMap = 1,
  kIDPiecePageUnreadable = 2,
  kIDPieceBlockMissing = 3,
  kIDPacketNotCreated = 4,
  kIDInvalidPacketHead = 5,
  kIDInvalidCollectedHead = 6,
  kIDNoMemoryForPacket = 7,
  kIDContinuationOutsideMap = 8,
  kIDContinuationUnreadable = 9,
  kIDContinuationBlockMissing = 10,
  kIDDataEndsInPacket = 11,
  kIDNextPiecePageOutsideMap = 12,
  kIDNextPiecePageUnreadable = 13,
  kIDNextPieceBlockMissing = 14,
};

// The packets of one object (IDPacket elements). Answered whatever its
// status: the packets complete before a stop are usable.
class IDMarkerPacket : public VKArray {
 public:
  explicit IDMarkerPacket(int32_t key);

  // The object id asked for, or the class code of a read by class.
  int32_t objectId() const { return key_; }
  int32_t readStatus() const { return readStatus_; }
  IDPacket *packetAt(int64_t index) const { return static_cast<IDPacket *>(objectAtIndex(index)); }
  // The first packet with the tag; null when there is none.
  IDPacket *packetWithTag(int32_t tag) const;

  // Stores the status and indexes the packets by tag, the first of a tag
  // winning; each indexed packet learns its position.
  void finish(int32_t status);

 protected:
  ~IDMarkerPacket() override = default;

 private:
  int32_t key_ = 0;
  int32_t readStatus_ = 0;
  VKRef<VKBinaryDict> byTag_;
};
