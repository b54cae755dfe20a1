#include "platform/imageio/TIFFLZWEncoder.h"

#include <cstring>

namespace ardix::platform {

namespace {

constexpr int kBitsMin = 9;
constexpr int kBitsMax = 12;
constexpr uint32_t kCodeClear = 256;
constexpr uint32_t kCodeEndOfInformation = 257;
constexpr uint32_t kCodeFirst = 258;
constexpr uint32_t kCodeMax = (1u << kBitsMax) - 1;
// Input bytes between two checks of the compression ratio.
constexpr int64_t kCheckGap = 10 * 1000;

constexpr uint32_t MaxCode(int bits) { return (1u << bits) - 1; }

// Packs codes most significant bit first, four whole bytes at a time,
// counting the bits written since the last clear as the ratio check does.
struct BitWriter {
  uint8_t *out;
  uint64_t pending = 0;
  int pendingBits = 0;
  int64_t outCount = 0;

  void put(uint32_t code, int bits) {
    pending = (pending << bits) | code;
    pendingBits += bits;
    outCount += bits;
    if (pendingBits >= 32) {
      pendingBits -= 32;
      const auto word = static_cast<uint32_t>(pending >> pendingBits);
      out[0] = static_cast<uint8_t>(word >> 24);
      out[1] = static_cast<uint8_t>(word >> 16);
      out[2] = static_cast<uint8_t>(word >> 8);
      out[3] = static_cast<uint8_t>(word);
      out += 4;
    }
  }

  // The bits still held, the last byte padded with zero bits.
  void finish() {
    while (pendingBits >= 8) {
      pendingBits -= 8;
      *out++ = static_cast<uint8_t>(pending >> pendingBits);
    }
    if (pendingBits > 0) *out++ = static_cast<uint8_t>(pending << (8 - pendingBits));
    pendingBits = 0;
  }
};

}  // namespace

void TIFFLZWEncoder::clearTable() {
  for (size_t index = 0; index < usedCount_; ++index) slots_[used_[index]] = 0;
  usedCount_ = 0;
}

uint32_t TIFFLZWEncoder::find(uint32_t pair, size_t *slot) const {
  size_t index = (pair * 0x9E3779B1u) >> (32 - kSlotBits);
  while (true) {
    const uint32_t entry = slots_[index];
    if (entry == 0) {
      *slot = index;
      return 0;
    }
    if ((entry >> 12) == pair) return entry & 0xFFFu;
    index = (index + 1) & (kSlots - 1);
  }
}

void TIFFLZWEncoder::encodeStrip(const uint8_t *bytes, size_t length,
                                 std::vector<uint8_t> *output) {
  // A strip like the one before (rows of a plain background) has its codes:
  // they are copied rather than made again.
  if (lastLength_ == length && packed_ &&
      (length == 0 || std::memcmp(bytes, last_.get(), length) == 0)) {
    output->assign(packed_.get(), packed_.get() + lastCodes_);
    return;
  }
  lastLength_ = kNoStrip;
  const size_t most = maxStripSize(length);
  if (packedSize_ < most) {
    packed_.reset(new uint8_t[most]);
    packedSize_ = most;
  }
  BitWriter writer{packed_.get()};
  int bits = kBitsMin;
  uint32_t maxCode = MaxCode(kBitsMin);
  uint32_t nextCode = kCodeFirst;
  int64_t inCount = 0;
  int64_t checkpoint = kCheckGap;
  int64_t ratio = 0;
  clearTable();

  // Starts a new table after a clear code written at the current width.
  auto restart = [&] {
    clearTable();
    ratio = 0;
    inCount = 0;
    writer.outCount = 0;
    nextCode = kCodeFirst;
    writer.put(kCodeClear, bits);
    bits = kBitsMin;
    maxCode = MaxCode(kBitsMin);
  };

  if (length > 0) {
    writer.put(kCodeClear, bits);
    uint32_t prefix = bytes[0];
    inCount = 1;
    for (size_t position = 1; position < length; ++position) {
      const uint32_t byte = bytes[position];
      ++inCount;
      const uint32_t pair = (prefix << 8) | byte;
      size_t slot = 0;
      if (const uint32_t code = find(pair, &slot); code != 0) {
        prefix = code;
        continue;
      }
      writer.put(prefix, bits);
      prefix = byte;
      insert(slot, (pair << 12) | nextCode);
      ++nextCode;
      if (nextCode == kCodeMax - 1) {
        restart();
      } else if (nextCode > maxCode) {
        ++bits;
        maxCode = MaxCode(bits);
      } else if (inCount >= checkpoint) {
        // The ratio of input bits to output bits, 24.8 fixed point; a
        // table whose ratio stops rising is dropped.
        checkpoint = inCount + kCheckGap;
        int64_t current = 0;
        if (inCount > 0x7FFFFF) {
          const int64_t scaled = writer.outCount >> 8;
          current = scaled == 0 ? 0x7FFFFFFF : inCount / scaled;
        } else {
          current = (inCount << 8) / writer.outCount;
        }
        if (current <= ratio) {
          restart();
        } else {
          ratio = current;
        }
      }
    }
    // The last string, and the width its table entry would need.
    writer.put(prefix, bits);
    ++nextCode;
    if (nextCode == kCodeMax - 1) {
      writer.put(kCodeClear, bits);
      bits = kBitsMin;
    } else if (nextCode > maxCode) {
      ++bits;
    }
  }
  writer.put(kCodeEndOfInformation, bits);
  writer.finish();
  output->assign(packed_.get(), writer.out);
  if (lastSize_ < length) {
    last_.reset(new uint8_t[length]);
    lastSize_ = length;
  }
  if (length > 0) std::memcpy(last_.get(), bytes, length);
  lastLength_ = length;
  lastCodes_ = static_cast<size_t>(writer.out - packed_.get());
}

}  // namespace ardix::platform
