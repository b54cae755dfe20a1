/*
 * Gets a picture's image bytes from memory, else the scratch file, else the pending maker.
 */
#include "engine/model/classes/VKPicBox.h"

VKRef<VKData> VKPictureImageData(const VKPicBoxRec &picture) {
  if (picture.imageData && picture.imageData->length() > 0) return picture.imageData;
  return VKLoadSpilledBytes(VKPictureSpilledImageData(picture));
}

VKSpilledBytes VKPictureSpilledImageData(const VKPicBoxRec &picture) {
  if (!picture.spilledImageData.empty() || !picture.pendingImageData)
    return picture.spilledImageData;
  // The const record stores no result, so the next read asks again.
  return picture.pendingImageData->complete();
}

VKRef<VKData> VKPictureDrawnJPEG(const VKPicBoxRec &picture) {
  return VKLoadSpilledBytes(picture.drawnJPEG);
}

bool VKPictureHasImageData(const VKPicBoxRec &picture) {
  // Pending bytes count before they are made, so a later read can still come back empty.
  return (picture.imageData && picture.imageData->length() > 0) ||
         !picture.spilledImageData.empty() || picture.pendingImageData;
}
