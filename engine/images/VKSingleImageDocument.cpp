#include "engine/images/VKSingleImageDocument.h"

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKSingleImageServices.h"
#include "engine/images/ImageDocReader.h"
#include "engine/images/VKImageHeaderInfo.h"
#include "engine/images/VKImageKind.h"

namespace {

constexpr int32_t kStatusNoStream = -8;
constexpr double kDefaultResolution = 72.0;

bool readHeader(const VKData *bytes, VKImageInfo *info, uint32_t fileType) {
  if (fileType == kVKImageKindPhotoshop || fileType == kVKImageKindEPS) return false;
  if (!VKReadImageHeaderInfo(bytes, info, fileType)) return false;
  // A resolution below 1 dpi stands for none (some writers store 1/65536
  // when no density was set): it would make a page of millions of points.
  if (info->horizontalResolution < 1 || info->verticalResolution < 1) {
    info->horizontalResolution = kDefaultResolution;
    info->verticalResolution = kDefaultResolution;
  }
  return true;
}

void finishReading(vkReader::VKDocument *document) { document->finishReading(); }

bool isJPEGVariant(uint32_t documentType) {
  return documentType >= kVKDocumentTypeJPEG2000 && documentType <= kVKDocumentTypeMultiPictureJPEG;
}

bool beginsLikeJPEG(const VKData *bytes) {
  return bytes->length() >= 2 && bytes->bytes()[0] == 0xFF && bytes->bytes()[1] == 0xD8;
}

}  // namespace

void VKInstallSingleImageServices() {
  VKSingleImageServices services = VKCurrentSingleImageServices();
  services.readHeader = readHeader;
  services.finishReading = finishReading;
  VKSetSingleImageServices(services);
}

int32_t VKReadSingleImageDocument(vkReader::VKDocument *document, VKInputStream *stream) {
  if (document == nullptr || stream == nullptr || document->dataRec == nullptr) return kStatusNoStream;
  VKInstallSingleImageServices();
  if (stream->seek(0) != 0) return kStatusNoStream;
  if (stream->currentBytes() == nullptr && !stream->loadIntoMemory()) return kStatusNoStream;
  stream->seek(0);
  const int64_t length = stream->length();
  if (stream->currentBytes() == nullptr || length <= 0) return kStatusNoStream;
  auto bytes = VKRef<VKData>::adopt(new VKData(stream->currentBytes(), length));
  // The JPEG variants hold JPEG data: they are laid out as JPEG and keep
  // their own type.
  VKDocumentDataRec *rec = document->dataRec;
  const uint32_t documentType = rec->documentType;
  const bool asJPEG = isJPEGVariant(documentType) && beginsLikeJPEG(bytes.get());
  if (asJPEG) rec->documentType = kVKDocumentTypeJPEG;
  const int32_t result = document->buildFromImage(bytes.get());
  if (asJPEG) rec->documentType = documentType;
  if (document->stepProgress()) return kVKStatusCancelled;
  return result;
}

int32_t VKReadSingleImageDocument(vkReader::VKDocument *document) {
  auto *reader = dynamic_cast<vkReader::ImageDocReader *>(document);
  if (reader == nullptr || reader->openedObject() == nullptr) return kStatusNoStream;
  return VKReadSingleImageDocument(document, reader->openedObject());
}
