/*
 * Checks the escaping functions in two ways: against the exact text expected and, for the flag
 * sets, by writing the result as an attribute and reading it back with an XML parser. The second
 * check shows what a reader of the package would see. The caret code, cross-reference and URL
 * encoders are tested alongside, and like the escaping functions they give an empty text for null.
 */
#include "engine/idml_writer/output/VKIDMLEscaping.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLURL.h"
#include "engine/idml_writer/stories/VKIDMLCaretCodes.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"

namespace {

using ardix::testing::parsedRootAttribute;
using ardix::testing::WriterWithStream;

// The returned reference is a temporary that lasts to the end of the full expression, so
// makeString(...).get() can be passed straight to the function under test.
VKRef<VKString> makeString(const char *text) { return VKRef<VKString>::adopt(new VKString(text)); }

// Literals with a u prefix come here. The length goes along with the units, so lone surrogates
// reach the string as they are.
VKRef<VKString> makeString(const std::u16string &units) {
  return VKRef<VKString>::adopt(new VKString(units.data(), static_cast<int64_t>(units.size())));
}

// The escaped text written as an attribute value of an element of its own.
std::string asElement(const std::string &value) {
  WriterWithStream fixture;
  fixture.writer->beginElement("Fragment");
  // writeAttribute is given text that is already escaped and adds no escaping of its own;
  // otherwise the parsed values would show entities.
  fixture.writer->writeAttribute("Value", value);
  fixture.writer->closeTag(true);
  return fixture.output();
}

// escaped and parsed differ where entities are used, since the parser decodes those. Percent and
// backslash forms mean nothing to XML and are read back as written.
struct EscapeCase {
  const char *text;
  uint32_t flags;
  const char *escaped;
  const char *parsed;  // the attribute value a parser reads back
};

TEST(VKEscapeIDMLString, EscapesByFlagSetAndParsesAsXML) {
  // kVKEscapeSet11 is 0xB and so holds both the percent and the colon keep flags, which is why
  // "50%" and "A:B" pass through it unchanged. 0x81 and 0x101 are combinations without a named set
  // that reach "%253a" and "%2525".
  const EscapeCase cases[] = {
      {"Tom & Jerry's", kVKEscapeSet11, "Tom &amp; Jerry&apos;s", "Tom & Jerry's"},
      // A document's ampersand is escaped even where the set keeps entities.
      {"Tom & Jerry's", kVKEscapeSet15, "Tom &amp; Jerry&apos;s", "Tom & Jerry's"},
      {"&amp;", kVKEscapeSet15, "&amp;amp;", "&amp;"},
      {"A:B", kVKEscapeSet1, "A\\%3aB", "A\\%3aB"},
      {"A:B", kVKEscapeSet9, "A:B", "A:B"},
      {"A:B", kVKEscapeSet11, "A:B", "A:B"},
      {"A:B", kVKEscapeSet17, "A%3aB", "A%3aB"},
      {"A:B", kVKEscapeSet33, "A-B", "A-B"},
      {"A:B", kVKEscapeSet67, "A\\:B", "A\\:B"},
      {"A:B", kVKEscapeSet2065, "A%3aB", "A%3aB"},
      {"A:B", 0x81, "A%253aB", "A%253aB"},
      {"A:B", 0, "A\\:B", "A\\:B"},
      {"50%", kVKEscapeSet1, "50%25", "50%25"},
      {"50%", kVKEscapeSet9, "50%25", "50%25"},
      {"50%", kVKEscapeSet11, "50%", "50%"},
      {"50%", kVKEscapeSet15, "50%", "50%"},
      {"50%", 0x101, "50%2525", "50%2525"},
      {"50%", 0, "50%", "50%"},
      {"My File.tif", kVKEscapeSet523, "My%20File.tif", "My%20File.tif"},
      {"My File.tif", kVKEscapeSet1033, "My%2520File.tif", "My%2520File.tif"},
      {"a\tb", kVKEscapeSet11, "a&#x9;b", "a\tb"},
      {"a\tb", kVKEscapeSet2065, "a%09b", "a%09b"},
      {"a\nb\rc", kVKEscapeSet11, "a&#xa;b&#xd;c", "a\nb\rc"},
      {"a\x1b"
       "b",
       kVKEscapeSet1, "a&lt;?AID 001b?&gt;b", "a<?AID 001b?>b"},
      {"a\x1b"
       "b",
       kVKEscapeSet2065, "a&lt;?AID 001b?&gt;b", "a<?AID 001b?>b"},
      {"<\"x\">", kVKEscapeSet11, "&lt;&quot;x&quot;&gt;", "<\"x\">"},
      // Control characters pass escaping and become spaces on output.
      {"a\x01"
       "b\x1f",
       kVKEscapeSet11,
       "a\x01"
       "b\x1f",
       "a b "},
      {"plain", kVKEscapeSet11, "plain", "plain"},
  };
  for (const EscapeCase &test : cases) {
    SCOPED_TRACE(std::string(test.text) + " with flags " + std::to_string(test.flags));
    std::string escaped = VKEscapeIDMLString(makeString(test.text).get(), test.flags);
    EXPECT_EQ(escaped, test.escaped);
    EXPECT_EQ(parsedRootAttribute(asElement(escaped), "Value"), std::string(test.parsed));
  }
}

TEST(VKEscapeIDMLName, BuiltInNamesTakeThePrefix) {
  VKRef<VKString> regular = makeString("Regular");
  EXPECT_EQ(VKEscapeIDMLName(regular.get(), kVKEscapeSet11), "Regular");
  // The tag is read at each call, so the same string gets its prefix from now on. A null string
  // returns before the tag is looked at and gets none.
  regular->setTag(kVKStringTagBuiltInName);
  EXPECT_EQ(VKEscapeIDMLName(regular.get(), kVKEscapeSet11), "$ID/Regular");
  EXPECT_EQ(VKEscapeIDMLName(nullptr, kVKEscapeSet11), "");
  EXPECT_EQ(VKEscapeIDMLString(nullptr, kVKEscapeSet11), "");
}

TEST(VKEscapeIDMLString, KeepsWholeCharactersAndLongTexts) {
  // U+1F600 as a surrogate pair, then a lone high and a lone low surrogate.
  std::u16string units = u"a\U0001F600b";
  // The high surrogate is followed by "c" and the low one by U+FFFF, so neither finds a partner.
  // All three units disappear, and "b" and "c" end up side by side.
  units += char16_t(0xD800);
  units += u'c';
  units += char16_t(0xDC00);
  units += char16_t(0xFFFF);
  EXPECT_EQ(VKEscapeIDMLString(makeString(units).get(), kVKEscapeSet11),
            "a\xF0\x9F\x98\x80"
            "bc");

  // A text held as UTF-16 is escaped from its units even where its UTF-8
  // form is plain ASCII (the string's UTF-8 leaves U+10FFFF out).
  EXPECT_EQ(VKEscapeIDMLString(makeString(std::u16string(u"A\U0010FFFFB")).get(), kVKEscapeSet11),
            "A\xF4\x8F\xBF\xBF"
            "B");

  // The text ends at a zero unit, in a run of ASCII as after others.
  EXPECT_EQ(VKIDMLUniStrToUTF8(std::u16string(u"ab\0cd", 5)), "ab");
  // The first unit isn't ASCII, so here the zero is met by the loop over the remaining units. The
  // length is given because the constructor would otherwise stop at the zero itself.
  EXPECT_EQ(VKIDMLUniStrToUTF8(std::u16string(u"\u00E9\0cd", 4)), "\xC3\xA9");

  // The ampersand at the very end shows that the text is neither cut nor left unescaped after 3000
  // characters: the result has 3005.
  std::string longName(3000, 'x');
  longName += "&";
  EXPECT_EQ(VKEscapeIDMLString(makeString(longName.c_str()).get(), kVKEscapeSet11),
            std::string(3000, 'x') + "&amp;");
}

TEST(VKCombineSurrogates, CombinesOnlyAPair) {
  // 7 is a marker: finding it again after the failed call proves that nothing was written.
  uint32_t codePoint = 7;
  EXPECT_TRUE(VKCombineSurrogates(0xD83D, 0xDE00, &codePoint));
  EXPECT_EQ(codePoint, 0x1F600u);
  codePoint = 7;
  EXPECT_FALSE(VKCombineSurrogates(0xDE00, 0xD83D, &codePoint));
  EXPECT_EQ(codePoint, 7u);
}

TEST(VKIDMLCaretCodes, SpecialCharactersBecomeCaretCodes) {
  EXPECT_EQ(VKEncodeSymbolCaretCodes(makeString(u"\u00A9 2024 \u2013 Word").get()),
            "^2 2024 ^= Word");
  EXPECT_EQ(VKEncodeSymbolCaretCodes(makeString("A:B & 5%").get()), "A:B &amp; 5%");
  EXPECT_EQ(VKEncodeCaretCodes(makeString(u"\t\u2022\n\u2011").get()), "^t\u2022^n^~");
  EXPECT_EQ(VKEncodeSymbolCaretCodes(nullptr), "");
  EXPECT_EQ(VKEncodeCaretCodes(nullptr), "");
}

// U+0003 becomes the text of an instruction with escaped brackets. The line feed is written as a
// reference because a parser would turn a raw one in an attribute into a space.
TEST(VKEncodeCrossReferenceText, InstructionAndDocumentTextAreEscaped) {
  std::string encoded = VKEncodeCrossReferenceText(makeString(u"Page\u0003 & <n>\n").get());
  EXPECT_EQ(encoded, "Page&lt;?AID 0003?&gt; &amp; &lt;n&gt;&#xa;");
  EXPECT_EQ(parsedRootAttribute(asElement(encoded), "Value"),
            std::string("Page<?AID 0003?> & <n>\n"));
  EXPECT_EQ(VKEncodeCrossReferenceText(nullptr), "");
}

// Encoding goes by UTF-8 byte, so one accented letter gives two groups, in upper-case hexadecimal.
// Slash, colon and backslash are kept, while "?" and "&" are encoded.
TEST(VKPercentEncodeURL, KeepsOnlyTheSafeCharacters) {
  EXPECT_EQ(VKPercentEncodeURL(makeString("a b/\xC3\xA9").get()), "a%20b/%C3%A9");
  EXPECT_EQ(VKPercentEncodeURL(makeString("file:///x-y_z.~\\q?&").get()),
            "file:///x-y_z.~\\q%3F%26");
  EXPECT_EQ(VKPercentEncodeURL(nullptr), "");
}

}  // namespace
