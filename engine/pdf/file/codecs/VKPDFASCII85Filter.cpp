/*
 * Decodes ASCII85 text one group at a time. decode hands out bytes from a four-byte buffer and
 * calls readGroup only when that is used up, so a group may span two calls. The end of the data is
 * acted on only once the buffer is empty, so a shortened last group is still delivered.
 */
#include "engine/pdf/file/codecs/VKPDFASCII85Filter.h"

#include <new>

bool VKPDFASCII85DecodeGroup(const uint8_t *characters, int32_t count, uint8_t *bytes) {
  if (count < 2 || count > 5) return false;
  uint64_t value = 0;
  for (int32_t index = 0; index < 5; ++index) {
    // Padding with the highest digit keeps the bytes that remain correct after truncation: "9j"
    // becomes "9juuu", whose top byte is 77, "M".
    uint8_t character = index < count ? characters[index] : 'u';
    value = value * 85 + static_cast<uint64_t>(character - '!');
  }
  if (value > UINT32_MAX) return false;
  for (int32_t index = 0; index < count - 1; ++index) {
    bytes[index] = static_cast<uint8_t>(value >> (24 - 8 * index));
  }
  return true;
}

bool VKPDFASCII85Filter::readGroup() {
  uint8_t characters[5];
  int32_t count = 0;
  while (count < 5) {
    int character = nextSourceByte();
    if (character < 0 || character == '~') {
      dataEnded_ = true;
      break;
    }
    // Control characters and spaces may stand anywhere.
    if (character <= ' ') continue;
    // Inside a group "z" falls through to the range check and fails, being above "u".
    if (character == 'z' && count == 0) {
      group_[0] = group_[1] = group_[2] = group_[3] = 0;
      outputIndex_ = 0;
      outputCount_ = 4;
      return true;
    }
    if (character < '!' || character > 'u') {
      markFailed();
      return false;
    }
    characters[count++] = static_cast<uint8_t>(character);
  }
  // A single final character gives no byte.
  if (count < 2) {
    markEnded();
    return false;
  }
  if (!VKPDFASCII85DecodeGroup(characters, count, group_)) {
    markFailed();
    return false;
  }
  outputIndex_ = 0;
  outputCount_ = count - 1;
  return true;
}

int64_t VKPDFASCII85Filter::decode(uint8_t *buffer, int64_t capacity) {
  int64_t count = 0;
  while (count < capacity) {
    if (outputIndex_ < outputCount_) {
      buffer[count++] = group_[outputIndex_++];
      continue;
    }
    if (dataEnded_) {
      markEnded();
      break;
    }
    if (!readGroup()) break;
  }
  return count;
}

std::unique_ptr<VKPDFDecoder> VKPDFASCII85FilterCreate(VKPDFByteSource *source, bool drain) {
  return VKPDFFinishDecoder(
      std::unique_ptr<VKPDFDecoder>(new (std::nothrow) VKPDFASCII85Filter(source)), drain);
}
