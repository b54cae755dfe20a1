#include "engine/readers/photoshop/PhotoshopTIFF.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/images/VKImageBytes.h"
#include "engine/images/VKImageHeaderInfo.h"
#include "engine/images/VKLinkedImageInfo.h"
#include "engine/readers/photoshop/PhotoshopDocumentModel.h"
#include "engine/readers/photoshop/PhotoshopReader.h"
#include "engine/readers/photoshop/PhotoshopText.h"
#include "engine/readers/photoshop/PhotoshopVersion.h"

namespace {

using vk_image_bytes::big16;
using vk_image_bytes::big32;
using vk_image_bytes::fits;

constexpr uint16_t kLittleEndian = 0x4949;
constexpr uint16_t kBigEndian = 0x4D4D;
constexpr int32_t kStatusMissing = -43;
constexpr double kDefaultResolution = 72.0;
constexpr int64_t kEntrySize = 12;
constexpr int64_t kDisplayInfoEntry = 14;
constexpr uint32_t kLongestWriterName = 1024;

// TIFF 6.0 sizes of the field types 1 ... 12; 0 for any other type.
int64_t typeSize(uint16_t type) {
  static const int64_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type <= 12 ? kSizes[type] : 0;
}

// Reading the TIFF's numbers in its byte order, inside its bytes.
struct TIFFBytes {
  const uint8_t *bytes = nullptr;
  int64_t length = 0;
  bool little = false;

  uint32_t u16(const uint8_t *p) const { return little ? vk_image_bytes::little16(p) : big16(p); }
  uint32_t u32(const uint8_t *p) const { return little ? vk_image_bytes::little32(p) : big32(p); }
  uint32_t u16At(int64_t at) const { return fits(length, at, 2) ? u16(bytes + at) : 0; }
  uint32_t u32At(int64_t at) const { return fits(length, at, 4) ? u32(bytes + at) : 0; }

