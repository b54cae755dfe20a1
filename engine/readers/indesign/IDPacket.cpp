/*
 * Indexes an object's packets by tag once its reading has ended; until finish has run, a lookup by
 * tag gives null.
 */
#include "engine/readers/indesign/IDPacket.h"

IDMarkerPacket::IDMarkerPacket(int32_t key) : VKArray(8, 16), key_(key) {}

IDPacket *IDMarkerPacket::packetWithTag(int32_t tag) const {
  if (!byTag_) return nullptr;
  return static_cast<IDPacket *>(byTag_->objectForKey(tag));
}

void IDMarkerPacket::finish(int32_t status) {
  readStatus_ = status;
  // Each call builds a new index, so packets appended later are not found by tag until finish runs
  // again.
  byTag_ = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(count() > 0 ? count() : 1, 64));
  for (int64_t position = 0; position < count(); ++position) {
    IDPacket *packet = packetAt(position);
    if (packet == nullptr || byTag_->objectForKey(packet->tag) != nullptr) continue;
    byTag_->setObjectForKey(packet, packet->tag, 0, 0);
    packet->index = static_cast<int32_t>(position);
  }
}
