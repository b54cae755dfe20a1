/*
 * Puts the Photoshop reader to work on data that is not a Photoshop document of its own. For a
 * TIFF, the layer bytes of tag 37724 are read straight into the reader and the model is built into
 * the TIFF's own document record, with the image description standing in for the file header that
 * such data lacks. For a placed Photoshop file, the header and resources are read and reduced to
 * an image description. Both paths create a reader, open a stream, read in file order and close
 * again.
 */
#include "engine/readers/photoshop/PhotoshopTIFF.h"

#include <cstdlib>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKTIFFDirectory.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/images/VKLinkedImageInfo.h"
#include "engine/model/VKDocumentData.h"
#include "engine/readers/photoshop/PhotoshopDocumentModel.h"
#include "engine/readers/photoshop/PhotoshopReader.h"

namespace {

// The two byte-order marks that open a TIFF file, "II" and "MM", as 16-bit values.
constexpr uint16_t kLittleEndian = 0x4949;
constexpr uint16_t kBigEndian = 0x4D4D;
constexpr int32_t kStatusMissing = -43;
constexpr double kDefaultResolution = 72.0;

using vkReader::PhotoshopFileMgr;
using vkReader::PhotoshopReader;

// Points the reader at the caller's document record for one scope, so that whatever is read or
// built lands there. The destructor puts the reader's own record back on each way out, so the
// reader must outlive this object.
class BorrowedRecord {
 public:
  BorrowedRecord(PhotoshopReader *reader, VKDocumentDataRec *record)
      : reader_(reader), own_(reader->dataRec) {
    reader_->dataRec = record;
  }
  ~BorrowedRecord() { reader_->dataRec = own_; }
  BorrowedRecord(const BorrowedRecord &) = delete;
  BorrowedRecord &operator=(const BorrowedRecord &) = delete;

 private:
  PhotoshopReader *reader_;
  VKDocumentDataRec *own_;
};

// Turns the colour number of an image description into a file-header mode. Depth counts only for 1
// and 2: colour 2 at depth 1 gives bitmap, at depth 8 gray. Numbers without a case, such as 3,
// become RGB.
uint16_t photoshopColorMode(int32_t colourSpace, int32_t depth) {
  switch (colourSpace) {
    case 1:
    case 2:
      return depth == 1 ? kPhotoshopModeBitmap : kPhotoshopModeGray;
    case 4:
      return kPhotoshopModeCMYK;
    case 311:
      return kPhotoshopModeLab;
    default:
      return kPhotoshopModeRGB;
  }
}

// Blocks are padded to four bytes while their stored length is not: 5 gives 8, and 8 stays 8.
int64_t roundUp4(int64_t value) { return (value + 3) / 4 * 4; }

// Reads the "Layr" block of the layer data at [start, end) into the reader;
// true when one was found.
bool readLayerBlock(PhotoshopReader *reader, int64_t start, int64_t end) {
  PhotoshopFileMgr *file = reader->photoshopFileManager();
  PhotoshopDocInfo &info = reader->docInfo();
  // If no zero byte turns up, the position runs to the end, the block loop is not entered and the
  // result is false.
  file->seek(start);
  // A zero-terminated text leads the data.
  while (file->position() < end && !file->atEnd()) {
    if (file->readByte() == 0) break;
  }
  constexpr uint32_t kSignature = PhotoshopKey("8BIM");
  while (!file->atEnd() && file->position() < end - 4) {
    uint32_t signature = file->readUInt32();
    while (signature != kSignature && file->position() - 3 < end - 4 && !file->atEnd()) {
      // Four bytes were consumed, so stepping back three tries the next byte offset: a miss at 36
      // leaves the position at 40 and retries at 37. This finds the next signature after odd
      // padding.
      file->skip(-3);
      signature = file->readUInt32();
    }
    if (signature != kSignature) return false;
    const uint32_t key = file->readUInt32();
    // Widened to 64 bits so that adding a large stored length to the position cannot overflow.
    const int64_t length = file->readUInt32();
    const int64_t dataStart = file->position();
    if (key == PhotoshopKey("Layr")) {
      // Holds the previous image data offset, despite its name, until it is put back after the
      // scan.
      const int64_t dataLength = info.offsets.imageData;
      // The global information scan stops at the end of the layer data.
      info.offsets.imageData = end;
      const int16_t stored = file->readInt16();
      info.storedLayerCount = stored;
      // The stored count may be negative; its size is the number of layers, so -3 means three.
      // Widening before the absolute value keeps -32768 valid.
      info.layerCount = std::abs(static_cast<int32_t>(stored));
      for (int32_t index = 0; index < info.layerCount && file->position() < end && !file->atEnd();
           ++index) {
        // A record with a wrong blend signature means the bytes are out of
        // step: it and the records after it are dropped rather than read
        // from the wrong place.
        const size_t before = info.layers.size();
        if (reader->readLayerRecord() != 0) {
          info.layers.resize(before);
          break;
        }
      }
      // Channel data follows the last record directly, so this position can be taken only after
      // the record loop.
      info.offsets.layerChannelData = file->position();
      reader->readLayerImages();
      reader->readGlobalLayerInfo();
      // The TIFF's layers get their group paths as a Photoshop file's do.
      reader->assignLayerGroups();
      info.offsets.imageData = dataLength;
      return true;
    }
    // Moves to the next block. With data at 48 and length 5 it starts at 56. A block that would
    // run past the end stops the search.
    const int64_t next = dataStart + roundUp4(length);
    if (next <= dataStart - 12 || next > end) return false;
    file->seek(next);
  }
  return false;
}

}  // namespace

