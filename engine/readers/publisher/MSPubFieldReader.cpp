// The Contents record primitives of the Publisher parser: field tags, the
// payload sizes of the field types, chunk-index entries, pairs and strings.

#include <algorithm>
#include <cmath>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/publisher/MSPubFieldReader.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/library/PubText.h"

namespace {

// The payload size of a field type without a length; -1 for block types.
int32_t payloadSize(int16_t type) {
  switch (type) {
    case MSPubReader::kByteFlagType:
    case MSPubReader::kInt16Type:
      return 2;
    case MSPubReader::kInt32Type:
    case 11:
    case MSPubReader::kReferenceType:
    case MSPubReader::kOtherReferenceType:
    case MSPubReader::kIndexValueType:
      return 4;
    case 5:
    case 12:
      return 8;
    case 6:
      return 12;
    case 7:
      return 16;
    case 8:
      return 20;
    case 9:
      return 24;
    case 10:
      return 32;
    case 16:
    case MSPubReader::kBlockType:
    case MSPubReader::kListType:
    case MSPubReader::kOtherBlockType:
    case MSPubReader::kOtherListType:
    case 24:
      return -1;
    default:
      return 0;
  }
}

// The units a string of the given length holds, cut at what the stream has.
int64_t unitsAvailable(VKByteCursor *stream, int32_t length) {
  // The length counts its own 4 bytes and an odd last byte makes no unit, so a length of 11 gives
  // (11 - 4) / 2 = 3 units. With only 5 bytes left in the stream the answer is 2.
  const int64_t units = (int64_t{length} - 4) / 2;
  const int64_t left = (stream->length() - stream->position()) / 2;
  return std::max<int64_t>(0, std::min(units, left));
}

}  // namespace

bool MSPubFieldReader::atEnd(const VKByteCursor *stream) {
  // A tag takes two bytes, so one leftover byte already counts as the end.
  return stream == nullptr || stream->position() + 2 > stream->length();
}

VKByteCursor *MSPubFieldReader::streamOr(VKByteCursor *stream) const {
  return stream != nullptr ? stream : reader_.stream();
}

int16_t MSPubFieldReader::readTag(int32_t *fieldId) { return readTagFrom(nullptr, fieldId); }

int16_t MSPubFieldReader::readTagFrom(VKByteCursor *from, int32_t *fieldId) {
  VKByteCursor *current = reader_.stream();
  VKByteCursor *source = from != nullptr ? from : current;
  // The id is cleared before the null check, so a caller without a stream sees field 0 and type 0
  // and not an old value.
  if (fieldId != nullptr) *fieldId = 0;
  if (source == nullptr) return 0;
  // Tags are read in the current stream's order.
  const VKByteOrder order = source->order();
  // A cursor over held bytes may have another order than the current stream. The order is borrowed
  // for the tag alone and put back below, so payloads are still read in the cursor's own order.
  source->setOrder(current != nullptr ? current->order() : order);
  const uint16_t tag = source->next16();
  source->setOrder(order);
  // The low 11 bits are the id and the top 5 the type: 0x8801 is field 1 of type 17. The type is
  // therefore 0 to 31 and the cast cannot turn it negative.
  if (fieldId != nullptr) *fieldId = tag & 0x7FF;
  return static_cast<int16_t>(tag >> 11);
}

