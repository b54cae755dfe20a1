#include "bridge/conversion/DSSingleImageRead.h"

#include "bridge/conversion/DSConversionController.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/images/VKSingleImageDocument.h"

bool DSIsSingleImageType(uint32_t documentType) {
  return documentType >= kVKDocumentTypeTIFF && documentType <= kVKDocumentTypeBMP;
}

int64_t DSFinishSingleImageRead(uint32_t documentType, vkReader::VKDocument *reader, VKInputStream *stream) {
  if (!DSIsSingleImageType(documentType)) return 0;
  const int32_t status = VKReadSingleImageDocument(reader, stream);
  if (status == 0) return 0;
  return status == kVKStatusCancelled ? kVKStatusCancelled : kDSStatusCannotRead;
}
