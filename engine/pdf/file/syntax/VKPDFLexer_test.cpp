#include "engine/pdf/file/syntax/VKPDFLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"

namespace {

// A context reading text from memory.
struct MemoryContext {
  explicit MemoryContext(std::string text) : bytes(std::move(text)) {
    VKPDFContextInit(&context, nullptr, reinterpret_cast<const uint8_t *>(bytes.data()),
                     static_cast<int64_t>(bytes.size()));
    VKPDFFileSeek(&context, 0);
    VKPDFFillWindow(&context);
  }
  ~MemoryContext() { VKPDFContextRelease(&context); }

  std::string token() const {
    std::string text;
    for (uint32_t index = 0; index < context.token.count; ++index) {
      text.push_back(static_cast<char>(context.token.units[index]));
    }
    return text;
  }
  std::string nextToken() {
    VKPDFNextToken(&context);
    return token();
  }

  std::string bytes;
  VKPDFContext context;
};

std::u16string units(const VKUniStr1024 &token) { return std::u16string(token.units, token.count); }

TEST(VKPDFLexer, CutsTokensAtDelimitersAndWhiteSpace) {
  MemoryContext input("<</Type/Page/A#20B [1 2.5 -3]>> A#20B (x) << < > { } 12 0 R %c\r\nend");
  const char *expected[] = {"<<", "/Type", "/Page", "/A B", "[", "1", "2.5", "-3",
                            "]",  ">>",    "A#20B", "(",    "x", ")", "<<",  "<",
                            ">",  "{",     "}",     "12",   "0", "R", "%c",  "end"};
  for (const char *token : expected) EXPECT_EQ(input.nextToken(), token);
  EXPECT_EQ(input.nextToken(), "");
  EXPECT_NE(VKPDFAtEnd(&input.context), 0);
}

TEST(VKPDFLexer, CutsLongTokensAt1024Bytes) {
  MemoryContext input("/" + std::string(1499, 'n') + " next");
  EXPECT_EQ(input.nextToken().size(), 1024u);
  EXPECT_EQ(input.nextToken().size(), 476u);
  EXPECT_EQ(input.nextToken(), "next");
}

// Tokens of every length end up across the window's refills: each comes
// whole, with its name escapes decoded, wherever the window ends.
TEST(VKPDFLexer, TokensAcrossWindowRefillsComeWhole) {
  std::string text;
  std::vector<std::string> expected;
  for (int index = 0; text.size() < 3 * 4096; ++index) {
    const std::string word(static_cast<size_t>(1 + index % 37),
                           static_cast<char>('a' + index % 26));
    if (index % 5 == 0) {
      text += "/" + word + "#41" + word + (index % 2 == 0 ? "\r\n" : " ");
      expected.push_back("/" + word + "A" + word);
    } else {
      text += word + (index % 3 == 0 ? "\t" : " ");
      expected.push_back(word);
    }
  }
  MemoryContext input(text);
  for (const std::string &token : expected) ASSERT_EQ(input.nextToken(), token);
  EXPECT_EQ(input.nextToken(), "");
}

// Wherever the window's end falls among them, tokens come the same, with
// the same "ended its line" mark and the same bytes left after them.
TEST(VKPDFLexer, TokensAndLineEndsDoNotDependOnTheWindowEnd) {
  const std::string tail = "12 Td\r\n-3.5\rTj\n/N#41x\\ab\tq\r\n/F1[/Q]%c\r\nET ";
  struct Seen {
    std::string token;
    bool endedLine;
    int32_t next;
    bool operator==(const Seen &) const = default;
  };
  std::vector<Seen> first;
  for (size_t lead = 4070; lead <= 4100; ++lead) {
    MemoryContext input(std::string(lead, ' ') + tail + "end");
    std::vector<Seen> seen;
    for (std::string token = input.nextToken(); token != "end"; token = input.nextToken()) {
      ASSERT_FALSE(token.empty()) << lead;
      seen.push_back({token, input.context.tokenEndedLine, VKPDFPeekChar(&input.context)});
    }
    if (first.empty()) {
      first = seen;
    } else {
      EXPECT_TRUE(seen == first) << lead;
    }
  }
  const std::vector<std::string> expected = {"12",  "Td", "-3.5", "Tj", "/NAx", "ab", "q",
                                             "/F1", "[",  "/Q",   "]",  "%c",   "ET"};
  ASSERT_EQ(first.size(), expected.size());
  for (size_t index = 0; index < expected.size(); ++index)
    EXPECT_EQ(first[index].token, expected[index]);
  EXPECT_TRUE(first[1].endedLine);
  EXPECT_EQ(first[1].next, '-');
  EXPECT_TRUE(first[2].endedLine);
  EXPECT_FALSE(first[4].endedLine);
  EXPECT_TRUE(first[6].endedLine);
}

TEST(VKPDFLexer, ReadsLiteralStrings) {
  struct Case {
    const char *input;
    std::string expected;
    const char *after;
  };
  const Case cases[] = {
      {"a(b)c) rest", "a(b)c", "rest"},
      {"\\q\\(\\)\\\\\\n\\101) rest", std::string("()\\\nA"), "rest"},
      {"\\0053) rest", std::string("\x05") + "3", "rest"},
      {"ab\\12\nrest", "ab", "rest"},
      {"a\\\nb) rest", "ab", "rest"},
      {"\\1\\\n01) rest", "A", "rest"},
  };
  for (const Case &testCase : cases) {
    MemoryContext input(testCase.input);
    VKPDFReadLiteralString(&input.context);
    EXPECT_EQ(input.token(), testCase.expected) << testCase.input;
    EXPECT_EQ(input.nextToken(), testCase.after) << testCase.input;
  }
}

// Literal strings come the same wherever the window's end falls among them
// (whole in the window or cut by a refill), with the same bytes left after
// them: nested parentheses, line ends kept as they are, escapes, empty, and
// at the token's length limit and one short of it.
TEST(VKPDFLexer, LiteralStringsDoNotDependOnTheWindowEnd) {
  const std::string shortOfLimit(1023, 'a');
  const std::string atLimit(1024, 'b');
  const std::string tail = "(Tx) (a(b)c) () (line\r\nend\r) (\\101\\(x) (" + shortOfLimit + ") ((" +
                           shortOfLimit + ")) (" + atLimit + ") end";
  struct Seen {
    std::u16string token;
    int32_t next;
    bool operator==(const Seen &) const = default;
  };
  constexpr int kStrings = 8;
  std::vector<Seen> first;
  for (size_t lead = 4080; lead <= 4110; ++lead) {
    MemoryContext input(std::string(lead, ' ') + tail);
    std::vector<Seen> seen;
    for (int index = 0; index < kStrings; ++index) {
      // What a string cut at the limit leaves of itself comes as ")" tokens.
      std::string token = input.nextToken();
      while (token == ")") token = input.nextToken();
      ASSERT_EQ(token, "(") << lead << " " << index;
      VKPDFReadLiteralString(&input.context);
      seen.push_back({units(input.context.token), VKPDFPeekChar(&input.context)});
    }
    if (first.empty()) {
      first = seen;
    } else {
      EXPECT_TRUE(seen == first) << lead;
    }
  }
  ASSERT_EQ(first.size(), static_cast<size_t>(kStrings));
  EXPECT_EQ(first[0].token, u"Tx");
  EXPECT_EQ(first[0].next, ' ');
  EXPECT_EQ(first[1].token, u"a(b)c");
  EXPECT_EQ(first[2].token, u"");
  EXPECT_EQ(first[3].token, u"line\r\nend\r");
  EXPECT_EQ(first[4].token, u"A(x");
  EXPECT_EQ(first[5].token, std::u16string(1023, u'a'));
  // The parentheses count towards the limit: the inner ")" is the 1024th
  // unit, and the string stops before its own ")".
  EXPECT_EQ(first[6].token, u"(" + std::u16string(1023, u'a'));
  EXPECT_EQ(first[6].next, ')');
  EXPECT_EQ(first[7].token, std::u16string(1024, u'b'));
  EXPECT_EQ(first[7].next, ')');
}

TEST(VKPDFLexer, ReadsHexStrings) {
  MemoryContext input("41 42\n4> <6a6B> <FEFF00410042> <FFFE41004200> <4");
  VKPDFReadHexString(&input.context);
  EXPECT_EQ(input.token(), "AB@");
  EXPECT_EQ(input.nextToken(), "<");
  VKPDFReadHexString(&input.context);
  EXPECT_EQ(input.token(), "jk");
  for (int index = 0; index < 2; ++index) {
    EXPECT_EQ(input.nextToken(), "<");
    VKPDFReadHexString(&input.context);
    EXPECT_EQ(units(input.context.token), u"AB");
  }
  EXPECT_EQ(input.nextToken(), "<");
  VKPDFReadHexString(&input.context);
  EXPECT_EQ(input.token(), "@");
}

// Hex strings come the same wherever the window's end falls among them
// (whole in the window or cut by a refill), with the same bytes left after
// them, in every form: even and odd digit counts, empty, with white space
// or stray bytes inside, and at the token's length limit.
TEST(VKPDFLexer, HexStringsDoNotDependOnTheWindowEnd) {
  const std::string longEven(2046, 'a');
  const std::string atLimit(2048, 'b');
  const std::string tail =
      "<4142> <414> <> <41 42\n43> <4x2> <0041<42> <" + longEven + "> <" + atLimit + "> end";
  struct Seen {
    std::u16string token;
    int32_t next;
    bool operator==(const Seen &) const = default;
  };
  std::vector<Seen> first;
  for (size_t lead = 4080; lead <= 4110; ++lead) {
    MemoryContext input(std::string(lead, ' ') + tail);
    std::vector<Seen> seen;
    for (int index = 0; index < 9; ++index) {
      ASSERT_EQ(input.nextToken(), "<") << lead << " " << index;
      VKPDFReadHexString(&input.context);
      seen.push_back({units(input.context.token), VKPDFPeekChar(&input.context)});
    }
    if (first.empty()) {
      first = seen;
    } else {
      EXPECT_TRUE(seen == first) << lead;
    }
  }
  ASSERT_EQ(first.size(), 9u);
  EXPECT_EQ(first[0].token, u"AB");
  EXPECT_EQ(first[1].token, u"A@");
  EXPECT_EQ(first[2].token, u"");
  EXPECT_EQ(first[3].token, u"ABC");
  // A stray byte stands in for the low digit.
  EXPECT_EQ(first[4].token, u"\xB8 ");
  // A "<" inside ends the string before it.
  EXPECT_EQ(first[5].token, std::u16string(u"\0A", 2));
  EXPECT_EQ(first[5].next, '<');
  EXPECT_EQ(first[6].token, u"B");
  EXPECT_EQ(first[7].token, std::u16string(1023, u'\xAA'));
  EXPECT_EQ(first[7].next, ' ');
  // At the limit the string stops short of its ">".
  EXPECT_EQ(first[8].token, std::u16string(1024, u'\xBB'));
  EXPECT_EQ(first[8].next, '>');
}

TEST(VKPDFLexer, SkipsValues) {
  MemoryContext input(
      "12 0 R /Next 12 /Key (a)b)c) /K2 <</A (>>) /B <<>> >> /K3 [1 [2] 3] /K4 <41> /K5 /Name "
      "/End");
  VKPDFSkipObjectValue(&input.context);
  EXPECT_EQ(input.nextToken(), "/Next");
  VKPDFSkipObjectValue(&input.context);
  EXPECT_EQ(input.nextToken(), "/Key");
  VKPDFSkipObjectValue(&input.context);
  EXPECT_EQ(input.nextToken(), "b");
  EXPECT_EQ(input.nextToken(), ")");
  EXPECT_EQ(input.nextToken(), "c");
  EXPECT_EQ(input.nextToken(), ")");
  EXPECT_EQ(input.nextToken(), "/K2");
  VKPDFSkipObjectValue(&input.context);
  EXPECT_EQ(input.nextToken(), "/K3");
  VKPDFSkipObjectValue(&input.context);
  EXPECT_EQ(input.nextToken(), "/K4");
  VKPDFSkipObjectValue(&input.context);
  EXPECT_EQ(input.nextToken(), "/K5");
  VKPDFSkipObjectValue(&input.context);
  EXPECT_EQ(input.nextToken(), "/End");
}

TEST(VKPDFLexer, ReadsTextStrings) {
  MemoryContext input("(line\r\none) (<FEFF0041>) <FEFF00410042> /Name");
  VKPDFReadTextString(&input.context, 0, 0);
  EXPECT_EQ(input.token(), "line");
  VKPDFNextToken(&input.context);
  VKPDFNextToken(&input.context);
  VKPDFReadTextString(&input.context, 0, 0);
  EXPECT_EQ(input.token(), "<FEFF0041>");
  VKPDFReadTextString(&input.context, 0, 0);
  EXPECT_EQ(units(input.context.token), u"AB");
  VKPDFReadTextString(&input.context, 0, 0);
  EXPECT_EQ(input.token(), "Name");
}

TEST(VKPDFLexer, ServesNoStaleBytesAfterAShortRead) {
  // The second window holds only a few bytes; what follows them in the
  // window array must never be served.
  std::string text(4096, ' ');
  text += "last";
  MemoryContext input(text);
  EXPECT_EQ(input.nextToken(), "last");
  EXPECT_EQ(input.nextToken(), "");
  EXPECT_EQ(input.context.errorCode, kVKPDFStatusEndOfInput);
  EXPECT_EQ(VKPDFNextChar(&input.context), '\r');
  EXPECT_EQ(VKPDFTell(&input.context), static_cast<int64_t>(text.size()));
}

// Data bytes come as VKPDFNextChar gives them, across the window's
// refills, and stop at the end of the input without taking anything.
TEST(VKPDFLexer, TakesDataBytesAcrossRefillsUpToTheEnd) {
  std::string text;
  for (int index = 0; index < 3 * 4096 + 17; ++index)
    text.push_back(static_cast<char>(index * 31 % 256));
  MemoryContext input(text);
  std::string taken;
  uint8_t byte = 0;
  while (VKPDFTakeDataByte(&input.context, &byte)) taken.push_back(static_cast<char>(byte));
  EXPECT_TRUE(taken == text);
  EXPECT_FALSE(VKPDFTakeDataByte(&input.context, &byte));
  // A stopped read takes nothing either.
  MemoryContext stopped("abc");
  stopped.context.errorCode = kVKPDFStatusEndOfInput;
  EXPECT_FALSE(VKPDFTakeDataByte(&stopped.context, &byte));
  stopped.context.errorCode = 0;
  ASSERT_TRUE(VKPDFTakeDataByte(&stopped.context, &byte));
  EXPECT_EQ(byte, 'a');
}

TEST(VKPDFLexer, TellsAndSeeksPositions) {
  std::string text;
  for (int index = 0; index < 2000; ++index) text += std::to_string(index) + " ";
  MemoryContext input(text);
  for (int64_t position : {int64_t{5}, int64_t{4095}, int64_t{4096}, int64_t{8000}}) {
    VKPDFSeek(&input.context, position);
    EXPECT_EQ(VKPDFTell(&input.context), position);
    EXPECT_EQ(VKPDFNextChar(&input.context), static_cast<uint8_t>(text[position]));
  }
}

TEST(VKPDFLexer, ReadsStringDataWithoutLimit) {
  MemoryContext input("(" + std::string(3000, 'x') + ") <41 42 4>");
  VKData *data = nullptr;
  VKPDFReadStringData(&input.context, &data);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->count(), 3000);
  VKPDFReadStringData(&input.context, &data);
  ASSERT_EQ(data->count(), 3);
  EXPECT_EQ(data->bytes()[1], 0x42);
  data->release();
}

}  // namespace

namespace {

TEST(VKPDFLexer, TokenIsAgreesWithTheStringComparison) {
  const char *const texts[] = {"", "q", "Q", "<<", "<", "endobj", "endstream", "endstreamx", "BT"};
  const std::u16string tokens[] = {u"",      u"q",         u"Q",      u"qq",
                                   u"<<",    u"<",         u"<<<",    u"endobj",
                                   u"endob", u"endstream", u"\u00e9", std::u16string(u"q\0", 2)};
  MemoryContext reading("");
  for (const std::u16string &units : tokens) {
    reading.context.token.count = static_cast<uint32_t>(units.size());
    for (size_t index = 0; index < units.size(); ++index)
      reading.context.token.units[index] = units[index];
    for (const char *text : texts) {
      EXPECT_EQ(VKPDFTokenIs(&reading.context, text),
                VKUniStrCompareCString(&reading.context.token, text) == 0)
          << units.size() << " units against '" << text << "'";
    }
  }
}

}  // namespace
