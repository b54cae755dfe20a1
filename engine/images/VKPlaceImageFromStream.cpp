/*
 * Turns the bytes of a stream into the picture content of a page item. The stream is brought into
 * memory, its kind recognised, and the image decoded and rewritten as a TIFF before the item is
 * touched, so a failure in those steps leaves the item as it was. From there on the picture record
 * is filled without an error return: flags, kind and data first, then the file location, the link
 * made from the record, and last the bounds and resolution.
 */
#include "engine/images/VKPlaceImageFromStream.h"

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/VKImageDecoding.h"
#include "engine/images/VKImageKind.h"
#include "engine/images/VKLinkedImageInfo.h"
#include "engine/images/VKTIFFRendition.h"
#include "engine/model/VKCreateLinkFileInfo.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/defaults/VKRecordInitialisers.h"

namespace {

constexpr int32_t kStatusNoImage = -8;
constexpr double kPointsPerInch = 72.0;

constexpr uint32_t kPictureSetFlags = 1u << 0;
// The three masks share no bits, so flags outside them keep their value when a picture is placed
// again.
constexpr uint32_t kPictureClearedFlags = 0x200u | 0x40u | 0x80u | 0x800u | 0x8000u | 0x4u | 0x8u;
constexpr uint32_t kPictureVisibleFlag = 0x10u;

}  // namespace

int32_t VKPlaceImageFromStream(VKDocumentDataRec *rec, VKPageItem *item, VKInputStream *stream,
                               bool isSourceDocument) {
  if (rec == nullptr || item == nullptr || stream == nullptr) return kStatusNoImage;
  if (stream->seek(0) != 0) return kStatusNoImage;
  if (stream->currentBytes() == nullptr && !stream->loadIntoMemory()) return kStatusNoImage;
  // The pointer taken next is paired with the length of the whole stream, so it has to stand at
  // the first byte.
  stream->seek(0);
  const uint8_t *bytes = stream->currentBytes();
  const int64_t length = stream->length();
  if (bytes == nullptr || length <= 0) return kStatusNoImage;

  const uint32_t kind = VKImageKindFromSignature(bytes, length);
  VKDecodedImage decoded;
  if (!VKDecodeImageBytes(bytes, length, kind, &decoded)) return kStatusNoImage;
  // CMYK files keep their inks; other images are kept as RGB.
  auto tiff = VKRef<VKData>::adopt(decoded.cmyk.samples.empty()
                                       ? VKMakeTIFFRendition(decoded.bitmap, decoded.hasAlpha)
                                       : VKMakeCMYKTIFFRendition(decoded.cmyk, decoded.bitmap));
  if (!tiff) return kStatusNoImage;

  VKPageItemRec &frame = item->record;
  // Defaults are written for a new box only; a box that exists keeps every member not assigned
  // below, its Self included.
  if (!frame.graphicContent) {
    frame.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
    VKInitPicBoxRecord(rec, &frame.graphicContent->record);
  }
  frame.itemFlags |= kVKPageItemPictureContainer;
  VKPicBoxRec &picture = frame.graphicContent->record;

  if (picture.Self == 0) picture.Self = VKNextObjectID(rec);
  picture.flags |= kPictureSetFlags;
  picture.flags &= ~kPictureClearedFlags;
  picture.flags |= kPictureVisibleFlag;
  picture.imageType = kind;
  picture.values[0] = -1;
  picture.values[1] = 0;
  picture.imageData = tiff;
  if (isSourceDocument) {
    // Cleared first, so that a stream without a path leaves no location of an earlier file behind.
    picture.file.location = {};
    picture.Name = {};
    if (const VKFilePath *path = stream->filePath();
        path != nullptr && path->UTF8String() != nullptr)
      picture.file.location = VKRef<VKString>::adopt(new VKString(path->UTF8String()));
  }
  // An existing link survives a placing that is not from the source document; its file type is
  // still renewed below.
  if (!picture.link || isSourceDocument) VKCreateLinkFileInfo(rec, &picture);
  if (picture.link) {
    picture.link->record.fileType = kind;
    picture.value = static_cast<uint64_t>(picture.link->record.times[kVKLinkCreationTime]);
    if (const VKFilePath *path = stream->filePath(); path != nullptr && path->exists())
      picture.fileSize = static_cast<int64_t>(path->fileSize(false));
  }
  for (double &offset : picture.crop) offset = 0;
  picture.horizontalScale = 1.0;
  picture.verticalScale = 1.0;
  // The order is top, left, bottom, right, in points: 300 x 150 pixels at 216 per inch give {0, 0,
  // 50, 100}.
  picture.contentBounds =
      VKRect{0, 0, decoded.height * picture.horizontalScale, decoded.width * picture.verticalScale};
  picture.imageInfo.pixelWidth = static_cast<int32_t>(decoded.width);
  picture.imageInfo.pixelHeight = static_cast<int32_t>(decoded.height);
  if (isSourceDocument) {
    picture.ItemTransform.tx = frame.geometricBounds.left + picture.crop[2];
    picture.ItemTransform.ty = frame.geometricBounds.top + picture.crop[3];
  }
  if (decoded.bitmap.width > 0 && decoded.bitmap.height > 0) {
    // Pixels over points times 72 gives back pixels per inch: 300 / 100 * 72 = 216.
    picture.imageInfo.horizontalResolution = decoded.bitmap.width / decoded.width * kPointsPerInch;
    picture.imageInfo.verticalResolution = decoded.bitmap.height / decoded.height * kPointsPerInch;
  }
  picture.imageInfo.colorMode = decoded.colorMode;
  VKReadLinkedImageInfo(rec, &picture, false);
  // Nothing else of the record is released: it keeps no preview of a
  // picture placed before (pictures draw from their image data), and the
  // members a reader set already (the path and clipping geometry an IDML
  // package gives the content) belong to the content that is being placed.
  return 0;
}