  // The first value of an entry: from its value bytes when it fits, else at
  // its offset.
  uint32_t number(const VKTIFFEntry &entry) const {
    if (!VKTIFFValueIsOffset(entry)) {
      switch (typeSize(entry.type)) {
        case 1: return entry.value[0];
        case 2: return u16(entry.value);
        default: return u32(entry.value);
      }
    }
    const int64_t at = u32(entry.value);
    switch (typeSize(entry.type)) {
      case 1: return fits(length, at, 1) ? bytes[at] : 0;
      case 2: return u16At(at);
      default: return u32At(at);
    }
  }
  uint32_t offset(const VKTIFFEntry &entry) const { return u32(entry.value); }
  // The entry's values as bytes inside the data; null when they do not fit.
  const uint8_t *valueBytes(const VKTIFFEntry &entry, int64_t *size) const {
    const int64_t count = static_cast<int64_t>(entry.count) * typeSize(entry.type);
    *size = count;
    if (!VKTIFFValueIsOffset(entry)) return entry.value;
    const int64_t at = offset(entry);
    return fits(length, at, count) ? bytes + at : nullptr;
  }
};

// The header and the first directory's entries; false without "II" or "MM".
bool readDirectory(const VKData *data, TIFFBytes *tiff, std::vector<VKTIFFEntry> *entries) {
  if (data == nullptr || data->bytes() == nullptr || data->length() < 8) return false;
  tiff->bytes = data->bytes();
  tiff->length = data->length();
  if (std::memcmp(tiff->bytes, "II", 2) == 0) tiff->little = true;
  else if (std::memcmp(tiff->bytes, "MM", 2) == 0) tiff->little = false;
  else return false;
  const int64_t directory = tiff->u32(tiff->bytes + 4);
  const int64_t count = tiff->u16At(directory);
  if (!fits(tiff->length, directory, 2)) return true;
  // Only the entries inside the data are read.
  const int64_t available = (tiff->length - directory - 2) / kEntrySize;
  const int64_t kept = count < available ? count : available;
  entries->reserve(static_cast<size_t>(kept));
  for (int64_t index = 0; index < kept; ++index) {
    const uint8_t *at = tiff->bytes + directory + 2 + index * kEntrySize;
    VKTIFFEntry entry;
    entry.tag = static_cast<uint16_t>(tiff->u16(at));
    entry.type = static_cast<uint16_t>(tiff->u16(at + 2));
    entry.count = tiff->u32(at + 4);
    std::memcpy(entry.value, at + 8, 4);
    entries->push_back(entry);
  }
  return true;
}

double rationalValue(const TIFFBytes &tiff, const VKTIFFEntry &entry) {
  if (!VKTIFFValueIsOffset(entry)) return tiff.number(entry);
  const int64_t at = tiff.offset(entry);
  if (!fits(tiff.length, at, 8)) return 0;
  const uint32_t numerator = tiff.u32(tiff.bytes + at);
  const uint32_t denominator = tiff.u32(tiff.bytes + at + 4);
  if (numerator == 0 || denominator == 0) return 0;
  return static_cast<float>(numerator) / static_cast<float>(denominator);
}

VKRef<VKData> copyBytes(const uint8_t *bytes, int64_t count) {
  return VKRef<VKData>::adopt(new VKData(bytes, count));
}

// A display-info record with its numbers in host order.
void appendDisplayRecord(VKData *out, const uint8_t *record) {
  uint8_t copy[kDisplayInfoEntry];
  std::memcpy(copy, record, sizeof copy);
  const auto first = static_cast<uint16_t>(big16(record));
  const uint32_t middle = big32(record + 8);
  const auto last = static_cast<uint16_t>(big16(record + 12));
  std::memcpy(copy, &first, 2);
  std::memcpy(copy + 8, &middle, 4);
  std::memcpy(copy + 12, &last, 2);
  if (void *slot = out->appendElements(1, false)) std::memcpy(slot, copy, sizeof copy);
}

VKRef<VKData> newDisplayList() { return VKRef<VKData>::adopt(new VKData(kDisplayInfoEntry, 0, 4, 0, true)); }

// A 32-bit count and that many big-endian UTF-16 units, at most the limit
// kept; false when the count's bytes are missing.
bool unicodeText(const uint8_t *data, int64_t size, int64_t *at, std::string *text) {
  if (!fits(size, *at, 4)) return false;
  const uint32_t count = big32(data + *at);
  *at += 4;
  std::u16string units;
  for (uint32_t index = 0; index < count && fits(size, *at, 2); ++index, *at += 2) {
    if (units.size() < kLongestWriterName) units.push_back(static_cast<char16_t>(big16(data + *at)));
  }
  while (!units.empty() && units.back() == 0) units.pop_back();
  *text = PhotoshopUTF16ToUTF8(units);
  return true;
}

// Photoshop image resources of tag 34377: big-endian whatever the TIFF's
// order.
void readPhotoshopResources(const uint8_t *bytes, int64_t length, VKImageInfo *info) {
  vk_image_bytes::forEachPhotoshopResource(bytes, length, 0, [info](uint32_t id, const uint8_t *data, int64_t size) {
    switch (id) {
      case 1006: {
        info->flags |= kVKImageInfoChannelInformation;
        auto names = VKRef<VKArray>::adopt(new VKArray());
        info->alphaNameCount = 0;
        for (int64_t at = 0; at < size && data[at] != 0;) {
          const int64_t count = data[at];
          if (!fits(size, at + 1, count)) break;
          const std::string name = PhotoshopMacRomanToUTF8(data + at + 1, count);
          names->addObject(VKRef<VKString>::adopt(new VKString(name.c_str())).get());
          ++info->alphaNameCount;
          at += 1 + count;
        }
        info->members[kVKImageInfoAlphaNames] = VKRef<VKObject>::retain(names.get());
        break;
      }
      case 1007: {
        auto records = newDisplayList();
        for (int64_t at = kDisplayInfoEntry; at + kDisplayInfoEntry <= size; at += kDisplayInfoEntry)
          appendDisplayRecord(records.get(), data + at);
        info->members[kVKImageInfoDisplayInfo] = VKRef<VKObject>::retain(records.get());
        break;
      }
      case 1014:
      case 1017:
      case 1018: info->flags |= kVKImageInfoDuotone; break;
      case 1053:
        info->flags |= kVKImageInfoChannelInformation;
        info->members[kVKImageInfoAlphaIdentifiers] = VKRef<VKObject>::retain(copyBytes(data, size).get());
        break;
      case 1057: {
        // Version, a flag byte, the writer's name, then the reader's name.
        int64_t at = 5;
        std::string writer;
        std::string reader;
        if (unicodeText(data, size, &at, &writer) && unicodeText(data, size, &at, &reader)) {
          VKSetImageInfoText(info, kVKImageInfoWriterName, reader.c_str());
          if (const int32_t version = VKPhotoshopVersionFromWriterName(reader); version != 0)
            info->formatVersion = version;
        }
        break;
      }
      case 1067:
        info->flags |= kVKImageInfoChannelInformation;
        info->members[kVKImageInfoAlternateSpotColours] = VKRef<VKObject>::retain(copyBytes(data, size).get());
        break;
      case 1077: {
        auto records = newDisplayList();
        const int64_t count = size >= 4 ? big32(data) : 0;
        for (int64_t i = 0; i < count && 4 + (i + 1) * kDisplayInfoEntry <= size; ++i)
          appendDisplayRecord(records.get(), data + 4 + i * kDisplayInfoEntry);
        info->members[kVKImageInfoDisplayInfo] = VKRef<VKObject>::retain(records.get());
        break;
      }
      case 2999: {
        if (size < 1) break;
        const int64_t count = data[0] < size - 1 ? data[0] : size - 1;
        const std::string name = PhotoshopMacRomanToUTF8(data + 1, count);
        VKSetImageInfoText(info, kVKImageInfoClippingPathName, name.c_str());
        break;
      }
      default: break;
    }
  });
}

int32_t photometricColour(uint32_t photometric, int32_t bits, int32_t current) {
  switch (photometric) {
    case 0:
    case 1: return bits == 1 ? 1 : 2;
    case 2: return 3;
    case 3: return 255;
    case 4: return current;
    case 5:
    case 7: return 4;
    case 6:
    case 8:
    case 9: return 311;
    default: return 4;
  }
}

using vkReader::PhotoshopFileMgr;
using vkReader::PhotoshopReader;

class BorrowedRecord {
 public:
  BorrowedRecord(PhotoshopReader *reader, VKDocumentDataRec *record) : reader_(reader), own_(reader->dataRec) {
    reader_->dataRec = record;
  }
  ~BorrowedRecord() { reader_->dataRec = own_; }
  BorrowedRecord(const BorrowedRecord &) = delete;
  BorrowedRecord &operator=(const BorrowedRecord &) = delete;

