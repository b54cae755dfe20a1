/*
 * Keeps each value in one of two stores, chosen by referenceID: a short object reference becomes a
 * bit, anything else stays a text. insert and contains ask referenceID first, so a value never has
 * to be looked up in both. referenceCount follows the number of set bits, which lets empty()
 * answer without a scan.
 */
#include "engine/idml_writer/output/IDMLSelfSet.h"

#include <algorithm>
#include <bit>

#include "engine/foundation/strings/VKNumberFormat.h"

namespace {

// References of up to six hexadecimal digits (ids below 2^24) are bits, so
// the bits never take more than 2 MiB whatever the ids.
constexpr size_t kMostBitDigits = 6;

}  // namespace

bool IDMLSelfSet::referenceID(std::string_view value, uint32_t *id) {
  if (value.size() < 2 || value.size() > kMostBitDigits + 1 || value[0] != 'u') return false;
  // "u0" is the reference of id 0; any other leading zero is a text of its
  // own.
  if (value[1] == '0' && value.size() > 2) return false;
  uint32_t number = 0;
  for (const char digit : value.substr(1)) {
    uint32_t nibble = 0;
    if (digit >= '0' && digit <= '9') {
      nibble = static_cast<uint32_t>(digit - '0');
    } else if (digit >= 'a' && digit <= 'f') {
      nibble = static_cast<uint32_t>(digit - 'a' + 10);
    } else {
      // Upper-case digits end here too, so "u1F" is kept as a text, apart from the bit of "u1f".
      return false;
    }
    // "u1f" gives 1, then 1 * 16 + 15 = 31. Six digits fill 24 bits at most, so the shift can't
    // overflow.
    number = (number << 4) | nibble;
  }
  *id = number;
  return true;
}

std::string IDMLSelfSet::referenceText(uint32_t id) {
  char text[kVKNumberTextBufferSize + 1] = {'u'};
  VKFormatHex(id, text + 1);
  return text;
}

bool IDMLSelfSet::insert(std::string_view value) {
  uint32_t id = 0;
  if (!referenceID(value, &id)) return texts.emplace(value).second;
  // Id 100 is bit 36 of word 1.
  const size_t word = id / 64;
  const uint64_t bit = uint64_t{1} << (id % 64);
  if (word >= referenceBits.size()) {
    // Grown in doubling steps: ids mostly come in rising order.
    referenceBits.reserve(std::max(word + 1, referenceBits.size() * 2));
    referenceBits.resize(word + 1);
  }
  if ((referenceBits[word] & bit) != 0) return false;
  referenceBits[word] |= bit;
  ++referenceCount;
  return true;
}

bool IDMLSelfSet::contains(std::string_view value) const {
  uint32_t id = 0;
  if (!referenceID(value, &id)) return texts.find(std::string(value)) != texts.end();
  const size_t word = id / 64;
  // A word past the end was never written, so the value is absent; a lookup doesn't grow the
  // vector.
  return word < referenceBits.size() && (referenceBits[word] >> (id % 64) & 1) != 0;
}

void IDMLSelfSet::clear() {
  // Swapping with an empty temporary frees the memory, which vector::clear would keep as capacity.
  std::vector<uint64_t>().swap(referenceBits);
  referenceCount = 0;
  std::unordered_set<std::string>().swap(texts);
}

// References are compared before texts, so a shared reference is named first. other must be a
// different set, as it is emptied at the end.
void IDMLSelfSet::absorb(IDMLSelfSet &other, std::string *duplicate) {
  if (referenceBits.size() < other.referenceBits.size()) {
    referenceBits.resize(other.referenceBits.size());
  }
  for (size_t word = 0; word < other.referenceBits.size(); ++word) {
    const uint64_t added = other.referenceBits[word];
    const uint64_t both = referenceBits[word] & added;
    if (both != 0 && duplicate != nullptr && duplicate->empty()) {
      *duplicate = referenceText(static_cast<uint32_t>(word * 64 + std::countr_zero(both)));
    }
    // Counts just the bits that are new here, so it must come before they are merged in the next
    // line.
    referenceCount += std::popcount(added & ~referenceBits[word]);
    referenceBits[word] |= added;
  }
  for (const std::string &text : other.texts) {
    if (!texts.insert(text).second && duplicate != nullptr && duplicate->empty()) {
      *duplicate = text;
    }
  }
  other.clear();
}
