// vkReader::VKPDFDocument::convertImageObject: an image drawn on a page
// becomes a graphic frame holding a picture. Tiny images go to the path
// converter; a full-page scan under recognised text goes on the OCR image
// layer; the picture gets its size, placement, link colour space,
// transparency and the image file that extraction made for it.

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/export/VKExtractDocumentImages.h"
#include "engine/export/VKImageEncodingAhead.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKValueType.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKCreateLinkFileInfo.h"
#include "engine/model/VKFileTypes.h"
#include "engine/model/VKImageName.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKNormalizeImageScale.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFExtractedImageCache.h"
#include "engine/pdf/content/objects/VKPDFImageExtraction.h"
#include "engine/pdf/content/objects/VKPDFLayers.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/reconstruct/VKPDFConverterColors.h"
#include "engine/pdf/reconstruct/VKPDFImageFiles.h"
#include "engine/pdf/reconstruct/VKPDFObjectColors.h"
#include "engine/pdf/reconstruct/VKPDFPageObjectTests.h"
#include "engine/pdf/reconstruct/VKPDFPlacedArt.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionServices.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

namespace vkReader {

namespace {

constexpr uint32_t kShapeBuilderFlag = 1u << 1;
constexpr uint32_t kFlipHorizontal = 1u << 0;
constexpr uint32_t kFlipVertical = 1u << 1;
// A scan lies within this many points of the page's width and height.
constexpr double kFullPageReach = 2;
// The smallest side, in samples, of an image that is a picture.
constexpr int32_t kPictureSamples = 3;
constexpr double kPointsPerInch = 72;
// Extracted images of at least this many bytes wait in the scratch file;
// a long document's many small images (icons, rules, logos on every page)
// add up as much as its few large ones.
constexpr int64_t kSpilledImageBytes = 4 * 1024;
// A document read for anything but a package (its pages drawn, or written
// as another format) keeps the first this many bytes of its extracted
// images of scratch size in memory as they are, rather than in the scratch
// file: they are read back whole to be drawn, and compressing them there
// and back would cost more than the memory. The count only rises (it bounds
// what the document ever kept so, not what it holds at one time); past it
// they wait in the scratch file, as a package's do.
constexpr int64_t kUnspilledImageMemory = 48 * 1024 * 1024;

// Picture flags set here.
constexpr uint32_t kPictureFileFound = 1u << 0;
constexpr uint32_t kPictureFromPDF = 1u << 19;
constexpr uint32_t kPicturePrivateData = 1u << 20;
constexpr uint32_t kPictureHasImageFile = 1u << 21;
constexpr uint32_t kPictureEmbedded = 1u << 26;
constexpr int16_t kLinkSpaceTag = 0x201;

// The output record carries the image's size and its resolution on the
// page; where it has none yet they come from the image and its placement.
void completeOutputSize(VKPDFPageObject *object) {
  VKPDFXObject &image = *object->image;
  VKPDFImageOutput &output = image.output;
  if (output.width <= 0 || output.height <= 0) {
    output.width = image.width;
    output.height = image.height;
  }
  if (output.xResolution <= 0 || output.yResolution <= 0) {
    output.xResolution = object->placement.xResolution;
    output.yResolution = object->placement.yResolution;
  }
  if (output.xResolution <= 0 || output.yResolution <= 0) {
    output.xResolution = kPointsPerInch;
    output.yResolution = kPointsPerInch;
  }
}

// A tiny image is drawn as a path; 1 x n and n x 1 strips are pictures.
bool isPicture(const VKPDFPageObject *object) {
  const VKPDFXObject *image = object->image;
  if (image == nullptr) return false;
  if (image->decodedSamples != nullptr || (image->colorSpace.color.flags & 1u) != 0) return true;
  const int32_t width = image->width, height = image->height;
  return (width >= kPictureSamples && height >= kPictureSamples) ||
         (width == 1 && height >= kPictureSamples) || (height == 1 && width >= kPictureSamples);
}

// The one image of a scanned page that carries recognised text.
bool isPageScan(const VKPDFContext *context, const VKPDFPageObject *object) {
  const VKPDFPage *page = context->currentPage;
  if ((context->documentFlags & kVKPDFDocumentScanned) == 0 || page == nullptr ||
      page->imageCount != 1 || (page->pageFlags & kVKPDFPageHasText) == 0)
    return false;
  const VKRect &bounds = object->bounds;
  return bounds.right - bounds.left >= context->pageWidth - kFullPageReach &&
         bounds.bottom - bounds.top >= context->pageHeight - kFullPageReach;
}

void setTransparency(VKPicBoxRec &picture, const VKPDFXObject &image) {
  if (image.opacity == 1.0 && image.blendMode == 0) return;
  picture.opacity = image.opacity * 100;
  picture.blendMode = image.blendMode;
  if (!picture.attributes) picture.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  VKBinaryDict *attributes = picture.attributes.get();
  VKPDFSetNumberAttribute(attributes, kObjectOpacity, kVKAttributeTypeDouble, picture.opacity);
  VKPDFSetNumberAttribute(attributes, kObjectBlendMode, kVKAttributeTypeInt32, image.blendMode);
}

// A bilevel picture is drawn as layout programs draw one: its white is
// clear and its black takes the picture's fill colour. A stencil mask so
// paints the page's fill colour.
void setStencilColor(VKPDFContext *context, VKPicBoxRec &picture, const VKPDFPageObject &object) {
  const VKPDFPaint &paint = object.paint;
  if ((paint.flags & kVKPDFPaintFillSet) == 0 || paint.fillColorId < 0) return;
  const int32_t color = VKPDFColorIdAt(context, paint.fillColorId);
  if (color <= 0) return;
  if (!picture.attributes) picture.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  VKPDFSetNumberAttribute(picture.attributes.get(), kFillColorID, kVKAttributeTypeInt32, color);
  const double tint = VKNormalizeTint(paint.fillTint);
  VKPDFSetNumberAttribute(picture.attributes.get(), kFillTintID, kVKAttributeTypeDouble,
                          tint > 0 ? tint * 100 : 100);
}

// An opaque one-bit image (not a stencil mask) keeps its white on a Paper
// fill of its frame, which its own white covers exactly where the image
// fills the frame: upright, and with the frame no larger than the image.
void fillBehindOpaqueBilevel(VKPDFContext *context, VKPDFPageObject *object) {
  const VKPDFXObject &image = *object->image;
  if ((image.flags &
       (kVKPDFXObjectImageMask | kVKPDFXObjectPaletteMask | kVKPDFXObjectSpotPainted)) != 0 ||
      VKPDFXObjectSoftMask(&image) != nullptr)
    return;
  VKPDFPaint &paint = object->paint;
  const int32_t paper = context->reconstruction->paperSwatchId;
  if (paper <= 0 || (paint.flags & kVKPDFPaintFill) != 0) return;
  const VKPDFImagePlacement &placement = object->placement;
  const VKRect &frame = placement.frame;
  const VKRect &bounds = object->bounds;
  constexpr double kReach = 1;
  if (placement.rotation != 0 || placement.skew != 0 || frame.left > bounds.left + kReach ||
      frame.top > bounds.top + kReach || frame.right < bounds.right - kReach ||
      frame.bottom < bounds.bottom - kReach)
    return;
  paint.flags |= kVKPDFPaintFill;
  paint.fillColorSecondId = paper;
  paint.fillTint = 1;
  paint.fillAlpha = 1;
}

struct LinkColorMode {
  const char *space;
  int32_t bits;
  int32_t mode;
  int32_t channels;
};

LinkColorMode linkColorMode(const VKPDFXObject &image) {
  const bool indexedCMYK = image.colorSpace.family == kVKPDFFamilyIndexed &&
                           image.colorSpace.innerFamily == kVKPDFModelCMYK;
  // A one-bit gray image is extracted bilevel, as a stencil is; a stencil
  // painted with a shading is extracted in the shading's colours, with
  // alpha.
  if (VKPDFIsBilevelGrayImage(&image)) return {"#Links_BlackandWhite", 1, 1, 1};
  if ((image.flags & kVKPDFXObjectImageMask) != 0 && image.output.stencilShade.set &&
      VKPDFXObjectSoftMask(&image) == nullptr)
    return {"#Links_RGB", 8, 3, 3};
  switch (image.imageKind) {
    case kVKPDFImageBitmap:
      return {"#Links_BlackandWhite", 1, 1, 1};
    case kVKPDFImageGray:
    case 6:
    case 7:
      return {"#Links_Grayscale", 8, 2, 1};
    case kVKPDFImageRGB:
      return {"#Links_RGB", 8, 3, 3};
    case kVKPDFImageIndexed:
      if (!indexedCMYK) return {"#Links_RGB", 8, 3, 3};
      break;
    case kVKPDFImageLab:
      return {"#Links_LAB", 8, 3, 3};
    default:
      break;
  }
  return {"#Links_CMYK", 8, 4, 4};
}

// The image's size in the frame, its scales, angles, offsets and flips,
// and the matrix made of them.
void placeImage(const VKPDFContext *context, VKPicBoxRec &picture, VKPDFPageObject *object,
                const VKPageItemRec &frame) {
  const VKPDFImageOutput &output = object->image->output;
  VKPDFImagePlacement &placement = object->placement;
  const VKRect &imageRect = placement.frame;
  if ((output.flags & kVKPDFImageOutputJoinedStrips) != 0) {
    picture.contentBounds = VKRect{0, 0, frame.geometricBounds.bottom - frame.geometricBounds.top,
                                   imageRect.right - imageRect.left};
  } else {
    picture.contentBounds = VKRect{0, 0, output.height * kPointsPerInch / output.yResolution,
                                   output.width * kPointsPerInch / output.xResolution};
  }
  if (output.width == 1) {
    placement.scaleX = imageRect.right - imageRect.left;
    placement.scaleY = kPointsPerInch / output.yResolution;
  } else if (output.height == 1) {
    placement.scaleY = frame.geometricBounds.bottom - frame.geometricBounds.top;
    placement.scaleX = kPointsPerInch / output.xResolution;
  }
  picture.horizontalScale = placement.scaleX;
  picture.verticalScale = placement.scaleY;
  picture.rotation = placement.rotation;
  picture.skew = placement.skew;
  picture.horizontalOffset = placement.offsetX;
  picture.verticalOffset = placement.offsetY;
  picture.flipBits = placement.flipBits;
  VKNormalizeImageScale(&picture);
  // The picture's transform counts in its frame's coordinates, which the
  // frame's own transform already turns and slants: only what the picture
  // turns beyond its frame is left to it.
  VKMakeTransform(
      &frame.PathBoundingBox, &picture.ItemTransform, picture.rotation - placement.rotation,
      picture.skew - placement.skew, picture.horizontalScale, picture.verticalScale,
      (picture.flipBits & kFlipHorizontal) != 0, (picture.flipBits & kFlipVertical) != 0);
  // The image's origin on the page, in the frame's coordinates.
  VKPoint origin = {
      frame.PathBoundingBox.left + picture.horizontalOffset + VKPDFPageLeftEdge(context, frame),
      frame.PathBoundingBox.top + picture.verticalOffset};
  VKMatrixApplyInverseToPoint(&frame.ItemTransform, &origin);
  picture.ItemTransform.tx = origin.x;
  picture.ItemTransform.ty = origin.y;
}

// Absolute paths only: an extracted image's bare name is no file here.
bool fileExists(const VKFileRef &file) {
  return file.path.count > 0 && file.path.units[0] == u'/' && VKFileRefExists(&file);
}

VKString *newPathString(const VKUniStr1024 &path) { return new VKString(&path); }

// The display name when the picture has neither one nor a link path: the
// second link path's file name, or a generated name.
void nameIfUnnamed(VKDocumentDataRec *rec, VKPicBoxRec &picture, int32_t pageNumber) {
  if (picture.Name || (picture.file.location && picture.file.location->length() > 0)) return;
  if (const VKString *second = picture.secondFile.read().location.get();
      second != nullptr && second->length() > 0) {
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath(second->cString(), false, false));
    auto *name = new VKString("");
    path->appendFileNameTo(name, true);
    picture.Name = VKRef<VKString>::adopt(name);
    return;
  }
  char name[kVKCStringBufferSize];
  VKMakeImageName(rec, name, pageNumber);
  picture.Name = VKRef<VKString>::adopt(new VKString(name));
}

// A picture's bytes on their way to the block kept for them in the scratch
// file: written there when let go, unless handed to a worker that writes
// them. Rows still to be decoded into them are decoded first.
struct PendingSpill {
  VKRef<VKSpillFile> file;
  int64_t offset = -1;
  VKRef<VKData> data;
  std::unique_ptr<VKImageBytesFill> rows;

