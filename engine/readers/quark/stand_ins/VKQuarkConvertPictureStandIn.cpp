// The picture conversion of QuarkXPress previews until the picture decoding
// is built: the preview data is taken as a bitmap picture and made into TIFF
// data; anything else (vector pictures) is reported as not produced.

#include "engine/readers/quark/VKQuarkPicture.h"

namespace vkReader {

int32_t VKQuarkConvertPicture(VKQuarkPreviewRequest *request) {
  if (request == nullptr || request->previewData == nullptr || request->previewData->length() <= 0)
    return 0;
  VKQuarkPictureConverter converter;
  converter.request = request;
  converter.dataLength = request->previewData->length();
  converter.dataStart = request->previewData->bytes();
  converter.dataEnd = converter.dataStart + converter.dataLength;
  if (VKQuarkBitmapToTIFF(&converter, converter.dataStart) != 0 || !converter.tiff.output) return 0;
  request->result = converter.tiff.output;
  request->flags |= kQuarkPreviewTIFFResult;
  return 1;
}

}  // namespace vkReader
