// The picture conversion of QuarkXPress previews until the picture decoding
// is built: picture data whose header names a vector picture goes to the
// vector interpreter, which leaves a PDF in the request's result; anything
// else is taken as a bitmap picture and made into TIFF data.

#include <cstring>

#include "engine/readers/quark/VKQuarkPicture.h"
#include "engine/readers/quark/vector/VKQuarkVectorPicture.h"

namespace vkReader {
namespace {

// The opcode stream of a vector picture: its offset and length within the
// data, from the picture header and descriptor; false for a bitmap or a
// header that points outside the data.
bool findVectorStream(const VKQuarkPictBytes &bytes, int32_t version, int64_t *start,
                      int64_t *length) {
  const int32_t declared = bytes.i32(16);
  if (declared < 0 || declared > bytes.size()) return false;
  const int32_t kind = bytes.i32(24);
  int64_t descriptor = 72;
  if (kind >= 256) {
    if (!(bytes.u8(69) == 'B' && bytes.u8(70) == 'M') || bytes.i32(72) == 8) return false;
  } else if (bytes.u8(37) == 'B' && bytes.u8(38) == 'M' && bytes.i32(40) != 8) {
    descriptor = 40;
  }
  if (!bytes.has(descriptor, 32)) return false;
  int32_t recordKind = bytes.i32(descriptor + 28);
  int64_t q = descriptor + 32;
  if (version >= 3072 && recordKind != 26 && !(bytes.u8(q) == 'M' && bytes.u8(q + 1) == 'I')) {
    recordKind = bytes.i32(q);
    q += 4;
  }
  const bool vector = (version >= 3072 && recordKind > 26) || (version <= 2816 && recordKind > 22);
  if (!vector || !bytes.has(q, 0)) return false;
  *start = q;
  *length = std::min<int64_t>(recordKind, bytes.size() - q);
  return true;
}

}  // namespace

int32_t VKQuarkConvertPicture(VKQuarkPreviewRequest *request) {
  if (request == nullptr || request->previewData == nullptr || request->previewData->length() <= 0)
    return 0;
  VKQuarkPictureConverter converter;
  converter.request = request;
  converter.dataLength = request->previewData->length();
  converter.dataStart = request->previewData->bytes();
  converter.dataEnd = converter.dataStart + converter.dataLength;
  int64_t start = 0;
  int64_t length = 0;
  if (findVectorStream(VKQuarkPictBytes(converter.dataStart, converter.dataLength),
                       request->formatVersion, &start, &length)) {
    converter.imageDataSize = static_cast<int32_t>(length);
    return VKQuarkInterpretVectorPicture(&converter, converter.dataStart + start);
  }
  if (VKQuarkBitmapToTIFF(&converter, converter.dataStart) != 0 || !converter.tiff.output) return 0;
  request->result = converter.tiff.output;
  request->flags |= kQuarkPreviewTIFFResult;
  return 1;
}

}  // namespace vkReader