  PendingSpill() = default;
  PendingSpill(PendingSpill &&) = default;
  // Bytes still pending here are written before others take their place.
  PendingSpill &operator=(PendingSpill &&other) noexcept {
    if (this != &other) {
      flush();
      file = std::move(other.file);
      offset = other.offset;
      data = std::move(other.data);
      rows = std::move(other.rows);
    }
    return *this;
  }
  ~PendingSpill() { flush(); }

  void flush() {
    if (rows) rows->run();
    rows.reset();
    if (file && data) file->fill(offset, data->bytes(), data->length());
    file = VKRef<VKSpillFile>();
    data = VKRef<VKData>();
  }
};

// The extraction's image data becomes the picture's, linked by the
// extracted file's name. Large images wait in the scratch file, so that a
// long document's images do not all stay in memory until the package is
// written; their bytes come back to be written there, with the rows still
// to be decoded into them. With mayStayInMemory (a document not read for a
// package, a picture not drawn from a JPEG of its own) they stay in memory
// within the document's bound instead. The rows of bytes kept in memory
// are decoded here.
PendingSpill takeExtractedData(VKPDFContext *context, VKDocumentDataRec *rec, VKPicBoxRec &picture,
                               VKPDFXObject &image, VKPageItem *frame,
                               std::unique_ptr<VKImageBytesFill> rows, bool mayStayInMemory) {
  VKPDFImageOutput &output = image.output;
  picture.imageData = VKRef<VKData>::adopt(output.data);
  output.data = nullptr;
  output.dataOffset = 0;
  PendingSpill spilled;
  const int64_t length = picture.imageData ? picture.imageData->length() : 0;
  int64_t &inMemory = context->reconstruction->imageBytesInMemory;
  if (mayStayInMemory && length >= kSpilledImageBytes &&
      length <= kUnspilledImageMemory - inMemory) {
    inMemory += length;
  } else if (length >= kSpilledImageBytes &&
             VKReserveSpilledBytes(&context->reconstruction->imageSpill,
                                   picture.imageData->length(), &picture.spilledImageData)) {
    spilled.file = picture.spilledImageData.file;
    spilled.offset = picture.spilledImageData.offset;
    spilled.data = std::move(picture.imageData);
    spilled.rows = std::move(rows);
  }
  if (rows) rows->run();
  frame->record.itemFlags |= kVKPageItemPictureContainer;
  if (fileExists(output.file)) {
    picture.flags |= kPictureFileFound;
  } else {
    picture.flags &= ~kPictureFileFound;
  }
  const uint32_t embedded = kPicturePrivateData | kPictureEmbedded;
  if ((picture.flags & embedded) == embedded) {
    picture.imageType = VKFileTypeCode("RAST");
  } else {
    picture.imageType = static_cast<uint32_t>(image.outputType);
    if (picture.imageType == 0) picture.imageType = VKFileTypeFromUniPath(&output.file.path);
  }
  picture.values[0] = -1;
  picture.values[1] = 0;
  if (output.file.path.count > 0) {
    auto path = VKRef<VKString>::adopt(newPathString(output.file.path));
    if ((picture.flags & kPictureEmbedded) != 0) {
      picture.secondFile->location = path;
    } else {
      picture.file.location = path;
    }
  }
  // A bare link name is the one the extraction gave the file the package
  // writer has still to write: no file on disk is it, and looking it up
  // would ask the working directory, which has nothing to do with the
  // document.
  const bool bareName = (picture.flags & kPictureEmbedded) == 0 && output.file.path.count > 0 &&
                        output.file.path.units[0] != u'/';
  VKCreateLinkFileInfo(rec, &picture, !bareName);
  // The image information takes the pixel size the extraction made the
  // bytes with, rather than reading it back from their header: the bytes
  // may not be written yet (their rows are decoded on an encoder's thread,
  // or wait in the scratch file), and their colour mode, channels and
  // resolution are the ones set above from the same image.
  picture.imageInfo.pixelWidth = output.width;
  picture.imageInfo.pixelHeight = output.height;
  nameIfUnnamed(rec, picture, frame->record.pageNumber);
  return spilled;
}

// Where the document is read for a package, starts making the image file
// the package writer will extract the picture into (in the format of its link, as the writer asks
// for it), so that encoding runs while the rest of the document is read. The picture's spilled
// bytes go to the worker, which writes them to the scratch file too, when nothing else holds them;
// otherwise they are written here.
void startImageFileAhead(VKPDFContext *context, VKPicBoxRec &picture, PendingSpill spill) {
  if (context->owner == nullptr || !context->owner->imageFilesAhead) return;
  VKData *data = spill.data.get();
  if (data == nullptr || data->retainCount() != 1 || !picture.link) return;
  const VKSpilledBytes &spilled = picture.spilledImageData;
  if (spilled.file.get() != spill.file.get() || spilled.offset != spill.offset) return;
  const VKLinkFileInfoRec &link = picture.link->record;
  if (link.linkKind == 0 || link.StoredState == kVKStoredStateEmbedded || link.fileType == 0)
    return;
  if (!VKImageFileIsEncoded(data, VKExtractionTarget(data, link.fileType))) return;
  std::shared_ptr<VKImageFileAheadStore> &store = context->reconstruction->imageFilesAhead;
  if (!store) store = std::make_shared<VKImageFileAheadStore>(kVKImageFileAheadMemory);
  auto slot = std::make_shared<VKImageFileAhead>(spilled.file.get(), spilled.offset, spilled.length,
                                                 link.fileType, store);
  picture.imageFileAhead = slot;
  VKEncodeImageFileAhead(std::move(slot), std::move(spill.data), link.fileType, spill.file.get(),
                         spill.offset, std::move(spill.rows));
}

// The JPEG stream an extracted image's pixels decode from, kept beside its
// image data for drawing it smaller; stored as it is (it is compressed).
void keepDrawnJPEG(VKPDFContext *context, VKPicBoxRec &picture, const std::vector<uint8_t> &jpeg) {
  if (jpeg.empty() || !VKPictureHasImageData(picture)) return;
  VKRef<VKSpillFile> &file = context->reconstruction->imageSpill;
  if (!file) file = VKRef<VKSpillFile>::adopt(VKSpillFile::create());
  if (!file) return;
  const auto length = static_cast<int64_t>(jpeg.size());
  const int64_t offset = file->store(jpeg.data(), length, false);
  if (offset < 0) return;
  picture.drawnJPEG.file = file;
  picture.drawnJPEG.offset = offset;
  picture.drawnJPEG.length = length;
}

// A picture's bytes made only when something first reads them: the rows
// still to be decoded into them, and then their keeping in the scratch
// file. A picture drawn into pixels from its JPEG is mostly never read at
// its full size. Let go unread, the rows are never decoded.
class LateImageData final : public VKPendingImageData {
 public:
  LateImageData(VKRef<VKSpillFile> file, VKRef<VKData> data, std::unique_ptr<VKImageBytesFill> rows)
      : file_(std::move(file)), data_(std::move(data)), rows_(std::move(rows)) {}
  ~LateImageData() override {
    if (rows_) rows_->discard();
  }

