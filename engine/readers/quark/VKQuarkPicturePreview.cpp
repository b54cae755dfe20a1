// The picture conversion of QuarkXPress previews: the stored picture header
// tells a vector picture, which the vector interpreter turns into a preview
// PDF, from a bitmap picture, whose bitmap records become TIFF data. Header
// integers are little-endian; every position is checked against the data.

#include "engine/readers/quark/VKQuarkPicturePreview.h"

#include <algorithm>

#include "engine/readers/quark/vector/VKQuarkVectorPicture.h"

namespace vkReader {
namespace {

constexpr int32_t kRecordKindWithoutRereading = 26;
constexpr int32_t kFirstVersionOfNewRecords = 3072;
constexpr int32_t kLastVersionOfOldRecords = 2816;

bool isBitmapMark(const VKQuarkPictBytes &bytes, int64_t position) {
  return bytes.u8(position) == 'B' && bytes.u8(position + 1) == 'M';
}

// Converts the bitmap records at the position into the request's TIFF result.
int32_t convertBitmap(VKQuarkPictureParse *parse, int64_t records) {
  VKQuarkPictureConverter &converter = parse->converter;
  const VKQuarkPictBytes bytes(converter.dataStart, converter.dataLength);
  if (!bytes.has(records, 1)) return 0;
  if (VKQuarkBitmapToTIFF(&converter, converter.dataStart + records) != 0 || !converter.tiff.output)
    return 0;
  parse->request->result = converter.tiff.output;
  parse->request->flags |= kQuarkPreviewTIFFResult;
  return 1;
}

}  // namespace

int32_t VKQuarkParsePicturePreview(VKQuarkPictureParse *parse) {
  if (parse == nullptr || parse->request == nullptr) return 0;
  VKQuarkPictureConverter &converter = parse->converter;
  const VKQuarkPictBytes bytes(converter.dataStart, converter.dataLength);
  const int32_t version = parse->request->formatVersion;

  // 1. The declared length.
  if (!bytes.has(16, 4)) return 0;
  parse->declaredLength = bytes.i32(16);
  if (parse->declaredLength < 0 || parse->declaredLength > bytes.size()) return 0;

  // 2. The picture kind and where the descriptor lies.
  if (!bytes.has(24, 4)) return 0;
  parse->pictureKind = bytes.i32(24);
  int64_t descriptor = 72;
  if (parse->pictureKind >= 256) {
    if (!bytes.has(56, 4)) return 0;
    parse->pictureKind = bytes.i32(56);
    if (!isBitmapMark(bytes, 69) || bytes.i32(72) == 8) {
      if (!bytes.has(72, 4)) return 0;
      return convertBitmap(parse, 76);
    }
  } else if (isBitmapMark(bytes, 37) && bytes.i32(40) != 8) {
    descriptor = 40;
  }

  // 3. The descriptor: the payload, the record kind and the records.
  if (!bytes.has(descriptor, 32)) return 0;
  const int64_t payload = static_cast<int64_t>(bytes.i32(descriptor + 20)) + 56;
  parse->payload = bytes.has(payload, 0) ? converter.dataStart + payload : nullptr;
  parse->recordKind = bytes.i32(descriptor + 28);
  int64_t q = descriptor + 32;
  if (version >= kFirstVersionOfNewRecords && parse->recordKind != kRecordKindWithoutRereading &&
      !(bytes.u8(q) == 'M' && bytes.u8(q + 1) == 'I')) {
    if (!bytes.has(q, 4)) return 0;
    parse->recordKind = bytes.i32(q);
    q += 4;
  }

  // 4. A vector picture.
  const bool vector =
      (version >= kFirstVersionOfNewRecords && parse->recordKind > kRecordKindWithoutRereading) ||
      (version <= kLastVersionOfOldRecords && parse->recordKind > 22);
  if (vector) {
    if (!bytes.has(q, 1)) return 0;
    converter.imageDataSize =
        static_cast<int32_t>(std::min<int64_t>(parse->recordKind, bytes.size() - q));
    if (VKQuarkInterpretVectorPicture(&converter, converter.dataStart + q) == 0) return 0;
    parse->request->flags |= kQuarkPreviewFileWritten;
    return 1;
  }

  // 5. A bitmap picture: skip the records before the bitmap records.
  if (parse->recordKind < 0 || !bytes.has(q, parse->recordKind)) return 0;
  q += parse->recordKind;
  if (!bytes.has(q, 4)) return 0;
  const int32_t count = bytes.i32(q);
  q += 4;
  if (count < 0) return 0;
  for (int32_t index = 0; index < count; ++index) {
    if (!bytes.has(q, 8)) return 0;
    const int64_t length = bytes.i32(q);
    if (length < 0 || !bytes.has(q + 8, length)) return 0;
    q += 8 + length;
    ++parse->skippedRecords;
  }
  if (!bytes.has(q, 4)) return 0;
  parse->bitmapSize = bytes.i32(q);
  if (parse->bitmapSize <= 0) return 0;
  // 6. The bitmap records.
  return convertBitmap(parse, q + 4);
}

int32_t VKQuarkPicturePreview(VKQuarkPreviewRequest *request) {
  if (request == nullptr || request->previewData == nullptr ||
      request->previewData->length() <= 0 || request->previewData->bytes() == nullptr)
    return 0;
  VKQuarkPictureParse parse;
  parse.request = request;
  parse.converter.request = request;
  parse.converter.dataLength = request->previewData->length();
  parse.converter.dataStart = request->previewData->bytes();
  parse.converter.dataEnd = parse.converter.dataStart + parse.converter.dataLength;
  return VKQuarkParsePicturePreview(&parse);
}

int32_t VKQuarkConvertPicture(VKQuarkPreviewRequest *request) {
  return VKQuarkPicturePreview(request);
}

}  // namespace vkReader
