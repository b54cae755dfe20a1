#include "engine/pdf/file/syntax/VKPDFStream.h"

#include "engine/pdf/file/document/VKPDFLimits.h"

void VKPDFStreamInit(VKPDFStream *stream) {
  if (stream == nullptr) return;
  *stream = VKPDFStream();
  stream->decodedLimit = kVKPDFMaxDecodedStreamLength;
}

void VKPDFStreamAddFilter(VKPDFStream *stream, int32_t kind) {
  if (stream == nullptr) return;
  for (uint8_t &slot : stream->parameters.filterKinds) {
    if (slot == kVKPDFFilterNone) {
      slot = static_cast<uint8_t>(kind);
      return;
    }
  }
}
