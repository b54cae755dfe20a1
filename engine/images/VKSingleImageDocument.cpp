/*
 * Builds a one-page document around a single image file. VKReadSingleImageDocument loads the
 * stream and hands its bytes to VKBuildSingleImageDocument, which reads the header, derives the
 * page size, fills in the document data and adds a frame whose picture keeps the bytes. For a
 * TIFF, a layer reader supplied by the caller may lay out the document instead. The builder checks
 * header and size before it first writes to the document data, so an image refused there leaves
 * that data as it was. Status 0 is success, and finishReading is called only then.
 */
#include "engine/images/VKSingleImageDocument.h"

#include <climits>
#include <cmath>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/ImageDocReader.h"
#include "engine/images/VKImageHeaderInfo.h"
#include "engine/images/VKImageKind.h"
#include "engine/model/VKCreateLinkFileInfo.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemAttributes.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKRecordInitialisers.h"

namespace {

// Returned when there is nothing to read from: no document, stream or bytes. Bytes that were read
// but can't be laid out give kVKStatusNotSupported instead.
constexpr int32_t kStatusNoStream = -8;
constexpr double kDefaultResolution = 72.0;
constexpr double kPointsPerInch = 72.0;
// Picture flags of a one-image document's picture.
constexpr uint32_t kPictureSingleImageFlags = 0x400000u | 0x800000u;
constexpr uint32_t kPictureClearedFlags = (1u << 2) | (1u << 3);  // the flips
constexpr uint32_t kImageInfoCopiedFlags = 0x200u | 0x400u;
constexpr uint32_t kPictureFileFound = 1u << 0;

// Photoshop and EPS kinds are refused before any byte is looked at, so the builder reports them as
// not supported.
bool readHeader(const VKData *bytes, VKImageInfo *info, uint32_t fileType) {
  if (fileType == kVKImageKindPhotoshop || fileType == kVKImageKindEPS) return false;
  if (!VKReadImageHeaderInfo(bytes, info, fileType)) return false;
  // A resolution below 1 dpi stands for none (some writers store 1/65536
  // when no density was set): it would make a page of millions of points.
  if (info->horizontalResolution < 1 || info->verticalResolution < 1) {
    // Both axes are reset even when only one is too low: 300 by 0.5 becomes 72 by 72, not 300 by
    // 72, which would distort the page.
    info->horizontalResolution = kDefaultResolution;
    info->verticalResolution = kDefaultResolution;
  }
  return true;
}

// A copy of a description whose object members the copy retains too.
void copyImageInfo(const VKImageInfo &source, VKImageInfo *target) { *target = source; }

// Depends on the numeric order of the type constants: a type inserted between these two would
// count as a JPEG variant.
bool isJPEGVariant(uint32_t documentType) {
  return documentType >= kVKDocumentTypeJPEG2000 && documentType <= kVKDocumentTypeMultiPictureJPEG;
}

// FF D8 is the marker that opens a JPEG stream. The length is tested first so that shorter data is
// not read past its end.
bool beginsLikeJPEG(const VKData *bytes) {
  return bytes->length() >= 2 && bytes->bytes()[0] == 0xFF && bytes->bytes()[1] == 0xD8;
}

}  // namespace

// Returns 0 for a type that can't be a one-image document. Codes are four characters, hence the
// zero padding of short ones. The multi-picture JPEG type has no case, so it is built only while
// VKReadSingleImageDocument has switched the type to JPEG.
uint32_t VKSingleImageFileType(uint32_t documentType) {
  switch (documentType) {
    case kVKDocumentTypePhotoshop:
      return VKFileTypeCode("8BPS");
    case kVKDocumentTypeTIFF:
      return VKFileTypeCode("TIFF");
    case kVKDocumentTypeJPEG:
      return VKFileTypeCode("JPEG");
    case kVKDocumentTypeJPEG2000:
      return VKFileTypeCode("JP2\0");
    case kVKDocumentTypeJPEG2000Codestream:
      return VKFileTypeCode("JPF\0");
    case kVKDocumentTypePNG:
      return VKFileTypeCode("PNGf");
    case kVKDocumentTypeGIF:
      return VKFileTypeCode("GIFf");
    case kVKDocumentTypeBMP:
      return VKFileTypeCode("BMP\0");
    case kVKDocumentTypeEPS:
      return VKFileTypeCode("EPSF");
    default:
      return 0;
  }
}

