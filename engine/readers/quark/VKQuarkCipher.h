#pragma once

// The 64-bit block cipher of enciphered QuarkXPress records: 16 rounds over
// an 18-word P-array and four S-boxes of 256 words, keyed from four key words
// found in or derived from the file.
//
// Its constant material is not built in: it comes from a JSON table file
// that the "quarkCipherTables" setting names, read and shape-checked when a
// file first needs it. The file is one object:
//   "pArray"             18 words, the initial P-array
//   "sBoxWords"          at least 268 words, stored masked; S-box b, entry j
//                        is word 4 x b + j XOR "sBoxMask"
//   "sBoxMask"           one word
//   "keyRows"            25 rows of 8 key bytes (an 8-character string or
//                        an array of 8 numbers each)
//   "keyBitPermutation"  128 distinct bit numbers 0 .. 127: output bit i of
//                        the key words (32 x word + bit) is input bit [i]
//   "keyXor"             4 words XORed into the permuted key words
//   "keyBlocks"          {"offsets": [two file offsets of 1024-byte blocks],
//                         "indexByte": byte position 0 .. 1023 in the first,
//                         "replacedIndex": 0 .. 255, "replacement": 0 .. 255}
// A word is a number 0 .. 4294967295 or a string such as "0x243F6A88".

#include <cstdint>
#include <string>
#include <vector>

struct VKQuarkCipherTables {
  uint32_t pArray[18] = {};
  std::vector<uint32_t> sBoxWords;
  uint32_t sBoxMask = 0;
  uint8_t keyRows[25][8] = {};
  uint8_t keyBitPermutation[128] = {};
  uint32_t keyXor[4] = {};
  int64_t keyBlockOffsets[2] = {};
  int32_t keyIndexByte = 0;
  int32_t replacedKeyIndex = 0;
  int32_t keyIndexReplacement = 0;
};

// Reads and checks the table file; false with the problem (naming the file)
// when it cannot be read or has the wrong shape.
bool VKQuarkLoadCipherTables(const std::string &path, VKQuarkCipherTables *tables,
                             std::string *problem);

struct VKQuarkCipherState {
  uint32_t marker = 0;  // first byte 1 once the schedule has run
  uint32_t p[18] = {};
  uint32_t s[4][256] = {};
};

// The 8 letters "A" + each nibble of value, least significant first, and a 0.
void VKQuarkKeyText(uint32_t value, char out[9]);

// The fixed bit mixing of the four key words, in place.
void VKQuarkMixKeyWords(const VKQuarkCipherTables &tables, uint32_t words[4]);

// Fills state for key row index (0 .. 24) from the two key texts.
void VKQuarkCipherKeySchedule(const VKQuarkCipherTables &tables, const char *keyText1,
                              const char *keyText2, int32_t index, VKQuarkCipherState *state);

void VKQuarkCipherEncryptBlock(const VKQuarkCipherState *state, uint32_t *left, uint32_t *right);
// swapWords: both halves are byte-swapped on input and on output.
void VKQuarkCipherDecryptBlock(const VKQuarkCipherState *state, uint32_t *left, uint32_t *right,
                               bool swapWords);
// Deciphers length bytes in place, 8 at a time (a rest below 8 is left alone);
// the first 4 bytes of a block are its left half as stored.
void VKQuarkDecipherBuffer(const VKQuarkCipherState *state, uint8_t *buffer, int64_t length,
                           bool swapWords);
