/*
 * Computes the size of a record and converts it between two byte orders and alignments, both
 * driven by one layout string. The string is expanded into a flat field list, which the size and
 * conversion functions walk in the same order. Adjacent bit fields collect into a run counted in
 * bits; the next byte or number field closes the run and moves the byte offset past it. Source and
 * destination keep separate offsets, since padding can differ between the two layouts. No state
 * outlives a call.
 */
#include "engine/readers/quark/VKQuarkRecordLayout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Field {
  char letter;
  int32_t count;
};

// The fields of a layout string with its groups expanded. The layout strings
// are the reader's own constants; a count beyond 100,000 or more than 4,096
// repetitions of a group would only come from a mistyped string and is cut
// there so that it cannot blow up the field list.
std::vector<Field> parseLayout(const char *layout) {
  std::vector<Field> fields;
  if (layout == nullptr) return fields;
  int32_t count = 0;
  size_t groupStart = 0;
  int32_t groupCount = 0;
  bool inGroup = false;
  for (const char *cursor = layout; *cursor != '\0'; ++cursor) {
    const char c = *cursor;
    if (c >= '0' && c <= '9') {
      // The cap applies at each digit, so the product stays near one million and cannot overflow.
      count = std::min(count * 10 + (c - '0'), 100000);
      continue;
    }
    switch (c) {
      case 'b':
      case 'w':
      case 'l':
      case 'B':
      case 'C':
      case 'N':
      case 'A':
      case 'W':
      case 'L':
        fields.push_back({c, count == 0 ? 1 : count});
        count = 0;
        break;
      case '(':
        // A second "(" inside an open group is ignored, and the first ")" closes the outer group.
        if (!inGroup) {
          inGroup = true;
          groupStart = fields.size();
          groupCount = count;
        }
        count = 0;
        break;
      case ')':
        if (inGroup) {
          inGroup = false;
          const size_t groupEnd = fields.size();
          // The fields already stand in the list once, so repeating starts at 1: "3(1W)" adds two
          // more copies, and a missing count adds none.
          for (int32_t repeat = 1; repeat < groupCount && repeat < 4096; ++repeat) {
            for (size_t index = groupStart; index < groupEnd; ++index)
              fields.push_back(fields[index]);
          }
        }
        count = 0;
        break;
      default:
        count = 0;
        break;
    }
  }
  return fields;
}

bool isBitField(char letter) { return letter == 'b' || letter == 'w' || letter == 'l'; }

bool isLittleEndian(int32_t flags) { return (flags & 0x10) != 0; }

// Moves a field that would cross a 16-bit boundary to the next one.
int32_t placeBitField(int32_t position, int32_t count) {
  // Three bits at position 14 would end at 16, so they move to 16; at position 13 they end at 15
  // and stay.
  if (position % 16 != 0 && position / 16 != (position + count - 1) / 16) {
    return (position + 15) / 16 * 16;
  }
  return position;
}

// The offset at which a unit of unitSize bytes starts under flags.
int32_t alignUnit(int32_t offset, int32_t unitSize, int32_t flags) {
  // A 4-byte unit at offset 5 starts at 5 in mode 0, at 6 in mode 1 and at 8 in modes 2 and 3.
  // Longer A units also align to 4, not to their own length.
  const int32_t alignment = flags & 3;
  int32_t step = 1;
  if (alignment == 1) {
    step = 2;
  } else if (alignment >= 2) {
    step = unitSize == 2 ? 2 : 4;
  }
  if (unitSize == 1) step = alignment == 0 ? 1 : step;
  return (offset + step - 1) / step * step;
}

int32_t roundUp(int32_t value, int32_t step) { return (value + step - 1) / step * step; }

// "4W" is four numbers, each aligned and reversed by itself, but "4A" is a single 4-byte number.
// Bit fields must be handled before this call, or they would count as bytes.
void unitShape(const Field &field, int32_t *units, int32_t *unitSize, bool *numeric) {
  switch (field.letter) {
    case 'W':
      *units = field.count;
      *unitSize = 2;
      *numeric = true;
      break;
    case 'L':
      *units = field.count;
      *unitSize = 4;
      *numeric = true;
      break;
    case 'A':
      *units = 1;
      *unitSize = field.count;
      *numeric = true;
      break;
    default:
      *units = 1;
      *unitSize = field.count;
      *numeric = false;
      break;
  }
}

// Position 0 is the mask 0x01 of the first byte in a little-endian run and 0x80 in a big-endian
// one.
bool getBit(const uint8_t *run, int32_t position, bool littleEndian) {
  const uint8_t byte = run[position / 8];
  const int32_t bit = position % 8;
  return littleEndian ? ((byte >> bit) & 1) != 0 : ((byte >> (7 - bit)) & 1) != 0;
}

void setBit(uint8_t *run, int32_t position, bool littleEndian, bool value) {
  const int32_t bit = position % 8;
  const uint8_t mask = static_cast<uint8_t>(littleEndian ? 1u << bit : 0x80u >> bit);
  if (value) {
    run[position / 8] = static_cast<uint8_t>(run[position / 8] | mask);
  } else {
    run[position / 8] = static_cast<uint8_t>(run[position / 8] & ~mask);
  }
}

}  // namespace

