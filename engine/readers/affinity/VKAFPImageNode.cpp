/*
 * Builds the picture inside a page item in a fixed order. The picture first gets the item's size
 * and scales of 1, then the node's file is looked for, opened and placed, then link information is
 * attached, and last a placeholder fills in when there is still no image data. Because the
 * defaults come first, a missing or unreadable file leaves a complete picture behind. The return
 * value reports only the placing step.
 */
#include "engine/readers/affinity/VKAFPImageNode.h"

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKPlaceholderImage.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/io/VKLocateLinkedFile.h"
#include "engine/images/VKLinkedImageInfo.h"
#include "engine/images/VKPlaceImageFromStream.h"
#include "engine/images/VKPlacedPictures.h"
#include "engine/model/VKCreateLinkFileInfo.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKNormalizeImageScale.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/defaults/VKRecordInitialisers.h"

namespace {

constexpr int32_t kStatusCannotOpen = -8;
// Bits of the picture's flags.
constexpr uint32_t kPictureFileFound = 1u << 0;
constexpr uint32_t kPictureFlips = (1u << 2) | (1u << 3);
constexpr int32_t kLinkStateEmbedded = 3;

// The whole part of a length, 0 where it does not fit an int32.
int32_t wholePart(double value) {
  // NaN fails both comparisons and gives 0 as well. 120.6 gives 120.
  return value >= 0 && value <= 2147483647.0 ? static_cast<int32_t>(value) : 0;
}

}  // namespace

int32_t VKAFPPlaceImageNode(vkReader::VKDocument *reader, VKPageItem *item, const VKAFPNode *node) {
  if (reader == nullptr || reader->dataRec == nullptr || item == nullptr || node == nullptr ||
      node->tag != kVKAFPTagImageNode) {
    return 0;
  }
  VKDocumentDataRec *rec = reader->dataRec;
  VKPageItemRec &frame = item->record;
  frame.itemFlags |= kVKPageItemPictureContainer;
  frame.ContentType = 1;
  frame.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  VKPicBoxRec &picture = frame.graphicContent->record;
  VKInitPicBoxRecord(rec, &picture);
  picture.Self = VKNextObjectID(rec);

  const double width = frame.geometricBounds.right - frame.geometricBounds.left;
  const double height = frame.geometricBounds.bottom - frame.geometricBounds.top;
  // The order is top, left, bottom, right, hence height before width.
  picture.contentBounds = VKRect{0, 0, height, width};
  picture.imageInfo.pixelWidth = wholePart(width);
  picture.imageInfo.pixelHeight = wholePart(height);
  picture.horizontalScale = 1;
  picture.verticalScale = 1;
  for (double &offset : picture.crop) offset = 0;
  picture.flags &= ~kPictureFlips;
  // The crop has just been set to zero, so the position is exactly the top left of the visible
  // bounds.
  picture.ItemTransform.tx = frame.visibleBounds.left + picture.crop[2];
  picture.ItemTransform.ty = frame.visibleBounds.top + picture.crop[3];
  picture.fourthValue = node->image.value;
  picture.values[0] = -1;
  picture.values[1] = 0;

  int32_t status = 0;
  VKUniStr1024 name = {};
  if (node->image.fileName && node->image.fileName->length() > 0) {
    picture.file.location = VKRef<VKString>::adopt(new VKString(node->image.fileName.get()));
    node->image.fileName->getUniStr(&name);
    // The search overwrites its argument; name keeps the node's own spelling for the comparison
    // and for the placeholder.
    VKUniStr1024 located = name;
    if (VKLocateLinkedFile(reader->filePath(), &located)) {
      picture.flags |= kPictureFileFound;
      if (VKUniStrCompare(&located, &name) != 0)
        picture.file.location = VKRef<VKString>::adopt(new VKString(&located));
      // Stands only if the file does not open; otherwise the placing status replaces it.
      status = kStatusCannotOpen;
      auto stream = VKRef<VKInputStream>::adopt(VKOpenLinkedFile(picture.file.location->cString()));
      if (stream) {
        const VKRect bounds = picture.contentBounds;
        status = VKPlaceImageFromStream(rec, item, stream.get(), false);
        if (status == 0) {
          // A reference, not a copy: the scales must be worked out before the item's bounds are
          // put back below. An item 120.6 wide with an image 240 wide gets 120.6 / 240 = 0.5025.
          const VKRect &placed = picture.contentBounds;
          // An image of no size would divide by zero; its scales stay 1.
          if (placed.right - placed.left > 0 && placed.bottom - placed.top > 0) {
            picture.horizontalScale = width / (placed.right - placed.left);
            picture.verticalScale = height / (placed.bottom - placed.top);
          }
        }
        // Also done after a failed placing, so that the picture has the item's size again before
        // its scale is normalised.
        picture.contentBounds = bounds;
        VKNormalizeImageScale(&picture);
      }
    }
    VKCreateLinkFileInfo(rec, &picture);
  }
  if ((node->flags & kVKAFPNodeEmbedded) != 0) {
    // A node with a file name may have its link from the call above; an embedded image without a
    // name gets one here, with its own object ID.
    if (!picture.link) {
      auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
      VKInitLinkFileInfoRecord(rec, &link->record);
      link->record.Self = VKNextObjectID(rec);
      picture.link = link;
    }
    picture.link->record.StoredState = kLinkStateEmbedded;
  }
  VKReadLinkedImageInfo(rec, &picture, true);
  // Must stay last, after both the placing and the linked image info have had their chance to
  // supply data. The name is empty for a node without a file.
  if (!picture.imageData) {
    // A placeholder image has whole pixels: its sides are the pixel sizes
    // plus one half, truncated (VKPlaceholderSide).
    picture.imageData = VKRef<VKData>::adopt(
        VKMakePlaceholderImage(VKPlaceholderSide(picture.imageInfo.pixelWidth),
                               VKPlaceholderSide(picture.imageInfo.pixelHeight), &name));
  }
  return status;
}
