#include "engine/readers/publisher/PubPrintBlock.h"

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/PubRecord.h"

using namespace vkPublisherPrintField;

int PubPrintBlock::flagForField(int32_t id) {
  switch (id) {
    case kPrintFlag4:
      return 2;
    case kPrintFlag5:
      return 4;
    case kPrintFlag6:
      return 3;
    case kPrintFlag7:
      return 5;
    case kPrintFlag8:
      return 6;
    case kPrintFlag9:
      return 7;
    case kPrintFlag10:
      return 8;
    case kPrintFlag22:
      return 9;
    case kPrintFlag23:
      return 10;
    case kPrintFlag24:
      return 11;
    case kPrintFlag26:
      return 12;
    case kPrintFlag27:
      return 13;
    case kPrintFlag30:
      return 14;
    case kPrintFlag17:
      return 15;
    case kOnePagePerSheet:
      return 16;
    case kPrintFlag29:
      return 17;
    default:
      return 0;
  }
}

PubPrintBlock::PubPrintBlock(MSPubReader *reader) {
  PubRecord *record = reader != nullptr ? reader->record() : nullptr;
  if (record == nullptr || reader->stream() == nullptr) return;
  sheetWidth = record->pageWidth;
  sheetHeight = record->pageHeight;
  const int32_t number = record->printBlockChunk;
  if (number == 0 || !reader->seekChunk(number)) return;
  VKByteCursor *stream = reader->stream();
  const auto length = static_cast<int32_t>(stream->next32());
  if (length < 1) return;
  int64_t left = int64_t{length} - 4;
  while (left >= 1 && !MSPubFieldReader::atEnd(stream)) {
    int32_t id = 0;
    const int16_t type = reader->fields().readTag(&id);
    left -= 2;
    // A flag field carries no value: its type (false or true) is the flag.
    // A flag's field of any other type does carry a value, and is skipped by
    // that type below like any field: taken as consuming nothing, its value
    // would be read as the tags of the fields after it.
    if (const int flag = flagForField(id);
        flag != 0 && (type == MSPubReader::kFalseType || type == MSPubReader::kTrueType)) {
      flags_[flag - 1] = type == MSPubReader::kTrueType ? 1 : 0;
      continue;
    }
    if ((id == kPrintPair1 || id == kPrintMargins) && MSPubFieldReader::isBlockType(type)) {
      double *pair = id == kPrintPair1 ? pair1 : margins;
      double first = pair[0] * PubRecord::kUnitsPerInch;
      double second = pair[1] * PubRecord::kUnitsPerInch;
      left -= MSPubFieldReader::blockBytes(reader->fields().readPair(&first, &second));
      pair[0] = first / PubRecord::kUnitsPerInch;
      pair[1] = second / PubRecord::kUnitsPerInch;
      continue;
    }
    // The ink chunk number and the two resolution numbers are read through
    // their stored type, as the other fields are skipped: a file storing one
    // in another width than the usual 32 or 16 bits keeps the fields after
    // it in step.
    int32_t value = 0;
    left -= reader->fields().skipField(type, nullptr, &value);
    if (id == kInkChunk) {
      inkChunkNumber = value;
      reader->colourReader().setInkChunkNumber(value);
    } else if (id == kResolution34) {
      number34 = value;
    } else if (id == kResolution35) {
      number35 = value;
    }
  }
}