bool VKReadTIFFPhotoshopLayers(VKDocumentDataRec *document, const VKData *data) {
  if (document == nullptr || data == nullptr || document->documentType != kVKDocumentTypeTIFF)
    return false;
  VKTIFFDirectory tiff;
  if (!tiff.read(data->bytes(), data->length())) return false;
  const VKTIFFEntry *layers = tiff.find(37724);
  if (layers == nullptr) return false;
  const int64_t start = tiff.offset(*layers);
  const int64_t typeSize = VKTIFFTypeSize(layers->type);
  // An element type of unknown size counts as one byte per element.
  const int64_t size = static_cast<int64_t>(layers->count) * (typeSize > 0 ? typeSize : 1);
  // A value small enough to sit inside the directory entry cannot hold a layer block, so only an
  // offset that lies within the file is followed.
  if (!VKTIFFValueIsOffset(*layers) || !tiff.fits(start, 0)) return false;
  // If the claimed size runs past the file, the data is taken to reach the file's end, so a cut
  // file can still give its leading layers.
  const int64_t end = tiff.fits(start, size) ? start + size : tiff.length();

  // Created outside the block below so that it is still alive when the borrowed record is handed
  // back.
  auto reader = VKRef<PhotoshopReader>::adopt(PhotoshopReader::create(nullptr, nullptr));
  const uint16_t order = tiff.littleEndian() ? kLittleEndian : kBigEndian;
  bool found = false;
  {
    BorrowedRecord borrowed(reader.get(), document);
    const VKImageInfo &image = document->imageInfo;
    PhotoshopDocInfo &info = reader->docInfo();
    info.version = 1;
    // A resolution below 1 would make the points per pixel unbounded.
    info.dpi = image.horizontalResolution >= 1 ? image.horizontalResolution : 72.0;
    // At 144 dpi this is 0.5, so 1200 pixels make a page 600 points wide.
    info.pointsPerPixel = 72.0 / info.dpi;
    info.width = static_cast<uint32_t>(image.pixelWidth > 0 ? image.pixelWidth : 0);
    info.height = static_cast<uint32_t>(image.pixelHeight > 0 ? image.pixelHeight : 0);
    info.widthPoints = info.width * info.pointsPerPixel;
    info.heightPoints = info.height * info.pointsPerPixel;
    // The resolution units of the resolution record (big-endian, as the
    // resource stores them): 0 for English, 4 for the other languages.
    const int32_t language = VKLanguageType();
    const uint16_t unit =
        language == kVKLanguageEnglish || language == kVKLanguageTypeUnset ? 0 : 4;
    VKStoreBE16(info.resolutionInfo + 4, unit);
    VKStoreBE16(info.resolutionInfo + 12, unit);
    info.depth = static_cast<uint16_t>(image.bitsPerChannel);
    info.colorMode = photoshopColorMode(image.colorMode, image.bitsPerChannel);
    info.channels = static_cast<uint16_t>(image.channelCount);
    info.extraSampleCount = static_cast<uint16_t>(image.hasAlpha);
    info.channelInfoPresent = image.alphaNameCount > 0 ? 1 : 0;
    // Extra channels left over once the named ones are taken off: two extra channels with one name
    // leave 1.
    info.compositeHasAlpha = static_cast<uint16_t>(image.hasAlpha - image.alphaNameCount);
    info.offsets.imageData = tiff.length();
    info.byteOrder = order;
    auto stream =
        VKRef<VKInputStream>::adopt(new VKInputStream(tiff.bytes(), tiff.length(), order));
    if (reader->openFile(stream.get()) == 0) {
      // Numbers, signatures and keys in the layer data all follow the TIFF's byte order, so it is
      // set before the first block is read.
      reader->photoshopFileManager()->setByteOrder(order);
      reader->photoshopFileManager()->stream()->setByteOrder(order);
      document->imageInfo.flags |= kVKImageInfoLayerData;
      found = readLayerBlock(reader.get(), start, end);
      // Built while the record is still borrowed, so the frames go into the caller's document.
      if (found) VKBuildImageDocumentModel(reader.get(), 0);
      reader->closeFile();
    }
  }
  return found;
}

