#pragma once

// What a one-image document needs from the image readers, which sit above
// the model: the header reader of encoded images, the Photoshop layers a
// TIFF may carry, and the steps that end every read (the used-font
// collection lives with the fonts). The image reader library installs them
// (VKInstallSingleImageServices); until then buildFromImage reads no image
// and fails.

#include <cstdint>

#include "engine/model/classes/VKImageInfo.h"

class VKData;
namespace vkReader {
class VKDocument;
}

struct VKSingleImageServices {
  // Fills the description from the encoded image whose file type code is
  // given; true when the header was read.
  bool (*readHeader)(const VKData *bytes, VKImageInfo *info, uint32_t fileType) = nullptr;
  // Builds the whole model from the Photoshop layer data of a TIFF; true
  // when it did.
  bool (*buildLayersFromTIFF)(vkReader::VKDocument *document, VKData *bytes) = nullptr;
  // The steps every successful read ends with; postProcess and markLoaded
  // when not given.
  void (*finishReading)(vkReader::VKDocument *document) = nullptr;
};

// Replaces the services of every later buildFromImage. Installing happens
// once, before the first reading; the services are read without a lock.
void VKSetSingleImageServices(const VKSingleImageServices &services);
VKSingleImageServices VKCurrentSingleImageServices();

// The file type code of a one-image document type ("8BPS", "TIFF", "JPEG",
// "PNGf", "GIFf", "BMP" and a zero byte, "EPSF"); 0 for every other type.
uint32_t VKSingleImageFileType(uint32_t documentType);
