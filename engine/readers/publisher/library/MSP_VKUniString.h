#pragma once

// UTF-16 text, always followed by a 0 unit.

#include <cstdint>

#include "engine/readers/publisher/library/ArrayBase.h"

class VKString;

class MSP_VKUniString : public ArrayBase {
 public:
  MSP_VKUniString();
  // n zero units.
  explicit MSP_VKUniString(int64_t n);

  const char16_t *units() const { return reinterpret_cast<const char16_t *>(storage()); }
  char16_t *mutableUnits() { return reinterpret_cast<char16_t *>(storage()); }
  int64_t length() const { return count(); }

  // Units up to their 0 unit.
  void appendUnits(const char16_t *units);
  void appendCountedUnits(const char16_t *units, int64_t n);
  void appendUnit(char16_t unit);
  // 8-bit Publisher text through the Windows character table.
  void appendBytes(const uint8_t *bytes, int64_t n);
  void appendCString(const char *text);
  void grow(int64_t n);
  void setLength(int64_t n);
  void clear() { setLength(0); }
  int64_t indexOf(char16_t unit) const { return indexOfFrom(unit, 0); }
  int64_t indexOfFrom(char16_t unit, int64_t start) const;
  // The text in Mac OS Roman, valid until the next call or destruction.
  const char *cString();
  // Sets the string's length to the unit count and stores each unit's low byte.
  void copyLowBytesTo(VKString *string) const;
  void appendInteger(int64_t value);

  bool isEqual(const VKObject *other) const override;

 protected:
  ~MSP_VKUniString() override;

 private:
  VKString *eightBitCopy_ = nullptr;
};
