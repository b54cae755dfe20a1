#pragma once

#include <cstdint>

// Type codes of the values kept in the keyed dictionaries' entries.
enum VKValueType : int32_t {
  kVKValueTypeObject = 0,
  kVKValueTypeInt8 = 1,
  kVKValueTypeInt16 = 2,
  kVKValueTypeInt32 = 4,
  kVKValueTypeDouble = 8,
  kVKValueTypeInt64 = 16,
  kVKValueTypeObjectAlternate = 4096,
  kVKValueTypeInt64Alternate = 8192,
};

// A scalar kept beside (or instead of) an entry's object.
union VKValue {
  int8_t int8;
  int16_t int16;
  int32_t int32;
  double real;
  int64_t int64;
};