int32_t VKBuildSingleImageDocument(vkReader::VKDocument *document, VKData *bytes,
                                   VKTIFFLayerReader tiffLayers) {
  VKDocumentDataRec *rec = document != nullptr ? document->dataRec : nullptr;
  if (rec == nullptr) return kVKStatusNotSupported;
  const uint32_t fileType = VKSingleImageFileType(rec->documentType);
  if (fileType == 0) return kVKStatusNotSupported;

  VKImageInfo info;
  if (bytes == nullptr || !readHeader(bytes, &info, fileType)) return kVKStatusNotSupported;
  if (info.pixelWidth <= 0 || info.pixelHeight <= 0) return kVKStatusNotSupported;
  // NaN passes the "below 1" test in readHeader, since comparisons with it are false; written this
  // way round, the condition catches it.
  if (!(info.horizontalResolution > 0) || !(info.verticalResolution > 0)) {
    info.horizontalResolution = kPointsPerInch;
    info.verticalResolution = kPointsPerInch;
  }
  // The frame's size is a whole number of points: a page that cannot be one
  // (a tiny resolution from the file) is no page.
  const double width = std::trunc(info.pixelWidth * (kPointsPerInch / info.horizontalResolution));
  // The fraction is dropped, not rounded: 1001 pixels at 300 per inch are 240.24 points and give
  // 240.
  const double height = std::trunc(info.pixelHeight * (kPointsPerInch / info.verticalResolution));
  // Ten pixels at 1440 per inch are half a point, truncated to 0, and are refused. The upper limit
  // keeps the casts to int32_t further down in range.
  if (!(width >= 1 && width <= INT32_MAX && height >= 1 && height <= INT32_MAX))
    return kVKStatusNotSupported;

  // Zero means the header gave no time, and the times already in the document data are then kept.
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
  // Moves the version up by one byte: 1 is stored as 256.
  document->setFileVersion(info.formatVersion * 256);
  copyImageInfo(info, &rec->imageInfo);

  if (rec->documentType == kVKDocumentTypeTIFF) {
    // Called once page size and preferences are set but before this function adds a layer, spread
    // or frame. If it returns false, the TIFF is laid out below as one flat picture like the other
    // formats.
    if (tiffLayers != nullptr && tiffLayers(rec, bytes)) {
      document->finishReading();
      return 0;
    }
  }
  // Layers that already exist are kept, so the default layer and spreads are not added a second
  // time.
  if (rec->layers == nullptr) {
    VKAddDefaultLayer(document);
    VKAddMasterSpread(document, false);
    VKAddSpread(document);
  }
  if (rec->fontFamilies == nullptr) rec->fontFamilies = new VKBinaryDict();
  if (rec->swatches == nullptr) rec->swatches = new VKBinaryDict();

  VKSpread *spread = rec->spreads != nullptr && rec->spreads->count() > 0
                         ? static_cast<VKSpread *>(rec->spreads->objectAtIndex(0))
                         : nullptr;
  if (spread != nullptr) {
    if (VKSpreadLayer *pages = spread->record.pageLayer.get();
        pages != nullptr && pages->record.items && pages->record.items->count() > 0) {
      auto *page = static_cast<VKPageItem *>(pages->record.items->objectAtIndex(0));
      // Without margins the page area matches the image, which fills the whole page.
      page->record.setup->margins = VKRect{0, 0, 0, 0};
    }
    rec->currentSpread = spread;
  }

  // Starts as a failure and becomes 0 only when the frame has been made.
  int32_t result = kVKStatusNotSupported;
  VKPageItem *frame =
      document->addGraphicFrame(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (frame != nullptr) {
    result = 0;
    rec->singleImage = 1;
    VKPageItemRec &item = frame->record;
    item.ContentType = 1;
    item.itemFlags |= kVKPageItemPictureContainer;
    // Content the frame already has is reused; the initialiser below resets its record in either
    // case.
    if (!item.graphicContent) item.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
    VKPicBoxRec &picture = item.graphicContent->record;
    VKInitPicBoxRecord(rec, &picture);
    picture.flags |= kPictureSingleImageFlags;
    picture.Self = VKNextObjectID(rec);
    const double frameWidth = item.geometricBounds.right - item.geometricBounds.left;
    const double frameHeight = item.geometricBounds.bottom - item.geometricBounds.top;
    // The rectangle's order is top, left, bottom, right, so height comes before width.
    picture.contentBounds = VKRect{0, 0, frameHeight, frameWidth};
    picture.horizontalScale = 1.0;
    picture.verticalScale = 1.0;
    for (double &crop : picture.crop) crop = 0;
    picture.flags &= ~kPictureClearedFlags;
    // The crop has just been zeroed, so the picture's origin is the frame's top left corner.
    picture.ItemTransform.tx = item.geometricBounds.left + picture.crop[0];
    picture.ItemTransform.ty = item.geometricBounds.top + picture.crop[1];
    copyImageInfo(info, &picture.imageInfo);
    picture.values[0] = -1;
    // Takes a reference of its own: VKReadSingleImageDocument drops its reference on return, and
    // the picture must keep the bytes alive.
    picture.imageData = VKRef<VKData>::retain(bytes);
    picture.imageType = fileType;
    if (const VKFilePath *path = document->filePath();
        path != nullptr && path->UTF8String() != nullptr) {
      picture.file.location = VKRef<VKString>::adopt(new VKString(path->UTF8String()));
      // The source is the linked file and it is there: writers link it
      // rather than a copy of the image.
      if (path->exists()) picture.flags |= kPictureFileFound;
    }
    VKCreateLinkFileInfo(rec, &picture);
    // Copied after VKCreateLinkFileInfo so that a change it makes to these two flags reaches the
    // document's image info as well.
    rec->imageInfo.flags |= picture.flags & kImageInfoCopiedFlags;
    picture.fileSize = rec->fileSize;
    picture.value = rec->fileCreationTime;
  }
  if (result == 0) document->finishReading();
  return result;
}

int32_t VKReadSingleImageDocument(vkReader::VKDocument *document, VKInputStream *stream,
                                  VKTIFFLayerReader tiffLayers) {
  if (document == nullptr || stream == nullptr || document->dataRec == nullptr)
    return kStatusNoStream;
  if (stream->seek(0) != 0) return kStatusNoStream;
  // Loads only when the stream has no bytes in memory yet.
  if (stream->currentBytes() == nullptr && !stream->loadIntoMemory()) return kStatusNoStream;
  // Rewinds again, since loading may have moved the position and the bytes are to be taken from
  // the start.
  stream->seek(0);
  const int64_t length = stream->length();
  if (stream->currentBytes() == nullptr || length <= 0) return kStatusNoStream;
  auto bytes = VKRef<VKData>::adopt(new VKData(stream->currentBytes(), length));
  // The JPEG variants hold JPEG data: they are laid out as JPEG and keep
  // their own type.
  VKDocumentDataRec *rec = document->dataRec;
  const uint32_t documentType = rec->documentType;
  // The content decides, not only the type: a variant that doesn't begin with FF D8, such as real
  // JPEG 2000 data, is built under its own type.
  const bool asJPEG = isJPEGVariant(documentType) && beginsLikeJPEG(bytes.get());
  // The builder takes the type from the document data, so it is swapped there for the length of
  // the call and put back below whether or not the build succeeded.
  if (asJPEG) rec->documentType = kVKDocumentTypeJPEG;
  const int32_t result = VKBuildSingleImageDocument(document, bytes.get(), tiffLayers);
  if (asJPEG) rec->documentType = documentType;
  // Cancelling outranks the result: even a document that was built completely is reported as
  // cancelled.
  if (document->stepProgress()) return kVKStatusCancelled;
  return result;
}

int32_t VKReadSingleImageDocument(vkReader::VKDocument *document, VKTIFFLayerReader tiffLayers) {
  // The cast gives null for a null document as well as for another kind of reader, so one test
  // covers both.
  auto *reader = dynamic_cast<vkReader::ImageDocReader *>(document);
  if (reader == nullptr || reader->openedObject() == nullptr) return kStatusNoStream;
  return VKReadSingleImageDocument(document, reader->openedObject(), tiffLayers);
}
