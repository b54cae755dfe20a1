#include "engine/pdf/reconstruct/VKPDFCombineImageTiles.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKDataBlocks.h"
#include "engine/foundation/images/VKImageFileAhead.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "platform/imageio/BitmapContext.h"
#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/ImageDestination.h"

namespace {

constexpr int32_t kGroupMark = 0x8000;
constexpr int32_t kRGBMode = 3;
constexpr double kTileResolution = 72;
constexpr int32_t kLargestSide = 0xFFFF;
constexpr uint8_t kWhite = 0xFF;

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

bool hasData(const VKPDFPageObject &tile) {
  const VKData *data = tile.image->output.data;
  return data != nullptr && data->count() > 0;
}

// A tile's extracted image drawn into a rectangle of the combined image.
struct TileDrawing {
  size_t tile = 0;  // in Combination::tiles
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// What the tiles make: the combined image's size, the run of tiles from
// the first, and the drawings of those with data (nothing to draw leaves
// the tile's area white).
struct Combination {
  int32_t count = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<VKPDFPageObject *> tiles;
  std::vector<TileDrawing> drawings;
};

std::optional<Combination> combinationOf(VKPDFPageObject *first) {
  const double left = std::trunc(first->bounds.left);
  const double top = std::trunc(first->bounds.top);
  double right = std::trunc(first->bounds.right);
  double bottom = std::trunc(first->bounds.bottom);
  Combination combination;
  combination.count = 1;
  bool oneImage = true;
  for (VKPDFPageObject *object = first + 1; isImageOrMark(*object); ++object) {
    if (!isTile(*object)) continue;
    ++combination.count;
    right = std::fmax(right, std::round(object->bounds.right));
    bottom = std::fmax(bottom, std::round(object->bounds.bottom));
    if (objectNumber(*object) != objectNumber(*first)) oneImage = false;
  }
  if (combination.count < 2) return std::nullopt;
  const double spanX = right - left;
  const double spanY = bottom - top;
  if (!(spanX >= 1 && spanY >= 1 && spanX <= kLargestSide && spanY <= kLargestSide))
    return std::nullopt;
  combination.width = static_cast<int32_t>(spanX);
  combination.height = static_cast<int32_t>(spanY);
  const int32_t height = combination.height;
  for (VKPDFPageObject *object = first; isTile(*object) || object == first; ++object) {
    const size_t index = combination.tiles.size();
    combination.tiles.push_back(object);
    if (oneImage) {
      if (hasData(*object))
        combination.drawings.push_back({index, 0, 0, double(combination.width), double(height)});
      break;
    }
    const double x = std::trunc(object->bounds.left - left);
    const double xEnd = std::round(object->bounds.right - left);
    const double yTop = height - std::trunc(object->bounds.top - top);
    const double yBottom = height - std::round(object->bounds.bottom - top);
    if (hasData(*object))
      combination.drawings.push_back({index, x, yBottom, xEnd - x, yTop - yBottom});
  }
  return combination;
}

// The tiles drawn over white into the bitmap. tileData gives each tile's
// file bytes.
void drawTiles(ardix::platform::BitmapContext *bitmap, const Combination &combination,
               const std::vector<const VKData *> &tileData) {
  bitmap->fillRect(0, 0, combination.width, combination.height, ardix::platform::RGBColor{1, 1, 1});
  std::vector<ardix::platform::ImageFileDrawing> files;
  files.reserve(combination.drawings.size());
  for (const TileDrawing &drawing : combination.drawings) {
    const VKData *data = tileData[drawing.tile];
    files.push_back({static_cast<const uint8_t *>(data->bytes()),
                     static_cast<size_t>(data->count()), drawing.x, drawing.y, drawing.width,
                     drawing.height});
  }
  bitmap->drawImageFiles(files);
}

// The combined image is an RGB file whatever the tiles' colour mode: the
// surface the tiles are decoded and drawn onto is an RGB one (the platform's
// bitmaps hold no CMYK), so CMYK tiles are combined as the colours they show.
// It is written as the system's image files are, with an alpha sample that
// the white ground leaves opaque. Made on an encoder's thread it is left
// uncompressed: its pixels are drawn into the file's own pixel area after the
// file's layout is fixed, which an LZW file's size cannot be beforehand.
void setCombinedOutput(VKPDFImageOutput *extraction, VKData *data, const Combination &combination) {
  VKReleaseAndNull(&extraction->data);
  extraction->data = data;
  extraction->dataOffset = 0;
  extraction->width = combination.width;
  extraction->height = combination.height;
  extraction->xResolution = kTileResolution;
  extraction->yResolution = kTileResolution;
  extraction->colorMode = kRGBMode;
}

const std::optional<ardix::platform::ImageResolution> kCombinedResolution =
    ardix::platform::ImageResolution{kTileResolution, kTileResolution};

// The combined image's pixels drawn into the image area of its
// uncompressed file. It owns the tiles' data and the jobs that complete
// them: no engine object another thread can reach.
class CombinedTiles final : public VKImageBytesFill {
 public:
  CombinedTiles(Combination combination, std::vector<VKRef<VKData>> tileData,
                std::vector<std::unique_ptr<VKImageBytesFill>> tileRows, uint8_t *area)
      : combination_(std::move(combination)),
        tileData_(std::move(tileData)),
        tileRows_(std::move(tileRows)),
        area_(area) {
    combination_.tiles.clear();
    for (const VKRef<VKData> &data : tileData_)
      if (data) held_ += data->length();
    for (const std::unique_ptr<VKImageBytesFill> &rows : tileRows_)
      if (rows) held_ += rows->heldBytes();
  }
  // A job let go unrun still draws: the area is never left undefined, and
  // the tiles' rows never let go undecoded.
  ~CombinedTiles() override { run(); }

