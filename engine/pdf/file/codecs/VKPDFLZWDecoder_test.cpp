#include "engine/pdf/file/codecs/VKPDFLZWDecoder.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/pdf/file/codecs/VKPDFDecoderTesting.h"

using ardix::testing::ChunkedSource;
using ardix::testing::ReadAll;

namespace {

// An LZW encoder that follows the decoder's width rule, so that data made
// with either /EarlyChange value, in either bit order, can be checked.
class Encoder {
 public:
  Encoder(int earlyChange, bool leastSignificantFirst)
      : earlyChange_(leastSignificantFirst ? 0 : earlyChange),
        leastSignificantFirst_(leastSignificantFirst) {}

  std::string encode(const std::string &text, bool endCode = true) {
    writeClear();
    std::string current;
    for (char character : text) {
      std::string extended = current + character;
      if (current.empty() || codes_.count(extended)) {
        current = extended;
        continue;
      }
      writeCode(codeOf(current));
      if (nextCode_ <= 4095) codes_[extended] = nextCode_++;
      if (nextCode_ == 4096) writeClear();
      current = std::string(1, character);
    }
    if (!current.empty()) writeCode(codeOf(current));
    if (endCode) writeCode(257);
    if (bitCount_ > 0) flushByte();
    return output_;
  }

 private:
  int codeOf(const std::string &string) {
    return string.size() == 1 ? static_cast<uint8_t>(string[0]) : codes_[string];
  }

  void writeClear() {
    writeCode(256);
    codes_.clear();
    nextCode_ = 258;
    decoderNextCode_ = 258;
    codesSinceClear_ = 0;
    width_ = 9;
  }

  // Writes a code at the width the decoder will read it with, then follows
  // the decoder's table, which adds an entry for every code but the first
  // after a clear code.
  void writeCode(int code) {
    for (int bit = 0; bit < width_; ++bit) {
      int shift = leastSignificantFirst_ ? bit : width_ - 1 - bit;
      int value = (code >> shift) & 1;
      if (leastSignificantFirst_) {
        bits_ |= value << bitCount_;
      } else {
        bits_ = (bits_ << 1) | value;
      }
      if (++bitCount_ == 8) flushByte();
    }
    if (code == 256) return;
    if (codesSinceClear_++ > 0 && decoderNextCode_ <= 4095) {
      ++decoderNextCode_;
      if (decoderNextCode_ + earlyChange_ >= (1 << width_) && width_ < 12) ++width_;
    }
  }

  void flushByte() {
    if (!leastSignificantFirst_) bits_ <<= 8 - bitCount_;
    output_ += static_cast<char>(bits_ & 0xFF);
    bits_ = 0;
    bitCount_ = 0;
  }

  int earlyChange_;
  bool leastSignificantFirst_;
  std::map<std::string, int> codes_;
  int nextCode_ = 258;
  int decoderNextCode_ = 258;
  int codesSinceClear_ = 0;
  int width_ = 9;
  int bits_ = 0;
  int bitCount_ = 0;
  std::string output_;
};

// Repetitive bytes with some variation: long strings, every code width and
// several clear codes.
std::string SampleData() {
  std::string data;
  uint32_t seed = 12345;
  while (data.size() < 200000) {
    seed = seed * 1103515245 + 12345;
    data += static_cast<char>('a' + (seed >> 16) % 7);
    if ((seed >> 8) % 5 == 0) data += "stream of repeated words ";
  }
  return data;
}

ardix::testing::DecodedOutput Decode(const std::string &data, bool detect, int earlyChange) {
  ChunkedSource source(data, 5);
  auto decoder = VKPDFLZWFilterCreate(&source, false, detect, earlyChange);
  EXPECT_NE(decoder, nullptr);
  return ReadAll(decoder.get(), 1000);
}

TEST(VKPDFLZWDecoder, DecodesTheClassicExample) {
  // Codes 256 45 258 258 65 259 66 257 at 9 bits.
  const std::string encoded("\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01", 9);
  auto output = Decode(encoded, false, 1);
  EXPECT_EQ(output.bytes, "\x2d\x2d\x2d\x2d\x2d\x41\x2d\x2d\x2d\x42");
  EXPECT_EQ(output.result, kVKPDFEndOfData);
}

TEST(VKPDFLZWDecoder, FollowsEarlyChangeThroughEveryWidthAndClearCode) {
  std::string data = SampleData();
  for (int earlyChange : {1, 0}) {
    std::string encoded = Encoder(earlyChange, false).encode(data);
    auto output = Decode(encoded, false, earlyChange);
    EXPECT_TRUE(output.bytes == data) << "EarlyChange " << earlyChange;
    EXPECT_EQ(output.result, kVKPDFEndOfData);
    // Read with the other setting the codes go wrong at the first switch.
    auto wrong = Decode(encoded, false, 1 - earlyChange);
    EXPECT_FALSE(wrong.bytes == data);
  }
}

TEST(VKPDFLZWDecoder, DetectsLeastSignificantBitFirstData) {
  std::string data = SampleData().substr(0, 20000);
  std::string leastFirst = Encoder(1, true).encode(data);
  ASSERT_EQ(leastFirst[0], '\0');
  EXPECT_TRUE(Decode(leastFirst, true, 1).bytes == data);
  // Most significant bit first data is read as it is.
  EXPECT_TRUE(Decode(Encoder(1, false).encode(data), true, 1).bytes == data);
}

TEST(VKPDFLZWDecoder, EndsOnTheCodesOrFailsWithoutThem) {
  // Clear code then end code: nothing.
  auto empty = Decode(std::string("\x80\x40\x40", 3), false, 1);
  EXPECT_EQ(empty.bytes, "");
  EXPECT_EQ(empty.result, kVKPDFEndOfData);
  // Without an end code every byte is delivered, then an error.
  std::string data = SampleData().substr(0, 5000);
  auto cut = Decode(Encoder(1, false).encode(data, false), false, 1);
  EXPECT_TRUE(cut.bytes == data);
  EXPECT_EQ(cut.result, kVKPDFDecoderError);
}

TEST(VKPDFLZWDecoder, DeliversTheLongestStrings) {
  std::string data(100000, 'x');
  auto output = Decode(Encoder(1, false).encode(data), false, 1);
  EXPECT_TRUE(output.bytes == data);
}

TEST(VKPDFLZWDecoder, InvalidCodesEndInBoundedTime) {
  // Codes far above the next free code, right after a clear code and later.
  std::string noise;
  for (int index = 0; index < 3000; ++index) noise += static_cast<char>(0xF0 ^ index);
  auto output = Decode(noise, false, 1);
  EXPECT_LT(output.result, 0);
}

}  // namespace
