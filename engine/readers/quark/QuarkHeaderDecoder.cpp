/*
 * Brings a 512-byte QuarkXPress header into the internal layout in place and takes a few document
 * settings from it. The order matters: unscrambleHeader comes first, because its key depends on
 * byte positions that the swaps in convertHeader then change. convertHeader calls swapHeader,
 * which hands big-endian long headers to swapNewHeader, and then moves long-layout fields to their
 * short-layout offsets. Neither step may be repeated on the same bytes, since a second XOR or swap
 * would reverse the first and the margins would shrink again.
 */
#include <climits>
#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/readers/quark/QuarkHeaderDecoder.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace vkReader {

namespace {

constexpr const char *kFlagsLayout =
    "1l,1b,1b,1b,1b,2b,1b,1b,1b,1b,1b,1b,1b,2b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b";
constexpr const char *kWordFlagsLayout = "1w,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b,1b";
constexpr const char *kSettingsLayout = "1w,1b,1b,1b,1b,2b,1b,1b,1b,1b,1b,1b,1b,1b,1b";

class HeaderSwapper {
 public:
  explicit HeaderSwapper(uint8_t *header) : header_(header) {}

  void swap16(int32_t offset) const { std::swap(header_[offset], header_[offset + 1]); }
  void swap32(int32_t offset) const {
    std::swap(header_[offset], header_[offset + 3]);
    std::swap(header_[offset + 1], header_[offset + 2]);
  }
  // last is the offset of the last word, not an end: 36 to 68 swaps nine words, bytes 36 through
  // 71.
  void swap32Range(int32_t first, int32_t last) const {
    for (int32_t offset = first; offset <= last; offset += 4) swap32(offset);
  }
  // Handles words whose bit fields change position as well as byte order. The result is built in a
  // copy that starts as the old bytes, so source and target do not overlap. A layout may describe
  // at most 64 bytes, the size of that copy.
  void convert(int32_t offset, const char *layout) const {
    uint8_t converted[64];
    const int32_t size = VKRecordLayoutSize(kVKQuarkLayoutBigEndian, layout);
    std::memcpy(converted, header_ + offset, static_cast<size_t>(size));
    VKConvertRecordLayout(header_ + offset, converted, kVKQuarkLayoutBigEndian,
                          kVKQuarkLayoutLittleEndian, layout);
    std::memcpy(header_ + offset, converted, static_cast<size_t>(size));
  }

 private:
  // Borrowed, not owned; the const methods still change the bytes it points to.
  uint8_t *header_;
};

// Reads little-endian whatever the host is, so convertHeader uses it only after swapHeader has
// run. The result is signed and widens with its sign.
int16_t get16(const uint8_t *bytes, int32_t offset) {
  return static_cast<int16_t>(VKLoadLE16(bytes + offset));
}
int32_t get32(const uint8_t *bytes, int32_t offset) {
  return static_cast<int32_t>(VKLoadLE32(bytes + offset));
}

// A word of the header as it now stands, in host order.
int16_t stored16(const uint8_t *bytes, int32_t offset) {
  int16_t value = 0;
  std::memcpy(&value, bytes + offset, 2);
  return value;
}
int32_t stored32(const uint8_t *bytes, int32_t offset) {
  int32_t value = 0;
  std::memcpy(&value, bytes + offset, 4);
  return value;
}

// Keeps the low 16 bits, so XOR results widened to 32 bits can be passed directly.
void put16(uint8_t *bytes, int32_t offset, int32_t value) {
  const auto word = static_cast<int16_t>(value);
  std::memcpy(bytes + offset, &word, 2);
}

// Copies bytes because offsets such as 66 and 70 are not multiples of four.
void put32(uint8_t *bytes, int32_t offset, int32_t value) {
  std::memcpy(bytes + offset, &value, 4);
}

// Differing bits are exchanged by flipping both. For 0x20 with bits 5 and 6, the XOR with 0x60
// gives 0x40.
uint32_t exchangeBits(uint32_t value, int first, int second) {
  const uint32_t a = value >> first & 1;
  const uint32_t b = value >> second & 1;
  if (a == b) return value;
  return value ^ (1u << first | 1u << second);
}

}  // namespace

// Decides from the decoded fields, not from header_, so rewriting the bytes does not change the
// answer. The book kind is ruled out first, whatever its letters are.
bool QuarkHeaderDecoder::isLongLayout() const {
  if (fields_.kind == kVKQuarkKindBK) return false;
  const uint8_t a = fields_.letterA();
  const uint8_t b = fields_.letterB();
  return (a >= 64 && a <= 79) || (b >= 64 && b <= 79) || VKQuarkIsDocumentKind(fields_.kind) ||
         fields_.kind == kVKQuarkKindLB;
}

