/*
 * Gathers text in one UTF-16 buffer and hands it back in 8-bit forms. C strings go through
 * appendBytes, which converts them, and it and appendUnits both end in appendCountedUnits. cString
 * stores its result in the object, so it is not const.
 */
#include "engine/readers/publisher/library/PubText.h"

#include <cstddef>
#include <vector>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniData.h"
#include "engine/readers/publisher/library/MSP_CharacterTables.h"

PubText::~PubText() { VKReleaseAndNull(&eightBitCopy_); }

void PubText::appendUnits(const char16_t *units) { appendCountedUnits(units, VKUniLength(units)); }

void PubText::appendCountedUnits(const char16_t *units, int64_t n) {
  if (units == nullptr || n <= 0) return;
  units_.append(units, static_cast<size_t>(n));
}

void PubText::appendBytes(const uint8_t *bytes, int64_t n) {
  if (bytes == nullptr || n <= 0) return;
  std::vector<char16_t> converted(static_cast<size_t>(n) + 1);
  MSP_BytesToUnits(bytes, converted.data(), n);
  appendCountedUnits(converted.data(), n);
}

void PubText::appendCString(const char *text) {
  appendBytes(reinterpret_cast<const uint8_t *>(text), VKStrLength64(text));
}

// A negative start searches from 0, and one past the end finds nothing.
int64_t PubText::indexOfFrom(char16_t unit, int64_t start) const {
  const size_t at = units_.find(unit, static_cast<size_t>(start < 0 ? 0 : start));
  return at == std::u16string::npos ? -1 : static_cast<int64_t>(at);
}

const char *PubText::cString() {
  // The pointer given out by the previous call ends here.
  VKReleaseAndNull(&eightBitCopy_);
  std::string bytes(units_.size(), '\0');
  MSP_UnitsToMacRoman(units(), reinterpret_cast<uint8_t *>(bytes.data()), length());
  eightBitCopy_ = new VKString(bytes.data(), length());
  return eightBitCopy_->cString();
}

void PubText::copyLowBytesTo(VKString *string) const {
  if (string == nullptr) return;
  std::string bytes(units_.size(), '\0');
  // Drops the high byte without any table: 0x2019 becomes 0x19.
  for (size_t i = 0; i < units_.size(); ++i) bytes[i] = static_cast<char>(units_[i] & 0xFF);
  string->clear();
  string->appendBytes(bytes.data(), length());
}

bool PubText::isEqual(const VKObject *other) const {
  // The cast gives null for a null or differently typed object, which then compares unequal.
  const auto *text = dynamic_cast<const PubText *>(other);
  return text != nullptr && text->units_ == units_;
}