  int64_t heldBytes() const override { return held_; }
  // The area of a mapped file is untouched until the tiles are drawn.
  int64_t pendingBytes() const override {
    const size_t bytes = areaBytes();
    return ran_ || bytes < kVKDataMappedBlockSize ? 0 : static_cast<int64_t>(bytes);
  }

  void run() noexcept override {
    if (ran_) return;
    ran_ = true;
    const size_t bytes = areaBytes();
    try {
      for (std::unique_ptr<VKImageBytesFill> &rows : tileRows_)
        if (rows) rows->run();
      std::vector<const VKData *> data;
      data.reserve(tileData_.size());
      for (const VKRef<VKData> &tile : tileData_) data.push_back(tile.get());
      // Drawn in the area itself, whose pixels then become the file's.
      std::unique_ptr<ardix::platform::BitmapContext> bitmap =
          ardix::platform::BitmapContext::CreateIn(combination_.width, combination_.height, area_);
      if (bitmap) {
        drawTiles(bitmap.get(), combination_, data);
        tileRows_.clear();
        tileData_.clear();
        bitmap->copyImageRows(area_);
      } else {
        std::memset(area_, kWhite, bytes);
      }
    } catch (...) {
      // Memory ran out: the image reads white rather than whatever the
      // area held.
      std::memset(area_, kWhite, bytes);
    }
    tileRows_.clear();
    tileData_.clear();
  }

 private:
  size_t areaBytes() const {
    return static_cast<size_t>(combination_.width) * static_cast<size_t>(combination_.height) * 4;
  }

  Combination combination_;
  std::vector<VKRef<VKData>> tileData_;
  std::vector<std::unique_ptr<VKImageBytesFill>> tileRows_;
  uint8_t *area_;
  int64_t held_ = 0;
  bool ran_ = false;
};

// An uncompressed file of the combined image, laid out as EncodeImage lays
// it out, with its pixels still to be drawn at areaOffset (width x height x
// 4 bytes).
VKData *emptyCombinedFile(const Combination &combination, size_t *areaOffset) {
  ardix::platform::TIFFLayout layout;
  if (!ardix::platform::UncompressedTIFFLayout(combination.width, combination.height,
                                               kCombinedResolution, &layout))
    return nullptr;
  auto *file = new VKData(1, static_cast<int64_t>(layout.length), 0, 0, false);
  if (file->bytes() == nullptr) {
    file->release();
    return nullptr;
  }
  const size_t pixels =
      static_cast<size_t>(combination.width) * static_cast<size_t>(combination.height) * 4;
  std::memcpy(file->bytes(), layout.before.data(), layout.before.size());
  std::memcpy(file->bytes() + layout.pixelOffset + pixels, layout.after.data(),
              layout.after.size());
  *areaOffset = layout.pixelOffset;
  return file;
}

}  // namespace

int32_t VKPDFCombineImageTiles(VKPDFContext *, VKPDFPageObject *first,
                               VKPDFImageOutput *extraction) {
  if (first == nullptr || extraction == nullptr) return 0;
  const std::optional<Combination> combination = combinationOf(first);
  if (!combination) return 0;
  std::vector<const VKData *> data;
  for (const VKPDFPageObject *tile : combination->tiles) data.push_back(tile->image->output.data);
  const std::unique_ptr<ardix::platform::BitmapContext> bitmap =
      ardix::platform::BitmapContext::Create(combination->width, combination->height);
  if (!bitmap) return 0;
  drawTiles(bitmap.get(), *combination, data);

  ardix::platform::ImageEncodeOptions options;
  options.format = ardix::platform::ImageFileFormat::TIFF;
  options.lzwCompression = true;
  options.resolution = kCombinedResolution;
  std::vector<uint8_t> encoded;
  if (!ardix::platform::EncodeImage(bitmap->image(), options, &encoded) || encoded.empty())
    return 0;
  setCombinedOutput(extraction, new VKData(encoded.data(), static_cast<int64_t>(encoded.size())),
                    *combination);
  return combination->count;
}

int32_t VKPDFCombineImageTilesLater(VKPDFContext *, VKPDFPageObject *first,
                                    VKPDFImageOutput *extraction,
                                    std::vector<std::unique_ptr<VKImageBytesFill>> *tileRows,
                                    std::unique_ptr<VKImageBytesFill> *job) {
  if (first == nullptr || extraction == nullptr || tileRows == nullptr || job == nullptr) return 0;
  std::optional<Combination> combination = combinationOf(first);
  if (!combination || !ardix::platform::ImageSizeFits(combination->width, combination->height, 4))
    return 0;
  // Rows to be decoded into a tile the job does not hold would be written
  // after that tile's data is gone: such a merge is made at once.
  if (tileRows->size() > combination->tiles.size()) return 0;
  // The job may let the tiles' data go on another thread: only data
  // nothing else holds is taken.
  for (const VKPDFPageObject *tile : combination->tiles) {
    const VKData *data = tile->image->output.data;
    if (data != nullptr && data->retainCount() != 1) return 0;
  }
  size_t areaOffset = 0;
  VKData *file = emptyCombinedFile(*combination, &areaOffset);
  if (file == nullptr) return 0;
  std::vector<VKRef<VKData>> tileData;
  for (VKPDFPageObject *tile : combination->tiles) {
    tileData.push_back(VKRef<VKData>::adopt(tile->image->output.data));
    tile->image->output.data = nullptr;
  }
  const int32_t count = combination->count;
  uint8_t *area = file->bytes() + areaOffset;
  setCombinedOutput(extraction, file, *combination);
  *job = std::make_unique<CombinedTiles>(std::move(*combination), std::move(tileData),
                                         std::move(*tileRows), area);
  tileRows->clear();
  return count;
}
