/*
 * Turns a JSON table of constants and a pair of key texts into a working cipher state, then
 * deciphers buffers with it in place. The order of calls matters: tables are loaded and checked
 * first, key words may be bit-mixed and spelled out as letters, the key schedule fills a
 * VKQuarkCipherState, and the block functions give meaningful results only after that. They take
 * the state as const, so one schedule can serve many buffers. Loading reports problems as text,
 * while the schedule and the block functions report nothing.
 */
#include "engine/readers/quark/VKQuarkCipher.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Parsed non-negative integers take the unsigned branch and negative ones fall to the signed
// branch, which refuses them. A fraction, even 1.0, matches no branch and fails.
bool readWord(const Json &value, uint32_t *word) {
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    if (number > 0xFFFFFFFFu) return false;
    *word = static_cast<uint32_t>(number);
    return true;
  }
  if (value.is_number_integer()) {
    const int64_t number = value.get<int64_t>();
    if (number < 0 || number > 0xFFFFFFFFLL) return false;
    *word = static_cast<uint32_t>(number);
    return true;
  }
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    // Twelve characters leave room for "0x" and eight hex digits. A short negative text such as
    // "-1" gets past this, but stoull wraps it to 2^64 - 1 and the range check below refuses it.
    if (text.empty() || text.size() > 12) return false;
    size_t used = 0;
    unsigned long long number = 0;
    try {
      // Base 0 picks the base from the prefix: "0x10" is 16, "010" is 8 and "10" is 10. stoull
      // throws when there are no digits, which becomes a plain false.
      number = std::stoull(text, &used, 0);
    } catch (...) {
      return false;
    }
    // For "12x" the conversion stops with used at 2 while the size is 3, so trailing characters
    // make the text fail.
    if (used != text.size() || number > 0xFFFFFFFFull) return false;
    *word = static_cast<uint32_t>(number);
    return true;
  }
  return false;
}

// Entries are converted in order, so a bad one leaves out holding just the words before it.
// parseTables gives up at once on false and never uses such a partial list.
bool readWords(const Json &object, const char *key, size_t minimum, size_t maximum,
               std::vector<uint32_t> *out, std::string *problem) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) {
    *problem = std::string("\"") + key + "\" is missing or not a list";
    return false;
  }
  if (found->size() < minimum || found->size() > maximum) {
    *problem =
        std::string("\"") + key + "\" has " + std::to_string(found->size()) + " entries, needs " +
        (minimum == maximum ? std::to_string(minimum) : "at least " + std::to_string(minimum));
    return false;
  }
  out->clear();
  for (const Json &entry : *found) {
    uint32_t word = 0;
    if (!readWord(entry, &word)) {
      *problem = std::string("\"") + key + "\" holds a value that is not a 32-bit word";
      return false;
    }
    out->push_back(word);
  }
  return true;
}

bool readSmall(const Json &object, const char *key, int64_t low, int64_t high, int64_t *out,
               std::string *problem) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer() || found->get<int64_t>() < low ||
      found->get<int64_t>() > high) {
    *problem = std::string("\"") + key + "\" must be a number from " + std::to_string(low) +
               " to " + std::to_string(high);
    return false;
  }
  *out = found->get<int64_t>();
  return true;
}

