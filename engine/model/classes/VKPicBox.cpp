#include "engine/model/classes/VKPicBox.h"

VKRef<VKData> VKPictureImageData(const VKPicBoxRec &picture) {
  if (picture.imageData && picture.imageData->length() > 0) return picture.imageData;
  return VKLoadSpilledBytes(picture.spilledImageData);
}

VKRef<VKData> VKPictureDrawnJPEG(const VKPicBoxRec &picture) {
  return VKLoadSpilledBytes(picture.drawnJPEG);
}

bool VKPictureHasImageData(const VKPicBoxRec &picture) {
  return (picture.imageData && picture.imageData->length() > 0) ||
         !picture.spilledImageData.empty();
}
