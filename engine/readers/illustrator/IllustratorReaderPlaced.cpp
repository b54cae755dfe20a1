// Placed files ("%AI5_BeginPlace") and rasters ("%AI5_BeginRaster") of the
// art: a placed record for each picture (matrix, position, size,
// resolution, source), a frame with its picture where the document is built
// from the text, and a copy of the record in the private data's placedList,
// which the PDF side matches its drawn images with. A raster's pixels
// become an uncompressed TIFF in memory.

#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/images/VKPlaceholderImage.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/io/VKForeignPaths.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/images/VKImageHeaderInfo.h"
#include "engine/images/VKImageSettings.h"
#include "engine/images/VKPlacedPictures.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/readers/illustrator/IllustratorReader.h"

namespace {

// Reads the pictures of the art from the token stream and turns their matrix and box into page
// geometry. Both block readers follow one path: map the box through the matrix, move it to the
// position area it meets or to the crop marks, take scale and rotation from the matrix, turn the
// item back upright, make a frame, then store the record. Linked pictures keep a path and may get
// sizes from XMP afterwards; rasters get their pixels from a data block that must follow their
// header line. The serial counters, colorList and placedList are shared with the rest of the
// reader.
constexpr int64_t kPlacedListCapacity = 8;
constexpr int64_t kListGrowStep = 64;
constexpr int64_t kColorListCapacity = 80;
// Passed to VKTransformRectCorners as its tolerance when a matrix is split into scale, rotation
// and skew.
constexpr double kCornerTolerance = 6.25e-5;
constexpr double kPointsPerInch = 72;
constexpr double kCentimetresPerInch = 2.54;
// The TIFF ResolutionUnit value for centimetres, not an engine unit code.
constexpr int32_t kUnitCentimetres = 3;
// Bounds the writes into a colour record's components; further numbers in the text are read and
// dropped.
constexpr int32_t kMaxComponents = 17;
constexpr size_t kValueLimit = 1024;

uint8_t lower(uint8_t byte) { return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte; }

// Whether the bytes at the data's read position begin with text, ASCII case
// ignored.
bool startsWith(const VKData *data, const char *text) {
  const auto length = static_cast<int64_t>(std::strlen(text));
  // Checked before the bytes are touched, so a tag cut off by the end of the data is a mismatch
  // and not a read past the end.
  if (data->length() - data->position() < length) return false;
  const uint8_t *at = data->currentBytes();
  for (int64_t index = 0; index < length; ++index) {
    if (lower(at[index]) != lower(static_cast<uint8_t>(text[index]))) return false;
  }
  return true;
}

// May be zero or negative, as the edges are not put in order. Brace-initialised VKRects in this
// file list top, left, bottom, right, so height comes before width there.
double width(const VKRect &rect) { return rect.right - rect.left; }
double height(const VKRect &rect) { return rect.bottom - rect.top; }

// A value of the XMP: "n/d" divided, or a plain number.
double ratio(const char *text) {
  const char *slash = std::strchr(text, '/');
  if (slash == nullptr) return VKParseDouble(text);
  char numerator[kValueLimit + 1];
  size_t length = static_cast<size_t>(slash - text);
  // Cuts an overlong numerator so that it and its terminator fit the buffer.
  if (length > kValueLimit) length = kValueLimit;
  std::memcpy(numerator, text, length);
  numerator[length] = 0;
  const double denominator = VKParseDouble(slash + 1);
  if (denominator == 0) return 0;
  return VKParseDouble(numerator) / denominator;
}

// The bytes of a raster's pixel data for its colour mode, or -1 beyond what
// an image may hold.
int64_t pixelDataSize(int32_t *colorMode, int32_t pixelWidth, int32_t pixelHeight,
                      int32_t separations) {
  // An empty picture needs no bytes. The caller treats 0 like -1: no TIFF is made.
  if (pixelWidth <= 0 || pixelHeight <= 0) return 0;
  const int64_t pixels = int64_t{pixelWidth} * pixelHeight;
  if (pixels > VKImagePixelLimit()) return -1;
  switch (*colorMode) {
    case 1:
      // Bitmap rows are padded to whole bytes: 10 pixels by 3 rows take (10 + 7) / 8 = 2 bytes a
      // row, 6 in total. Widening first keeps the sum and the product out of 32-bit arithmetic.
      return (int64_t{pixelWidth} + 7) / 8 * pixelHeight;
    case 2:
      return pixels;
    case 3:
    case 311:
      return 3 * pixels;
    // Modes 6 to 9 stand for one to four separations, as readRaster sets separations + 5. One byte
    // is counted for each separation of a pixel, and the caller's mode is rewritten to 2, so
    // callers pass a copy if they need the old one.
    case 6:
    case 7:
    case 8:
    case 9:
      *colorMode = 2;
      return pixels * separations;
    default:
      return 4 * pixels;
  }
}

}  // namespace

