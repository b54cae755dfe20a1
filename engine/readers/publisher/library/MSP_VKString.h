#pragma once

// 8-bit text, always followed by a 0 byte so that its characters can be
// handed out as a C string without copying.

#include <cstdint>

#include "engine/readers/publisher/library/ArrayBase.h"

class MSP_VKString : public ArrayBase {
 public:
  MSP_VKString();
  // n zero bytes.
  explicit MSP_VKString(int64_t n);
  explicit MSP_VKString(const char *text);
  MSP_VKString(const uint8_t *bytes, int64_t n);

  const char *characters() const { return reinterpret_cast<const char *>(storage()); }
  char *mutableCharacters() { return reinterpret_cast<char *>(storage()); }
  int64_t length() const { return count(); }

  void append(const char *text);
  void appendBytes(const void *bytes, int64_t n);
  void appendString(const MSP_VKString *other);
  // n more zero bytes.
  void grow(int64_t n);
  void setLength(int64_t n);
  void clear() { setLength(0); }
  void removeRange(int64_t i, int64_t n);
  void removeLast(int64_t n);
  // First index of the byte, -1 when absent.
  int64_t indexOf(uint8_t byte) const;
  bool hasPrefix(const char *text) const;
  bool equalsCString(const char *text) const;
  bool equals(const MSP_VKString *other) const;

  // Decimal digits, with "-" for negative values.
  void appendInteger(int64_t value);
  // The value cut (not rounded) to hundredths, with exactly the given number
  // of decimals (at most 6; none for 0 or fewer).
  void appendNumber(double value, int decimals);

  bool isEqual(const VKObject *other) const override;
};
