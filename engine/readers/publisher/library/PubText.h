#pragma once

// UTF-16 text of a Publisher document (stories, cells, style names, file
// names), always followed by a 0 unit. 8-bit Publisher text comes in through
// the Windows character table.
//
// The reader keeps no array base of its own: element copies, gaps and range
// removals (ArrayBase::copyIn, insertGap, removeRange) are those of the
// standard containers here and in VKData; an array's removeObjectAt is
// VKArray::removeObjectAtIndex; 8-bit names are VKStrings, compared with
// strcmp on cString() (equalsCString) and shortened with setLength
// (removeRange, removeLast).

#include <cstdint>
#include <string>

#include "engine/foundation/containers/VKObject.h"

class VKString;

class PubText : public VKObject {
 public:
  PubText() = default;

  const char16_t *units() const { return units_.c_str(); }
  char16_t *mutableUnits() { return units_.data(); }
  int64_t length() const { return static_cast<int64_t>(units_.size()); }

  // Units up to their 0 unit.
  void appendUnits(const char16_t *units);
  void appendCountedUnits(const char16_t *units, int64_t n);
  void appendUnit(char16_t unit) { units_.push_back(unit); }
  // 8-bit Publisher text through the Windows character table.
  void appendBytes(const uint8_t *bytes, int64_t n);
  void appendCString(const char *text);
  // Units past the old length are 0.
  void setLength(int64_t n) { units_.resize(static_cast<size_t>(n < 0 ? 0 : n)); }
  void clear() { units_.clear(); }
  int64_t indexOf(char16_t unit) const { return indexOfFrom(unit, 0); }
  // First index of the unit from start on, -1 when absent.
  int64_t indexOfFrom(char16_t unit, int64_t start) const;
  // The text in Mac OS Roman, valid until the next call or destruction.
  const char *cString();
  // Sets the string to the units' low bytes, one byte a unit.
  void copyLowBytesTo(VKString *string) const;

  bool isEqual(const VKObject *other) const override;

 protected:
  ~PubText() override;

 private:
  std::u16string units_;
  VKString *eightBitCopy_ = nullptr;
};
