#include "engine/idml_writer/output/IDMLNumberMemo.h"

IDMLNumberMemo::IDMLNumberMemo() {
  char text[kVKIDMLNumberTextSize];
  const int32_t length = VKFormatIDMLNumberInto(kVKIDMLNumberDigits, 0.0, text);
  Entry zero{};
  std::memcpy(zero.text, text, static_cast<size_t>(length) + 1);
  zero.length = static_cast<uint8_t>(length);
  for (Entry &entry : entries) entry = zero;
}

int32_t IDMLNumberMemo::formatAndKeep(double value, uint64_t bits, Entry *entry, char *text) {
  const int32_t length = VKFormatIDMLNumberInto(kVKIDMLNumberDigits, value, text);
  if (length < static_cast<int32_t>(sizeof entry->text)) {
    entry->bits = bits;
    // The text with its zero, and what follows it within the entry's room
    // (text has kVKIDMLNumberTextSize bytes): a copy of a fixed size.
    std::memcpy(entry->text, text, sizeof entry->text);
    entry->length = static_cast<uint8_t>(length);
  }
  return length;
}
