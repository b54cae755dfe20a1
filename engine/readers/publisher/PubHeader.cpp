/*
 * Reads the fixed run of values that opens the stream, strictly in stored order, since each read
 * starts where the last one ended.
 */
#include "engine/readers/publisher/PubHeader.h"

#include "engine/foundation/bytes/VKByteCursor.h"

PubHeader::PubHeader(VKByteCursor *stream) {
  if (stream == nullptr) return;
  stream->moveTo(0);
  // Sign-extends before widening, so stored 0xFFFFFFFF becomes -1, not 4294967295.
  auto int32 = [stream]() { return int64_t{static_cast<int32_t>(stream->next32())}; };
  magic = stream->next16();
  value2 = stream->next16();
  formatNumber = static_cast<int16_t>(stream->next16());
  value6 = stream->next16();
  value8 = int32();
  versionId = static_cast<int16_t>(stream->next16());
  recordChunk = int32();
  value18 = int32();
  value22 = int32();
  indexOffset = int32();
  value30 = int32();
}
