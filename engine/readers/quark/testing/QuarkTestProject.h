#pragma once

// Builds QuarkXPress files for the tests: blocks, chains of single-block
// runs, the object index and stream directory of format 1536 and later,
// records (plain, enciphered or compressed), and cipher tables of made-up
// constants.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/readers/quark/VKQuarkCipher.h"

namespace quarktest {

class FileBuilder {
 public:
  FileBuilder(int32_t blockSize, bool littleEndian)
      : blockSize_(blockSize), little_(littleEndian) {}

  std::vector<uint8_t> bytes;

  int32_t blockSize() const { return blockSize_; }
  // Appends a zeroed block; its 1-based number.
  int32_t addBlock() {
    bytes.resize(bytes.size() + static_cast<size_t>(blockSize_), 0);
    return static_cast<int32_t>(bytes.size() / static_cast<size_t>(blockSize_));
  }
  void ensureBlocks(int32_t count) {
    while (static_cast<int32_t>(bytes.size() / static_cast<size_t>(blockSize_)) < count) addBlock();
  }
  size_t offsetOf(int32_t block) const {
    return static_cast<size_t>(block - 1) * static_cast<size_t>(blockSize_);
  }

  void put16(size_t offset, uint32_t value) {
    for (int k = 0; k < 2; ++k)
      bytes[offset + k] = static_cast<uint8_t>(value >> (8 * (little_ ? k : 1 - k)));
  }
  void put32(size_t offset, uint32_t value) {
    for (int k = 0; k < 4; ++k)
      bytes[offset + k] = static_cast<uint8_t>(value >> (8 * (little_ ? k : 3 - k)));
  }
  void putLink(size_t offset, int32_t link, int32_t width) {
    if (width == 4) {
      put32(offset, static_cast<uint32_t>(link));
    } else {
      put16(offset, static_cast<uint16_t>(link));
    }
  }

  // Writes payload as a chain of single blocks starting at block first
  // (made when missing); further blocks are appended. Links are 4 bytes wide
  // unless linkWidth says otherwise.
  int32_t writeChain(int32_t first, const std::vector<uint8_t> &payload, int32_t linkWidth = 4) {
    ensureBlocks(first);
    const size_t room = static_cast<size_t>(blockSize_ - linkWidth);
    int32_t block = first;
    size_t done = 0;
    while (true) {
      const size_t piece = std::min(room, payload.size() - done);
      std::memcpy(bytes.data() + offsetOf(block), payload.data() + done, piece);
      done += piece;
      if (done >= payload.size()) break;
      const int32_t next = addBlock();
      putLink(offsetOf(block) + room, next, linkWidth);
      block = next;
    }
    return first;
  }
  int32_t newChain(const std::vector<uint8_t> &payload) { return writeChain(addBlock(), payload); }

  // Numbers in the file's byte order.
  std::vector<uint8_t> word32(uint32_t value) const {
    std::vector<uint8_t> out(4);
    for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(value >> (8 * (little_ ? k : 3 - k)));
    return out;
  }
  std::vector<uint8_t> words32(const std::vector<uint32_t> &values) const {
    std::vector<uint8_t> out;
    for (uint32_t value : values) append(&out, word32(value));
    return out;
  }
  static void append(std::vector<uint8_t> *to, const std::vector<uint8_t> &more) {
    to->insert(to->end(), more.begin(), more.end());
  }

  // A plain record: its length and bytes.
  std::vector<uint8_t> plainRecord(const std::vector<uint8_t> &data) const {
    std::vector<uint8_t> out = word32(static_cast<uint32_t>(data.size()));
    append(&out, data);
    return out;
  }

  // An enciphered record: an 8-byte length block and the data padded to
  // whole 8-byte blocks, each block enciphered with state.
  std::vector<uint8_t> encipheredRecord(const VKQuarkCipherState &state,
                                        const std::vector<uint8_t> &data) const {
    std::vector<uint8_t> out;
    if (data.empty()) return std::vector<uint8_t>(8, 0);
    std::vector<uint8_t> head = word32(static_cast<uint32_t>(data.size()));
    append(&head, word32(0x5A5A5A5A));
    append(&out, encipherBlocks(state, head));
    std::vector<uint8_t> padded = data;
    padded.resize((data.size() + 7) / 8 * 8, 0);
    append(&out, encipherBlocks(state, padded));
    return out;
  }

  std::vector<uint8_t> encipherBlocks(const VKQuarkCipherState &state,
                                      std::vector<uint8_t> data) const {
    for (size_t offset = 0; offset + 8 <= data.size(); offset += 8) {
      uint32_t halves[2];
      for (int h = 0; h < 2; ++h) {
        uint32_t value = 0;
        for (int k = 0; k < 4; ++k)
          value |= static_cast<uint32_t>(data[offset + 4 * h + k]) << (8 * (little_ ? k : 3 - k));
        halves[h] = value;
      }
      VKQuarkCipherEncryptBlock(&state, &halves[0], &halves[1]);
      for (int h = 0; h < 2; ++h) {
        for (int k = 0; k < 4; ++k) {
          data[offset + 4 * h + k] = static_cast<uint8_t>(halves[h] >> (8 * (little_ ? k : 3 - k)));
        }
      }
    }
    return data;
  }

