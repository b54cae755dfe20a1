#include "engine/idml_writer/output/IDMLNumberMemo.h"

IDMLNumberMemo::IDMLNumberMemo() {
  char text[kVKIDMLNumberTextSize];
  const int32_t length = VKFormatIDMLNumberInto(kVKIDMLNumberDigits, 0.0, text);
  Entry zero{};
  std::memcpy(zero.text, text, static_cast<size_t>(length) + 1);
  zero.length = static_cast<uint8_t>(length);
  for (Entry &entry : entries) entry = zero;
}

int32_t IDMLNumberMemo::formatAndKeep(double value, uint64_t bits, char *text) {
  const int32_t length = VKFormatIDMLNumberInto(kVKIDMLNumberDigits, value, text);
  if (length < static_cast<int32_t>(sizeof(Entry::text))) {
    Entry &entry = entries[slotOf(bits)];
    entry.bits = bits;
    std::memcpy(entry.text, text, static_cast<size_t>(length) + 1);
    entry.length = static_cast<uint8_t>(length);
  }
  return length;
}