// Fields are written as their checks pass, so a false return can leave tables partly filled. Treat
// the contents as unusable unless this returns true.
bool parseTables(const Json &root, VKQuarkCipherTables *tables, std::string *problem) {
  if (!root.is_object()) {
    *problem = "the table is not a JSON object";
    return false;
  }
  std::vector<uint32_t> words;
  if (!readWords(root, "pArray", 18, 18, &words, problem)) return false;
  std::copy(words.begin(), words.end(), tables->pArray);
  // The minimum of 268 comes from the schedule's index 4 * box + entry, which peaks at 4 * 3 + 255
  // = 267.
  if (!readWords(root, "sBoxWords", 268, 1u << 20, &tables->sBoxWords, problem)) return false;
  const auto mask = root.find("sBoxMask");
  if (mask == root.end() || !readWord(*mask, &tables->sBoxMask)) {
    *problem = "\"sBoxMask\" is missing or not a 32-bit word";
    return false;
  }

  const auto rows = root.find("keyRows");
  if (rows == root.end() || !rows->is_array() || rows->size() != 25) {
    *problem = "\"keyRows\" must list 25 rows";
    return false;
  }
  for (size_t row = 0; row < 25; ++row) {
    const Json &entry = (*rows)[row];
    // size() counts bytes of UTF-8, not characters, so a non-ASCII character uses up more than one
    // of the eight key bytes.
    if (entry.is_string() && entry.get<std::string>().size() == 8) {
      std::memcpy(tables->keyRows[row], entry.get<std::string>().data(), 8);
      continue;
    }
    if (entry.is_array() && entry.size() == 8) {
      for (size_t k = 0; k < 8; ++k) {
        if (!entry[k].is_number_integer() || entry[k].get<int64_t>() < 0 ||
            entry[k].get<int64_t>() > 255) {
          *problem = "\"keyRows\" row " + std::to_string(row) + " holds a value that is not a byte";
          return false;
        }
        tables->keyRows[row][k] = static_cast<uint8_t>(entry[k].get<int64_t>());
      }
      continue;
    }
    *problem = "\"keyRows\" row " + std::to_string(row) + " is not 8 bytes";
    return false;
  }

  const auto permutation = root.find("keyBitPermutation");
  if (permutation == root.end() || !permutation->is_array() || permutation->size() != 128) {
    *problem = "\"keyBitPermutation\" must list 128 bit numbers";
    return false;
  }
  // With 128 entries, all in 0 .. 127 and none repeated, every bit number must occur exactly once,
  // so no separate check for missing ones is needed.
  bool seen[128] = {};
  for (size_t bit = 0; bit < 128; ++bit) {
    const Json &entry = (*permutation)[bit];
    // The range tests have to come before seen[], which would otherwise be indexed out of bounds.
    if (!entry.is_number_integer() || entry.get<int64_t>() < 0 || entry.get<int64_t>() > 127 ||
        seen[entry.get<int64_t>()]) {
      *problem = "\"keyBitPermutation\" is not a permutation of 0 .. 127";
      return false;
    }
    seen[entry.get<int64_t>()] = true;
    tables->keyBitPermutation[bit] = static_cast<uint8_t>(entry.get<int64_t>());
  }
  if (!readWords(root, "keyXor", 4, 4, &words, problem)) return false;
  std::copy(words.begin(), words.end(), tables->keyXor);

  const auto blocks = root.find("keyBlocks");
  if (blocks == root.end() || !blocks->is_object()) {
    *problem = "\"keyBlocks\" is missing or not an object";
    return false;
  }
  const auto offsets = blocks->find("offsets");
  if (offsets == blocks->end() || !offsets->is_array() || offsets->size() != 2) {
    *problem = "\"keyBlocks\" needs two \"offsets\"";
    return false;
  }
  for (size_t index = 0; index < 2; ++index) {
    const Json &entry = (*offsets)[index];
    if (!entry.is_number_integer() || entry.get<int64_t>() < 0 ||
        entry.get<int64_t>() > (int64_t{1} << 40)) {
      *problem = "\"keyBlocks\" offsets must be file offsets";
      return false;
    }
    tables->keyBlockOffsets[index] = entry.get<int64_t>();
  }
  int64_t value = 0;
  if (!readSmall(*blocks, "indexByte", 0, 1023, &value, problem)) return false;
  tables->keyIndexByte = static_cast<int32_t>(value);
  if (!readSmall(*blocks, "replacedIndex", 0, 255, &value, problem)) return false;
  tables->replacedKeyIndex = static_cast<int32_t>(value);
  if (!readSmall(*blocks, "replacement", 0, 255, &value, problem)) return false;
  tables->keyIndexReplacement = static_cast<int32_t>(value);
  return true;
}