int32_t QuarkHeaderDecoder::unscrambleHeader() {
  bool scrambled = (fields_.w1 >> 8) == 0x20 || (fields_.w2 >> 8) == 0x20;
  // Without a mark in the version words, stored bytes are compared with the key itself. Zero XOR
  // key gives the key, so four bytes equal to their key count as scrambled zeros.
  if (!scrambled && VKQuarkHasNewestVersionWords(fields_)) {
    // The key at 296 is (296 - 20) & 0xFF = 20, so this is the loop's test with its numbers worked
    // out.
    scrambled =
        header_[296] == 20 && header_[297] == 21 && header_[298] == 22 && header_[299] == 23;
    for (int32_t offset : {304, 320, 336, 352}) {
      if (scrambled) break;
      bool matches = true;
      for (int32_t k = 0; k < 4; ++k) {
        if (header_[offset + k] != static_cast<uint8_t>((offset + k - 20) & 0xFF)) matches = false;
      }
      scrambled = matches;
    }
  }
  if (!scrambled) return 0;
  // XOR with the same key restores the bytes. The key starts again from 0 at offset 276; bytes 0
  // to 19 and 508 to 511 are left alone.
  for (int32_t offset = 20; offset <= 507; ++offset) {
    header_[offset] = static_cast<uint8_t>(header_[offset] ^ ((offset - 20) & 0xFF));
  }
  return 1;
}

void QuarkHeaderDecoder::swapNewHeader() {
  const HeaderSwapper swap(header_);
  swap.swap16(14);
  swap.swap32(16);
  swap.convert(20, kFlagsLayout);
  swap.convert(24, kWordFlagsLayout);
  swap.convert(26, kWordFlagsLayout);
  swap.swap16(32);
  swap.swap16(34);
  swap.swap32Range(36, 68);
  swap.swap16(80);
  swap.swap16(82);
  swap.swap32Range(84, 124);
  swap.swap16(128);
  swap.swap16(130);
  swap.swap32Range(152, 212);
  for (int32_t offset : {248, 252, 256, 260}) swap.swap32(offset);
  swap.convert(264, "1w,1b,1b,1b,1b,3b,8b");
  swap.swap32(268);
  swap.convert(284, "1w,3b,4b,8b");
  swap.swap32(404);
  swap.swap32(508);
}

void QuarkHeaderDecoder::swapHeader() {
  const HeaderSwapper swap(header_);
  if (fields_.kind == kVKQuarkKindBK) return;  // a book's header stays as stored
  // A little-endian file needs one change: the 16-bit halves at 272 trade places, so bytes A B C D
  // become C D A B.
  if (byteOrder_ == kVKQuarkLittleEndian) {
    uint8_t halves[4];
    std::memcpy(halves, header_ + 272, 4);
    std::memcpy(header_ + 272, halves + 2, 2);
    std::memcpy(header_ + 274, halves, 2);
    return;
  }
  if (isLongLayout()) {
    swapNewHeader();
    return;
  }
  swap.swap32(272);
  swap.swap16(14);
  swap.swap32(16);
  swap.convert(20, kFlagsLayout);
  swap.convert(24, kWordFlagsLayout);
  swap.convert(26, kWordFlagsLayout);
  swap.convert(28, kSettingsLayout);
  swap.swap32(32);
  swap.swap16(36);
  for (int32_t offset : {38, 42, 46, 50}) swap.swap32(offset);
  swap.convert(56, "1w,1b,14b");
  swap.swap16(58);
  swap.swap16(64);
  for (int32_t offset : {66, 70, 74, 78, 82, 86}) swap.swap32(offset);
  swap.swap16(90);
  for (int32_t offset : {92, 96, 100, 104, 112}) swap.swap32(offset);
  swap.swap16(118);
  swap.swap32Range(120, 160);
  swap.swap16(164);
  swap.swap16(166);
  swap.swap32Range(168, 252);
  for (int32_t offset : {256, 260, 264, 268, 276, 280, 284, 288, 292, 296, 300, 304, 308, 312}) {
    swap.swap32(offset);
  }
  swap.convert(316, "1w,1b,1b,1b,1b,3b,8b");
  swap.swap32(404);
  swap.swap32(508);
}

