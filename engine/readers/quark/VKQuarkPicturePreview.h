#pragma once

// Decoding the stored header of a QuarkXPress picture preview: which
// picture it holds and where its vector opcodes or bitmap records start.

#include <cstdint>

#include "engine/readers/quark/VKQuarkPicture.h"

namespace vkReader {

// The working state of one decoding.
struct VKQuarkPictureParse {
  VKQuarkPreviewRequest *request = nullptr;
  VKQuarkPictureConverter converter;  // the data and, after a bitmap, its TIFF
  const uint8_t *payload = nullptr;
  int32_t recordKind = 0;
  int32_t declaredLength = 0;
  int32_t pictureKind = 0;
  int32_t skippedRecords = 0;
  int32_t bitmapSize = 0;
};

// 0 without picture data; otherwise the result of the parse.
int32_t VKQuarkPicturePreview(VKQuarkPreviewRequest *request);
// 1 when a preview was made: a vector preview (flag bit 1) or TIFF data in
// the request's result (flag bit 2); 0 otherwise, flags unchanged.
int32_t VKQuarkParsePicturePreview(VKQuarkPictureParse *parse);

}  // namespace vkReader