 private:
  PhotoshopReader *reader_;
  VKDocumentDataRec *own_;
};

uint16_t photoshopColorMode(int32_t colourSpace, int32_t depth) {
  switch (colourSpace) {
    case 1:
    case 2: return depth == 1 ? kPhotoshopModeBitmap : kPhotoshopModeGray;
    case 4: return kPhotoshopModeCMYK;
    case 311: return kPhotoshopModeLab;
    default: return kPhotoshopModeRGB;
  }
}

int64_t roundUp4(int64_t value) { return (value + 3) / 4 * 4; }

// Reads the "Layr" block of the layer data at [start, end) into the reader;
// true when one was found.
bool readLayerBlock(PhotoshopReader *reader, int64_t start, int64_t end) {
  PhotoshopFileMgr *file = reader->photoshopFileManager();
  PhotoshopDocInfo &info = reader->docInfo();
  file->seek(start);
  // A zero-terminated text leads the data.
  while (file->position() < end && !file->atEnd()) {
    if (file->readByte() == 0) break;
  }
  constexpr uint32_t kSignature = PhotoshopKey("8BIM");
  while (!file->atEnd() && file->position() < end - 4) {
    uint32_t signature = file->readUInt32();
    while (signature != kSignature && file->position() - 3 < end - 4 && !file->atEnd()) {
      file->skip(-3);
      signature = file->readUInt32();
    }
    if (signature != kSignature) return false;
    const uint32_t key = file->readUInt32();
    const int64_t length = file->readUInt32();
    const int64_t dataStart = file->position();
    if (key == PhotoshopKey("Layr")) {
      const int64_t dataLength = info.offsets.imageData;
      // The global information scan stops at the end of the layer data.
      info.offsets.imageData = end;
      const int16_t stored = file->readInt16();
      info.storedLayerCount = stored;
      info.layerCount = std::abs(static_cast<int32_t>(stored));
      for (int32_t index = 0; index < info.layerCount && file->position() < end && !file->atEnd(); ++index) {
        const size_t before = info.layers.size();
        if (reader->readLayerRecord() != 0) {
          info.layers.resize(before);
          break;
        }
      }
      info.offsets.layerChannelData = file->position();
      reader->readLayerImages();
      reader->readGlobalLayerInfo();
      reader->assignLayerGroups();
      info.offsets.imageData = dataLength;
      return true;
    }
    const int64_t next = dataStart + roundUp4(length);
    if (next <= dataStart - 12 || next > end) return false;
    file->seek(next);
  }
  return false;
}

int32_t readTIFFHeader(const VKData *data, VKImageInfo *info) { return VKReadTIFFImageInfo(data, info); }

}  // namespace