int32_t MSPubFieldReader::skipField(int16_t type, VKByteCursor *from, int32_t *value) {
  VKByteCursor *source = streamOr(from);
  if (value != nullptr) *value = 0;
  if (source == nullptr) return 0;
  const int32_t size = payloadSize(type);
  if (size == 2) {
    // The cast to 16 bits comes first so that the sign is kept: 0xFFFF is handed on as -1, not
    // 65535.
    const int16_t read = static_cast<int16_t>(source->next16());
    if (value != nullptr) *value = read;
    return 2;
  }
  // Type 11 also takes 4 bytes but is not treated as an integer; it falls through to the plain
  // skip below and its value stays 0.
  if (size == 4 && type != 11) {
    const auto read = static_cast<int32_t>(source->next32());
    if (value != nullptr) *value = read;
    return 4;
  }
  if (size > 0) {
    source->moveTo(source->position() + size);
    return size;
  }
  if (size < 0) {
    const auto length = static_cast<int32_t>(source->next32());
    // INT32_MIN has no positive 32-bit counterpart, so its negation is replaced by the largest
    // value.
    if (value != nullptr) *value = length == INT32_MIN ? INT32_MAX : -length;
    // The 4 length bytes are already read, so a length of 20 moves the stream by 16 more.
    if (length > 4) source->moveTo(source->position() + (int64_t{length} - 4));
    return blockBytes(length);
  }
  // Nothing is consumed for the remaining types. A walk still advances, because the caller counts
  // the 2 tag bytes itself.
  return 0;
}

int32_t MSPubFieldReader::readInt32Field() {
  VKByteCursor *source = reader_.stream();
  if (source == nullptr) return -1;
  // The tag is consumed even when the type does not match, and a stored -1 looks the same as a
  // failure.
  if (readTag(nullptr) != MSPubReader::kInt32Type) return -1;
  return static_cast<int32_t>(source->next32());
}

int32_t MSPubFieldReader::readIndexEntry() {
  VKByteCursor *source = reader_.stream();
  if (source == nullptr) return 0;
  if (readTag(nullptr) != MSPubReader::kBlockType) return 0;
  // The start is taken before the length is read because the length includes itself.
  const int64_t start = source->position();
  const auto length = static_cast<int32_t>(source->next32());
  int32_t result = 0;
  int64_t left = int64_t{length} - 4;
  while (left > 0 && !MSPubFieldReader::atEnd(source)) {
    const int16_t type = readTag(nullptr);
    left -= 2;
    int32_t value = 0;
    const int32_t taken = skipField(type, nullptr, &value);
    if (type == MSPubReader::kIndexValueType) {
      result = value;
      break;
    }
    left -= taken;
  }
  // The jump is counted from the block's start, so leaving the loop early or overrunning a field
  // inside it does not change where the next entry begins.
  source->moveTo(start + blockBytes(length));
  return result;
}

int32_t MSPubFieldReader::readPair(double *first, double *second) {
  VKByteCursor *source = reader_.stream();
  if (source == nullptr) return 0;
  // The field's tag must already be read; the stream stands at the length.
  const int64_t start = source->position();
  const auto length = static_cast<int32_t>(source->next32());
  int64_t left = int64_t{length} - 4;
  while (left > 0 && !MSPubFieldReader::atEnd(source)) {
    int32_t id = 0;
    const int16_t type = readTag(&id);
    left -= 2;
    int32_t value = 0;
    left -= skipField(type, nullptr, &value);
    // A value whose field is absent is left as the caller set it, so callers must fill in their
    // defaults first.
    if (id == vkPublisherPairField::kFirstValue && first != nullptr) *first = value;
    if (id == vkPublisherPairField::kSecondValue && second != nullptr) *second = value;
  }
  source->moveTo(start + blockBytes(length));
  return length;
}

VKString *MSPubFieldReader::readByteString(int32_t *length, VKByteCursor *from) {
  PubText *units = readUniString(length, from);
  auto *text = new VKString("");
  if (units != nullptr) {
    units->copyLowBytesTo(text);
    units->release();
  }
  return text;
}

PubText *MSPubFieldReader::readUniString(int32_t *length, VKByteCursor *from) {
  VKByteCursor *source = streamOr(from);
  if (length != nullptr) *length = 0;
  auto *text = new PubText();
  if (source == nullptr) return text;
  const auto size = static_cast<int32_t>(source->next32());
  if (length != nullptr) *length = size;
  // A length of 4 is an empty string and a smaller one is damaged; both leave the stream right
  // after the length.
  if (size <= 4) return text;
  const int64_t end = source->position() + int64_t{size} - 4;
  const int64_t units = unitsAvailable(source, size);
  for (int64_t i = 0; i < units; ++i) text->appendUnit(static_cast<char16_t>(source->next16()));
  // This passes an odd last byte: a length of 11 reads 6 bytes of units and skips the seventh. The
  // bounds keep the move from going backwards or past the stream's end.
  source->moveTo(std::max(source->position(), std::min(end, source->length())));
  return text;
}

