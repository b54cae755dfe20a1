/*
 * Loads raw bytes into a context's token, runs one text conversion in place and compares the token
 * afterwards. File names and dates need no context: names are decoded inside their own buffer, and
 * dates are compared with the ticks of the same moment written in ISO 8601. Conversions are
 * checked by their resulting text or ticks.
 */
#include "engine/pdf/file/syntax/VKPDFTextString.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/io/VKFileTime.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

// Puts one byte in each UTF-16 unit. The loop variable is unsigned so that 0xFE is stored as 254
// and not sign-extended to 0xFFFE.
void setBytes(VKPDFContext *context, const std::string &bytes) {
  context->token.count = 0;
  for (unsigned char byte : bytes) context->token.units[context->token.count++] = byte;
  context->token.units[context->token.count] = 0;
}

std::u16string units(const VKUniStr1024 &text) { return std::u16string(text.units, text.count); }

TEST(VKPDFTextString, ConvertsMarkedUnicodeAndKeepsOtherBytes) {
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  // Rows with zero bytes state their length, since a plain literal would end at the first zero. In
  // the five-byte row the odd byte after 4E 2D is dropped.
  const Case cases[] = {
      {std::string("\xFE\xFF\x00\x41\x00\x42", 6), u"AB"},
      {std::string("\xFF\xFE\x41\x00\x42\x00", 6), u"AB"},
      {std::string("\xFE\xFF\x4E\x2D\x00", 5), u"\u4E2D"},
      {"\xEF\xBB\xBF\xC3\xA9", u"\u00E9"},
      {"\xA9\x32",
       u"\u00A9"
       u"2"},
      {"A", u"A"},
  };
  for (const Case &testCase : cases) {
    VKPDFContext context;
    setBytes(&context, testCase.bytes);
    VKPDFConvertTokenText(&context);
    EXPECT_EQ(units(context.token), testCase.text);
  }
}

TEST(VKPDFTextString, CleansTextValues) {
  struct Case {
    std::string value;
    std::u16string text;
  };
  // Octal \351 is 3*64 + 5*8 + 1 = 233, which is U+00E9, while the zero from \000 leaves no
  // character behind.
  const Case cases[] = {
      {"<4869>", u"Hi"},  {"(kept)", u"kept"}, {"caf\\351", u"caf\u00E9"},
      {"a\\000b", u"ab"}, {"\\(abc", u"(abc"}, {"", u""},
  };
  for (const Case &testCase : cases) {
    VKPDFContext context;
    setBytes(&context, testCase.value);
    VKPDFCleanTextValue(&context);
    EXPECT_EQ(units(context.token), testCase.text) << testCase.value;
  }
}

TEST(VKPDFTextString, DecodesFileNames) {
  struct Case {
    std::u16string name;
    std::u16string decoded;
  };
  // <0041> is 65, below 256, so it stays as written. The colon after a drive letter does not make
  // C:\Images an HFS path.
  const Case cases[] = {
      {u"<4E2D>.pdf", u"\u4E2D.pdf"},
      {u"<0041>.pdf", u"<0041>.pdf"},
      {u"\u0080 \u00A0x", u"\u20AC  x"},
      {u"Disk:Folder:file.pdf", u"/Volumes/Disk/Folder/file.pdf"},
      {u"images/pic.tif", u"images/pic.tif"},
      {u"/Disk/Folder/file.pdf", u"/Disk/Folder/file.pdf"},
      {u"C:\\Images\\pic.tif", u"C:\\Images\\pic.tif"},
      {u"file.pdf", u"file.pdf"},
  };
  for (const Case &testCase : cases) {
    VKUniStr1024 path;
    VKUniStrSetChars(&path, testCase.name.data(), static_cast<int64_t>(testCase.name.size()));
    VKPDFDecodeFileName(&path);
    EXPECT_EQ(units(path), testCase.decoded);
  }
}

TEST(VKPDFTextString, ParsesDates) {
  EXPECT_EQ(VKPDFParseDate("D:20240102030405+01'00'"),
            VKFileTimeFromISO8601("2024-01-02T03:04:05+01:00", true));
  EXPECT_EQ(VKPDFParseDate("D:20240102030405-05'30"),
            VKFileTimeFromISO8601("2024-01-02T03:04:05-05:30", true));
  EXPECT_EQ(VKPDFParseDate("D:20240102030405Z"),
            VKFileTimeFromISO8601("2024-01-02T03:04:05Z", true));
  EXPECT_EQ(VKPDFParseDate("20240102030405"), VKFileTimeFromISO8601("2024-01-02T03:04:05", false));
  EXPECT_EQ(VKPDFParseDate("01/02/2024 03:04:05"),
            VKFileTimeFromISO8601("2024-01-02T03:04:05", false));
  // Guards the equalities above, which would also hold if both sides were 0.
  EXPECT_NE(VKPDFParseDate("D:20240102030405+01'00'"), 0u);
  EXPECT_EQ(VKPDFParseDate("D:20240102"), 0u);
  // Thirteen digits, one short of the fourteen in YYYYMMDDHHmmSS.
  EXPECT_EQ(VKPDFParseDate("D:2024010203040"), 0u);
}

}  // namespace
