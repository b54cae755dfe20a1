#pragma once

// The LZW compression of TIFF files, one strip at a time. It writes the
// same codes as libtiff's own encoder (the same code widths, the same
// clear codes when the table fills or the compression ratio falls), so a
// file made from its strips has the same bytes as one libtiff compresses
// row by row; only its table is smaller and needs no clearing per strip.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ardix::platform {

class TIFFLZWEncoder {
 public:
  // Replaces output with the compressed form of one whole strip (output's
  // memory is reused when it has room for it).
  void encodeStrip(const uint8_t *bytes, size_t length, std::vector<uint8_t> *output);
  // The most bytes a strip of length bytes needs while it is compressed:
  // 12 bits per input byte, a clear code per table, and the opening clear,
  // the last code, the end code and a partial byte.
  static size_t maxStripSize(size_t length) {
    return length + length / 2 + (length / 2048 + 8) * 2;
  }

 private:
  // Open addressing over (prefix code, next byte): each slot holds the
  // pair in its upper 20 bits and the pair's code in its lower 12; 0 is
  // empty (no code is below 258). Four times the codes a table can hold, so
  // that most probes end at the first slot.
  static constexpr size_t kSlotBits = 14;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;

  // Empties the table made of the codes below codesMade.
  void clearTable(uint32_t codesMade);
  // The code of prefix followed by byte, or 0 with *slot the empty place
  // where the pair goes.
  uint32_t find(uint32_t pair, size_t *slot) const;
  void insert(size_t slot, uint32_t code, uint32_t pair) {
    slots_[slot] = pair << 12 | code;
    slotOf_[code] = static_cast<uint16_t>(slot);
  }

  // The table's runs of one byte value (strings like "bbbb"), which a
  // bilevel image's rows are mostly made of, kept apart from the hash so
  // that a run is matched by counting its bytes. For each code: the byte
  // value + 1 when its string is such a run (0 when not) and the run's
  // length; the run's code one byte longer (0 while there is none, kept
  // for runs only). For each byte value, the code of its longest run. Set
  // for the single bytes by clearTable and for each code as it is made, so
  // never read unset.
  uint16_t runByte_[4096];
  uint16_t runLength_[4096];
  uint16_t runNext_[4096];
  uint16_t longestRun_[256];

  uint32_t slots_[kSlots] = {};
  // For each code, the child string looked up or made last from it: the
  // child's code << 16 | its last byte, 256 for none (its low half equals
  // no byte, so one 16-bit comparison tells a match). Checked before
  // the hash, in a table small enough to stay in the first-level cache:
  // image rows often follow a string with the byte that followed it last
  // time. Emptied for the single bytes by a clear and for each code as it
  // is made, so it only ever holds the table's own pairs.
  uint32_t lastChild_[4096] = {};
  // For each code in the hash, its slot: a table holds fewer than 4096
  // codes, so clearing their slots is far less work than clearing every
  // slot (a strip is often only a few kilobytes). A code not in the hash
  // (a run's, or one from an older table) names some other slot, which
  // a clear empties as harmlessly. codesMade_: the codes the table made,
  // the single bytes and the two special codes counted.
  uint16_t slotOf_[4096] = {};
  uint32_t codesMade_ = 0;
  // Where a strip's codes are packed before they are copied out: grown to
  // the largest strip, never cleared.
  std::unique_ptr<uint8_t[]> packed_;
  size_t packedSize_ = 0;
  // The last strip compressed, whose codes packed_ still holds: lastCodes_
  // bytes of them. kNoStrip while packed_ holds none.
  static constexpr size_t kNoStrip = ~size_t{0};
  std::unique_ptr<uint8_t[]> last_;
  size_t lastSize_ = 0;
  size_t lastLength_ = kNoStrip;
  size_t lastCodes_ = 0;
};

}  // namespace ardix::platform
