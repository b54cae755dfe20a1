// One-image documents: one page the size of the image with one graphic
// frame that shows it (vkReader::VKDocument::buildFromImage and
// addGraphicFrame).

#include <atomic>
#include <climits>
#include <cmath>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKCreateLinkFileInfo.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/VKSingleImageServices.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemAttributes.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKRecordInitialisers.h"

namespace {

constexpr double kPointsPerInch = 72.0;
// Picture flags of a one-image document's picture.
constexpr uint32_t kPictureSingleImageFlags = 0x400000u | 0x800000u;
constexpr uint32_t kPictureClearedFlags = (1u << 2) | (1u << 3);  // the flips
constexpr uint32_t kImageInfoCopiedFlags = 0x200u | 0x400u;
constexpr uint32_t kPictureFileFound = 1u << 0;

std::atomic<decltype(VKSingleImageServices::readHeader)> gReadHeader{nullptr};
std::atomic<decltype(VKSingleImageServices::buildLayersFromTIFF)> gBuildLayers{nullptr};
std::atomic<decltype(VKSingleImageServices::finishReading)> gFinishReading{nullptr};

constexpr uint32_t code(const char (&text)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

void finish(vkReader::VKDocument *document) {
  if (auto finishReading = gFinishReading.load()) {
    finishReading(document);
    return;
  }
  document->postProcess();
  document->markLoaded();
}

// A copy of a description whose object members the copy retains too.
void copyImageInfo(const VKImageInfo &source, VKImageInfo *target) { *target = source; }

}  // namespace

void VKSetSingleImageServices(const VKSingleImageServices &services) {
  gReadHeader.store(services.readHeader);
  gBuildLayers.store(services.buildLayersFromTIFF);
  gFinishReading.store(services.finishReading);
}

VKSingleImageServices VKCurrentSingleImageServices() {
  VKSingleImageServices services;
  services.readHeader = gReadHeader.load();
  services.buildLayersFromTIFF = gBuildLayers.load();
  services.finishReading = gFinishReading.load();
  return services;
}

uint32_t VKSingleImageFileType(uint32_t documentType) {
  switch (documentType) {
    case kVKDocumentTypePhotoshop: return code("8BPS");
    case kVKDocumentTypeTIFF: return code("TIFF");
    case kVKDocumentTypeJPEG: return code("JPEG");
    case kVKDocumentTypeJPEG2000: return code("JP2\0");
    case kVKDocumentTypeJPEG2000Codestream: return code("JPF\0");
    case kVKDocumentTypePNG: return code("PNGf");
    case kVKDocumentTypeGIF: return code("GIFf");
    case kVKDocumentTypeBMP: return 0x424D5000u;
    case kVKDocumentTypeEPS: return code("EPSF");
    default: return 0;
  }
}

namespace vkReader {

int32_t VKDocument::buildFromImage(VKData *bytes) {
  VKDocumentDataRec *rec = dataRec;
  if (rec == nullptr) return kVKStatusNotSupported;
  const uint32_t fileType = VKSingleImageFileType(rec->documentType);
  if (fileType == 0) return kVKStatusNotSupported;

  VKImageInfo info;
  const auto readHeader = gReadHeader.load();
  if (readHeader == nullptr || bytes == nullptr || !readHeader(bytes, &info, fileType))
    return kVKStatusNotSupported;
  if (info.pixelWidth <= 0 || info.pixelHeight <= 0) return kVKStatusNotSupported;
  if (!(info.horizontalResolution > 0) || !(info.verticalResolution > 0)) {
    info.horizontalResolution = kPointsPerInch;
    info.verticalResolution = kPointsPerInch;
  }
  // The frame's size is a whole number of points: a page that cannot be one
  // (a tiny resolution from the file) is no page.
  const double width = std::trunc(info.pixelWidth * (kPointsPerInch / info.horizontalResolution));
  const double height = std::trunc(info.pixelHeight * (kPointsPerInch / info.verticalResolution));
  if (!(width >= 1 && width <= INT32_MAX && height >= 1 && height <= INT32_MAX))
    return kVKStatusNotSupported;

  if (info.creationTime != 0) {
    rec->creationTime = info.creationTime;
    rec->fileCreationTime = info.creationTime;
  }
  if (info.modificationTime != 0) {
    rec->modificationTime = info.modificationTime;
    rec->fileModificationTime = info.modificationTime;
  }
  rec->documentPreference.PageWidth = width;
  rec->documentPreference.PageHeight = height;
  rec->documentPreference.flags &= ~VKDocumentPreference::kFacingPages;
  rec->masterSpreadCount = 1;
  rec->spreadCount = 1;
  rec->viewPreference.HorizontalMeasurementUnits = 0;
  rec->viewPreference.VerticalMeasurementUnits = 0;
  setFileVersion(info.formatVersion * 256);
  copyImageInfo(info, &rec->imageInfo);

  if (rec->documentType == kVKDocumentTypeTIFF) {
    if (const auto buildLayers = gBuildLayers.load(); buildLayers != nullptr && buildLayers(this, bytes)) {
      finish(this);
      return 0;
    }
  }
  if (rec->layers == nullptr) {
    VKAddDefaultLayer(this);
    VKAddMasterSpread(this, false);
    VKAddSpread(this);
  }
  if (rec->fontFamilies == nullptr) rec->fontFamilies = new VKBinaryDict();
  if (rec->swatches == nullptr) rec->swatches = new VKBinaryDict();

  VKSpread *spread =
      rec->spreads != nullptr && rec->spreads->count() > 0 ? static_cast<VKSpread *>(rec->spreads->objectAtIndex(0))
                                                           : nullptr;
  if (spread != nullptr) {
    if (VKSpreadLayer *pages = spread->record.pageLayer.get(); pages != nullptr && pages->record.items &&
                                                                pages->record.items->count() > 0) {
      auto *page = static_cast<VKPageItem *>(pages->record.items->objectAtIndex(0));
      page->record.setup->margins = VKRect{0, 0, 0, 0};
    }
    rec->currentSpread = spread;
  }

  int32_t result = kVKStatusNotSupported;
  VKPageItem *frame = addGraphicFrame(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (frame != nullptr) {
    result = 0;
    rec->singleImage = 1;
    VKPageItemRec &item = frame->record;
    item.ContentType = 1;
    item.itemFlags |= kVKPageItemPictureContainer;
    if (!item.graphicContent) item.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
    VKPicBoxRec &picture = item.graphicContent->record;
    VKInitPicBoxRecord(rec, &picture);
    picture.flags |= kPictureSingleImageFlags;
    picture.Self = VKNextObjectID(rec);
    const double frameWidth = item.geometricBounds.right - item.geometricBounds.left;
    const double frameHeight = item.geometricBounds.bottom - item.geometricBounds.top;
    picture.contentBounds = VKRect{0, 0, frameHeight, frameWidth};
    picture.horizontalScale = 1.0;
    picture.verticalScale = 1.0;
    for (double &crop : picture.crop) crop = 0;
    picture.flags &= ~kPictureClearedFlags;
    picture.ItemTransform.tx = item.geometricBounds.left + picture.crop[0];
    picture.ItemTransform.ty = item.geometricBounds.top + picture.crop[1];
    copyImageInfo(info, &picture.imageInfo);
    picture.values[0] = -1;
    picture.imageData = VKRef<VKData>::retain(bytes);
    picture.imageType = fileType;
    if (const VKFilePath *path = filePath(); path != nullptr && path->UTF8String() != nullptr) {
      picture.file.location = VKRef<VKString>::adopt(new VKString(path->UTF8String()));
      // The source is the linked file and it is there: writers link it
      // rather than a copy of the image.
      if (path->exists()) picture.flags |= kPictureFileFound;
    }
    VKCreateLinkFileInfo(rec, &picture);
    rec->imageInfo.flags |= picture.flags & kImageInfoCopiedFlags;
    picture.fileSize = rec->fileSize;
    picture.value = rec->fileCreationTime;
  }
  if (result == 0) finish(this);
  return result;
}

VKPageItem *VKDocument::addGraphicFrame(int32_t width, int32_t height) {
  VKDocumentDataRec *rec = dataRec;
  auto *spread = rec != nullptr ? static_cast<VKSpread *>(rec->currentSpread) : nullptr;
  if (spread == nullptr || !spread->record.itemLayers) return nullptr;
  VKSpreadLayer *layer = nullptr;
  VKArray *layers = spread->record.itemLayers.get();
  for (int64_t index = 0; index < layers->count() && layer == nullptr; ++index) {
    auto *candidate = static_cast<VKSpreadLayer *>(layers->objectAtIndex(index));
    if (candidate != nullptr && candidate->record.layerID == rec->ActiveLayer) layer = candidate;
  }
  VKPageItem *frame = VKAppendRectangleFrame(rec, spread, layer, -(width / 2));
  if (frame == nullptr) return nullptr;
  VKPageItemRec &item = frame->record;

  const double top = -(height / 2);
  item.geometricBounds = VKRect{top, 0, top + height, static_cast<double>(width)};
  item.visibleBounds = item.geometricBounds;

  VKFinishPlainFrame(rec, frame);
  return frame;
}

}  // namespace vkReader
