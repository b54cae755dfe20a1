#include "engine/pdf/reconstruct/VKPDFCombineImageTiles.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "platform/imageio/BitmapContext.h"
#include "platform/imageio/ImageDestination.h"

namespace {

constexpr int32_t kGroupMark = 0x8000;
constexpr int32_t kRGBMode = 3;
constexpr double kTileResolution = 72;
constexpr int32_t kLargestSide = 0xFFFF;

bool isImageOrMark(const VKPDFPageObject &object) {
  return object.kind != kVKPDFObjectPageEnd &&
         (object.kind == kVKPDFObjectImage || (object.kind & kGroupMark) != 0);
}

bool isTile(const VKPDFPageObject &object) {
  return object.kind == kVKPDFObjectImage && object.image != nullptr &&
         (object.image->flags & kVKPDFXObjectImageStrip) != 0;
}

int32_t objectNumber(const VKPDFPageObject &object) {
  return object.image != nullptr ? object.image->header.objectRef.number : 0;
}

// A tile's extracted image drawn into the rectangle; a tile without data
// (nothing to draw), or with data that does not decode, leaves its area
// white.
void addTile(std::vector<ardix::platform::ImageFileDrawing> *drawings, const VKPDFPageObject &tile,
             double x, double y, double width, double height) {
  const VKData *data = tile.image->output.data;
  if (data == nullptr || data->count() <= 0) return;
  drawings->push_back({static_cast<const uint8_t *>(data->bytes()),
                       static_cast<size_t>(data->count()), x, y, width, height});
}

}  // namespace

int32_t VKPDFCombineImageTiles(VKPDFContext *, VKPDFPageObject *first,
                               VKPDFImageOutput *extraction) {
  if (first == nullptr || extraction == nullptr) return 0;
  const double left = std::trunc(first->bounds.left);
  const double top = std::trunc(first->bounds.top);
  double right = std::trunc(first->bounds.right);
  double bottom = std::trunc(first->bounds.bottom);
  int32_t count = 1;
  bool oneImage = true;
  for (VKPDFPageObject *object = first + 1; isImageOrMark(*object); ++object) {
    if (!isTile(*object)) continue;
    ++count;
    right = std::fmax(right, std::round(object->bounds.right));
    bottom = std::fmax(bottom, std::round(object->bounds.bottom));
    if (objectNumber(*object) != objectNumber(*first)) oneImage = false;
  }
  if (count < 2) return 0;
  const double spanX = right - left;
  const double spanY = bottom - top;
  if (!(spanX >= 1 && spanY >= 1 && spanX <= kLargestSide && spanY <= kLargestSide)) return 0;
  const auto width = static_cast<int32_t>(spanX);
  const auto height = static_cast<int32_t>(spanY);

  std::unique_ptr<ardix::platform::BitmapContext> bitmap =
      ardix::platform::BitmapContext::Create(width, height);
  if (!bitmap) return 0;
  bitmap->fillRect(0, 0, width, height, ardix::platform::RGBColor{1, 1, 1});
  std::vector<ardix::platform::ImageFileDrawing> drawings;
  for (VKPDFPageObject *object = first; isTile(*object) || object == first; ++object) {
    if (oneImage) {
      addTile(&drawings, *object, 0, 0, width, height);
      break;
    }
    const double x = std::trunc(object->bounds.left - left);
    const double xEnd = std::round(object->bounds.right - left);
    const double yTop = height - std::trunc(object->bounds.top - top);
    const double yBottom = height - std::round(object->bounds.bottom - top);
    addTile(&drawings, *object, x, yBottom, xEnd - x, yTop - yBottom);
  }
  bitmap->drawImageFiles(drawings);

  ardix::platform::ImageEncodeOptions options;
  options.format = ardix::platform::ImageFileFormat::TIFF;
  options.lzwCompression = true;
  options.resolution = ardix::platform::ImageResolution{kTileResolution, kTileResolution};
  std::vector<uint8_t> encoded;
  if (!ardix::platform::EncodeImage(bitmap->image(), options, &encoded) || encoded.empty()) return 0;
  auto *data = new VKData(encoded.data(), static_cast<int64_t>(encoded.size()));
  VKReleaseAndNull(&extraction->data);
  extraction->data = data;
  extraction->dataOffset = 0;
  extraction->width = width;
  extraction->height = height;
  extraction->xResolution = kTileResolution;
  extraction->yResolution = kTileResolution;
  extraction->colorMode = kRGBMode;
  return count;
}
