#include "engine/readers/publisher/PubHeader.h"

#include "engine/readers/publisher/library/MSP_VKInputStream.h"

PubHeader::PubHeader(MSP_VKInputStream *stream) {
  if (stream == nullptr) return;
  stream->setPosition(0);
  auto int32 = [stream]() { return int64_t{static_cast<int32_t>(stream->readUInt32())}; };
  magic = static_cast<uint16_t>(stream->readInt16());
  value2 = static_cast<uint16_t>(stream->readInt16());
  formatNumber = stream->readInt16();
  value6 = static_cast<uint16_t>(stream->readInt16());
  value8 = int32();
  versionId = stream->readInt16();
  recordChunk = int32();
  value18 = int32();
  value22 = int32();
  indexOffset = int32();
  value30 = int32();
}
