/*
 * Builds, cuts and compares 8-bit text stored in ArrayBase. A change of length asks setUsed for
 * one element more than the length, which is the place of the closing 0, and the writing method
 * then puts that 0 there. The append methods meet in appendBytes; when setUsed gives null, they
 * return without writing. Numbers are formatted in small local buffers and then appended like
 * other bytes.
 */
#include "engine/readers/publisher/library/MSP_VKString.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/readers/publisher/library/MSP_CharacterTables.h"

MSP_VKString::MSP_VKString() {
  setup(1, 0, 128);
  setUsed(1, 0);
}

MSP_VKString::MSP_VKString(int64_t n) {
  if (n < 0) n = 0;
  // If either step fails, the text falls back to empty, so length() does not promise n bytes that
  // are not there.
  if (setup(1, 0, 0) == nullptr || setUsed(n + 1, n) == nullptr) setUsed(1, 0);
}

MSP_VKString::MSP_VKString(const char *text) {
  const int64_t n = MSP_CStringLength(text);
  setup(1, 0, n + 2);
  setUsed(1, 0);
  appendBytes(text, n);
}

MSP_VKString::MSP_VKString(const uint8_t *bytes, int64_t n) {
  setup(1, 0, 128);
  setUsed(1, 0);
  appendBytes(bytes, n);
}

void MSP_VKString::append(const char *text) { appendBytes(text, MSP_CStringLength(text)); }

void MSP_VKString::appendBytes(const void *bytes, int64_t n) {
  if (bytes == nullptr || n <= 0) return;
  const int64_t oldLength = length();
  if (setUsed(oldLength + n + 1, oldLength + n) == nullptr) return;
  std::memcpy(mutableCharacters() + oldLength, bytes, static_cast<size_t>(n));
  mutableCharacters()[oldLength + n] = 0;
}

void MSP_VKString::appendString(const MSP_VKString *other) {
  if (other != nullptr) appendBytes(other->characters(), other->length());
}

void MSP_VKString::grow(int64_t n) {
  if (n > 0) setLength(length() + n);
}

void MSP_VKString::setLength(int64_t n) {
  if (n < 0) n = 0;
  if (setUsed(n + 1, n) == nullptr) return;
  mutableCharacters()[n] = 0;
}

void MSP_VKString::removeRange(int64_t i, int64_t n) {
  if (i < 0 || i >= length() || n <= 0) return;
  // Compared with the length of the tail, because i + n could overflow for a huge n.
  if (n > length() - i) n = length() - i;
  ArrayBase::removeRange(i, n);
}

void MSP_VKString::removeLast(int64_t n) {
  if (n > 0) setLength(n >= length() ? 0 : length() - n);
}

int64_t MSP_VKString::indexOf(uint8_t byte) const {
  for (int64_t i = 0; i < length(); ++i) {
    if (static_cast<uint8_t>(characters()[i]) == byte) return i;
  }
  return -1;
}

bool MSP_VKString::hasPrefix(const char *text) const {
  const int64_t n = MSP_CStringLength(text);
  // The length test comes first, so that memcmp does not run past the end of a shorter string.
  return n <= length() && std::memcmp(characters(), text, static_cast<size_t>(n)) == 0;
}

bool MSP_VKString::equalsCString(const char *text) const {
  return MSP_BytesEqual(reinterpret_cast<const uint8_t *>(characters()),
                        reinterpret_cast<const uint8_t *>(text), length(), MSP_CStringLength(text),
                        false);
}

bool MSP_VKString::equals(const MSP_VKString *other) const {
  return other != nullptr && MSP_BytesEqual(reinterpret_cast<const uint8_t *>(characters()),
                                            reinterpret_cast<const uint8_t *>(other->characters()),
                                            length(), other->length(), false);
}

bool MSP_VKString::isEqual(const VKObject *other) const {
  return equals(dynamic_cast<const MSP_VKString *>(other));
}

void MSP_VKString::appendInteger(int64_t value) {
  // The lowest int64_t needs 20 characters. No 0 is written after them, as appendBytes gets the
  // count.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  appendBytes(digits, result.ptr - digits);
}

void MSP_VKString::appendNumber(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  int64_t whole = 0;
  if (value > 900000.0 || value < -900000.0) {
    // Beyond what 64-bit integers hold the whole part is cut there.
    if (value >= 9.2e18) value = 9.2e18;
    if (value <= -9.2e18) value = -9.2e18;
    whole = static_cast<int64_t>(value);
  } else {
    // Both the cast and the division cut toward zero: 3.14159 gives 3141, then 314, so the value
    // becomes 3.14 and the whole part 3.
    const int64_t hundredths = static_cast<int64_t>(value * 1000.0) / 10;
    value = static_cast<double>(hundredths) / 100.0;
    whole = hundredths / 100;
  }
  // For -0.5 the whole part is 0 and prints without a sign, so the minus is added here.
  if (whole == 0 && value < 0) append("-");
  appendInteger(whole);
  if (decimals <= 0) return;
  if (decimals > 6) decimals = 6;
  double fraction = std::fabs(value - static_cast<double>(whole));
  int64_t limit = 1;
  for (int i = 0; i < decimals; ++i) {
    fraction *= 10.0;
    limit *= 10;
  }
  // The small addend lifts a product such as 28.9999999 to 29 before the cut. 3.14 with three
  // decimals gives 140, printed as 3.140.
  int64_t digits = static_cast<int64_t>(fraction + 0.00001);
  if (digits >= limit) digits = limit - 1;
  char text[8];
  // Filled from the right, so leading zeros stay: 0.05 with two decimals gives 05.
  for (int i = decimals - 1; i >= 0; --i) {
    text[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  append(".");
  appendBytes(text, decimals);
}