// "2b,3b,1W" takes 3 bytes under flags 16, one for the five bits and two for the number, but 4
// under flags 1, where the bit run fills two bytes.
int32_t VKRecordLayoutSize(int32_t flags, const char *layout) {
  const bool little = isLittleEndian(flags);
  const int32_t alignment = flags & 3;
  int32_t bits = 0;
  int32_t size = 0;
  for (const Field &field : parseLayout(layout)) {
    if (isBitField(field.letter)) {
      bits = placeBitField(bits, field.count) + field.count;
      continue;
    }
    if (bits > 0) {
      size += roundUp(bits, little ? 8 : 16) / 8;
      bits = 0;
    }
    int32_t units = 0;
    int32_t unitSize = 0;
    bool numeric = false;
    unitShape(field, &units, &unitSize, &numeric);
    for (int32_t unit = 0; unit < units; ++unit) {
      if (numeric) size = alignUnit(size, unitSize, flags);
      size += unitSize;
    }
  }
  auto roundByAlignment = [alignment](int32_t value) {
    if (alignment == 1) return roundUp(value, 2);
    if (alignment >= 2) return roundUp(value, 4);
    return value;
  };
  if (little) {
    if (bits > 0) size += roundUp(bits, 8) / 8;
    return roundByAlignment(size);
  }
  // Only a record ending in bit fields is padded in this mode: "3B,4b" gives 3 + 2 = 5, rounded to
  // 6, while "7B,4b" gives 9, rounded to 12.
  if (alignment == 3) {
    if (bits == 0) return size;
    size += roundUp(bits, 16) / 8;
    return size > 7 ? roundUp(size, 4) : roundUp(size, 2);
  }
  if (bits > 0) size += roundUp(bits, 16) / 8;
  // Big-endian records in modes 0 to 2 take at least two bytes, even for an empty layout.
  if (size < 2) size = 2;
  return roundByAlignment(size);
}

// With differing flags the two buffers must not overlap: reversing a number writes its first byte
// before that byte has been read from the source. Equal flags take the memmove path, which allows
// overlap.
void VKConvertRecordLayout(const void *source, void *destination, int32_t fromFlags,
                           int32_t toFlags, const char *layout) {
  if (source == nullptr || destination == nullptr) return;
  if (fromFlags == toFlags) {
    const int32_t size = VKRecordLayoutSize(fromFlags, layout);
    if (source != destination) std::memmove(destination, source, static_cast<size_t>(size));
    return;
  }
  const bool sourceLittle = isLittleEndian(fromFlags);
  const bool destinationLittle = isLittleEndian(toFlags);
  const bool reverse = sourceLittle != destinationLittle;
  const auto *sourceBytes = static_cast<const uint8_t *>(source);
  auto *destinationBytes = static_cast<uint8_t *>(destination);
  int32_t sourceOffset = 0;  // start of the current bit run, or the next unit
  int32_t destinationOffset = 0;
  int32_t sourceBits = 0;
  int32_t destinationBits = 0;

  for (const Field &field : parseLayout(layout)) {
    if (isBitField(field.letter)) {
      // Both positions follow the same rule and are cleared together, so they stay equal; only the
      // bit numbering differs.
      sourceBits = placeBitField(sourceBits, field.count);
      destinationBits = placeBitField(destinationBits, field.count);
      for (int32_t i = 0; i < field.count; ++i) {
        // Here i counts from the field's least significant bit, which a big-endian run stores
        // last. For three bits at position 2, the value 1 is read from mask 0x08 and written to
        // mask 0x04 in a little-endian run.
        const int32_t from = sourceLittle ? sourceBits + i : sourceBits + field.count - 1 - i;
        const int32_t to =
            destinationLittle ? destinationBits + i : destinationBits + field.count - 1 - i;
        setBit(destinationBytes + destinationOffset, to, destinationLittle,
               getBit(sourceBytes + sourceOffset, from, sourceLittle));
      }
      sourceBits += field.count;
      destinationBits += field.count;
      continue;
    }
    sourceOffset += roundUp(sourceBits, 8) / 8;
    destinationOffset += roundUp(destinationBits, 8) / 8;
    sourceBits = destinationBits = 0;
    int32_t units = 0;
    int32_t unitSize = 0;
    bool numeric = false;
    unitShape(field, &units, &unitSize, &numeric);
    for (int32_t unit = 0; unit < units; ++unit) {
      if (numeric) {
        sourceOffset = alignUnit(sourceOffset, unitSize, fromFlags);
        destinationOffset = alignUnit(destinationOffset, unitSize, toFlags);
      }
      for (int32_t k = 0; k < unitSize; ++k) {
        // Only numbers are reversed; B, C and N bytes keep their order whatever the flags.
        const int32_t from = numeric && reverse ? unitSize - 1 - k : k;
        destinationBytes[destinationOffset + k] = sourceBytes[sourceOffset + from];
      }
      sourceOffset += unitSize;
      destinationOffset += unitSize;
    }
  }
}

void VKSwap16Array(uint16_t *values, int32_t count, int32_t doSwap) {
  if (doSwap == 0 || values == nullptr) return;
  // Values past the first 1024 stay unswapped, and a negative count swaps none.
  const int32_t limit = count < 1024 ? count : 1024;
  for (int32_t index = 0; index < limit; ++index) {
    // The shift is done in int, so the cast must drop the upper byte: 0x1234 gives 0x123412, then
    // 0x3412.
    values[index] = static_cast<uint16_t>(values[index] << 8 | values[index] >> 8);
  }
}
