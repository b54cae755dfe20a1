/*
 * Fills the document record from a chunk of tagged fields, starting from the header's defaults.
 * The constructor finds the chunk and hands its remaining byte count to readFields, which reads
 * one tag at a time and subtracts what each field consumed. Field order matters: the page entry
 * count must come before the page chunk list, and the page counts are derived from values already
 * read. Fields that are absent leave their defaults in place.
 */
#include "engine/readers/publisher/PubRecord.h"

#include <algorithm>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/PubHeader.h"

namespace {

namespace recordField = vkPublisherRecordField;

// Page arithmetic is done in 64 bits and saturated here, so that extreme stored counts cannot
// overflow a signed 32-bit subtraction or addition.
int32_t clamped(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// The codes do not follow the order of the stored values: 0 gives 3 and 3 gives 1. A value without
// a case, such as 5, returns the caller's current code, so passing the record's own code leaves it
// unchanged.
int32_t PubRecord::unitCodeFor(int32_t value, int32_t current) {
  switch (value) {
    case 0:
      return 3;
    case 1:
      return 6;
    case 2:
      return 2;
    case 3:
      return 1;
    case 8:
      return 8;
    case 11:
      return 5;
    default:
      return current;
  }
}

PubRecord::PubRecord(MSPubReader *reader) {
  if (reader == nullptr || reader->header() == nullptr || reader->stream() == nullptr) return;
  const int64_t number = reader->header()->recordChunk;
  // Chunk number 0 means that the header names no record; then, as when the seek fails, the object
  // keeps its defaults.
  if (number == 0 || !reader->seekChunk(number)) return;
  const auto length = static_cast<int32_t>(reader->stream()->next32());
  // The stored length includes its own four bytes, so a length of 100 leaves 96 bytes of fields. A
  // length with the top bit set becomes negative in the cast and is ignored.
  if (length > 0) readFields(reader, int64_t{length} - 4);
}

void PubRecord::readFields(MSPubReader *reader, int64_t left) {
  VKByteCursor *stream = reader->stream();
  // Both limits are needed: the byte count stops at the end of the record, and the stream check
  // stops a record whose length runs past the data.
  while (left > 0 && !MSPubFieldReader::atEnd(stream)) {
    int32_t id = 0;
    const int16_t type = reader->fields().readTag(&id);
    left -= 2;
    switch (id) {
      case recordField::kPageChunks: {
        // Without a positive entry count read earlier, or with a type that is not a list, the
        // field is skipped whole so that the next tag is still found.
        if (pageEntryCount < 1 ||
            (type != MSPubReader::kListType && type != MSPubReader::kOtherListType)) {
          left -= reader->fields().skipField(type, nullptr, nullptr);
          break;
        }
        // The list's length bounds its elements (2 bytes each at least).
        const int64_t start = stream->position();
        const auto listLength = static_cast<int32_t>(stream->next32());
        const int64_t end = start + MSPubFieldReader::blockBytes(listLength);
        const int64_t room = std::min(end, stream->length()) - stream->position();
        // The entry count comes from the file, so the bytes present cap it before memory is
        // allocated: 50 entries claimed with 36 bytes of room give 18. The lower bound turns
        // negative room into an empty list.
        const int64_t count = std::max<int64_t>(0, std::min<int64_t>(pageEntryCount, room / 2));
        pageChunks.assign(static_cast<size_t>(count), 0);
        for (int64_t i = 0; i < count && stream->position() < end; ++i) {
          const int16_t elementType = reader->fields().readTag(nullptr);
          if (elementType == MSPubReader::kReferenceType ||
              elementType == MSPubReader::kOtherReferenceType) {
            // Slots whose element is not a reference keep the 0 they were assigned above.
            pageChunks[static_cast<size_t>(i)] = static_cast<int32_t>(stream->next32());
          } else {
            reader->fields().skipField(type, nullptr, nullptr);
          }
        }
        // Elements that overran the list do not move the fields after it.
        stream->moveTo(end);
        left -= MSPubFieldReader::blockBytes(listLength);
        break;
      }
      case recordField::kPageSize: {
        if (!MSPubFieldReader::isBlockType(type)) {
          left -= reader->fields().skipField(type, nullptr, nullptr);
          break;
        }
        // The pair starts as the current size in file units (8.5 inches is 7772400), so a value
        // that readPair leaves alone converts back to the size it had.
        double width = pageWidth * unitsPerInch;
        double height = pageHeight * unitsPerInch;
        left -= MSPubFieldReader::blockBytes(reader->fields().readPair(&width, &height));
        pageWidth = width / unitsPerInch;
        pageHeight = height / unitsPerInch;
        break;
      }
      default: {
        // Scalars come through the field's type: 16-bit for types 2 and 3
        // (the measurement unit among them), 32-bit for type 4; flags carry their value
        // in the type.
        int32_t value = 0;
        left -= reader->fields().skipField(type, nullptr, &value);
        // Any type other than the true type reads as false, so a field that is present can also
        // clear a flag.
        const bool flag = type == MSPubReader::kTrueType;
        switch (id) {
          case recordField::kPageEntryCount:
            pageEntryCount = documentPageCount = value;
            break;
          case recordField::kFlag6:
            flag6 = flag;
            break;
          case recordField::kFlag9:
            flag9 = flag;
            break;
          case recordField::kFacingPages:
            facingPages = flag;
            break;
          case recordField::kFlag12:
            flag12 = flag;
            break;
          case recordField::kFlag13:
            flag13 = flag;
            break;
          case recordField::kFlag46:
            flag46 = flag;
            break;
          case recordField::kPageIndex:
            // Positive stored indexes count from 1 and become zero-based, so 3 gives 2; zero and
            // negative values stay as stored.
            pageIndex = value > 0 ? value - 1 : value;
            break;
          case recordField::kMeasurementUnit:
            measurementUnitValue = value;
            measurementUnit = unitCodeFor(value, measurementUnit);
            break;
          case recordField::kValue21:
            value21 = value / static_cast<double>(unitsPerInch);
            break;
          case recordField::kExtraPageCount:
            extraPageCount = value;
            documentPageCount = clamped(int64_t{documentPageCount} - value);
            break;
          case recordField::kMasterPageCount:
            masterPageCount = value;
            // Recomputed from the entry count rather than from the running document count, so
            // extra pages already subtracted are not taken off twice: 7 entries, 1 master and 2
            // extra pages give 7 - 1 - 2 + 1 = 5.
            documentPageCount = clamped(int64_t{pageEntryCount} - value - extraPageCount + 1);
            if (masterPageCount < 1) masterPageCount = 1;
            if (documentPageCount < 1) documentPageCount = 1;
            pageIndex = clamped(int64_t{pageIndex} + value);
            break;
          case recordField::kPrintBlockChunk:
            printBlockChunk = value;
            break;
          case recordField::kBulletSectionChunk:
            bulletSectionChunk = value;
            break;
          case recordField::kValue17:
            value17 = value;
            break;
          case recordField::kValue20:
            value20 = value;
            break;
          case recordField::kValue23:
            value23 = value;
            break;
          case recordField::kBorderSectionChunk:
            borderSectionChunk = value;
            break;
          case recordField::kValue25:
            value25 = value;
            break;
          case recordField::kValue26:
            value26 = value;
            break;
          case recordField::kValue27:
            value27 = value;
            break;
          case recordField::kChunkNumberBlock:
            chunkNumberBlock = value;
            break;
          case recordField::kColourSectionChunk:
            colourSectionChunk = value;
            break;
          case recordField::kValue40:
            value40 = value;
            break;
          case recordField::kValue43:
            value43 = value;
            break;
          default:
            break;
        }
        break;
      }
    }
  }
}
