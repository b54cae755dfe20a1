#include "engine/readers/photoshop/PhotoshopPDFPieceData.h"

#include <algorithm>
#include <cstdlib>

#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocumentData.h"
#include "engine/pdf/content/objects/VKPDFPieceData.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFApplicationCodes.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/readers/photoshop/PhotoshopReader.h"

namespace {

using vkReader::PhotoshopFileMgr;
using vkReader::PhotoshopReader;

constexpr uint16_t kLittleEndian = 0x4949;  // "II"
constexpr uint16_t kBigEndian = 0x4D4D;     // "MM"
constexpr double kPointsPerInch = 72.0;

bool hasPhotoshopPieces(const VKPDFContext *context) {
  const VKString *application = context->pieceInformation.applicationName.get();
  return (context->readingOptions & kVKPDFReadingPhotoshopData) != 0 &&
         context->producerCode == kVKPDFApplicationPhotoshop && application != nullptr &&
         application->isEqualToCString("AdobePhotoshop");
}

// The reader works on the document's data record while this lives; its own
// record comes back on every path.
class BorrowedRecord {
 public:
  BorrowedRecord(PhotoshopReader *reader, VKDocumentDataRec *record)
      : reader_(reader), own_(reader->dataRec) {
    if (record != nullptr) reader_->dataRec = record;
  }
  ~BorrowedRecord() { reader_->dataRec = own_; }
  BorrowedRecord(const BorrowedRecord &) = delete;
  BorrowedRecord &operator=(const BorrowedRecord &) = delete;

 private:
  PhotoshopReader *reader_;
  VKDocumentDataRec *own_;
};

// The piece buffers go when the read ends, however it ends.
class PieceBuffers {
 public:
  explicit PieceBuffers(VKPDFPieceInformation *piece) : piece_(piece) {}
  ~PieceBuffers() {
    piece_->imageResourcesData = VKRef<VKData>();
    piece_->layerData = VKRef<VKData>();
  }
  PieceBuffers(const PieceBuffers &) = delete;
  PieceBuffers &operator=(const PieceBuffers &) = delete;

 private:
  VKPDFPieceInformation *piece_;
};

uint16_t photoshopColorMode(const VKPDFXObject &image) {
  switch (image.imageKind) {
    case kVKPDFImageBitmap:
    case kVKPDFImageGray:
      return image.bitsPerComponent == 1 ? kPhotoshopModeBitmap : kPhotoshopModeGray;
    case kVKPDFImageCMYK:
      return kPhotoshopModeCMYK;
    case kVKPDFImageLab:
      return kPhotoshopModeLab;
    default:
      return kPhotoshopModeRGB;
  }
}

void setResolution(PhotoshopDocInfo *info, double resolution) {
  info->dpi = resolution;
  info->pointsPerPixel = kPointsPerInch / resolution;
}

void setPointSizes(PhotoshopDocInfo *info) {
  info->widthPoints = info->width * info->pointsPerPixel;
  info->heightPoints = info->height * info->pointsPerPixel;
}

// The header values the image XObject gives, also into the document's image
// information.
void describeImage(VKPDFContext *context, PhotoshopDocInfo *info, VKImageInfo *imageInfo) {
  VKPDFXObject image;
  VKPDFReadPieceImage(context, &context->pieceInformation.compositeImage, &image);
  double resolution = image.imageResolution[0];
  if (!(resolution > 0)) resolution = kPointsPerInch;
  const int32_t width = std::max(image.width, 0);
  const int32_t height = std::max(image.height, 0);
  if (imageInfo != nullptr) {
    imageInfo->horizontalResolution = resolution;
    imageInfo->verticalResolution = resolution;
    imageInfo->pixelWidth = width;
    imageInfo->pixelHeight = height;
    imageInfo->bitsPerChannel = image.bitsPerComponent;
    imageInfo->colorMode = image.imageKind;
    imageInfo->channelCount = image.components;
  }
  info->version = 1;
  setResolution(info, resolution);
  info->width = static_cast<uint32_t>(width);
  info->height = static_cast<uint32_t>(height);
  setPointSizes(info);
  info->depth = static_cast<uint16_t>(std::clamp(image.bitsPerComponent, 0, 0xFFFF));
  info->colorMode = photoshopColorMode(image);
  info->channels = static_cast<uint16_t>(std::clamp(image.components, 0, 0xFFFF));
  VKPDFXObjectRelease(&image);
}

// Opens the reader on a little-endian stream over the bytes; false when the
// reader refuses it.
bool openOn(PhotoshopReader *reader, const VKData *bytes) {
  auto stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes->bytes(), bytes->length(), kLittleEndian));
  if (reader->openFile(stream.get()) != 0) return false;
  reader->photoshopFileManager()->setByteOrder(kLittleEndian);
  return true;
}