// Reverses the four bytes: 0x11223344 gives 0x11, 0x2200, 0x330000 and 0x44000000, which combine
// to 0x44332211.
uint32_t byteSwapped(uint32_t value) {
  return value >> 24 | (value >> 8 & 0xFF00) | (value << 8 & 0xFF0000) | value << 24;
}

// Each byte of x, highest first, picks a word from its own S-box. The additions wrap modulo 2^32
// by unsigned arithmetic, and the mix of add, XOR, add must stay in this order for both directions
// to agree.
uint32_t roundFunction(const VKQuarkCipherState *state, uint32_t x) {
  return ((state->s[0][x >> 24] + state->s[1][x >> 16 & 255]) ^ state->s[2][x >> 8 & 255]) +
         state->s[3][x & 255];
}

// Reads in host byte order through memcpy, so bytes need not be aligned. Data of the other byte
// order is handled later by swapWords.
uint32_t loadWord(const uint8_t *bytes) {
  uint32_t word = 0;
  std::memcpy(&word, bytes, 4);
  return word;
}

}  // namespace

bool VKQuarkLoadCipherTables(const std::string &path, VKQuarkCipherTables *tables,
                             std::string *problem) {
  constexpr std::streamoff kMaxTableBytes = 16 << 20;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *problem = path + ": cannot be read";
    return false;
  }
  file.seekg(0, std::ios::end);
  if (file.tellg() > kMaxTableBytes) {
    *problem = path + ": too large for a cipher table";
    return false;
  }
  file.seekg(0);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The false argument turns parse exceptions off; bad text yields a discarded value instead,
  // which is tested next.
  const Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    *problem = path + ": not JSON";
    return false;
  }
  std::string shape;
  if (!parseTables(root, tables, &shape)) {
    *problem = path + ": " + shape;
    return false;
  }
  return true;
}

// Nibbles map to the letters A .. P. For 0x1234ABCD the lowest nibble 13 comes first, giving
// "NMLKEDCB".
void VKQuarkKeyText(uint32_t value, char out[9]) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>('A' + (value >> (4 * i) & 0xF));
  out[8] = '\0';
}

// If entry 33 of the permutation is 5, bit 5 of words[0] lands in bit 1 of mixed[1]. The XOR
// follows the permutation, so keyXor applies to output positions.
void VKQuarkMixKeyWords(const VKQuarkCipherTables &tables, uint32_t words[4]) {
  // Results are gathered apart from words because a later output bit may still need any input bit.
  uint32_t mixed[4] = {};
  for (int bit = 0; bit < 128; ++bit) {
    const int from = tables.keyBitPermutation[bit];
    if ((words[from / 32] >> (from % 32) & 1) != 0) mixed[bit / 32] |= 1u << (bit % 32);
  }
  for (int word = 0; word < 4; ++word) words[word] = mixed[word] ^ tables.keyXor[word];
}

