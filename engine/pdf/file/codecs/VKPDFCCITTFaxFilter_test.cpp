/*
 * Checks the fax decoder from outside: hand-written codes are packed by Bits(), run through
 * Decode() and compared with the expected line bytes and the result that ends the reading. Apart
 * from these cases, the code tables, the column range and random input are tested. White is 1 in
 * the expected bytes, so a white line of eight columns is 0xFF.
 */
#include "engine/pdf/file/codecs/VKPDFCCITTFaxFilter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/pdf/file/codecs/VKPDFCCITTCodeTables.h"
#include "engine/pdf/file/codecs/VKPDFDecoderTesting.h"

namespace {

using ardix::testing::ChunkedSource;
using ardix::testing::DecodedOutput;
using ardix::testing::ReadAll;

// Packs a string of '0' and '1' (spaces ignored) into bytes, most
// significant bit first, padding the last byte with zeros.
std::string Bits(const std::string &text) {
  std::string bytes;
  int count = 0;
  uint8_t byte = 0;
  for (char character : text) {
    if (character != '0' && character != '1') continue;
    byte = static_cast<uint8_t>((byte << 1) | (character - '0'));
    if (++count == 8) {
      bytes.push_back(static_cast<char>(byte));
      count = 0;
      byte = 0;
    }
  }
  // The bits left over move to the top of the last byte: "1011 011" leaves 1011011, shifted by 1
  // to 0xB6. A multiple of eight bits adds no byte.
  if (count > 0) bytes.push_back(static_cast<char>(byte << (8 - count)));
  return bytes;
}

// An expected value given as a plain literal stops at its first zero byte, so a line with eight
// black pixels in one byte would need an explicit length.
struct Case {
  const char *name;
  int32_t k;
  int32_t columns;
  int32_t rows;
  bool endOfLine;
  bool endOfBlock;
  bool encodedByteAlign;
  const char *bits;
  std::string expected;
  int64_t result;
};

DecodedOutput Decode(const std::string &data, const VKPDFDecodeParameters &parameters) {
  // Declared before the decoder so that it is destroyed after it; the decoder is given only a
  // pointer to it.
  ChunkedSource source(data, 1);
  std::unique_ptr<VKPDFDecoder> decoder = VKPDFCCITTFaxFilterCreate(&source, false, parameters);
  // Result 0 matches neither end code, so a test that expects an ending fails here instead of
  // passing on empty output.
  if (decoder == nullptr) return DecodedOutput{"", 0};
  return ReadAll(decoder.get(), 5);
}

TEST(VKPDFCCITTFaxFilter, CodeTablesArePrefixFree) {
  for (int table = 0; table < kVKCCITTTableCount; ++table) {
    EXPECT_TRUE(VKCCITTCodeTreeFor(table).consistent) << table;
  }
}

// The first two cases share their bits: Rows 2 ends after the second line, while Rows 0 reads on
// and ends in an error. In "K-1 vertical", 001 0111 10 gives 2 white and 3 black pixels and 1
// leaves the rest white: 11000111, 0xC7. Three codes 1 repeat that line; then 011 moves the change
// at 2 to 3 and 010 the one at 5 to 4, giving 11101111, 0xEF.
TEST(VKPDFCCITTFaxFilter, DecodesTheModesOfT4AndT6) {
  const Case cases[] = {
      // An EOL before each line without /EndOfLine: the bits read while
      // looking for a second EOL are data.
      {"K0 with EOLs", 0, 8, 0, false, false, false, "000000000001 1011 011 000000000001 10011",
       "\xF0\xFF", kVKPDFDecoderError},
      {"K0 with Rows", 0, 8, 2, false, false, false, "000000000001 1011 011 000000000001 10011",
       "\xF0\xFF", kVKPDFEndOfData},
      {"K0 EncodedByteAlign", 0, 8, 2, false, false, true, "1011 011 0 10011 000", "\xF0\xFF",
       kVKPDFEndOfData},
      {"K0 EndOfLine with fill", 0, 8, 2, true, false, false,
       "0000 000000000001 1011 011 0000000 000000000001 10011", "\xF0\xFF", kVKPDFEndOfData},
      // Horizontal, pass and vertical codes against the line above.
      {"K-1 vertical", -1, 8, 3, false, false, false, "001 0111 10 1  1 1 1  011 010 1",
       "\xC7\xC7\xEF", kVKPDFEndOfData},
      {"K-1 pass", -1, 8, 2, false, false, false, "001 0111 10 1  0001 001 000111 010 1",
       "\xC7\xFD", kVKPDFEndOfData},
      // The first run of horizontal mode fills the line; the second is read.
      {"K-1 full horizontal", -1, 8, 2, false, false, false, "001 10011 0000110111  001 1011 011",
       "\xFF\xF0", kVKPDFEndOfData},
      {"K-1 Rows stops early", -1, 8, 3, false, false, false, "11111111", "\xFF\xFF\xFF",
       kVKPDFEndOfData},
      {"K-1 end of block", -1, 8, 100, false, true, false,
       "1 001 1011 011 000000000001 000000000001 1111", "\xFF\xF0", kVKPDFEndOfData},
      // Mixed: a tag bit after each EOL; RTC (six EOLs) ends the data.
      {"K1 mixed", 1, 8, 0, true, false, false,
       "000000000001 1 1011 011  000000000001 0 1 1  000000000001 1 10011 "
       "000000000001 1 000000000001 1 000000000001 1 000000000001 1 000000000001 1 "
       "000000000001 1",
       "\xF0\xF0\xFF", kVKPDFEndOfData},
      {"K1 without EndOfLine", 1, 8, 2, false, false, false, "1 1011 011  0 1 1", "\xF0\xF0",
       kVKPDFEndOfData},
      // Uncompressed mode: 0001 gives three white pixels and a black one,
      // the exit 00000011 ends with the next run black.
      {"K-1 uncompressed", -1, 8, 1, false, false, false, "0000001111 0001 00000010 1 1", "\xEF",
       kVKPDFEndOfData},
      {"invalid code ends", -1, 8, 0, false, false, false, "1 0000000 1", "\xFF", kVKPDFEndOfData},
      {"100 columns", -1, 100, 1, false, false, false, "1", std::string(13, '\xFF'),
       kVKPDFEndOfData},
  };
  for (const Case &test : cases) {
    // Made anew for each case, since blackIs1 is set further down and must not reach the next
    // case's first decoding.
    VKPDFDecodeParameters parameters;
    parameters.k = test.k;
    parameters.columns = test.columns;
    parameters.rows = test.rows;
    parameters.endOfLine = test.endOfLine;
    parameters.endOfBlock = test.endOfBlock;
    parameters.encodedByteAlign = test.encodedByteAlign;
    DecodedOutput output = Decode(Bits(test.bits), parameters);
    EXPECT_EQ(output.bytes, test.expected) << test.name;
    EXPECT_EQ(output.result, test.result) << test.name;
    parameters.blackIs1 = true;
    EXPECT_EQ(Decode(Bits(test.bits), parameters).bytes, test.expected) << test.name;
  }
}

TEST(VKPDFCCITTFaxFilter, RefusesColumnsOutOfRange) {
  ChunkedSource source("");
  VKPDFDecodeParameters parameters;
  // 0 and 1048577 are the nearest values outside the accepted range of 1 to 1048576.
  parameters.columns = 0;
  EXPECT_EQ(VKPDFCCITTFaxFilterCreate(&source, false, parameters), nullptr);
  parameters.columns = kVKPDFMaxCCITTColumns + 1;
  EXPECT_EQ(VKPDFCCITTFaxFilterCreate(&source, false, parameters), nullptr);
}

TEST(VKPDFCCITTFaxFilter, EndsOnRandomData) {
  // The fixed seed gives the same 200 inputs on each run, so a failure can be repeated.
  std::mt19937 random(30);
  for (int round = 0; round < 200; ++round) {
    std::string data(static_cast<size_t>(random() % 600), '\0');
    for (char &byte : data) byte = static_cast<char>(random());
    VKPDFDecodeParameters parameters;
    // Gives -1, 0 or 1, one value for each coding scheme: T.6, one-dimensional T.4 and mixed T.4.
    parameters.k = static_cast<int32_t>(random() % 3) - 1;
    parameters.columns = static_cast<int32_t>(random() % 300) + 1;
    parameters.endOfLine = (random() & 1) != 0;
    parameters.encodedByteAlign = (random() & 1) != 0;
    DecodedOutput output = Decode(data, parameters);
    // A negative result shows that decoding came to an end and, as Decode() gives 0 for a refused
    // decoder, that one was made.
    EXPECT_LT(output.result, 0);
    // Only whole lines may come out, even when the data breaks off inside one: 9 columns take 2
    // bytes, so the size must be even.
    EXPECT_EQ(output.bytes.size() % ((static_cast<size_t>(parameters.columns) + 7) / 8), 0u);
  }
}

}  // namespace
