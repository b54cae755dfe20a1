/*
 * Builds a document from a stream that holds one image. The header and finishing callbacks are
 * installed first, then the stream is brought into memory, wrapped as data and handed to the
 * document. A missing, unreadable or empty stream ends with -8 before the document is touched.
 */
#include "engine/readers/images/VKSingleImageDocument.h"

#include "engine/readers/images/VKImageHeaderInfo.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKSingleImageServices.h"
#include "engine/readers/images/VKImageKind.h"

namespace {

constexpr int32_t kStatusNoStream = -8;

// The header readers of this build know TIFF, JPEG, PNG, GIF and BMP;
// Photoshop and EPS headers are not read yet, so those documents fail.
bool readHeader(const VKData *bytes, VKImageInfo *info, uint32_t fileType) {
  if (fileType == kVKImageKindPhotoshop || fileType == kVKImageKindEPS) return false;
  return VKReadImageHeaderInfo(bytes, info, fileType);
}

void finishReading(vkReader::VKDocument *document) { document->finishReading(); }

}  // namespace

void VKInstallSingleImageServices() {
  // Starting from the current set keeps the other services as they are; only two entries are
  // replaced.
  VKSingleImageServices services = VKCurrentSingleImageServices();
  services.readHeader = readHeader;
  services.finishReading = finishReading;
  VKSetSingleImageServices(services);
}

int32_t VKReadSingleImageDocument(vkReader::VKDocument *document, VKInputStream *stream) {
  if (document == nullptr || stream == nullptr) return kStatusNoStream;
  VKInstallSingleImageServices();
  if (stream->seek(0) != 0) return kStatusNoStream;
  // VKData needs the bytes in one memory block, so a stream without one is loaded first.
  if (stream->currentBytes() == nullptr && !stream->loadIntoMemory()) return kStatusNoStream;
  stream->seek(0);
  const int64_t length = stream->length();
  if (stream->currentBytes() == nullptr || length <= 0) return kStatusNoStream;
  auto bytes = VKRef<VKData>::adopt(new VKData(stream->currentBytes(), length));
  const int32_t result = document->buildFromImage(bytes.get());
  // Cancelling wins over the build's result, whether that was success or an error.
  if (document->stepProgress()) return kVKStatusCancelled;
  return result;
}