bool VKTIFFValueIsOffset(const VKTIFFEntry &entry) {
  return static_cast<uint64_t>(entry.count) * static_cast<uint64_t>(typeSize(entry.type)) > 4;
}

int32_t VKReadTIFFImageInfo(const VKData *data, VKImageInfo *info) {
  if (info == nullptr) return kStatusMissing;
  TIFFBytes tiff;
  std::vector<VKTIFFEntry> entries;
  if (!readDirectory(data, &tiff, &entries)) return kStatusMissing;
  for (const VKTIFFEntry &entry : entries) {
    switch (entry.tag) {
      case 256: info->pixelWidth = static_cast<int32_t>(tiff.number(entry)); break;
      case 257: info->pixelHeight = static_cast<int32_t>(tiff.number(entry)); break;
      case 258: {
        const uint32_t bits = tiff.number(entry);
        info->bitsPerChannel = bits == 1 || bits == 8 || bits == 16 || bits == 32 ? static_cast<int32_t>(bits) : 0;
        break;
      }
      case 262: info->colorMode = photometricColour(tiff.number(entry), info->bitsPerChannel, info->colorMode); break;
      case 277: info->channelCount = static_cast<int32_t>(tiff.number(entry)); break;
      case 282:
      case 283: {
        double resolution = rationalValue(tiff, entry);
        if (resolution == 0) resolution = kDefaultResolution;
        (entry.tag == 282 ? info->horizontalResolution : info->verticalResolution) = resolution;
        break;
      }
      case 284:
        info->flags = (info->flags & ~(3u << kVKImageInfoPlanarShift)) |
                      ((tiff.number(entry) & 3u) << kVKImageInfoPlanarShift);
        break;
      case 296: info->resolutionUnit = static_cast<int32_t>(tiff.number(entry)); break;
      case 338: info->hasAlpha = static_cast<int32_t>(entry.count); break;
      case 34377: {
        int64_t size = 0;
        if (const uint8_t *bytes = tiff.valueBytes(entry, &size)) readPhotoshopResources(bytes, size, info);
        break;
      }
      case 34675: {
        int64_t size = 0;
        std::string description;
        if (const uint8_t *bytes = tiff.valueBytes(entry, &size)) VKICCProfileDescription(bytes, size, &description);
        if (!description.empty()) {
          info->flags |= kVKImageInfoProfileDescription;
          VKSetImageInfoText(info, kVKImageInfoProfileDescriptionText, description.c_str());
        }
        break;
      }
      case 37724: info->flags |= kVKImageInfoLayerData; break;
      default: break;
    }
  }
  if (info->horizontalResolution <= 0) info->horizontalResolution = kDefaultResolution;
  if (info->verticalResolution <= 0) info->verticalResolution = kDefaultResolution;
  if (info->resolutionUnit == 3) {
    info->horizontalResolution *= 2.54;
    info->verticalResolution *= 2.54;
  }
  // Below 1 dpi stands for no resolution (a writer's 1/65536 when none was
  // set): it would make a page of millions of points.
  if (info->horizontalResolution < 1 || info->verticalResolution < 1) {
    info->horizontalResolution = kDefaultResolution;
    info->verticalResolution = kDefaultResolution;
  }
  if (info->channelCount == 1 && info->bitsPerChannel == 1) {
    info->colorMode = 1;
    info->colorType = 83;
  } else {
    if (info->bitsPerChannel == 0) info->bitsPerChannel = 8;
    if (info->channelCount == 1) info->colorType = info->colorMode == 255 ? 85 : 84;
    else if (info->channelCount == 3) info->colorType = info->colorMode == 311 ? 87 : 86;
    else info->colorType = info->colorMode == 3 ? 86 : 88;
  }
  return 0;
}