VKString *MSPubFieldReader::readCString(VKByteCursor *from, int32_t n) {
  VKByteCursor *source = streamOr(from);
  auto *text = new VKString("");
  if (source == nullptr) return text;
  for (int32_t i = 0; i < n && source->position() + 2 <= source->length(); ++i) {
    const auto unit = source->next16();
    const auto byte = static_cast<char>(unit & 0xFF);
    // Only the low byte is tested, so a unit of 0x0100 ends this string while readUniCString would
    // keep it.
    if (byte == 0) break;
    text->appendChar(byte);
  }
  return text;
}

PubText *MSPubFieldReader::readUniCString(VKByteCursor *from, int32_t n) {
  VKByteCursor *source = streamOr(from);
  auto *text = new PubText();
  if (source == nullptr) return text;
  for (int32_t i = 0; i < n && source->position() + 2 <= source->length(); ++i) {
    const auto unit = static_cast<char16_t>(source->next16());
    if (unit == 0) break;
    text->appendUnit(unit);
  }
  return text;
}

PubText *MSPubFieldReader::uniStringFromData(const VKData *data) {
  auto *text = new PubText();
  if (data == nullptr || data->bytes() == nullptr) return text;
  const uint8_t *bytes = data->bytes();
  // Testing i + 1 keeps an odd last byte from being read as half a unit; data without a terminator
  // ends here too.
  for (int64_t i = 0; i + 1 < data->length(); i += 2) {
    const auto unit = static_cast<char16_t>(VKLoadLE16(bytes + i));
    if (unit == 0) break;
    text->appendUnit(unit);
  }
  return text;
}

void MSPubFieldReader::appendNumber(VKString *text, double value, int decimals) {
  // NaN and infinities cannot be converted to an integer, so they are written as 0.
  if (!std::isfinite(value)) value = 0;
  int64_t whole = 0;
  if (value > 900000.0 || value < -900000.0) {
    // Beyond what 64-bit integers hold the whole part is cut there.
    if (value >= 9.2e18) value = 9.2e18;
    // The limit stays just inside the 64-bit range, which ends near 9.22e18, so the conversion
    // below is defined.
    if (value <= -9.2e18) value = -9.2e18;
    whole = static_cast<int64_t>(value);
  } else {
    // Both steps cut towards zero: 12.345 becomes 12345 thousandths, then 1234 hundredths, which
    // gives 12.34 and a whole part of 12.
    const int64_t hundredths = static_cast<int64_t>(value * 1000.0) / 10;
    value = static_cast<double>(hundredths) / 100.0;
    whole = hundredths / 100;
  }
  // An integer 0 carries no sign, so -0.5 needs its minus written here. A value such as -0.001 was
  // already cut to 0 and gets none.
  if (whole == 0 && value < 0) text->appendCString("-");
  text->appendInteger(whole);
  if (decimals <= 0) return;
  if (decimals > 6) decimals = 6;
  double fraction = std::fabs(value - static_cast<double>(whole));
  int64_t limit = 1;
  for (int i = 0; i < decimals; ++i) {
    fraction *= 10.0;
    limit *= 10;
  }
  // The small addend makes up for binary error: 12.34 - 12 times 100 comes out just below 34 and
  // would otherwise be cut to 33.
  int64_t digits = static_cast<int64_t>(fraction + 0.00001);
  if (digits >= limit) digits = limit - 1;
  char decimalsText[8];
  // Filling from the last digit keeps leading zeros, so 5 with two decimals is written as 05.
  for (int i = decimals - 1; i >= 0; --i) {
    decimalsText[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  text->appendCString(".");
  text->appendBytes(decimalsText, decimals);
}