  VKSpilledBytes complete() override {
    std::lock_guard<std::mutex> guard(lock_);
    if (data_) {
      if (rows_) rows_->run();
      rows_.reset();
      // Reserved and filled as the bytes of a picture read at once are: a
      // block the file refuses is kept in memory.
      if (!VKReserveSpilledBytes(&file_, data_->length(), &spilled_) ||
          !file_->fill(spilled_.offset, data_->bytes(), data_->length()))
        spilled_ = VKSpilledBytes();
      data_ = VKRef<VKData>();
      file_ = VKRef<VKSpillFile>();
    }
    return spilled_;
  }

 private:
  std::mutex lock_;
  VKRef<VKSpillFile> file_;
  VKRef<VKData> data_;
  std::unique_ptr<VKImageBytesFill> rows_;
  VKSpilledBytes spilled_;
};

// Rows still to be decoded into an image's bytes, decoded when they leave
// scope unless handed on with those bytes.
struct RowsUnlessHanded {
  std::unique_ptr<VKImageBytesFill> rows;
  ~RowsUnlessHanded() {
    if (rows) rows->run();
  }
};

}  // namespace

int32_t VKPDFDocument::convertImageObject(VKPDFPageObject *object) {
  if (object == nullptr || dataRec == nullptr) return 0;
  VKPDFContext *context = &context_;
  VKPDFReconstructionState &state = *context->reconstruction;
  // The drawing of an image merged from tiles, which is this object.
  RowsUnlessHanded merged{std::move(state.mergedTileRows)};
  const double width = VKSnapNearZero(object->bounds.right - object->bounds.left);
  const double height = VKSnapNearZero(object->bounds.bottom - object->bounds.top);
  if ((width < 1 && height < 1) || VKPDFIsObjectOffPage(context, object)) return 0;
  VKPDFXObject *image = object->image;
  if (image != nullptr) image->imageNumber = ++state.imageCounter;
  if (!isPicture(object)) return convertPathObject(object);
  if (VKRectIsDegenerate(&object->bounds, object->kind)) {
    VKPDFSetCurrentTextFrame(context, nullptr);
    return 0;
  }
  VKPDFResolveObjectColors(context, &object->paint);
  // The image colour resolution (VKPDFResolveImageColor): the image's own
  // colours become swatches.
  VKPDFRegisterImageColors(context, object);

  if (isPageScan(context, object)) {
    VKPDFMakeOCRLayer(context, false);
    if (context->content->ocrLayerId != 0) {
      context->content->ocrLayerFirst = 1;
      object->layerId = context->content->ocrLayerId;
      object->objectFlags |= kVKPDFObjectFlagOCRImage;
    }
  }

  if (image != nullptr && linkColorMode(*image).mode == 1) fillBehindOpaqueBilevel(context, object);
  VKPageItem *frame = createFrameForObject(object, true);
  if (frame == nullptr) return 0;
  VKPageItemRec &item = frame->record;
  item.ContentType = 1;
  if (object->paths != nullptr) {
    VKShape *shape = buildShapeFromPaths(object->paths, -1, object->objectFlags & kShapeBuilderFlag,
                                         state.horizontalOffset, state.verticalOffset, 0, 0);
    if (shape != nullptr) {
      const bool curvedOrCompound = (shape->record.flags & kVKShapeHasDirectionHandles) != 0;
      item.pathShape = VKRef<VKShape>::adopt(shape);
      item.geometricBounds = shape->record.bounds;
      item.PathBoundingBox = shape->record.bounds;
      VKReleaseAndNull(&object->paths);
      if (curvedOrCompound) object->objectFlags &= ~kVKPDFObjectFlagRectangle;
      if ((object->objectFlags & kVKPDFObjectFlagRectangle) == 0)
        item.itemFlags |= kVKPageItemPolygonOrOval;
    }
  }

  item.itemFlags |= kVKPageItemPictureContainer;
  auto *pictureBox = new VKPicBox();
  item.graphicContent = VKRef<VKPicBox>::adopt(pictureBox);
  VKPicBoxRec &picture = pictureBox->record;
  VKInitPicBoxRecord(dataRec, &picture);
  picture.Self = VKNextObjectID(dataRec);
  if (image == nullptr) return 0;

  VKPDFImageOutput &output = image->output;
  completeOutputSize(object);
  setTransparency(picture, *image);
  placeImage(context, picture, object, item);

  const LinkColorMode mode = linkColorMode(*image);
  auto *space = new VKString(mode.space);
  space->setTag(kLinkSpaceTag);
  picture.Space = VKRef<VKString>::adopt(space);
  picture.imageInfo.bitsPerChannel = mode.bits;
  picture.imageInfo.colorMode = mode.mode;
  picture.imageInfo.channelCount = mode.channels;
  picture.imageInfo.horizontalResolution = output.xResolution;
  picture.imageInfo.verticalResolution = output.yResolution;
  // A Separation image's colorant name is not kept here: the image
  // description has no member for it, and the ink is already a swatch of
  // the document (VKPDFRegisterImageColors above) that the image is
  // painted in.
  if (mode.mode == 1 && (image->flags & kVKPDFXObjectImageMask) != 0)
    setStencilColor(context, picture, *object);
  picture.flags |= kPictureFromPDF;
  if (VKPDFObjectHasImage(object)) {
    picture.flags |= kPictureHasImageFile;
  } else {
    picture.flags &= ~kPictureHasImageFile;
  }
  // An Illustrator file's own record of the image gives its link and
  // placement.
  VKPDFMatchPieceInfoImage(context, object);

  // A file the PDF names is linked when it is there, or when the image is
  // a linked one and linked images are not extracted; the system never
  // reads, moves or deletes that file. So an Illustrator document's linked
  // image is linked, not read into the frame: its path comes from the
  // document and its content would go into the package, and the image
  // decoders that would read it sit beside the PDF reader's layers, not
  // below them. The picture keeps the PDF's own pixels of the image and
  // names the linked file, which takes their place where the package is
  // opened.
  const VKPDFExtractedFileSettings settings;
  const bool linkedImage = (image->flags & kVKPDFXObjectLinked) != 0;
  // Whether the image file is available: there, or found beside the document.
  bool ownFile = VKPDFLocateImageFile(context, &image->linkedFile) != 0;
  if (!ownFile && !settings.extractLinkedImages && linkedImage &&
      (picture.flags & kPictureEmbedded) == 0)
    ownFile = true;

  // Read for a package, an image's rows may be decoded on the encoders'
  // threads, ahead of its encoding. Otherwise those of an image that is
  // one JPEG may wait until its file is read: drawn into pixels, it is
  // read from the JPEG instead.
  std::unique_ptr<VKImageBytesFill> rows;
  const bool ahead = context->owner != nullptr && context->owner->imageFilesAhead;
  const bool late = !ahead && VKPDFImageMayBePlainJPEG(image);
  std::vector<uint8_t> jpeg;
  if ((output.flags & kVKPDFImageOutputJoinedStrips) == 0) {
    // Only a picture that may be drawn from its JPEG keeps it: read for a
    // package, nothing draws it, and reading the stream again would be lost.
    VKPDFExtractObjectImage(context, object, &output, ahead || late ? &rows : nullptr,
                            late ? &jpeg : nullptr);
  } else {
    rows = std::move(merged.rows);
  }
  PendingSpill spilledData;
  if (output.data != nullptr) {
    VKRef<VKSpillFile> &spill = context->reconstruction->imageSpill;
    if (late && !jpeg.empty() && rows && output.data->length() >= kSpilledImageBytes && !spill)
      spill = VKRef<VKSpillFile>::adopt(VKSpillFile::create());
    if (late && !jpeg.empty() && rows && output.data->length() >= kSpilledImageBytes && spill) {
      picture.pendingImageData = std::make_shared<LateImageData>(
          spill, VKRef<VKData>::adopt(output.data), std::move(rows));
      output.data = nullptr;
      output.dataOffset = 0;
    }
    // A picture drawn from its JPEG is drawn from it only while its image
    // data is the scratch file's.
    spilledData = takeExtractedData(context, dataRec, picture, *image, frame, std::move(rows),
                                    !ahead && jpeg.empty());
    keepDrawnJPEG(context, picture, jpeg);
  }
  if (image->outputType == 0 && output.file.path.count > 0)
    image->outputType = static_cast<int32_t>(VKFileTypeFromUniPath(&output.file.path));

  if (ownFile && image->linkedFile.path.count > 0) {
    picture.file.location = VKRef<VKString>::adopt(newPathString(image->linkedFile.path));
    VKCreateLinkFileInfo(dataRec, &picture);
    if (picture.link) picture.imageType = picture.link->record.fileType;
  }
  // The extraction keeps an image's data in memory or in the scratch file
  // and writes no file while the document is read (the package writer
  // writes the images): no extracted file is the reading's own to delete,
  // and none is left without data to be placed from its stream.
  const bool samePath =
      output.file.path.count == image->linkedFile.path.count &&
      std::equal(output.file.path.units, output.file.path.units + output.file.path.count,
                 image->linkedFile.path.units);
  const VKPDFExtractedFileFate fate = VKPDFExtractedFileFateFor(
      settings, ownFile, image->linkedFile.path.count > 0, samePath, false, frame != nullptr);
  if (fate.remember) {
    VKPDFRememberExtractedImage(context, image->header.objectRef.number, &output.file,
                                fate.deleteLater, frame, output.xResolution, output.yResolution);
  }
  startImageFileAhead(context, picture, std::move(spilledData));
  return 0;
}

}  // namespace vkReader
