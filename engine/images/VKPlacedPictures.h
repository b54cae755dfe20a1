#pragma once

// The picture of a graphic frame that shows a placed or embedded image, as
// the PDF-based readers describe it.

#include <cstdint>

#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKUniStr.h"

class VKPageItem;
namespace vkReader {
class VKDocument;
}  // namespace vkReader

// What the PDF or Illustrator content says about one placed image.
struct VKPlacedImageDescription {
  VKPageItem *frame = nullptr;  // set by VKAddPicBoxToFrame
  VKUniStr1024 path = {};       // the linked file; empty for an embedded image
  VKRect bounds;                // the image's size in the frame, points
  double horizontalScale = 1;
  double verticalScale = 1;
  double rotation = 0;  // degrees
  double skew = 0;
  double horizontalOffset = 0;
  double verticalOffset = 0;
  int32_t colorMode = 0;  // 1 bitmap, 2/6/7 grey, 3/255 RGB, 311 Lab, others CMYK
  // The resolution the content gives (pixels per inch), and the two scales
  // (points per pixel) a resolution is derived from where it gives none.
  double horizontalResolution = 0;
  double verticalResolution = 0;
  double resolutionScales[2] = {};
};

// Picture flags of VKAddPicBoxToFrame.
constexpr uint32_t kVKPlacedPictureFoundElsewhere = 1u << 0;
constexpr uint32_t kVKPlacedPictureVisible = 1u << 4;
constexpr uint32_t kVKPlacedPictureNoFile = (1u << 7) | (1u << 8) | (1u << 26);
constexpr uint32_t kVKPlacedPicturePlaceholder = 1u << 9;
constexpr uint32_t kVKPlacedPictureMarked = 1u << 20;

// The side in pixels of a placeholder for a side in points: points + 0.5
// cut to a whole number; 0 (no placeholder) below 1 or beyond int32.
int32_t VKPlaceholderSide(double points);

// The placing of a linked image (VKPlaceLinkedImage), the placed-picture
// box maker (VKMakePlacedPictureBox): gives the frame a new picture that
// describes the image: placement, colour
// space name, resolution, link and preview (the linked file's bytes when an
// image reader recognises them, else a placeholder labelled with the path).
// pageStateFlags is the page state's flag byte (bit 4: visible). Nothing
// for a null frame or description.
void VKAddPicBoxToFrame(vkReader::VKDocument *reader, VKPageItem *frame, uint8_t pageStateFlags,
                        VKPlacedImageDescription *image);
