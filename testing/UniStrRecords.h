#pragma once

// Fixed UTF-16 records made from and read back as plain strings in tests.

#include <cstdint>
#include <string>

#include "engine/foundation/strings/VKUniStr.h"

namespace ardix::testing {

inline VKUniStr1024 recordOf(const std::u16string &text) {
  VKUniStr1024 record;
  VKUniStrSetChars(&record, text.data(), static_cast<int64_t>(text.size()));
  return record;
}

inline std::u16string unitsOf(const VKUniStr1024 &record) {
  return std::u16string(record.units, record.count);
}

}  // namespace ardix::testing
