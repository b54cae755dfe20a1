/*
 * Converts bytes to Base64 text and back, each time into a new VKData that the caller owns.
 * Encoding reserves the whole text first and fills it in place, without line breaks. Decoding
 * gathers six bits per character, skips bytes outside the alphabet and stops at the first pad.
 * Both answer null for null or empty input.
 */
#include "engine/foundation/strings/VKBase64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int64_t kGrowStep = 8;
// One above the largest six-bit value, so it cannot be mistaken for a character of the alphabet.
constexpr uint8_t kPadValue = 64;
constexpr uint8_t kNotInAlphabet = 0xFF;

// Value of each byte: 0 ... 63 for the alphabet, 64 for the pad, 0xFF else.
constexpr std::array<uint8_t, 256> makeDecodingTable() {
  std::array<uint8_t, 256> table{};
  // Needed because a zeroed entry would read as the value of 'A'.
  for (auto &entry : table) entry = kNotInAlphabet;
  for (uint8_t value = 0; value < 64; ++value)
    table[static_cast<uint8_t>(kAlphabet[value])] = value;
  table['='] = kPadValue;
  return table;
}

constexpr std::array<uint8_t, 256> kDecodingTable = makeDecodingTable();

}  // namespace

VKData *VKBase64Encode(const void *bytes, int64_t length) {
  if (bytes == nullptr || length <= 0) return nullptr;
  // Rounds up without adding to length first, which could overflow. Four bytes make 2 groups and
  // so 8 characters.
  const int64_t groups = length / 3 + (length % 3 != 0 ? 1 : 0);
  int64_t textLength = 0;
  if (__builtin_mul_overflow(groups, int64_t{4}, &textLength)) return nullptr;
  auto *result = new VKData(1, 0, textLength, kGrowStep, false);
  auto *text = static_cast<char *>(result->appendElements(textLength, false));
  if (text == nullptr) {
    result->release();
    return nullptr;
  }
  const auto *input = static_cast<const uint8_t *>(bytes);
  int64_t index = 0;
  // Three bytes become four six-bit values: 4D 61 6E gives 19, 22, 5 and 46, which is "TWFu".
  for (; index + 3 <= length; index += 3) {
    const uint8_t b0 = input[index], b1 = input[index + 1], b2 = input[index + 2];
    *text++ = kAlphabet[b0 >> 2];
    *text++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    *text++ = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
    *text++ = kAlphabet[b2 & 63];
  }
  const int64_t remaining = length - index;
  // One byte left over fills two characters, the second with four zero bits at its end, and two
  // pads complete the group.
  if (remaining == 1) {
    const uint8_t b0 = input[index];
    *text++ = kAlphabet[b0 >> 2];
    *text++ = kAlphabet[(b0 & 3) << 4];
    *text++ = '=';
    *text++ = '=';
  } else if (remaining == 2) {
    const uint8_t b0 = input[index], b1 = input[index + 1];
    *text++ = kAlphabet[b0 >> 2];
    *text++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    *text++ = kAlphabet[(b1 & 15) << 2];
    *text++ = '=';
  }
  return result;
}

VKData *VKBase64Decode(const void *text, int64_t length) {
  if (text == nullptr || length <= 0) return nullptr;
  // Enough for any input of this length: three bytes for each full group and three more for an
  // open one.
  auto *result = new VKData(1, 0, length / 4 * 3 + 3, kGrowStep, false);
  const auto *input = static_cast<const uint8_t *>(text);
  uint32_t accumulator = 0;
  int charactersInGroup = 0;
  bool padded = false;
  for (int64_t index = 0; index < length; ++index) {
    const uint8_t value = kDecodingTable[input[index]];
    if (value == kPadValue) {
      padded = true;
      break;
    }
    if (value == kNotInAlphabet) continue;
    accumulator = (accumulator << 6) | value;
    if (++charactersInGroup == 4) {
      result->appendByte(static_cast<uint8_t>(accumulator >> 16));
      result->appendByte(static_cast<uint8_t>(accumulator >> 8));
      result->appendByte(static_cast<uint8_t>(accumulator));
      accumulator = 0;
      charactersInGroup = 0;
    }
  }
  // An open group counts only when a pad ended the text; otherwise its characters are dropped. A
  // single character holds just six bits, too few for a byte.
  if (padded && charactersInGroup >= 2) {
    // Left-align the open group's 12 or 18 bits in 24 bits.
    accumulator <<= 6 * (4 - charactersInGroup);
    // "TQ==" holds 19 and 16, which shifted into place give the one byte 4D. Three characters give
    // a second byte.
    result->appendByte(static_cast<uint8_t>(accumulator >> 16));
    if (charactersInGroup == 3) result->appendByte(static_cast<uint8_t>(accumulator >> 8));
  }
  // Text that yields no bytes, such as pads alone, answers null rather than an empty object.
  if (result->length() == 0) {
    result->release();
    return nullptr;
  }
  return result;
}
