#include "platform/imageio/TIFFLZWEncoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace ardix::platform {

namespace {

constexpr int kBitsMin = 9;
constexpr int kBitsMax = 12;
constexpr uint32_t kCodeClear = 256;
constexpr uint32_t kCodeEndOfInformation = 257;
constexpr uint32_t kCodeFirst = 258;
constexpr uint32_t kCodeMax = (1u << kBitsMax) - 1;
// The last child of a code that has none: its low half equals no byte.
constexpr uint32_t kNoChild = 256;
// Input bytes between two checks of the compression ratio.
constexpr size_t kCheckGap = 10 * 1000;

// The code whose making changes the table at a width of bits: the first
// that needs a wider code, or the one that fills the table.
constexpr uint32_t ChangeCode(int bits) { return std::min(1u << bits, kCodeMax - 1); }

// Packs codes most significant bit first. The bits not yet stored sit at
// the top of a 64-bit word; each code stores the whole word and moves on by
// the whole bytes it holds, without a branch (a branch taken every third
// code or so is mispredicted often enough to cost more than it saves): the
// buffer has kSlack bytes beyond the most a strip can need.
struct BitWriter {
  static constexpr size_t kSlack = 8;
  uint8_t *const start;
  uint8_t *out = start;
  uint64_t pending = 0;
  // 64 less the bits held in pending; fewer than eight are held between
  // codes.
  int room = 64;

  // The bits put so far: the ratio check counts them from the last clear.
  int64_t bitsWritten() const { return (out - start) * int64_t{8} + (64 - room); }

  void put(uint32_t code, int bits) {
    room -= bits;
    pending |= uint64_t{code} << room;
    uint64_t word = pending;
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    std::memcpy(out, &word, sizeof word);
    const int whole = (64 - room) & ~7;
    out += whole >> 3;
    pending <<= whole;
    room += whole;
  }

  // The bits still held, the last byte padded with zero bits.
  void finish() {
    for (; room < 64; room += 8) {
      *out++ = static_cast<uint8_t>(pending >> 56);
      pending <<= 8;
    }
    room = 64;
  }
};

// How many of the first limit bytes at bytes are value, eight at a time
// while eight are readable (available of them, at least limit): a run
// ending within the limit is found by one word wherever it ends.
size_t CountRun(const uint8_t *bytes, size_t limit, size_t available, uint8_t value) {
  size_t count = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t pattern = 0x0101010101010101u * value;
    for (; count < limit && count + 8 <= available; count += 8) {
      uint64_t word = 0;
      std::memcpy(&word, bytes + count, sizeof word);
      if (const uint64_t differ = word ^ pattern; differ != 0)
        return std::min(limit, count + static_cast<size_t>(std::countr_zero(differ) / 8));
    }
    if (count >= limit) return limit;
  }
  while (count < limit && bytes[count] == value) ++count;
  return count;
}

// A place in a strip as a number, which may be compared with places past
// its end.
uintptr_t Address(const uint8_t *byte) { return reinterpret_cast<uintptr_t>(byte); }

// What a clear leaves for the single bytes and the two special codes.
struct FreshTable {
  std::array<uint32_t, kCodeFirst> lastChild;
  std::array<uint16_t, kCodeFirst> runByte;
  std::array<uint16_t, kCodeFirst> runLength;
  std::array<uint16_t, 256> longestRun;
};

constexpr FreshTable MakeFreshTable() {
  FreshTable fresh{};
  for (uint32_t code = 0; code < kCodeFirst; ++code) {
    fresh.lastChild[code] = kNoChild;
    fresh.runByte[code] = static_cast<uint16_t>(code < 256 ? code + 1 : 0);
    fresh.runLength[code] = 1;
  }
  for (uint32_t value = 0; value < 256; ++value)
    fresh.longestRun[value] = static_cast<uint16_t>(value);
  return fresh;
}

}  // namespace

