#pragma once

// Frames for the art of Illustrator files and the Illustrator side of the
// images drawn on their PDF pages.
//
// The Illustrator reader records every placed file and raster it meets in
// the private-data record's placedList (VKAIPlacedRec), and asks
// VKPDFPlaceImageFrame for a frame of each painted path or picture; the
// frame builder lives here, the shape, the colours and the picture come
// from the reader through VKPDFArtSource. For files that keep their PDF
// pages, VKPDFMatchPieceInfoImage gives a drawn image the link and
// placement of its placedList entry.

#include <cstdint>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKUniStr.h"

class VKArray;
class VKPageItem;
class VKShape;
struct VKPDFContext;
struct VKPDFPageObject;
namespace vkReader {
class VKPDFDocument;
}

// Bits of VKAIPlacedRec::placeFlags.
constexpr uint8_t kVKAIPlacedDocumentFile = 1u << 0;  // one of the header's document files
constexpr uint8_t kVKAIPlacedIncluded = 1u << 1;      // "%%IncludeFile:" follows the entry
constexpr uint8_t kVKAIPlacedNoSource = 1u << 2;  // placed: not included; raster: no source name

// One placed file or raster of the Illustrator art.
struct VKAIPlacedRec {
  int32_t positionIndex = 0;  // the position area (artboard) it falls in, 1 without any
  int32_t serial = 0;         // counts up per place block; under an Xw mark down from -1
  VKUniStr1024 path = {};     // POSIX form
  uint8_t placeFlags = 0;
  VKMatrix matrix;
  int32_t pixelWidth = 0;
  int32_t pixelHeight = 0;
  double resolutionX = 0;  // pixels per inch
  double resolutionY = 0;
  int32_t resolutionUnit = 0;  // 3: centimetres
  int32_t colorMode = 0;       // raster: 1 bitmap, 2 grey, 3 RGB, 4 CMYK, 311 Lab, 6-9 separations
  int32_t bitsPerComponent = 0;
  int32_t alphaCount = 0;
  int32_t headerValue = 0;
  int32_t separationCount = 0;
  VKRect contentRect;      // the picture in its own space
  VKRect transformedRect;  // after the matrix
  VKRect itemRect;         // the frame on the page, before the page origin offsets
  double scaleX = 1;
  double scaleY = 1;
  double rotation = 0;  // degrees
  double skew = 0;
  double offsetX = 0;
  double offsetY = 0;
  char layerName[1026] = {};
};

// Bits of VKPDFArtRecord::paintFlags.
constexpr uint8_t kVKArtFill = 1u << 0;
constexpr uint8_t kVKArtStroke = 1u << 1;
constexpr uint8_t kVKArtPlacedPicture = 1u << 2;
constexpr uint8_t kVKArtRasterPicture = 1u << 3;
constexpr uint8_t kVKArtMarked = 1u << 4;  // the Xw mark: the frame is not visible

// What the frame builder reads of the reader's drawing state.
struct VKPDFArtRecord {
  double strokeWeight = 0;
  VKArray *paths = nullptr;  // VKPaths, owned; taken over by the frame's shape
  uint8_t paintFlags = 0;
};

// What the reader supplies to the frame builder.
class VKPDFArtSource {
 public:
  virtual ~VKPDFArtSource() = default;
  // Added to the art's coordinates: x and y.
  virtual double artOffsetX() const = 0;
  virtual double artOffsetY() const = 0;
  // The shape of a path list (taken over when a shape is made), or null.
  virtual VKShape *buildArtShape(VKArray *paths, double dx, double dy) = 0;
  // The swatch id of the fill (0) or stroke (1) colour, 0 for none.
  virtual int32_t artSwatch(VKPDFArtRecord *art, int32_t which) = 0;
  // Gives the frame the picture of a placed file or raster: the placing of
  // a linked image, done by the reader that owns the placed-image record
  // (the Illustrator reader fills it through VKAddPicBoxToFrame, link
  // colour-space name by colour mode included).
  virtual void placeArtPicture(VKPageItem *frame, const VKAIPlacedRec *placed) = 0;
};

// A new frame on the active layer of the first spread for a painted path
// (placed null) or a picture (placed given, paint flag placed or raster);
// null when the file keeps its PDF pages, without spreads or without a
// spread layer of the active layer.
VKPageItem *VKPDFPlaceImageFrame(vkReader::VKPDFDocument *document, VKPDFArtSource *source,
                                 VKPDFArtRecord *art, const VKAIPlacedRec *placed);

// 1 when the object's image was matched with a placedList entry and its
// picture updated, else 0. Runs for Illustrator files only.
int32_t VKPDFMatchPieceInfoImage(VKPDFContext *context, VKPDFPageObject *object);