namespace vkReader {

// Appends a copy of the record to the private data's list, creating the list on first use. Without
// private data nothing is stored. Later changes to the caller's record do not reach the copy.
void IllustratorReader::addPlacedRecord(const VKAIPlacedRec *record) {
  if (privateData == nullptr || record == nullptr) return;
  if (!privateData->placedList) {
    privateData->placedList = VKRef<VKData>::adopt(
        new VKData(sizeof(VKAIPlacedRec), 0, kPlacedListCapacity, kListGrowStep, true));
  }
  // Gives the reader a reference to the same list, not a second set of records.
  placedRecords = privateData->placedList;
  auto *slot = static_cast<VKAIPlacedRec *>(privateData->placedList->appendElements(1, false));
  if (slot == nullptr) return;
  *slot = *record;
  // The current layer's name is written into the stored copy alone, with a forced terminator in
  // its last byte.
  std::memcpy(slot->layerName, layerName, sizeof slot->layerName);
  slot->layerName[kTextLimit] = 0;
}

// Returns the first area that meets the rectangle, or the last area when none does. Null means
// there are no areas, and the callers then place by the crop marks.
const VKAIPositionRec *IllustratorReader::findRecordIntersecting(const VKRect *rect) {
  if (positionList == nullptr || positionList->count() == 0) return nullptr;
  const auto *records = reinterpret_cast<const VKAIPositionRec *>(positionList->bytes());
  for (int64_t index = 0; index < positionList->count(); ++index) {
    VKRect common;
    if (VKRectIntersection(&records[index].bounds, rect, &common)) return &records[index];
  }
  return &records[positionList->count() - 1];
}

// Splits the record's matrix into scale, rotation and skew. It leaves itemRect alone; rotateItem
// uses the rotation and skew set here, so it has to run afterwards.
void IllustratorReader::placeItemBounds(VKAIPlacedRec *record, VKRect *rect) {
  VKTransformedRect mapped;
  VKTransformRectCorners(rect, &record->matrix, kCornerTolerance, &mapped, true);
  record->scaleX = mapped.scaleX;
  record->scaleY = mapped.scaleY;
  record->rotation = mapped.rotation;
  record->skew = mapped.skew;
}

// Copies text up to the next '<', the end of the data or kTextLimit bytes, and leaves the position
// there. The buffer needs room for kTextLimit + 1 bytes.
void IllustratorReader::readXMPValue(VKData *xmp, char *buffer) {
  int32_t length = 0;
  while (!xmp->isAtEnd() && length < kTextLimit) {
    const uint8_t byte = *xmp->currentBytes();
    if (byte == '<') break;
    buffer[length++] = static_cast<char>(byte);
    xmp->skip(1);
  }
  buffer[length] = 0;
}

// Scans the packet from its start for five TIFF tags and writes their values into the record.
// Records flagged kVKAIPlacedNoSource are refused. Returns true once the scan has run, even if no
// tag was found.
bool IllustratorReader::readPlacedXMPSizes(VKData *xmp, VKAIPlacedRec *record) {
  if (xmp == nullptr || record == nullptr || (record->placeFlags & kVKAIPlacedNoSource) != 0)
    return false;
  static const char *const kTags[] = {"<tiff:ImageWidth>", "<tiff:ImageLength>",
                                      "<tiff:XResolution>", "<tiff:YResolution>",
                                      "<tiff:ResolutionUnit>"};
  xmp->seek(0);
  char value[kTextLimit + 1];
  while (!xmp->isAtEnd()) {
    if (*xmp->currentBytes() == '<') {
      int tag = -1;
      for (int index = 0; index < 5 && tag < 0; ++index) {
        if (startsWith(xmp, kTags[index])) tag = index;
      }
      if (tag >= 0) {
        const auto length = static_cast<int64_t>(std::strlen(kTags[tag]));
        xmp->skip(length);
        readXMPValue(xmp, value);
        switch (tag) {
          case 0:
            record->pixelWidth = VKIllustratorWholeNumber(VKParseDouble(value) + 0.5);
            break;
          case 1:
            record->pixelHeight = VKIllustratorWholeNumber(VKParseDouble(value) + 0.5);
            break;
          case 2:
            // Zero, negative and NaN values fail the comparison, so a bad value does not replace
            // an earlier one.
            if (const double resolution = ratio(value); resolution > 0)
              record->resolutionX = resolution;
            break;
          case 3:
            if (const double resolution = ratio(value); resolution > 0)
              record->resolutionY = resolution;
            break;
          default:
            record->resolutionUnit = VKIllustratorWholeNumber(VKParseDouble(value));
            break;
        }
        // Together with the single skip at the end of the loop this passes the closing tag, which
        // is one character longer for its slash: "<tiff:ImageWidth>" has 17 characters, its
        // closing tag 18.
        xmp->skip(length);
      } else {
        // Another tag makes the scan drop the rest of its line, so a wanted tag is found when no
        // unrelated one stands before it on the same line.
        while (!xmp->isAtEnd() && *xmp->currentBytes() != '\r' && *xmp->currentBytes() != '\n')
          xmp->skip(1);
      }
    }
    xmp->skip(1);
  }
  // The negated test also catches NaN, which a plain "<= 0" would let through.
  if (!(record->resolutionX > 0)) record->resolutionX = kPointsPerInch;
  if (!(record->resolutionY > 0)) record->resolutionY = kPointsPerInch;
  // Converted after the scan because the unit may follow the resolutions in the packet. 118.11
  // pixels per centimetre becomes about 300 per inch.
  if (record->resolutionUnit == kUnitCentimetres) {
    record->resolutionX *= kCentimetresPerInch;
    record->resolutionY *= kCentimetresPerInch;
  }
  return true;
}

}  // namespace vkReader