void QuarkHeaderDecoder::convertHeader() {
  const bool book = fields_.kind == kVKQuarkKindBK;
  swapHeader();
  if (isLongLayout()) {
    uint8_t s[kHeaderSize];
    // Source and target offsets overlap, so reads come from this copy. Clearing the header leaves
    // zero in fields that the long layout does not fill.
    std::memcpy(s, header_, kHeaderSize);
    std::memset(header_, 0, kHeaderSize);
    const int32_t m = get16(s, 128);
    int32_t k = get32(s, 84);
    // Zero stands for 0x8000 in the width's XOR below, while the copy to 120 still carries the
    // stored zero.
    if (k == 0) k = 0x8000;
    for (int32_t offset : {0, 2, 8, 10, 12, 14}) std::memcpy(header_ + offset, s + offset, 2);
    std::memcpy(header_ + 4, s + 4, 4);

    static constexpr int kFlagBits[] = {0,  3,  4,  5,  6,  9,  10, 11, 13, 14, 15,
                                        17, 18, 19, 20, 22, 23, 24, 25, 27, 28, 29};
    uint32_t flagMask = 0;
    for (int bit : kFlagBits) flagMask |= 1u << bit;
    uint32_t flags = static_cast<uint32_t>(get32(s, 20)) & flagMask;
    // Only a header that went through the layout conversion has these bit pairs exchanged. All
    // four bits are in the mask, so none is lost beforehand.
    if (byteOrder_ != kVKQuarkLittleEndian) flags = exchangeBits(exchangeBits(flags, 5, 6), 14, 15);
    put32(header_, 20, static_cast<int32_t>(flags));
    put16(header_, 24, get16(s, 24) & (1 << 1 | 1 << 3 | 1 << 8 | 1 << 9 | 1 << 14));
    const int16_t word26 = get16(s, 26);
    // Bit 0 is kept, bit 1 inverted and the rest cleared: 3 becomes 1, and 0 becomes 2.
    put16(header_, 26, (word26 & 1) | ((~word26) & 2));
    header_[63] = s[31];
    put16(header_, 64, m ^ 3 ^ get16(s, 34));
    // The 16-bit words widen with their sign, so a negative one also flips the upper half of the
    // 32-bit value.
    put32(header_, 66, get32(s, 36) ^ m ^ get16(s, 32));
    put32(header_, 70, get32(s, 40) ^ get16(s, 34));
    std::memcpy(header_ + 74, s + 44, 16);
    put16(header_, 90, get16(s, 32));
    put32(header_, 92, get32(s, 60));
    put32(header_, 100, get32(s, 64));
    put32(header_, 104, get32(s, 68));
    std::memcpy(header_ + 108, s + 72, 4);
    header_[117] = s[77];
    put16(header_, 118, get16(s, 80));
    std::memcpy(header_ + 120, s + 84, 44);
    put16(header_, 166, get16(s, 130));
    put32(header_, 188, get32(s, 152) ^ m ^ k);
    put32(header_, 192, get32(s, 156) ^ m ^ 0x40);
    put32(header_, 196, get32(s, 160));
    put32(header_, 200, get32(s, 164));
    std::memcpy(header_ + 208, s + 168, 48);
    // m forms the high half: 0x0012 and 0x0034 give 0x00120034. The uint16_t cast stops a negative
    // low word from filling the high half with ones.
    put32(
        header_, 272,
        static_cast<int32_t>(static_cast<uint32_t>(m) << 16 | static_cast<uint16_t>(get16(s, 82))));
    // Added as unsigned, so the sum wraps instead of overflowing a signed value.
    put32(header_, 276,
          static_cast<int32_t>(static_cast<uint32_t>(get32(s, 268)) + (get16(s, 284) & 1)));
    put32(header_, 296, get32(s, 252));
    put32(header_, 300, get32(s, 244));
    put32(header_, 304, get32(s, 248));
    put32(header_, 308, get32(s, 256));
    put32(header_, 312, get32(s, 260));
    put16(header_, 316, get16(s, 264) & 0x17);
    std::memcpy(header_ + 388, s + 388, 20);
    put32(header_, 508, get32(s, 508));
  }
  // A book header was neither swapped nor converted, so it gives no settings.
  if (book) return;

  const int32_t headerFlags = stored32(header_, 20);
  settings_.facingPages = (stored16(header_, 24) >> 3) & 1;
  settings_.settingsFlag = (headerFlags >> 3) & 1;
  settings_.autoLeadingValue = stored32(header_, 124);
  settings_.autoLeadingFlag = (headerFlags >> 4) & 1;

  const int32_t width = stored32(header_, 188);
  const int32_t height = stored32(header_, 192);
  // Offsets 74 and 78 are measured against the height, 82 and 86 against the width. A margin
  // beyond the page size loses that size, then 0x8000, one half in 16.16: 828.5 on a 792 page
  // gives 36.5, then 36.
  for (int32_t offset : {74, 78, 82, 86}) {
    const int32_t page = offset <= 78 ? height : width;
    int64_t margin = stored32(header_, offset);
    if (margin > page) margin -= page;
    margin -= 0x8000;
    // Only a margin near the lowest 16.16 value can fall below it: it stays
    // at that value instead of wrapping to a large positive one.
    put32(header_, offset, VKNarrow<int32_t>(margin).value_or(INT32_MIN));
  }
}

int32_t QuarkHeaderDecoder::unscrambleLayoutProperties() { return unscrambleHeader(); }

void QuarkHeaderDecoder::normaliseDocumentSetup() { convertHeader(); }

}  // namespace vkReader
