/*
 * Converts whole texts into a new VKData that ends in a 0 element, which its count includes, so an
 * empty text has count 1. Room is set before anything is written, because the encoders write
 * straight into the buffer: one direction takes an upper bound and trims it, the other measures in
 * a first pass.
 */
#include "engine/foundation/strings/VKUniData.h"

#include <cstring>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKUnicode.h"

namespace {

constexpr int64_t kGrowStep = 64;

// The units to convert: up to count or the first 0 unit.
int64_t unitsToConvert(const char16_t *units, int64_t count) {
  int64_t used = 0;
  while (used < count && units[used] != 0) ++used;
  return used;
}

}  // namespace

int64_t VKUniLength(const char16_t *units) {
  if (units == nullptr) return 0;
  int64_t length = 0;
  while (units[length] != 0) ++length;
  return length;
}

VKData *VKUTF8ToUniData(const char *text) {
  int64_t length = VKStrLength64(text);
  auto *data = new VKData(sizeof(char16_t), 0, 2 * length + kGrowStep, kGrowStep, false);
  // Never more units than bytes: a sequence that gives two units is at least
  // three bytes long.
  if (data->setCount(length + 1) != 0) {
    data->release();
    return nullptr;
  }
  auto *units = reinterpret_cast<char16_t *>(data->bytes());
  int64_t count = 0;
  int64_t position = 0;
  while (position < length) {
    // The decoder moves position forward itself.
    count += VKEncodeUTF16Char(VKDecodeUTF8Char(text, &position), units + count);
  }
  units[count] = 0;
  // Trims the bound to the real size: a two-byte letter reserves 3 units and keeps 2.
  data->setCount(count + 1);
  return data;
}

VKData *VKUniToUTF8Data(const char16_t *units, int64_t count) {
  int64_t used = units == nullptr || count < 0 ? 0 : unitsToConvert(units, count);
  int64_t length = 0;
  char encoded[kVKUTF8MaxCharLength + 1];
  for (int64_t index = 0; index < used;) {
    length += VKEncodeUTF8Char(VKDecodeUTF16Char(units, used, &index), encoded);
  }

  auto *data = new VKData(1, 0, 2 * used + kGrowStep, kGrowStep, false);
  if (data->setCount(length + 1) != 0) {
    data->release();
    return nullptr;
  }
  char *bytes = reinterpret_cast<char *>(data->bytes());
  int64_t written = 0;
  // Must decode with the same limit as the measuring pass, or the bytes written would not match
  // the room set.
  for (int64_t index = 0; index < used;) {
    written += VKEncodeUTF8Char(VKDecodeUTF16Char(units, used, &index), bytes + written);
  }
  bytes[written] = 0;
  return data;
}