void TIFFLZWEncoder::clearTable(uint32_t codesMade) {
  // Four codes a step: the loop's own counting costs more than each slot.
  uint32_t code = kCodeFirst;
  for (; code + 4 <= codesMade; code += 4) {
    slots_[slotOf_[code]] = 0;
    slots_[slotOf_[code + 1]] = 0;
    slots_[slotOf_[code + 2]] = 0;
    slots_[slotOf_[code + 3]] = 0;
  }
  for (; code < codesMade; ++code) slots_[slotOf_[code]] = 0;
  // The single bytes have no child yet; a longer string's is emptied as
  // its code is made. Each single byte is a run of one; no longer run is in
  // the table yet. Copied from tables made once, in a few wide moves.
  static constexpr FreshTable kFresh = MakeFreshTable();
  std::memcpy(lastChild_, kFresh.lastChild.data(), sizeof kFresh.lastChild);
  std::memcpy(runByte_, kFresh.runByte.data(), sizeof kFresh.runByte);
  std::memcpy(runLength_, kFresh.runLength.data(), sizeof kFresh.runLength);
  std::memset(runNext_, 0, sizeof runNext_[0] * kCodeFirst);
  std::memcpy(longestRun_, kFresh.longestRun.data(), sizeof kFresh.longestRun);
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
    packed_.reset(new uint8_t[most + BitWriter::kSlack]);
    packedSize_ = most;
  }
  BitWriter writer{packed_.get()};
  int bits = kBitsMin;
  uint32_t changeCode = ChangeCode(kBitsMin);
  uint32_t nextCode = kCodeFirst;
  int64_t ratio = 0;
  clearTable(codesMade_);
  // at: the next byte to read. Places in the strip are compared as
  // addresses, so that the next check may lie past its end: the bytes read
  // since the last clear are Address(at) - tableStart, and the bits
  // written since then bitsWritten() - tableBits. The ratio is next
  // checked once Address(at) reaches checkAt; a clear keeps the distance
  // from the table's start to the check, as libtiff keeps its checkpoint.
  const uint8_t *at = bytes;
  const uint8_t *const end = bytes + length;
  uintptr_t tableStart = Address(bytes);
  int64_t tableBits = 0;
  uintptr_t checkAt = Address(bytes) + kCheckGap;

  // Starts a new table after a clear code written at the current width.
  auto restart = [&] {
    clearTable(nextCode);
    ratio = 0;
    checkAt = Address(at) + (checkAt - tableStart);
    tableStart = Address(at);
    tableBits = writer.bitsWritten();
    nextCode = kCodeFirst;
    writer.put(kCodeClear, bits);
    bits = kBitsMin;
    changeCode = ChangeCode(kBitsMin);
  };

  if (length > 0) {
    writer.put(kCodeClear, bits);
    uint32_t prefix = *at++;
    while (at < end) {
      // The child looked up or made last from prefix, checked first: the
      // most common step on image rows, kept short. It is never the run
      // of a run's own byte, so it takes nothing from the runs below.
      uint32_t byte = *at;
      uint32_t last = lastChild_[prefix];
      while (static_cast<uint16_t>(last) == byte) {
        prefix = last >> 16;
        if (++at == end) break;
        byte = *at;
        last = lastChild_[prefix];
      }
      if (at == end) break;
      const uint32_t pair = (prefix << 8) | byte;
      size_t slot = 0;
      // A run of byte followed by byte: the table holds every shorter run
      // of it, up to its longest one, so the bytes that go on with the run
      // are counted rather than looked up one by one.
      const bool run = runByte_[prefix] == byte + 1;
      if (run) {
        const uint32_t longest = longestRun_[byte];
        const size_t matched = runLength_[prefix];
        const size_t most = runLength_[longest];
        if (most > matched) {
          const auto available = static_cast<size_t>(end - at);
          const size_t count = CountRun(at, std::min(most - matched, available), available,
                                        static_cast<uint8_t>(byte));
          if (matched + count == most) {
            prefix = longest;
          } else {
            for (size_t step = 0; step < count; ++step) prefix = runNext_[prefix];
          }
          at += count;
          continue;
        }
      } else if (const uint32_t code = find(pair, &slot); code != 0) {
        lastChild_[prefix] = code << 16 | byte;
        prefix = code;
        ++at;
        continue;
      }
      ++at;
      writer.put(prefix, bits);
      if (run) {
        // The run one byte longer than the longest so far.
        runNext_[prefix] = static_cast<uint16_t>(nextCode);
        runByte_[nextCode] = static_cast<uint16_t>(byte + 1);
        runLength_[nextCode] = static_cast<uint16_t>(runLength_[prefix] + 1);
        longestRun_[byte] = static_cast<uint16_t>(nextCode);
        runNext_[nextCode] = 0;
      } else {
        insert(slot, nextCode, pair);
        lastChild_[prefix] = nextCode << 16 | byte;
        runByte_[nextCode] = 0;
      }
      lastChild_[nextCode] = kNoChild;
      prefix = byte;
      ++nextCode;
      if (nextCode >= changeCode) {
        if (nextCode == kCodeMax - 1) {
          restart();
        } else {
          ++bits;
          changeCode = ChangeCode(bits);
        }
      } else if (Address(at) >= checkAt) {
        // The ratio of input bits to output bits, 24.8 fixed point; a
        // table whose ratio stops rising is dropped.
        const auto inCount = static_cast<int64_t>(Address(at) - tableStart);
        const int64_t outCount = writer.bitsWritten() - tableBits;
        checkAt = Address(at) + kCheckGap;
        int64_t current = 0;
        if (inCount > 0x7FFFFF) {
          const int64_t scaled = outCount >> 8;
          current = scaled == 0 ? 0x7FFFFFFF : inCount / scaled;
        } else {
          current = (inCount << 8) / outCount;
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
    } else if (nextCode >= changeCode) {
      ++bits;
    }
  }
  codesMade_ = nextCode;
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