bool VKReadTIFFPhotoshopLayers(VKDocumentDataRec *document, const VKData *data) {
  if (document == nullptr || data == nullptr || document->documentType != kVKDocumentTypeTIFF) return false;
  TIFFBytes tiff;
  std::vector<VKTIFFEntry> entries;
  if (!readDirectory(data, &tiff, &entries)) return false;
  const VKTIFFEntry *layers = nullptr;
  for (const VKTIFFEntry &entry : entries) {
    if (entry.tag == 37724) {
      layers = &entry;
      break;
    }
  }
  if (layers == nullptr) return false;
  const int64_t start = tiff.offset(*layers);
  const int64_t size = static_cast<int64_t>(layers->count) * (typeSize(layers->type) > 0 ? typeSize(layers->type) : 1);
  if (!VKTIFFValueIsOffset(*layers) || !fits(tiff.length, start, 0)) return false;
  const int64_t end = fits(tiff.length, start, size) ? start + size : tiff.length;

  auto reader = VKRef<PhotoshopReader>::adopt(PhotoshopReader::create(nullptr, nullptr));
  const uint16_t order = tiff.little ? kLittleEndian : kBigEndian;
  bool found = false;
  {
    BorrowedRecord borrowed(reader.get(), document);
    const VKImageInfo &image = document->imageInfo;
    PhotoshopDocInfo &info = reader->docInfo();
    info.version = 1;
    info.dpi = image.horizontalResolution >= 1 ? image.horizontalResolution : 72.0;
    info.pointsPerPixel = 72.0 / info.dpi;
    info.width = static_cast<uint32_t>(image.pixelWidth > 0 ? image.pixelWidth : 0);
    info.height = static_cast<uint32_t>(image.pixelHeight > 0 ? image.pixelHeight : 0);
    info.widthPoints = info.width * info.pointsPerPixel;
    info.heightPoints = info.height * info.pointsPerPixel;
    info.depth = static_cast<uint16_t>(image.bitsPerChannel);
    info.colorMode = photoshopColorMode(image.colorMode, image.bitsPerChannel);
    info.channels = static_cast<uint16_t>(image.channelCount);
    info.extraSampleCount = static_cast<uint16_t>(image.hasAlpha);
    info.channelInfoPresent = image.alphaNameCount > 0 ? 1 : 0;
    info.compositeHasAlpha = static_cast<uint16_t>(image.hasAlpha - image.alphaNameCount);
    info.offsets.imageData = tiff.length;
    info.byteOrder = order;
    auto stream = VKRef<VKInputStream>::adopt(new VKInputStream(tiff.bytes, tiff.length, order));
    if (reader->openFile(stream.get()) == 0) {
      reader->photoshopFileManager()->setByteOrder(order);
      reader->photoshopFileManager()->stream()->setByteOrder(order);
      document->imageInfo.flags |= kVKImageInfoLayerData;
      found = readLayerBlock(reader.get(), start, end);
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
      reader->readHeader();
      reader->locateSections();
      reader->readImageResources();
      const PhotoshopDocInfo &header = reader->docInfo();
      info->pixelWidth = static_cast<int32_t>(header.width > INT32_MAX ? 0 : header.width);
      info->pixelHeight = static_cast<int32_t>(header.height > INT32_MAX ? 0 : header.height);
      info->horizontalResolution = header.dpi;
      info->verticalResolution = header.dpi;
      struct Colour {
        int32_t bits, colorMode, channels, colorType;
      } colour{8, 4, 4, 88};
      switch (header.colorMode) {
        case kPhotoshopModeBitmap: colour = {1, 1, 1, 83}; break;
        case kPhotoshopModeGray: colour = {8, 2, 1, 84}; break;
        case kPhotoshopModeIndexed: colour = {8, 3, 1, 85}; break;
        case kPhotoshopModeRGB: colour = {8, 3, 3, 86}; break;
        case kPhotoshopModeDuotone: colour = {8, 2, 1, 84}; break;
        case kPhotoshopModeLab: colour = {8, 311, 3, 87}; break;
        default: break;
      }
      info->bitsPerChannel = colour.bits;
      info->colorMode = colour.colorMode;
      info->channelCount = colour.channels;
      info->colorType = colour.colorType;
      reader->closeFile();
    }
  }
  if (!(info->horizontalResolution >= 1) || !(info->verticalResolution >= 1)) {
    info->horizontalResolution = kDefaultResolution;
    info->verticalResolution = kDefaultResolution;
  }
  return result;
}

void VKInstallPhotoshopServices() {
  VKSetTIFFHeaderReader(&readTIFFHeader);
  VKSetPhotoshopHeaderReader(&VKReadPhotoshopImageInfo);
}
