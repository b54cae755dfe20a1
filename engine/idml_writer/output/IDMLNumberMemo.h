#pragma once

// The texts of the numbers written last, kept by each number's bits, so
// that a number written again (the corners a path's segments share, the
// bounds that a frame's path and its transform repeat) is copied instead
// of printed anew. A number's text depends on its bits alone, so a kept
// text stays right for every later write, in every part and entry.

#include <cstdint>
#include <cstring>

#include "engine/idml_writer/output/VKIDMLNumber.h"

class IDMLNumberMemo {
 public:
  IDMLNumberMemo();
  IDMLNumberMemo(const IDMLNumberMemo &) = delete;
  IDMLNumberMemo &operator=(const IDMLNumberMemo &) = delete;

  // VKFormatIDMLNumberInto(kVKIDMLNumberDigits, value, text): the same
  // text, zero-terminated, in text (kVKIDMLNumberTextSize bytes, of which
  // those past the zero may be written too); its length.
  int32_t formatInto(double value, char *text) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Entry &entry = entries[slotOf(bits)];
    if (entry.bits == bits) {
      std::memcpy(text, entry.text, sizeof entry.text);
      return entry.length;
    }
    return formatAndKeep(value, bits, &entry, text);
  }

 private:
  // One number's bits and its text with the terminating zero; 32 bytes.
  struct Entry {
    uint64_t bits;
    char text[23];
    uint8_t length;
  };
  static constexpr int kSlotBits = 10;
  static_assert(sizeof(Entry::text) <= kVKIDMLNumberTextSize);

  // The slot of a number: the top bits of its bits times the golden ratio,
  // which every bit of the number reaches.
  static uint32_t slotOf(uint64_t bits) {
    return static_cast<uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
  }
  // Prints the number and keeps its text in its slot, entry, when it fits
  // there.
  int32_t formatAndKeep(double value, uint64_t bits, Entry *entry, char *text);

  // Each slot holds the number kept last in it; at first every slot holds
  // zero's text, so that no slot answers for a number it does not hold.
  Entry entries[1 << kSlotBits];
};