// Both key texts must have at least 8 readable characters; a terminator is not looked at.
void VKQuarkCipherKeySchedule(const VKQuarkCipherTables &tables, const char *keyText1,
                              const char *keyText2, int32_t index, VKQuarkCipherState *state) {
  // A bad index or a short S-box list returns without touching state, so a caller can only tell
  // from the marker, given a state that started out fresh.
  if (index < 0 || index > 24 || tables.sBoxWords.size() < 268) return;
  uint8_t key[8];
  for (int k = 0; k < 8; ++k) {
    key[k] = static_cast<uint8_t>(keyText2[k] ^ tables.keyRows[index][k] ^ keyText1[k]);
  }
  for (int box = 0; box < 4; ++box) {
    // All four boxes must be loaded before the first encryption below, since every round reads
    // each of them. Neighbouring boxes start only four words apart: entry 0 of box 1 is the same
    // table word as entry 4 of box 0.
    for (int entry = 0; entry < 256; ++entry)
      state->s[box][entry] = tables.sBoxWords[4 * box + entry] ^ tables.sBoxMask;
  }
  int keyPosition = 0;
  for (int i = 0; i < 18; ++i) {
    uint32_t data = 0;
    for (int k = 0; k < 4; ++k) {
      // Key bytes are packed highest first on any host. The 18 words use 72 bytes, nine passes
      // over the key, so even entries get key bytes 0 .. 3 and odd ones bytes 4 .. 7.
      data = data << 8 | key[keyPosition];
      keyPosition = (keyPosition + 1) % 8;
    }
    state->p[i] = tables.pArray[i] ^ data;
  }
  // The zero block is encrypted again and again, each result feeding the next call and replacing
  // two state words at once. Later calls therefore run on partly replaced tables, so the order,
  // P-array first and then boxes 0 .. 3, determines the final state: 9 + 4 * 128 = 521 encryptions
  // in all.
  uint32_t left = 0;
  uint32_t right = 0;
  for (int i = 0; i < 18; i += 2) {
    VKQuarkCipherEncryptBlock(state, &left, &right);
    state->p[i] = left;
    state->p[i + 1] = right;
  }
  for (int box = 0; box < 4; ++box) {
    for (int entry = 0; entry < 256; entry += 2) {
      VKQuarkCipherEncryptBlock(state, &left, &right);
      state->s[box][entry] = left;
      state->s[box][entry + 1] = right;
    }
  }
  // Only the low byte is set to 1; the upper 24 bits keep what they held.
  state->marker = (state->marker & ~0xFFu) | 1;
}

void VKQuarkCipherEncryptBlock(const VKQuarkCipherState *state, uint32_t *left, uint32_t *right) {
  uint32_t l = *left;
  uint32_t r = *right;
  for (int i = 0; i < 16; ++i) {
    l ^= state->p[i];
    r ^= roundFunction(state, l);
    std::swap(l, r);
  }
  // Undoes the swap of the sixteenth round, so that p[16] and p[17] go to the halves that
  // decryption expects.
  std::swap(l, r);
  r ^= state->p[16];
  l ^= state->p[17];
  *left = l;
  *right = r;
}

// Runs the encryption structure with the P-array backwards, from p[17] down to p[0]. The round
// function needs no inverse: each step XORs in the same value again, which cancels it.
void VKQuarkCipherDecryptBlock(const VKQuarkCipherState *state, uint32_t *left, uint32_t *right,
                               bool swapWords) {
  uint32_t l = swapWords ? byteSwapped(*left) : *left;
  uint32_t r = swapWords ? byteSwapped(*right) : *right;
  for (int i = 17; i >= 2; --i) {
    l ^= state->p[i];
    r ^= roundFunction(state, l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= state->p[1];
  l ^= state->p[0];
  *left = swapWords ? byteSwapped(l) : l;
  *right = swapWords ? byteSwapped(r) : r;
}

// Blocks are independent of each other, with nothing carried from one to the next, so a buffer may
// be deciphered in pieces if each piece starts on a multiple of 8 bytes from the beginning.
void VKQuarkDecipherBuffer(const VKQuarkCipherState *state, uint8_t *buffer, int64_t length,
                           bool swapWords) {
  // With length 20 the blocks at 0 and 8 are processed and bytes 16 .. 19 stay as they are; a
  // length below 8 does nothing.
  for (int64_t offset = 0; offset + 8 <= length; offset += 8) {
    uint32_t left = loadWord(buffer + offset);
    uint32_t right = loadWord(buffer + offset + 4);
    VKQuarkCipherDecryptBlock(state, &left, &right, swapWords);
    std::memcpy(buffer + offset, &left, 4);
    std::memcpy(buffer + offset + 4, &right, 4);
  }
}