int32_t VKReadPhotoshopImageInfo(const char *path, VKImageInfo *info) {
  if (path == nullptr || path[0] == 0 || info == nullptr) return kStatusMissing;
  auto stream = VKRef<VKInputStream>::adopt(VKOpenLinkedFile(path));
  int32_t result = kStatusMissing;
  if (stream) {
    auto reader = VKRef<PhotoshopReader>::adopt(PhotoshopReader::create(nullptr, nullptr));
    if (reader->openFile(stream.get()) == 0) {
      result = 0;
      // The order matters: the header comes first, then the section offsets, then the resources
      // found through them, which supply the resolution.
      reader->readHeader();
      reader->locateSections();
      reader->readImageResources();
      const PhotoshopDocInfo &header = reader->docInfo();
      // A size too large for the signed field is reported as 0 rather than as a negative number.
      info->pixelWidth = static_cast<int32_t>(header.width > INT32_MAX ? 0 : header.width);
      info->pixelHeight = static_cast<int32_t>(header.height > INT32_MAX ? 0 : header.height);
      info->horizontalResolution = header.dpi;
      info->verticalResolution = header.dpi;
      // The starting values describe CMYK and stay for modes without a case of their own, such as
      // multichannel.
      struct Colour {
        int32_t bits, colorMode, channels, colorType;
      } colour{8, 4, 4, 88};
      switch (header.colorMode) {
        case kPhotoshopModeBitmap:
          colour = {1, 1, 1, 83};
          break;
        case kPhotoshopModeGray:
          colour = {8, 2, 1, 84};
          break;
        case kPhotoshopModeIndexed:
          colour = {8, 3, 1, 85};
          break;
        case kPhotoshopModeRGB:
          colour = {8, 3, 3, 86};
          break;
        case kPhotoshopModeDuotone:
          colour = {8, 2, 1, 84};
          break;
        case kPhotoshopModeLab:
          colour = {8, 311, 3, 87};
          break;
        default:
          break;
      }
      // The channel count is the colour mode's (1, 3 or 4), the field's
      // meaning for every other reader, not the file's bit depth.
      info->bitsPerChannel = colour.bits;
      info->colorMode = colour.colorMode;
      info->channelCount = colour.channels;
      info->colorType = colour.colorType;
      reader->closeFile();
    }
  }
  // Runs after a failed open too, so the caller gets a usable resolution either way. The negated
  // test also catches NaN, and one bad value replaces both.
  if (!(info->horizontalResolution >= 1) || !(info->verticalResolution >= 1)) {
    info->horizontalResolution = kDefaultResolution;
    info->verticalResolution = kDefaultResolution;
  }
  return result;
}

void VKInstallPhotoshopServices() { VKSetPhotoshopHeaderReader(&VKReadPhotoshopImageInfo); }