namespace {

// The serial of one place or raster block: its first picture counts it,
// the further ones share it.
struct PictureBlock {
  bool counted = false;
  int32_t serial = 0;
};

}  // namespace

namespace vkReader {

namespace {

// Turns the item's two corners back about its centre and stores the upright box, with the corner's
// shift as offset. For half a turn, an item from (0, 0) to (40, 20) has its top left moved to (40,
// 20), so the offsets are -40 and -20 and contentRect moves by them. Edges can end up in reverse
// order. Without rotation and skew nothing changes.
void rotateItem(VKAIPlacedRec *record) {
  if (record->rotation == 0 && record->skew == 0) return;
  VKRect &item = record->itemRect;
  const VKRect around = item;
  VKPoint topLeft = {item.left, item.top};
  VKPoint bottomRight = {item.right, item.bottom};
  VKRotatePointAboutRectCenter(&around, &topLeft, -record->rotation, -record->skew);
  VKRotatePointAboutRectCenter(&around, &bottomRight, -record->rotation, -record->skew);
  record->offsetX = item.left - topLeft.x;
  record->offsetY = item.top - topLeft.y;
  VKRectOffset(&record->contentRect, record->offsetX, record->offsetY);
  item = VKRect{topLeft.y, topLeft.x, bottomRight.y, bottomRight.x};
}

// Marked pictures count down and the others up, so the two sequences are kept apart: starting from
// 0, the first marked serial is -1 and the first other one 1. The counter moves once for a block,
// however many entries the block has.
void countSerial(PictureBlock *block, bool marked, int32_t *placedSerial, int32_t *markedSerial,
                 VKAIPlacedRec *record) {
  if (!block->counted) {
    block->counted = true;
    block->serial = marked ? --*markedSerial : ++*placedSerial;
  }
  record->serial = block->serial;
}

}  // namespace

// Hands a finished record to the frame as a picture box. Bounds, scales and offsets are copied as
// they are, so placeItemBounds and rotateItem must have run on the record; contentRect already
// includes the offsets.
void IllustratorReader::placeArtPicture(VKPageItem *frame, const VKAIPlacedRec *placed) {
  VKPlacedImageDescription image;
  image.path = placed->path;
  image.bounds = placed->contentRect;
  image.horizontalScale = placed->scaleX;
  image.verticalScale = placed->scaleY;
  image.rotation = placed->rotation;
  image.skew = placed->skew;
  image.horizontalOffset = placed->offsetX;
  image.verticalOffset = placed->offsetY;
  image.colorMode = placed->colorMode;
  image.horizontalResolution = placed->resolutionX;
  image.verticalResolution = placed->resolutionY;
  image.resolutionScales[0] = placed->matrix.a;
  image.resolutionScales[1] = placed->matrix.d;
  VKAddPicBoxToFrame(this, frame, 0, &image);
}

// Reads a place block. An entry starts with '[' and has a matrix, a box and then a path; other
// lines are dropped until the end marker. After the block it looks for an art dictionary and
// applies its XMP sizes to the last stored record.
void IllustratorReader::readPlacedArt(VKAIDrawState *state) {
  const bool marked = state != nullptr && (state->paintFlags & kVKArtMarked) != 0;
  PictureBlock block;
  while (tokens.currentText != nullptr && !tokens.currentText->isAtEnd()) {
    const int32_t next = tokens.skipWhitespace();
    if (next < 0) break;
    if (next != '[') {
      tokens.readToken(false);
      if (tokens.tokenBuffer[0] == 0) {
        // No token could be formed at this byte. Without the step the loop would stay on it.
        tokens.currentText->skip(1);
        continue;
      }
      if (sameToken(tokens.tokenBuffer, "%AI5_EndPlace")) break;
      // The version condition is not evaluated: its marker is passed and the lines inside are read
      // like the rest of the block.
      if (sameToken(tokens.tokenBuffer, "%AI17_Begin_Content_if_version_gt:") ||
          sameToken(tokens.tokenBuffer, "%AI17_End_Versioned_Content"))
        continue;
      if (sameToken(tokens.tokenBuffer, "%AI26_BeginPlacedObjectPreview")) {
        // A preview is skipped as a whole, so a '[' line inside it is not taken for a picture
        // entry of this block.
        while (!tokens.currentText->isAtEnd()) {
          tokens.skipLine();
          const int64_t start = tokens.currentText->position();
          tokens.readToken(false);
          if (sameToken(tokens.tokenBuffer, "%AI26_EndPlacedObjectPreview")) break;
          // When the read moved nothing, one byte is stepped over so that the search for the end
          // marker keeps advancing.
          if (tokens.currentText->position() == start) tokens.currentText->skip(1);
        }
        tokens.skipLine();
        continue;
      }
      if (sameToken(tokens.tokenBuffer, "%%FileType:")) tokens.readToken(false);
      tokens.skipLine();
      continue;
    }

    tokens.currentText->skip(1);
    VKAIPlacedRec record;
    record.scaleX = record.scaleY = 1.0;
    tokens.readMatrix(&record.matrix);
    if (tokens.skipWhitespace() == ']') tokens.currentText->skip(1);
    tokens.skipWhitespace();
    VKRect box;
    tokens.readBoundingBox(&box);
    const double boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
    // The picture's own box starts at 0, 0 and keeps the size alone; its place on the page lives
    // in itemRect. The pixel sizes set from the box are provisional, and XMP values can replace
    // them.
    record.contentRect = VKRect{0, 0, boxHeight, boxWidth};
    record.pixelWidth = VKIllustratorWholeNumber(boxWidth + 0.5);
    record.pixelHeight = VKIllustratorWholeNumber(boxHeight + 0.5);
    tokens.skipLine();

    VKRect mapped = box;
    VKMatrixApplyToRect(&record.matrix, &mapped, true);
    record.transformedRect = mapped;
    VKRect &item = record.itemRect;
    // Flips the vertical axis: a mapped top of 100 and bottom of 300 become -300 and -100. The
    // offset below then adds the area's top; with 800 the item runs from 500 to 700, still 200
    // high.
    item = VKRect{-mapped.bottom, mapped.left, -mapped.top, mapped.right};
    if (const VKAIPositionRec *area = findRecordIntersecting(&item)) {
      record.positionIndex = area->index;
      VKRectOffset(&item, -area->bounds.left, area->bounds.top);
    } else {
      record.positionIndex = 1;
      VKRectOffset(&item, -cropMarks.left, cropMarks.bottom);
    }
    countSerial(&block, marked, &placedSerial, &markedPlacedSerial, &record);
    placeItemBounds(&record, &mapped);
    rotateItem(&record);

    tokens.readParenString(stringBuffer);
    tokens.skipLine();
    // An entry without a path gets no frame and no record, although its serial has been taken
    // already.
    if (stringBuffer[0] == 0) continue;
    // Only the "%%IncludeFile:" comment is taken here: what else follows a
    // linked entry (the next entry, the block's end) is left to the loop.
    tokens.skipWhitespace();
    const bool included = tokens.textContinuesWith("%%IncludeFile:", false);
    VKUTF8ToUniStr(stringBuffer, &record.path);
    VKUniStrWindowsToPOSIXPath(&record.path);
    if (included) {
      record.placeFlags |= kVKAIPlacedIncluded;
      const std::u16string path(record.path.units, VKUniStrLength(&record.path));
      if (isDocumentFile(path)) record.placeFlags |= kVKAIPlacedDocumentFile;
      tokens.skipLine();
    } else {
      record.placeFlags |= kVKAIPlacedNoSource;
    }

    VKAIDrawState picture;
    picture.paintFlags = static_cast<uint8_t>((marked ? kVKArtMarked : 0) | kVKArtPlacedPicture);
    VKPDFPlaceImageFrame(this, this, &picture, &record);
    releaseDrawState(&picture);
    // Stored after the frame call, so the list holds the record as that call leaves it.
    addPlacedRecord(&record);
  }

  // The art dictionary after the block: the XMP sizes of an embedded file.
  tokens.skipWhitespace();
  // The dictionary has to follow in exactly this sequence: its heading, an XMLUID entry, then a
  // Binary block. At the first mismatch the method returns, and the record keeps the sizes taken
  // from its box.
  if (!tokens.textContinuesWith("%_/ArtDictionary", true)) return;
  tokens.readToken(false);
  tokens.skipLine();
  tokens.readToken(false);
  if (!sameToken(tokens.tokenBuffer, "%_/XMLUID")) return;
  tokens.skipLine();
  tokens.readToken(false);
  tokens.skipLine();
  tokens.readToken(false);
  if (!sameToken(tokens.tokenBuffer, "%_/Binary")) return;
  tokens.readToken(false);
  VKData *xmp = readDataBlock("%_;");
  if (xmp == nullptr) return;
  VKData *list = privateData != nullptr ? privateData->placedList.get() : nullptr;
  if (list != nullptr && list->count() > 0) {
    // addPlacedRecord appends, so the newest record is at the end. It is changed in the list
    // itself, because the record variable of the loop is gone by now.
    auto *last = reinterpret_cast<VKAIPlacedRec *>(list->bytes()) + list->count() - 1;
    readPlacedXMPSizes(xmp, last);
  }
  // readDataBlock hands over a plain pointer, so the reference is given up here once the sizes
  // have been copied out.
  xmp->release();
  tokens.skipWhitespace();
  if (tokens.textContinuesWith("%_; (AI12 Placed XMP Data)", true)) {
    tokens.skipLine();
    tokens.readToken(false);
    if (sameToken(tokens.tokenBuffer, "%_/XMLUID")) {
      tokens.readToken(false);
      tokens.readParenString(stringBuffer);
    }
  }
}

// Reads a raster block in which order matters: a source line in parentheses sets the path and
// counts the separations, a '[' header line uses both to make the record and frame, and
// "%%BeginData:" fills that frame with pixels.
void IllustratorReader::readRaster(VKAIDrawState *state) {
  const bool marked = state != nullptr && (state->paintFlags & kVKArtMarked) != 0;
  PictureBlock block;
  bool headerFlag = false;
  int32_t separations = 0;
  char source[kTextLimit + 2] = {};
  VKAIPlacedRec record;
  // The frame waiting for pixels. A header line sets it and the data block clears it, so a second
  // data block cannot overwrite a picture already filled.
  VKPageItem *rasterFrame = nullptr;

  // The pixel data of a "%%BeginData:" block.
  auto readData = [&]() {
    tokens.skipWhitespace();
    const double declared = tokens.readNumber();
    tokens.skipWhitespace();
    // Counting starts here because the declared size includes the "XI" operator and the line end
    // after it. With 1000 declared and "XI" plus one line end read, 997 bytes remain.
    const int64_t noted = tokens.currentText->position();
    if (tokens.textContinuesWith("XI", true)) {
      tokens.currentText->skip(2);
      while (!tokens.currentText->isAtEnd() && (*tokens.currentText->currentBytes() == '\r' ||
                                                *tokens.currentText->currentBytes() == '\n'))
        tokens.currentText->skip(1);
    }
    // The bounds keep the cast within 64 bits; a NaN or negative size fails them and counts as 0.
    int64_t remaining = declared > 0 && declared < 9.0e18 ? static_cast<int64_t>(declared) : 0;
    remaining -= tokens.currentText->position() - noted;
    // A copy, because pixelDataSize may rewrite the mode while the record must keep its own.
    int32_t colorMode = record.colorMode;
    const int64_t size =
        pixelDataSize(&colorMode, record.pixelWidth, record.pixelHeight, record.separationCount);
    if (rasterFrame != nullptr && rasterFrame->record.graphicContent) {
      VKPicBoxRec &picture = rasterFrame->record.graphicContent->record;
      // The pixels lie within the declared block and the text.
      int64_t available = tokens.currentText->length() - tokens.currentText->position();
      if (remaining < available) available = remaining;
      VKRef<VKData> tiff;
      // Rejects 0 and -1 from pixelDataSize as well as data shorter than the picture needs, so the
      // bytes copied below lie inside the text.
      if (size > 0 && size <= available) {
        VKTIFFWriterState writer;
        writer.width = record.pixelWidth;
        writer.height = record.pixelHeight;
        writer.colorMode = colorMode;
        // The pixel data size counts 8 bits a sample (1 for bitmaps): the
        // TIFF holds just those bytes, never an area left unwritten.
        writer.bitsPerSample = colorMode == kVKTIFFModeBitmap ? 1 : 8;
        const VKRect &item = record.itemRect;
        if (width(item) != 0)
          writer.xResolution = width(record.contentRect) / width(item) * kPointsPerInch;
        if (height(item) != 0)
          writer.yResolution = height(record.contentRect) / height(item) * kPointsPerInch;
        // A Lab raster's samples are L*, a* and b*: the TIFF says so, where
        // taking them as RGB samples would draw colours the art never had
        // (the flag changes nothing for the other modes).
        VKTIFFSetUpDirectory(&writer, colorMode == kVKTIFFModeLab ? 1 : 0);
        // Without an output the TIFF stays empty and the placeholder below is used. The pixel
        // bytes are skipped in both cases.
        if (writer.output) {
          VKTIFFWriteHeader(&writer);
          VKTIFFReserveImageData(&writer);
          VKTIFFPutBytes(&writer, tokens.currentText->currentBytes(), size);
          tiff = writer.output;
        }
        tokens.currentText->skip(size);
        // Keeps the later skip from passing the same pixels twice.
        remaining -= size;
      }
      picture.imageData = VKRef<VKData>();
      if (tiff) {
        picture.imageData = tiff;
        picture.fileSize = tiff->length();
        if (VKReadImageHeaderInfo(tiff.get(), &picture.imageInfo, VKFileTypeCode("TIFF"))) {
          const VKImageInfo &info = picture.imageInfo;
          if (info.pixelWidth != 0 && info.horizontalResolution != 0) {
            picture.contentBounds.left = 0;
            // Pixels divided by pixels per inch give inches, and 72 turns them into points: 600
            // pixels at 300 per inch are 144 points wide.
            picture.contentBounds.right =
                info.pixelWidth / info.horizontalResolution * kPointsPerInch;
          }
          if (info.pixelHeight != 0 && info.verticalResolution != 0) {
            picture.contentBounds.top = 0;
            picture.contentBounds.bottom =
                info.pixelHeight / info.verticalResolution * kPointsPerInch;
          }
        }
      } else {
        // Too little pixel data, or none that fits an image: a placeholder.
        picture.imageData = VKRef<VKData>::adopt(
            VKMakePlaceholderImage(record.pixelWidth, record.pixelHeight, nullptr));
      }
      rasterFrame = nullptr;
    }
    // The rest of the declared data is passed before markers are searched, so bytes that happen to
    // look like a marker do not end the block early.
    if (remaining > 0) tokens.currentText->skip(remaining);
    while (!tokens.currentText->isAtEnd()) {
      if (tokens.textContinuesWith("%%EndData", true)) {
        tokens.skipLiteral("%%EndData");
        return false;
      }
      if (tokens.textContinuesWith("%AI5_EndRaster", true)) {
        tokens.skipLiteral("%AI5_EndRaster");
        // True tells the outer loop that the raster is over; the end of the text counts as that
        // too. After "%%EndData" the result is false and reading goes on.
        return true;
      }
      tokens.currentText->skip(1);
    }
    return true;
  };

  while (tokens.currentText != nullptr && !tokens.currentText->isAtEnd()) {
    int32_t next = tokens.skipWhitespace();
    if (next < 0) break;
    if (next == '%') {
      const int64_t start = tokens.currentText->position();
      tokens.readToken(false);
      if (sameToken(tokens.tokenBuffer, "%AI5_EndRaster")) return;
      if (sameToken(tokens.tokenBuffer, "%%BeginData:")) {
        if (readData()) return;
        continue;
      }
      // Any other comment is looked at again below as a whole line.
      tokens.currentText->seek(start);
    }
    if (next == '(') {
      tokens.readParenString(source);
      tokens.skipLine();
      if (source[0] == 0) continue;
      // Such a path is dropped, so the header lines after it are flagged as having no source.
      if (VKHasPrefix(source, "/private/", true)) source[0] = 0;
      tokens.skipPrefixMark();
      separations = 0;
      if (tokens.textContinuesWith("/DeviceGray", true) ||
          tokens.textContinuesWith("/DeviceRGB", true) ||
          tokens.textContinuesWith("/DeviceCMYK", true) || tokens.textContinuesWith("/Lab", true)) {
        tokens.skipLine();
        tokens.skipPrefixMark();
      } else {
        // The character after '[' tells the two kinds of line apart: without a space it is a
        // separation of the colour space, with a space it is the matrix of a raster header line.
        while (!tokens.currentText->isAtEnd() && tokens.textContinuesWith("[", false) &&
               tokens.currentText->length() - tokens.currentText->position() > 1 &&
               tokens.currentText->currentBytes()[1] != ' ') {
          tokens.readToken(false);
          VKAIColorRec color;
          while (!tokens.currentText->isAtEnd()) {
            tokens.readToken(false);
            // The first token that is no number ends the components and is the colour model. The
            // values 0 1 1 0 followed by "/DeviceCMYK" give four components and the tag "CMYK".
            if (tokens.tokenBuffer[0] == 0 || !VKIsNumberString(tokens.tokenBuffer)) break;
            if (color.componentCount < kMaxComponents)
              color.components[color.componentCount++] = VKParseDouble(tokens.tokenBuffer);
          }
          ++separations;
          const char *model = sameToken(tokens.tokenBuffer, "/DeviceCMYK")   ? "CMYK"
                              : sameToken(tokens.tokenBuffer, "/Lab")        ? "LABC"
                              : sameToken(tokens.tokenBuffer, "/DeviceRGB")  ? "RGBC"
                              : sameToken(tokens.tokenBuffer, "/DeviceGray") ? "GRAY"
                              : sameToken(tokens.tokenBuffer, "/DeviceHSB")  ? "HSBC"
                                                                             : nullptr;
          if (model != nullptr) std::memcpy(color.modelTag, model, 4);
          tokens.readParenString(color.name);
          tokens.readToken(false);
          if (sameToken(tokens.tokenBuffer, "/Separation")) color.flags |= kVKAIColorCustom;
          color.flags |= kVKAIColorUsed | kVKAIColorRasterSpace;
          // Here a known name is overwritten with the raster's values, while the header lists
          // leave an existing record as it is.
          if (VKAIColorRec *held = findColor(&color)) {
            *held = color;
          } else {
            if (colorList == nullptr)
              colorList =
                  new VKData(sizeof(VKAIColorRec), 0, kColorListCapacity, kListGrowStep, true);
            auto *slot = static_cast<VKAIColorRec *>(colorList->appendElements(1, false));
            if (slot != nullptr) *slot = color;
          }
          tokens.skipLine();
          tokens.skipPrefixMark();
        }
      }
      continue;
    }
    next = tokens.skipWhitespace();
    if (next == '[') {
      // A raster header line.
      tokens.currentText->skip(1);
      // Starts afresh for this header line. readData works on this same variable, so it sees the
      // sizes and colour mode of the latest header.
      record = VKAIPlacedRec();
      record.separationCount = separations;
      record.scaleX = record.scaleY = 1.0;
      tokens.readMatrix(&record.matrix);
      if (tokens.skipWhitespace() == ']') tokens.currentText->skip(1);
      // Once a line ended in "Xh", the following header lines have a box between matrix and size.
      // It is read just to reach the numbers behind it.
      if (headerFlag) {
        VKRect unused;
        tokens.readBoundingBox(&unused);
      }
      // The two reads run in the order written. As arguments of one function call their order
      // would not be fixed, and the sizes could be swapped.
      const double pixelsWide = tokens.readNumber(), pixelsHigh = tokens.readNumber();
      record.contentRect = VKRect{0, 0, pixelsHigh, pixelsWide};
      record.pixelWidth = VKIllustratorWholeNumber(pixelsWide + 0.5);
      record.pixelHeight = VKIllustratorWholeNumber(pixelsHigh + 0.5);
      VKRect mapped = record.contentRect;
      VKMatrixApplyToRect(&record.matrix, &mapped, true);
      record.transformedRect = mapped;
      VKRect &item = record.itemRect;
      item = mapped;
      if (const VKAIPositionRec *area = findRecordIntersecting(&item)) {
        record.positionIndex = area->index;
        item.top = area->bounds.top - mapped.top;
        item.bottom = item.top + height(mapped);
        item.left = mapped.left - area->bounds.left;
        // Right and bottom are rebuilt from the mapped size, so moving the item into its area does
        // not resize it.
        item.right = item.left + width(mapped);
      } else {
        record.positionIndex = 1;
        VKRectOffset(&item, -cropMarks.left, cropMarks.bottom);
      }
      countSerial(&block, marked, &placedSerial, &markedPlacedSerial, &record);
      placeItemBounds(&record, &mapped);
      rotateItem(&record);
      // Worked out after rotateItem, since it needs the final item box: 600 pixels across 144
      // points give 600 / 144 * 72 = 300 per inch. A zero width leaves the record's default.
      if (width(item) != 0)
        record.resolutionX = width(record.contentRect) / width(item) * kPointsPerInch;
      if (height(item) != 0)
        record.resolutionY = height(record.contentRect) / height(item) * kPointsPerInch;
      // Replaces the scale taken from the matrix. The resolution above already carries the size:
      // 600 / 300 * 72 is 144 points, and 144 / 144 makes the scale 1.
      if (record.resolutionX != 0 && width(record.contentRect) != 0)
        record.scaleX =
            width(item) / (width(record.contentRect) / record.resolutionX * kPointsPerInch);
      if (record.resolutionY != 0 && height(record.contentRect) != 0)
        record.scaleY =
            height(item) / (height(record.contentRect) / record.resolutionY * kPointsPerInch);
      record.bitsPerComponent = VKIllustratorWholeNumber(tokens.readNumber());
      tokens.readToken(false);
      // An "Xh" line makes no frame and no record. It has still counted the block's serial, which
      // the next header line shares.
      if (sameToken(tokens.tokenBuffer, "Xh")) {
        headerFlag = true;
        continue;
      }
      // Stays 0 if the token holds no integer, which selects colour mode 4 below.
      int32_t imageType = 0;
      VKParseInt(tokens.tokenBuffer, &imageType);
      record.alphaCount = VKIllustratorWholeNumber(tokens.readNumber());
      record.headerValue = VKIllustratorWholeNumber(tokens.readNumber());
      // Separations outrank the image type: one gives mode 6 and four give mode 9, the range
      // pixelDataSize counts by separation.
      if (separations > 0) {
        record.colorMode = separations + 5;
      } else {
        switch (imageType) {
          case 1:
            // Image type 1 covers bitmaps and greys, so the bit depth decides: 1 bit gives mode 1
            // with padded rows, other depths mode 2 with a byte for each pixel.
            record.colorMode = record.bitsPerComponent == 1 ? 1 : 2;
            break;
          case 2:
            record.colorMode = 311;
            break;
          case 3:
            record.colorMode = 3;
            break;
          default:
            record.colorMode = 4;
            break;
        }
      }
      tokens.skipLine();
      tokens.skipPrefixMark();
      VKUTF8ToUniStr(source, &record.path);
      VKUniStrWindowsToPOSIXPath(&record.path);
      if (source[0] == 0) record.placeFlags |= kVKAIPlacedNoSource;
      VKAIDrawState picture;
      picture.paintFlags = static_cast<uint8_t>((marked ? kVKArtMarked : 0) | kVKArtRasterPicture);
      // Kept for the data block that follows; a null frame means its bytes are skipped without
      // being stored.
      rasterFrame = VKPDFPlaceImageFrame(this, this, &picture, &record);
      releaseDrawState(&picture);
      addPlacedRecord(&record);
      continue;
    }
    tokens.readToken(false);
    // Behind a "%_" prefix the real keyword is the next token, so the data and end markers are
    // tested again here for lines that carry the prefix.
    if (sameToken(tokens.tokenBuffer, "%_")) tokens.readToken(false);
    if (sameToken(tokens.tokenBuffer, "%%BeginData:")) {
      if (readData()) return;
      continue;
    }
    if (sameToken(tokens.tokenBuffer, "%AI5_EndRaster")) return;
    if (tokens.tokenBuffer[0] == 0 && !tokens.currentText->isAtEnd()) tokens.currentText->skip(1);
    tokens.skipLine();
  }
}

}  // namespace vkReader