 private:
  int32_t blockSize_;
  bool little_;
};

// zlib data of the bytes with the 16-byte trailer of compressed records:
// the zlib header, the raw stream, then "II" or "MM" and the uncompressed size.
inline std::vector<uint8_t> compressedRecordData(const std::vector<uint8_t> &plain,
                                                 bool littleTrailer) {
  uLongf length = compressBound(static_cast<uLong>(plain.size()));
  std::vector<uint8_t> zlibBytes(length);
  compress2(zlibBytes.data(), &length, plain.data(), static_cast<uLong>(plain.size()),
            Z_DEFAULT_COMPRESSION);
  zlibBytes.resize(length - 4);  // without the checksum
  std::vector<uint8_t> trailer(16, 0);
  trailer[0] = trailer[1] = littleTrailer ? 'I' : 'M';
  const auto size = static_cast<uint32_t>(plain.size());
  for (int k = 0; k < 4; ++k)
    trailer[8 + k] = static_cast<uint8_t>(size >> (8 * (littleTrailer ? k : 3 - k)));
  zlibBytes.insert(zlibBytes.end(), trailer.begin(), trailer.end());
  return zlibBytes;
}

// Cipher tables of random constants, and the raw key words that mix into
// key words whose key index is keyIndex.
struct MadeUpCipher {
  VKQuarkCipherTables tables;
  nlohmann::json json;
  uint32_t rawKeyWords[4] = {};
  VKQuarkCipherState state;
};

inline MadeUpCipher makeCipher(uint32_t seed, int32_t keyIndex) {
  MadeUpCipher cipher;
  std::mt19937 random(seed);
  auto word = [&random]() { return static_cast<uint32_t>(random()); };
  nlohmann::json json;
  json["pArray"] = nlohmann::json::array();
  for (uint32_t &p : cipher.tables.pArray) {
    p = word();
    json["pArray"].push_back(p);
  }
  json["sBoxWords"] = nlohmann::json::array();
  for (int i = 0; i < 268; ++i) {
    cipher.tables.sBoxWords.push_back(word());
    json["sBoxWords"].push_back(cipher.tables.sBoxWords.back());
  }
  cipher.tables.sBoxMask = word();
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", cipher.tables.sBoxMask);
  json["sBoxMask"] = hex;
  json["keyRows"] = nlohmann::json::array();
  for (auto &row : cipher.tables.keyRows) {
    nlohmann::json bytes = nlohmann::json::array();
    for (uint8_t &byte : row) {
      byte = static_cast<uint8_t>(word());
      bytes.push_back(byte);
    }
    json["keyRows"].push_back(bytes);
  }
  std::vector<int> permutation(128);
  for (int i = 0; i < 128; ++i) permutation[static_cast<size_t>(i)] = i;
  std::shuffle(permutation.begin(), permutation.end(), random);
  json["keyBitPermutation"] = permutation;
  for (int i = 0; i < 128; ++i)
    cipher.tables.keyBitPermutation[i] = static_cast<uint8_t>(permutation[static_cast<size_t>(i)]);
  json["keyXor"] = nlohmann::json::array();
  for (uint32_t &x : cipher.tables.keyXor) {
    x = word();
    json["keyXor"].push_back(x);
  }
  json["keyBlocks"] = {
      {"offsets", {4096, 5120}}, {"indexByte", 17}, {"replacedIndex", 0}, {"replacement", 3}};
  cipher.tables.keyBlockOffsets[0] = 4096;
  cipher.tables.keyBlockOffsets[1] = 5120;
  cipher.tables.keyIndexByte = 17;
  cipher.tables.replacedKeyIndex = 0;
  cipher.tables.keyIndexReplacement = 3;
  cipher.json = json;

  // The mixed words wanted, and the raw words that give them.
  uint32_t mixed[4] = {word(), word(), static_cast<uint32_t>(keyIndex), word()};
  for (int w = 0; w < 4; ++w) mixed[w] ^= cipher.tables.keyXor[w];
  for (int bit = 0; bit < 128; ++bit) {
    if ((mixed[bit / 32] >> (bit % 32) & 1) == 0) continue;
    const int from = cipher.tables.keyBitPermutation[bit];
    cipher.rawKeyWords[from / 32] |= 1u << (from % 32);
  }
  uint32_t check[4] = {cipher.rawKeyWords[0], cipher.rawKeyWords[1], cipher.rawKeyWords[2],
                       cipher.rawKeyWords[3]};
  VKQuarkMixKeyWords(cipher.tables, check);
  char text1[9];
  char text2[9];
  VKQuarkKeyText(check[0], text1);
  VKQuarkKeyText(check[1], text2);
  if (keyIndex >= 0 && keyIndex <= 24)
    VKQuarkCipherKeySchedule(cipher.tables, text1, text2, keyIndex, &cipher.state);
  return cipher;
}

inline void writeJson(const std::string &path, const nlohmann::json &json) {
  std::ofstream(path) << json.dump();
}

}  // namespace quarktest