void readImageResources(PhotoshopReader *reader, const VKData *bytes, VKImageInfo *imageInfo) {
  if (bytes == nullptr || bytes->length() == 0 || !openOn(reader, bytes)) return;
  PhotoshopDocInfo &info = reader->docInfo();
  const double resolution = info.dpi;
  // The stream holds the resources alone.
  info.offsets.imageResources = -1;
  if (reader->readImageResources() == 0) {
    if (info.dpi > 0 && info.dpi != resolution) {
      if (imageInfo != nullptr)
        imageInfo->horizontalResolution = imageInfo->verticalResolution = info.dpi;
      setResolution(&info, info.dpi);
    } else {
      setResolution(&info, resolution);
    }
    setPointSizes(&info);
  } else {
    setResolution(&info, resolution);
  }
  reader->closeFile();
}

// A "Layr" block as Photoshop writes it inside little-endian files: the
// signature and key (their bytes "MIB8" "ryaL"), the block length, a
// layer count (negative when the first alpha channel holds the merged
// transparency), the layer records, their channel data and further blocks.
void readLayers(PhotoshopReader *reader, const VKData *bytes) {
  if (bytes == nullptr || bytes->length() == 0) return;
  PhotoshopDocInfo &info = reader->docInfo();
  info.layerDataLength = bytes->length();
  if (!openOn(reader, bytes)) return;
  PhotoshopFileMgr *file = reader->photoshopFileManager();
  file->seek(0);
  if (file->remaining() >= 14 && file->readUInt32() == PhotoshopKey("8BIM") &&
      file->readUInt32() == PhotoshopKey("Layr")) {
    file->readUInt32();  // the block's length: the stream ends it
    const int16_t count = file->readInt16();
    info.storedLayerCount = count;
    info.layerCount = std::abs(static_cast<int32_t>(count));
    for (int32_t index = 0; index < info.layerCount && !file->atEnd(); ++index) {
      const size_t before = info.layers.size();
      // A record that does not fit ends the list with what was read.
      if (reader->readLayerRecord() != 0) {
        info.layers.resize(before);
        break;
      }
    }
    info.offsets.layerChannelData = file->position();
    reader->readLayerImages();
    // The blocks that follow run to the stream's end.
    info.offsets.imageData = file->streamLength();
    reader->readGlobalLayerInfo();
  }
  reader->closeFile();
}

}  // namespace

int32_t PhotoshopReadPDFPieceData(VKPDFContext *context, PhotoshopReader *reader) {
  if (context == nullptr || reader == nullptr || !hasPhotoshopPieces(context)) return -1;
  VKDocumentDataRec *record = context->owner != nullptr ? context->owner->dataRec : nullptr;
  BorrowedRecord borrowed(reader, record);
  VKPDFPieceInformation &piece = context->pieceInformation;
  PieceBuffers buffers(&piece);
  VKImageInfo *imageInfo = reader->dataRec != nullptr ? &reader->dataRec->imageInfo : nullptr;

  PhotoshopDocInfo &info = reader->docInfo();
  // The header is described as a big-endian file's. Its flag byte and the
  // unknown-section markers of a file header have no field here: each
  // stream below sets the section offsets it needs, and the fields not set
  // keep their zero defaults.
  info.byteOrder = kBigEndian;
  describeImage(context, &info, imageInfo);
  piece.imageResourcesData = VKPDFReadPieceStream(context, &piece.imageResources);
  piece.layerData = VKPDFReadPieceStream(context, &piece.standardImageFileData);
  readImageResources(reader, piece.imageResourcesData.get(), imageInfo);
  piece.imageResourcesData = VKRef<VKData>();
  readLayers(reader, piece.layerData.get());
  return 0;
}

void VKPDFReadPhotoshopPieceData(VKPDFContext *context) {
  if (context == nullptr || !hasPhotoshopPieces(context)) return;
  auto reader = VKRef<PhotoshopReader>::adopt(PhotoshopReader::create(nullptr, nullptr));
  PhotoshopReadPDFPieceData(context, reader.get());
}
