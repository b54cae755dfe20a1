#include "bridge/conversion/DSSingleImageRead.h"

#include "bridge/conversion/DSConversionController.h"
#include "engine/model/VKDocument.h"
#include "engine/images/VKSingleImageDocument.h"
#include "engine/readers/photoshop/PhotoshopDocumentModel.h"
#include "engine/readers/photoshop/PhotoshopTIFF.h"

bool DSIsSingleImageType(uint32_t documentType) {
  return documentType >= kVKDocumentTypeTIFF && documentType <= kVKDocumentTypeBMP;
}

int64_t DSFinishSingleImageRead(uint32_t documentType, vkReader::VKDocument *reader, VKInputStream *stream) {
  if (documentType == kVKDocumentTypePhotoshop || documentType == kVKDocumentTypePhotoshopLarge)
    return VKBuildImageDocumentModel(reader, 0);
  if (!DSIsSingleImageType(documentType)) return 0;
  VKInstallPhotoshopServices();
  const int32_t status = VKReadSingleImageDocument(reader, stream, &VKReadTIFFPhotoshopLayers);
  if (status == 0) return 0;
  return status == kVKStatusCancelled ? kVKStatusCancelled : kDSStatusCannotRead;
}
