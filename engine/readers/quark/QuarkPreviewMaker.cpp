// Picture-box previews of QuarkXPress projects: raw bitmaps of formats
// below 2560 and the picture data of later ones made into TIFF data, the
// placeholder of a picture without a usable preview, and the extraction of
// every preview into the "Lo-Res Previews" folder of a destination.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/export/VKExtractDocumentImages.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/images/VKPlaceholderImage.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkPreviewMaker.h"
#include "engine/readers/quark/QuarkRecordCursor.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkPicBoxData.h"
#include "engine/readers/quark/VKQuarkPicture.h"

namespace vkReader {

namespace {

// The limit lets width and height be cast to int32_t for the TIFF. A row may still reach
// 10,000,000 * 5 bytes, and the row arithmetic below is done in 64 bits.
constexpr int32_t kMaxSide = 10000000;

// The pointer leads into the record held by the item's graphicContent, so it is good as long as
// that content is kept. Null for no item or no content, which the three makers take as nothing to
// do.
VKPicBoxRec *pictureBoxOf(VKPageItemRec *item) {
  return item != nullptr && item->graphicContent ? &item->graphicContent.get()->record : nullptr;
}

// A kind of 0 or less keeps alpha, and so does kind 1 with shade 100 or -1. Kind 1 with shade 50,
// or kind 2 with any shade, drops it.
bool noAlpha(int32_t effectKind, double shade) {
  return effectKind > 0 && !(effectKind == 1 && (shade == 100 || shade == -1));
}

// Stored bytes per pixel of the raw preview formats.
int rawPixelBytes(uint32_t format) {
  switch (format) {
    case 2:
    case 8:
      return 3;
    case 4:
      return 1;
    case 6:
      return 5;
    // Formats 0, 1, 3, 5 and 7. The caller has already refused anything above 8.
    default:
      return 4;
  }
}

}  // namespace

void QuarkPreviewMaker::makeMissingPicturePreview(VKPageItemRec *item) {
  VKPicBoxRec *box = pictureBoxOf(item);
  if (box == nullptr) return;
  // The old data goes first, so nothing of it remains whatever the placeholder call gives. The
  // box's flags are left as they are.
  box->imageData = VKRef<VKData>();
  const VKRect bounds =
      VKRectIsEmpty(&box->contentBounds) ? item->geometricBounds : box->contentBounds;
  // Adding 0.5 before the cast rounds to the nearest whole number, 99.6 to 100. The clamp turns
  // reversed bounds into 0 and keeps the cast within int32_t.
  const auto width = static_cast<int32_t>(std::clamp(bounds.right - bounds.left + 0.5, 0.0, 1e6));
  const auto height = static_cast<int32_t>(std::clamp(bounds.bottom - bounds.top + 0.5, 0.0, 1e6));
  box->imageData = VKRef<VKData>::adopt(VKMakePlaceholderImage(width, height, nullptr));
}

// Reads width, height and format, then an optional resolution and palette, then the rows. A
// refused header leaves the box without data, a record without one whole row gives the
// placeholder, and anything else gives TIFF data and the flag that says so.
void QuarkPreviewMaker::makeRawPreviewTIFF(VKPageItemRec *item, int32_t effectKind, double shade) {
  VKPicBoxRec *box = pictureBoxOf(item);
  if (box == nullptr || !box->imageData || context_.fileManager() == nullptr) return;
  // Borrowed from the box, and the cursor reads straight from its bytes, so imageData may not be
  // replaced before the last pixel is read.
  const VKData *preview = box->imageData.get();
  const int32_t version = context_.fileManager()->formatVersion;
  const bool little = context_.fileManager()->byteOrder == kVKQuarkLittleEndian;
  QuarkRecordCursor cursor(preview->bytes(), preview->length(),
                           little ? kVKQuarkLittleEndian : kVKQuarkBigEndian);
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;
  if (!cursor.read32(&width) || !cursor.read32(&height) || !cursor.read32(&format) || width < 1 ||
      width > kMaxSide || height < 1 || height > kMaxSide || format > 8) {
    box->imageData = VKRef<VKData>();
    return;
  }
  double resolution[2] = {72, 72};
  // The 16 bytes are taken as a resolution when both numbers lie in 36 to 1200. Otherwise the
  // cursor stays where it is and the same bytes are read as palette or pixels: 300 and 150 are
  // consumed, 10 and 2000 are not.
  if (version >= 2048 && cursor.has(16)) {
    const double x = VKLoadFloat64(cursor.current(), VKByteOrderLittleIf(little));
    const double y = VKLoadFloat64(cursor.current() + 8, VKByteOrderLittleIf(little));
    if (x >= 36 && x <= 1200 && y >= 36 && y <= 1200) {
      resolution[0] = x;
      resolution[1] = y;
      cursor.skip(16);
    }
  }

  VKTIFFWriterState tiff;
  if (format == 4) {
    uint16_t count = 0;
    uint32_t entryBits = 0;
    if (cursor.read16(&count) && cursor.read32(&entryBits)) {
      const int entrySize = entryBits == 32 ? 4 : 3;
      const int taken = std::min<int>(count, 256);
      for (int index = 0; index < 256; ++index) {
        // Entries the record does not hold become opaque black, so all 256 palette places are
        // filled.
        uint8_t entry[4] = {0, 0, 0, 255};
        if (index < taken && cursor.has(entrySize)) {
          std::memcpy(entry, cursor.current(), static_cast<size_t>(entrySize));
          cursor.skip(entrySize);
          if (entrySize == 4) VKCompositeOverWhite(entry);
        }
        // The TIFF palette holds all reds, then all greens, then all blues, in 16 bits.
        // Multiplying by 257 spreads a byte over the full range: 200 becomes 51400 and 255 becomes
        // 65535.
        for (int k = 0; k < 3; ++k)
          tiff.palette[256 * k + index] = static_cast<uint16_t>(entry[k] * 257);
      }
    }
  }
  const bool hasAlpha = (format == 0 || format == 3 || format == 6) && !noAlpha(effectKind, shade);
  const int pixelBytes = rawPixelBytes(format);
  // Samples written per pixel, which can differ from the bytes read: format 0 without alpha reads
  // four bytes and writes three, format 6 with alpha reads and writes five.
  const int samples = (format == 4 ? 1 : (format >= 5 && format <= 7) ? 4 : 3) + (hasAlpha ? 1 : 0);
  const int64_t rowBytes = static_cast<int64_t>(width) * pixelBytes;
  // "II" rows end on a multiple of four bytes. One RGB pixel takes 3 bytes and 1 of padding; the
  // outer remainder turns a padding of 4 into 0.
  const int64_t padding = little ? (4 - rowBytes % 4) % 4 : 0;
  // The rows the record holds bound the image that is made: a last row
  // cut short is filled with zero samples, but an image without one whole
  // row is not made. A damaged header may claim millions of rows over a
  // few bytes; an image of the claimed height would be that much memory of
  // nothing but zeros, so it gets the placeholder's height instead of
  // rows that were never stored.
  const int64_t stride = rowBytes + padding;
  // Adding the padding counts a last row that lacks only its padding. With 3 bytes a row and 1 of
  // padding, 7 remaining bytes give 8 / 4 = 2 rows; 5 bytes give 1 whole row and, below, a second
  // one cut short.
  const int64_t wholeRows = (cursor.remaining() + padding) / stride;
  const int64_t rows = std::min<int64_t>(
      height, wholeRows + (wholeRows > 0 && cursor.remaining() > wholeRows * stride ? 1 : 0));
  if (rows > 0) {
    tiff.width = static_cast<int32_t>(width);
    tiff.height = static_cast<int32_t>(rows);
    tiff.colorMode = format == 4                                   ? kVKTIFFModeIndexed
                     : (format == 5 || format == 6 || format == 7) ? kVKTIFFModeCMYK
                                                                   : kVKTIFFModeRGB;
    tiff.bitsPerSample = 8;
    tiff.xResolution = resolution[0];
    tiff.yResolution = resolution[1];
    tiff.extraSamples = hasAlpha ? 1 : 0;
    VKTIFFSetUpDirectory(&tiff, 0);
  }
  // No rows, or a directory that could not be set up, leaves no output, and the placeholder below
  // takes over.
  if (tiff.output) {
    VKTIFFWriteHeader(&tiff);
    VKTIFFReserveImageData(&tiff);
    uint8_t pixel[5];
    for (int64_t row = 0; row < rows; ++row) {
      for (uint32_t x = 0; x < width; ++x) {
        if (!cursor.has(pixelBytes)) {
          // Writes as many samples as a stored pixel would give, so the image data keeps the size
          // its directory states.
          for (int k = 0; k < samples; ++k) VKTIFFPutByte(&tiff, 0);
          continue;
        }
        // "II" files keep each pixel's bytes reversed.
        std::memcpy(pixel, cursor.current(), static_cast<size_t>(pixelBytes));
        cursor.skip(pixelBytes);
        if (little) std::reverse(pixel, pixel + pixelBytes);
        switch (format) {
          case 4:
            VKTIFFPutByte(&tiff, pixel[0]);
            break;
          case 1:
            // Format 1 has its unused byte first, so the colours are bytes 1 to 3.
            for (int k = 1; k < 4; ++k) VKTIFFPutByte(&tiff, pixel[k]);
            break;
          case 5:
          case 6:
          case 7:
            for (int k = 0; k < 4; ++k) VKTIFFPutByte(&tiff, pixel[k]);
            break;
          default:
            for (int k = 0; k < 3; ++k) VKTIFFPutByte(&tiff, pixel[k]);
            break;
        }
        // Alpha is the last byte once the order is put right: index 3 for formats 0 and 3, index 4
        // for format 6.
        if (hasAlpha) VKTIFFPutByte(&tiff, pixel[pixelBytes - 1]);
      }
      // The last row may end without its padding, so no more is skipped than remains.
      cursor.skip(std::min(padding, cursor.remaining()));
    }
  }
  if (!tiff.output) {
    makeMissingPicturePreview(item);
    return;
  }
  box->imageData = tiff.output;
  box->flags |= kVKPicBoxPreviewIsTIFF;
}

// Formats below 2560 go to makeRawPreviewTIFF; later ones go through VKQuarkConvertPicture, which
// gets pointers to locals of this call and to the box's data, all of which have to last until it
// returns.
void QuarkPreviewMaker::makePicturePreview(VKPageItemRec *item, int32_t effectKind, double shade) {
  VKPicBoxRec *box = pictureBoxOf(item);
  if (box == nullptr || !box->imageData || context_.fileManager() == nullptr) return;
  if (context_.fileManager()->formatVersion < 2560) {
    makeRawPreviewTIFF(item, effectKind, shade);
    return;
  }
  VKUniStr1024 documentPath = {};
  VKUniStr1024 outputPath = {};
  // sourcePath_ refers to the owner's pointer, so this sees its present value, which may be null;
  // the document path is then left empty.
  if (sourcePath_ != nullptr) sourcePath_->getUniPath(&documentPath);
  VKQuarkPreviewRequest request;
  request.documentPath = &documentPath;
  request.outputPath = &outputPath;
  request.formatVersion = context_.fileManager()->formatVersion;
  request.byteOrder = context_.fileManager()->byteOrder;
  request.pictureBox = box;
  if (noAlpha(effectKind, shade)) request.flags |= kQuarkPreviewNoAlpha;
  request.previewData = box->imageData.get();
  VKRect bounds = box->contentBounds;
  // Each axis without extent takes the item's own size, starting at 0: an item from 10 to 210
  // gives 0 to 200. This changes the copy, not the box.
  if (bounds.right == bounds.left) {
    bounds.left = 0;
    bounds.right = static_cast<int32_t>(
        std::clamp(item->geometricBounds.right - item->geometricBounds.left, -1e6, 1e6));
  }
  if (bounds.bottom == bounds.top) {
    bounds.top = 0;
    bounds.bottom = static_cast<int32_t>(
        std::clamp(item->geometricBounds.bottom - item->geometricBounds.top, -1e6, 1e6));
  }
  request.bounds[0] = bounds.top;
  request.bounds[1] = bounds.left;
  request.bounds[2] = bounds.bottom;
  request.bounds[3] = bounds.right;

  // A result of 0 means nothing was made: a grey TIFF of the bounds' size takes the place of the
  // stored data.
  if (VKQuarkConvertPicture(&request) == 0) {
    box->imageData = VKRef<VKData>::adopt(
        VKMakeGrayTIFF(static_cast<int32_t>(std::clamp(bounds.right - bounds.left, -1.0, 1e5)),
                       static_cast<int32_t>(std::clamp(bounds.bottom - bounds.top, -1.0, 1e5))));
    return;
  }
  // With neither flag set the box keeps the data it came with.
  if ((request.flags & kQuarkPreviewFileWritten) != 0) {
    // A vector picture's preview is a PDF made in memory: no file to read.
    box->imageData = request.result;
  } else if ((request.flags & kQuarkPreviewTIFFResult) != 0) {
    box->imageData = request.result;
  }
}

int32_t QuarkPreviewMaker::extractLowResPreviews(VKFilePath *folder) {
  QuarkFileMgr *manager = context_.fileManager();
  if (manager == nullptr || manager->formatVersion < 2304) return -7;
  if (folder == nullptr || !folder->exists() || !folder->isDirectory()) return -7;
  if (context_.document.stepProgress()) return -2;
  VKResetExtractedImageCounter();
  manager->readPictureData();
  VKArray *pictures = manager->pictureDataList.get();
  if (pictures == nullptr || pictures->count() == 0) return 0;
  // The steps announced are the one just below, one for each picture and one after the loop: 5
  // pictures make 7.
  context_.document.notifyPortal(
      static_cast<int32_t>(std::min<int64_t>(pictures->count() + 2, INT32_MAX)), 20);
  if (context_.document.stepProgress()) return -2;

  // Stays -1 when no picture reaches the writer, and then no preview folder is recorded.
  int32_t outcome = -1;
  for (int64_t index = 0; index < pictures->count(); ++index) {
    if (context_.document.stepProgress()) break;
    const VKQuarkPicBoxRec &picture =
        static_cast<VKQuarkPicBoxData *>(pictures->objectAtIndex(index))->record;
    const uint32_t type = VKLoadBE32(picture.imageInfo.imageType);
    if (type == 0x52415720u || type == 0x20574152u) continue;  // "RAW " either way round
    // Without an image block to read from there is no preview to convert, so the picture is passed
    // over.
    if (picture.previewDataIndex < manager->firstContentSlot ||
        !manager->isImageBlock(picture.previewBlock))
      continue;

    // Each picture starts from a box of its own, so that no bounds carry
    // over from the one before.
    VKPageItemRec item;
    item.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
    VKPicBoxRec &box = item.graphicContent.get()->record;
    box.contentBounds.top = VKQuarkFixedToDouble(static_cast<int32_t>(picture.pictureBounds[0]));
    box.contentBounds.left = VKQuarkFixedToDouble(static_cast<int32_t>(picture.pictureBounds[1]));
    box.contentBounds.bottom = VKQuarkFixedToDouble(static_cast<int32_t>(picture.pictureBounds[2]));
    box.contentBounds.right = VKQuarkFixedToDouble(static_cast<int32_t>(picture.pictureBounds[3]));

    manager->startChainAtBlock(picture.previewBlock);
    // The chain has to stop at a bad link instead of giving partial data. The mark of an earlier
    // stop is cleared before the read, so the test below speaks of this picture alone.
    manager->documentSettings.readerFlags |= kQuarkStopAtBadLink;
    manager->documentSettings.readerFlags &= ~kQuarkStoppedAtBadLink;
    VKData *raw = nullptr;
    // raw starts as null, so a read that sets nothing leaves the box empty, and makePicturePreview
    // then returns at once.
    manager->readRawDataRecord(&raw);
    box.imageData = VKRef<VKData>::adopt(raw);
    makePicturePreview(&item);
    manager->documentSettings.readerFlags &= ~kQuarkStopAtBadLink;

    if ((manager->documentSettings.readerFlags & kQuarkStoppedAtBadLink) == 0 && box.imageData &&
        box.imageData.get()->length() > 0 && manager->readFailed == 0) {
      char path[kVKCStringBufferSize];
      VKCStringFromUniStr(path, &picture.picturePath);
      auto name = VKRef<VKString>::adopt(new VKString(path));
      VKUniStr1024 written = {};
      outcome = VKExtractDocumentImages(name.get(), nullptr, box.imageData.get(), folder, &written,
                                        0, 0, true, false, false, false);
    }
    // Both marks are cleared for the next picture; a readFailed left set would keep every later
    // preview from being written.
    manager->readFailed = 0;
    manager->documentSettings.readerFlags &= ~kQuarkStoppedAtBadLink;
  }
  if (context_.document.stepProgress()) return -2;
  if (outcome == 0) {
    auto previews =
        VKRef<VKFilePath>::adopt(folder->pathByAppendingComponent(kVKLowResPreviewsFolder, true));
    // The member is filled first, because its characters are what the document data record is
    // given below.
    lowResPreviewFolder_ =
        previews.get()->UTF8String() != nullptr ? previews.get()->UTF8String() : "";
    VKSetLowResPreviewFolder(context_.document.dataRec, lowResPreviewFolder_.c_str());
  }
  return 0;
}

}  // namespace vkReader
