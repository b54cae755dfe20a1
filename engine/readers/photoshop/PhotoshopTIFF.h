#pragma once

// Photoshop information outside Photoshop documents: the Photoshop layers a
// TIFF file may hold, and the headers of placed Photoshop files.

#include <cstdint>

#include "engine/model/classes/VKImageInfo.h"

class VKData;
struct VKDocumentDataRec;

// Builds the model of a TIFF document (type 10, whose description the TIFF
// header reader filled) from the Photoshop layers of its tag 37724: true
// when a "Layr" block was found and the frames were made; false, with the
// document untouched, otherwise.
bool VKReadTIFFPhotoshopLayers(VKDocumentDataRec *document, const VKData *data);

// Fills the description from the header and image resources of the
// Photoshop file at the UTF-8 path (an optional "file:" in front): pixel
// size, resolution (72 without one), bits and colour. 0, also for a file
// that is no Photoshop file (sizes 0); -43 for an empty path, a missing
// file or one that cannot be opened.
int32_t VKReadPhotoshopImageInfo(const char *path, VKImageInfo *info);

// Hands the header reader of placed Photoshop files to the image services
// below, which probe the linked files of every reader. Idempotent.
void VKInstallPhotoshopServices();
