/*
 * Checks the Base64 encoder and its lenient decoder against fixed texts and then against each
 * other. The small helpers wrap both calls so that a test compares plain strings, and they turn a
 * null result into "<null>", which keeps null apart from an empty buffer.
 */
#include "engine/foundation/strings/VKBase64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The buffer's bytes as text; the buffer is released. "<null>" for null.
std::string takeText(VKData *data) {
  if (data == nullptr) return "<null>";
  // The length is passed along because decoded bytes may hold a 0, which would end a plain C
  // string early. The copy is made before the release, which gives up the buffer the bytes live
  // in.
  std::string text(reinterpret_cast<const char *>(data->bytes()),
                   static_cast<size_t>(data->length()));
  data->release();
  return text;
}

std::string encode(const std::string &bytes) {
  return takeText(VKBase64Encode(bytes.data(), static_cast<int64_t>(bytes.size())));
}

std::string decode(const std::string &text) {
  return takeText(VKBase64Decode(text.data(), static_cast<int64_t>(text.size())));
}

TEST(VKBase64, EncodesWithPadding) {
  EXPECT_EQ(encode("abc"), "YWJj");
  EXPECT_EQ(encode("ab"), "YWI=");
  EXPECT_EQ(encode("a"), "YQ==");
  EXPECT_EQ(encode("foobar"), "Zm9vYmFy");
  // The bits 111110 111111 111100 000000 are 62, 63, 60 and 0, so this reaches the last two
  // characters of the alphabet. The explicit 3 keeps the trailing 0 byte in the string.
  EXPECT_EQ(encode(std::string("\xFB\xFF\x00", 3)), "+/8A");
  EXPECT_EQ(encode(""), "<null>");
  EXPECT_EQ(takeText(VKBase64Encode(nullptr, 4)), "<null>");
}

TEST(VKBase64, DecodesLeniently) {
  const struct {
    const char *text;
    const char *bytes;
  } cases[] = {
      {"YWJj", "abc"},        {"YWI=", "ab"},    {"YQ==", "a"},        {"YWI", "<null>"},
      {"YWJjZA", "abc"},      {"YQ==YWJj", "a"}, {"   \n ", "<null>"}, {"Y W\r\nJ j", "abc"},
      {"Zm9vYmFy", "foobar"}, {"Y=", "<null>"},  {"=YWJj", "<null>"},
  };
  for (const auto &test : cases) EXPECT_EQ(decode(test.text), test.bytes) << test.text;
  EXPECT_EQ(takeText(VKBase64Decode(nullptr, 4)), "<null>");
  EXPECT_EQ(takeText(VKBase64Decode("YWJj", 0)), "<null>");
  // Exactly the given length is read: no terminator is needed.
  EXPECT_EQ(takeText(VKBase64Decode("YWJjYWJj", 4)), "abc");
}

TEST(VKBase64, RoundTripsEveryByteWithLineBreaksIgnored) {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  // 256 + 100 bytes leave a remainder of 2 after division by 3, so the text also ends in a pad.
  bytes += bytes.substr(0, 100);
  const std::string text = encode(bytes);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  std::string wrapped;
  for (size_t index = 0; index < text.size(); index += 76)
    wrapped += text.substr(index, 76) + "\r\n";
  EXPECT_EQ(decode(text), bytes);
  EXPECT_EQ(decode(wrapped), bytes);
}

}  // namespace
