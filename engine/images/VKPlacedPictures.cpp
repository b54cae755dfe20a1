/*
 * Turns the description of one placed or embedded image into the picture record of a frame.
 * VKAddPicBoxToFrame gives the frame a fresh VKPicBox and fills it in stages: visibility,
 * placement and transform, colour space, resolution, file location, link and last the preview.
 * Whether the description has a path decides the later stages. With a path the file is located and
 * read, and a placeholder replaces a preview that can't be had; without one the picture is flagged
 * as having no file.
 */
#include "engine/images/VKPlacedPictures.h"

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/images/VKPlaceholderImage.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKLocateLinkedFile.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/VKLinkedImageInfo.h"
#include "engine/model/VKCreateLinkFileInfo.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKFileTypes.h"
#include "engine/model/VKNormalizeImageScale.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/defaults/VKRecordInitialisers.h"

namespace {

constexpr uint8_t kPageStateVisible = 1u << 4;
constexpr uint32_t kFlipHorizontal = 1u << 2;
constexpr uint32_t kFlipVertical = 1u << 3;
constexpr int16_t kLinkSpaceTag = 513;
// Embedded images have no path to take a file type from, so they get this one.
constexpr uint32_t kRasterFileType = VKFileTypeCode("RAST");
constexpr double kPointsPerInch = 72.0;

// space points at a string literal, so the struct can be copied freely. bits counts one channel:
// RGB is 8 bits in 3 channels, 24 per pixel.
struct LinkColorMode {
  const char *space;
  int32_t bits;
  int32_t channels;
};

// Modes not listed end up as CMYK, including 0, the value of a description whose colorMode was not
// set.
LinkColorMode linkColorMode(int32_t mode) {
  switch (mode) {
    case 1:
      return {"#Links_BlackandWhite", 1, 1};
    case 2:
    case 6:
    case 7:
      return {"#Links_Grayscale", 8, 1};
    case 3:
    case 255:
      return {"#Links_RGB", 8, 3};
    case 311:
      return {"#Links_LAB", 8, 3};
    default:
      return {"#Links_CMYK", 8, 4};
  }
}

}  // namespace

int32_t VKPlaceholderSide(double points) {
  const double side = points + 0.5;
  // Beyond what a placeholder can be: VKMakePlaceholderImage refuses 0.
  if (!(side >= 1) || side > 2147483647.0) return 0;
  // The cast can't overflow, and NaN has already failed the comparison above. 99.6 points become
  // 100.1 and then 100; 0.4 becomes 0.9 and was refused.
  return static_cast<int32_t>(side);
}

void VKAddPicBoxToFrame(vkReader::VKDocument *reader, VKPageItem *frame, uint8_t pageStateFlags,
                        VKPlacedImageDescription *image) {
  if (frame == nullptr || image == nullptr || reader == nullptr || reader->dataRec == nullptr)
    return;
  VKDocumentDataRec *rec = reader->dataRec;
  image->frame = frame;
  VKPageItemRec &item = frame->record;
  item.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  VKPicBoxRec &picture = item.graphicContent->record;
  VKInitPicBoxRecord(rec, &picture);

  // Either source is enough to show the picture. Both branches write the bit, so the result
  // doesn't depend on what the initialiser left in it.
  const bool visible =
      (pageStateFlags & kPageStateVisible) != 0 || (item.itemFlags & kVKPageItemVisible) != 0;
  if (visible) {
    picture.flags |= kVKPlacedPictureVisible;
  } else {
    picture.flags &= ~kVKPlacedPictureVisible;
  }
  picture.contentBounds = image->bounds;
  picture.horizontalScale = image->horizontalScale;
  picture.verticalScale = image->verticalScale;
  picture.rotation = image->rotation;
  picture.skew = image->skew;
  picture.horizontalOffset = image->horizontalOffset;
  picture.verticalOffset = image->verticalOffset;
  // Must stay between the copying of the scales and VKMakeTransform, which reads them from the
  // picture.
  VKNormalizeImageScale(&picture);

  VKMakeTransform(&item.visibleBounds, &picture.ItemTransform, picture.rotation, picture.skew,
                  picture.horizontalScale, picture.verticalScale,
                  (picture.flags & kFlipHorizontal) != 0, (picture.flags & kFlipVertical) != 0);
  // Set after VKMakeTransform so that the frame's corner plus the offset decides the position. A
  // frame at left 20, top 10 with no offsets gives tx 20, ty 10.
  picture.ItemTransform.tx = item.visibleBounds.left + picture.horizontalOffset;
  picture.ItemTransform.ty = item.visibleBounds.top + picture.verticalOffset;

  const LinkColorMode mode = linkColorMode(image->colorMode);
  auto *space = new VKString(mode.space);
  space->setTag(kLinkSpaceTag);
  picture.Space = VKRef<VKString>::adopt(space);
  picture.imageInfo.bitsPerChannel = mode.bits;
  picture.imageInfo.channelCount = mode.channels;
  picture.imageInfo.colorMode = image->colorMode;

  if (image->horizontalResolution != 0 && image->verticalResolution != 0) {
    picture.imageInfo.horizontalResolution = image->horizontalResolution;
    picture.imageInfo.verticalResolution = image->verticalResolution;
  } else {
    // Each axis is derived by itself: 0.24 points per pixel gives 72 / 0.24 = 300 per inch. A zero
    // scale falls back to 72, which also avoids dividing by zero.
    const double first = image->resolutionScales[0], second = image->resolutionScales[1];
    picture.imageInfo.horizontalResolution = first != 0 ? kPointsPerInch / first : kPointsPerInch;
    picture.imageInfo.verticalResolution = second != 0 ? kPointsPerInch / second : kPointsPerInch;
  }

  item.itemFlags |= kVKPageItemPictureContainer;
  picture.Self = VKNextObjectID(rec);
  picture.flags |= kVKPlacedPictureMarked;

  const bool hasPath = VKUniStrLength(&image->path) > 0;
  bool previewKept = false;
  if (hasPath) {
    // The search works on a copy, because the described path is still needed for the comparison
    // below and for the placeholder's label.
    VKUniStr1024 located = image->path;
    picture.imageType = VKFileTypeFromUniPath(&located);
    if (VKLocateLinkedFile(reader->filePath(), &located)) {
      if (VKUniStrCompare(&located, &image->path) != 0)
        picture.flags |= kVKPlacedPictureFoundElsewhere;
    }
    picture.file.location = VKRef<VKString>::adopt(new VKString(&located));
    // Both are required: a read that succeeds but leaves no image data still leads to a
    // placeholder.
    previewKept = VKReadLinkedImageInfo(rec, &picture, true) && picture.imageData;
  } else {
    picture.flags |= kVKPlacedPictureNoFile;
    picture.imageType = kRasterFileType;
  }

  picture.values[0] = -1;
  picture.values[1] = 0;
  // The picture holds its link, and the writers take the link's class id and
  // resource location from it: copies of the two in the picture would only
  // fall out of step when the writer rewrites the link's URI.
  VKCreateLinkFileInfo(rec, &picture);

  if (hasPath && !previewKept) {
    const int32_t width =
        VKPlaceholderSide(picture.contentBounds.right - picture.contentBounds.left);
    const int32_t height =
        VKPlaceholderSide(picture.contentBounds.bottom - picture.contentBounds.top);
    // Replaces whatever data an unsuccessful read may have left in the picture.
    picture.imageData =
        VKRef<VKData>::adopt(VKMakeLinkPlaceholderImage(width, height, &image->path));
    picture.flags |= kVKPlacedPicturePlaceholder;
  }
}
