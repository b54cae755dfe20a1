#pragma once

// Photoshop information outside Photoshop documents: TIFF headers with the
// Photoshop image resources and ICC profile they carry, the Photoshop layers
// a TIFF file may hold, and the headers of placed Photoshop files.

#include <cstdint>

#include "engine/model/classes/VKImageInfo.h"

class VKData;
struct VKDocumentDataRec;

// One 12-byte directory entry, its numbers in host order.
struct VKTIFFEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint8_t value[4] = {};  // as stored: a value that fits, or the offset
};

// True when the entry's values (count x the size of its type) do not fit in
// its 4 value bytes, which then hold their offset.
bool VKTIFFValueIsOffset(const VKTIFFEntry &entry);

// Fills the description from the first directory of the TIFF file: sizes,
// bits, colour, channels, resolution (pixels per inch; 72 when absent or
// below 1), planar configuration, alpha samples, the Photoshop resources of
// tag 34377, the ICC profile's description and the mark of layer data
// (tag 37724). Reads stay inside the data. 0; -43 for no data or a byte
// order other than "II" and "MM".
int32_t VKReadTIFFImageInfo(const VKData *data, VKImageInfo *info);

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

// Hands the TIFF header reader and the header reader of placed Photoshop
// files to the image services
// below. Idempotent.
void VKInstallPhotoshopServices();
