#include "engine/readers/publisher/PubRecord.h"

#include <algorithm>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/PubHeader.h"

namespace {

int32_t clamped(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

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
  if (number == 0 || !reader->seekChunk(number)) return;
  const auto length = static_cast<int32_t>(reader->stream()->next32());
  if (length > 0) readFields(reader, int64_t{length} - 4);
}

void PubRecord::readFields(MSPubReader *reader, int64_t left) {
  VKByteCursor *stream = reader->stream();
  while (left > 0 && !MSPubReader::atEnd(stream)) {
    int32_t id = 0;
    const int16_t type = reader->readTag(&id);
    left -= 2;
    switch (id) {
      case 2: {
        if (pageEntryCount < 1 ||
            (type != MSPubReader::kListType && type != MSPubReader::kOtherListType)) {
          left -= reader->skipField(type, nullptr, nullptr);
          break;
        }
        // The list's length bounds its elements (2 bytes each at least).
        const int64_t start = stream->position();
        const auto listLength = static_cast<int32_t>(stream->next32());
        const int64_t end = start + MSPubReader::blockBytes(listLength);
        const int64_t room = std::min(end, stream->length()) - stream->position();
        const int64_t count = std::max<int64_t>(0, std::min<int64_t>(pageEntryCount, room / 2));
        pageChunks.assign(static_cast<size_t>(count), 0);
        for (int64_t i = 0; i < count && stream->position() < end; ++i) {
          const int16_t elementType = reader->readTag(nullptr);
          if (elementType == 13 || elementType == 14) {
            pageChunks[static_cast<size_t>(i)] = static_cast<int32_t>(stream->next32());
          } else {
            reader->skipField(type, nullptr, nullptr);
          }
        }
        // Elements that overran the list do not move the fields after it.
        stream->moveTo(end);
        left -= MSPubReader::blockBytes(listLength);
        break;
      }
      case 18: {
        if (!MSPubReader::isBlockType(type)) {
          left -= reader->skipField(type, nullptr, nullptr);
          break;
        }
        double width = pageWidth * unitsPerInch;
        double height = pageHeight * unitsPerInch;
        left -= MSPubReader::blockBytes(reader->readPair(&width, &height));
        pageWidth = width / unitsPerInch;
        pageHeight = height / unitsPerInch;
        break;
      }
      default: {
        // Scalars come through the field's type: 16-bit for types 2 and 3
        // (field 16 among them), 32-bit for type 4; flags carry their value
        // in the type.
        int32_t value = 0;
        left -= reader->skipField(type, nullptr, &value);
        const bool flag = type == 1;
        switch (id) {
          case 1:
            pageEntryCount = documentPageCount = value;
            break;
          case 6:
            flag6 = flag;
            break;
          case 9:
            flag9 = flag;
            break;
          case 11:
            facingPages = flag;
            break;
          case 12:
            flag12 = flag;
            break;
          case 13:
            flag13 = flag;
            break;
          case 46:
            flag46 = flag;
            break;
          case 15:
            pageIndex = value > 0 ? value - 1 : value;
            break;
          case 16:
            value16 = value;
            code16 = unitCodeFor(value, code16);
            break;
          case 21:
            value21 = value / static_cast<double>(unitsPerInch);
            break;
          case 44:
            extraPageCount = value;
            documentPageCount = clamped(int64_t{documentPageCount} - value);
            break;
          case 45:
            masterPageCount = value;
            documentPageCount = clamped(int64_t{pageEntryCount} - value - extraPageCount + 1);
            if (masterPageCount < 1) masterPageCount = 1;
            if (documentPageCount < 1) documentPageCount = 1;
            pageIndex = clamped(int64_t{pageIndex} + value);
            break;
          case 3:
            value3 = value;
            break;
          case 4:
            value4 = value;
            break;
          case 17:
            value17 = value;
            break;
          case 20:
            value20 = value;
            break;
          case 23:
            value23 = value;
            break;
          case 24:
            value24 = value;
            break;
          case 25:
            value25 = value;
            break;
          case 26:
            value26 = value;
            break;
          case 27:
            value27 = value;
            break;
          case 32:
            chunkNumberBlock = value;
            break;
          case 34:
            colourSectionChunk = value;
            break;
          case 40:
            value40 = value;
            break;
          case 43:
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

int32_t PubRecord::printBlockChunk() const { return value3; }
int32_t PubRecord::borderSectionChunk() const { return value24; }
int32_t PubRecord::bulletSectionChunk() const { return value4; }
