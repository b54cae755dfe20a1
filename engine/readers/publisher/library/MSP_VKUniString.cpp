/*
 * Builds and compares UTF-16 text stored in ArrayBase, with one unit beyond the length for the
 * closing 0. Units are added through appendCountedUnits; 8-bit input is first turned into units,
 * one for each byte. Two ways lead back to 8-bit text: cString converts through the Mac OS Roman
 * table into a copy the object owns, and copyLowBytesTo merely cuts the units.
 */
#include "engine/readers/publisher/library/MSP_VKUniString.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/readers/publisher/library/MSP_CharacterTables.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniData.h"

MSP_VKUniString::MSP_VKUniString() {
  setup(2, 0, 128);
  setUsed(1, 0);
}

MSP_VKUniString::MSP_VKUniString(int64_t n) {
  if (n < 0) n = 0;
  // As long as both steps succeed the length is n; otherwise the text is left empty.
  if (setup(2, 0, 0) == nullptr || setUsed(n + 1, n) == nullptr) setUsed(1, 0);
}

MSP_VKUniString::~MSP_VKUniString() { VKReleaseAndNull(&eightBitCopy_); }

void MSP_VKUniString::appendUnits(const char16_t *units) {
  appendCountedUnits(units, VKUniLength(units));
}

void MSP_VKUniString::appendCountedUnits(const char16_t *units, int64_t n) {
  if (units == nullptr || n <= 0) return;
  const int64_t oldLength = length();
  if (setUsed(oldLength + n + 1, oldLength + n) == nullptr) return;
  std::memcpy(mutableUnits() + oldLength, units, static_cast<size_t>(n) * sizeof(char16_t));
  mutableUnits()[oldLength + n] = 0;
}

void MSP_VKUniString::appendUnit(char16_t unit) { appendCountedUnits(&unit, 1); }

void MSP_VKUniString::appendBytes(const uint8_t *bytes, int64_t n) {
  if (bytes == nullptr || n <= 0) return;
  // Converted in a separate buffer, so the text is touched only once all n units are ready.
  std::vector<char16_t> converted(static_cast<size_t>(n) + 1);
  MSP_BytesToUnits(bytes, converted.data(), n);
  appendCountedUnits(converted.data(), n);
}

void MSP_VKUniString::appendCString(const char *text) {
  appendBytes(reinterpret_cast<const uint8_t *>(text), VKStrLength64(text));
}

void MSP_VKUniString::grow(int64_t n) {
  if (n > 0) setLength(length() + n);
}

void MSP_VKUniString::setLength(int64_t n) {
  if (n < 0) n = 0;
  if (setUsed(n + 1, n) == nullptr) return;
  mutableUnits()[n] = 0;
}

int64_t MSP_VKUniString::indexOfFrom(char16_t unit, int64_t start) const {
  // A negative start searches from the first unit, and a start at or past the end finds nothing.
  for (int64_t i = start < 0 ? 0 : start; i < length(); ++i) {
    if (units()[i] == unit) return i;
  }
  return -1;
}

const char *MSP_VKUniString::cString() {
  // The previous copy goes first, which is why a pointer from an earlier call must not be kept.
  VKReleaseAndNull(&eightBitCopy_);
  std::string bytes(static_cast<size_t>(length()), '\0');
  MSP_UnitsToMacRoman(units(), reinterpret_cast<uint8_t *>(bytes.data()), length());
  eightBitCopy_ = new VKString(bytes.data(), length());
  return eightBitCopy_->cString();
}

void MSP_VKUniString::copyLowBytesTo(VKString *string) const {
  if (string == nullptr) return;
  std::string bytes(static_cast<size_t>(length()), '\0');
  // No character table is used: unit 0x0141 is stored as 0x41, so different units can end up as
  // the same byte.
  for (int64_t i = 0; i < length(); ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(units()[i] & 0xFF);
  string->clear();
  string->appendBytes(bytes.data(), length());
}

void MSP_VKUniString::appendInteger(int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  appendBytes(reinterpret_cast<const uint8_t *>(digits), result.ptr - digits);
}

bool MSP_VKUniString::isEqual(const VKObject *other) const {
  const auto *string = dynamic_cast<const MSP_VKUniString *>(other);
  if (string == nullptr || string->length() != length()) return false;
  // The lengths are already equal here, and each unit takes two bytes.
  return std::memcmp(units(), string->units(), static_cast<size_t>(length()) * 2) == 0;
}
