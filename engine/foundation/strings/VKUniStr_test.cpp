/*
 * Exercises the record functions mainly at their limits: texts that just fit or just fail to,
 * surrogate pairs across a cut, and counts larger than the array. recordOf builds the inputs
 * through VKUniStrSetChars, so most tests depend on that function as well as on the one they name.
 * unitsOf reads a record back and checks its final 0 on the way, so comparisons made through it
 * cover the terminator too.
 */
#include "engine/foundation/strings/VKUniStr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/strings/VKCString.h"

namespace {

std::u16string unitsOf(const VKUniStr1024 &record) {
  EXPECT_EQ(record.units[record.count], 0) << "terminator";
  return std::u16string(record.units, record.count);
}

// The record starts uninitialized, and only the count, the used units and the final 0 get values.
// Texts over 1024 units come back cut, which several tests rely on.
VKUniStr1024 recordOf(const std::u16string &text) {
  VKUniStr1024 record;
  VKUniStrSetChars(&record, text.data(), static_cast<int64_t>(text.size()));
  return record;
}

std::string utf8Of(const std::u16string &units) {
  char text[kVKCStringBufferSize];
  VKUniStrToUTF8Chars(units.data(), static_cast<int64_t>(units.size()), text);
  return text;
}

// Index 0 is the high surrogate and index 1 the low one; later tests take the halves separately.
const std::u16string kGrinning = u"\xD83D\xDE00";

TEST(VKUniStr, SetCopyAndClear) {
  VKUniStr1024 record = recordOf(u"Layer 1");
  EXPECT_EQ(VKUniStrLength(&record), 7u);
  VKUniStr1024 copy;
  VKUniStrCopy(&copy, &record);
  EXPECT_EQ(unitsOf(copy), u"Layer 1");
  VKUniStrClear(&copy);
  EXPECT_EQ(unitsOf(copy), u"");

  VKUniStr1024 longRecord = recordOf(std::u16string(2000, u'x'));
  EXPECT_EQ(longRecord.count, 1024u);
  VKUniStr64 shortRecord;
  VKUniStr64Copy(&shortRecord, &longRecord);
  EXPECT_EQ(shortRecord.count, 63u);
  EXPECT_EQ(shortRecord.units[63], 0);

  // A tag keeps its first 33 units; a shorter one stays whole.
  VKUniStr32 tag;
  VKUniStr32Copy(&tag, &longRecord);
  EXPECT_EQ(tag.count, 33u);
  EXPECT_EQ(tag.units[33], 0);
  VKUniStr32Copy(&tag, &record);
  EXPECT_EQ(std::u16string(tag.units, tag.count), u"Layer 1");
  EXPECT_EQ(tag.units[7], 0);
}

TEST(VKUniStr, CapsNeverSplitASurrogatePair) {
  // A pair at units 1023 and 1024 does not fit whole.
  VKUniStr1024 record = recordOf(std::u16string(1023, u'a') + kGrinning);
  EXPECT_EQ(unitsOf(record), std::u16string(1023, u'a'));

  // The 64 units are one too many for the 63 kept, and the cut would fall inside the pair, so 62
  // remain.
  VKUniStr1024 source = recordOf(std::u16string(62, u'a') + kGrinning);
  VKUniStr64 shortRecord;
  VKUniStr64Copy(&shortRecord, &source);
  EXPECT_EQ(shortRecord.count, 62u);
  EXPECT_EQ(shortRecord.units[62], 0);

  // Appending a pair unit by unit to a record one unit short of full.
  record = recordOf(std::u16string(1023, u'a'));
  VKUniStrAppendChar(&record, kGrinning[0]);
  // The high half has just filled the record. Dropping the low half must remove it again, which
  // leaves the 1023 letters.
  VKUniStrAppendChar(&record, kGrinning[1]);
  EXPECT_EQ(unitsOf(record), std::u16string(1023, u'a'));

  // Decoding stops at the first character that does not fit.
  std::string text = std::string(1023, 'a') + "\xF0\x9F\x98\x80" + "b";
  // The final "b" would fit in the one free unit, but it must not appear after a character that
  // was left out.
  VKUTF8ToUniStr(text.c_str(), &record);
  EXPECT_EQ(unitsOf(record), std::u16string(1023, u'a'));
}

TEST(VKUniStr, AppendIsAllOrNothing) {
  VKUniStr1024 thousand = recordOf(std::u16string(1000, u'a'));
  VKUniStr1024 thirty = recordOf(std::u16string(30, u'b'));
  VKUniStrAppend(&thousand, &thirty);
  EXPECT_EQ(unitsOf(thousand), std::u16string(1000, u'a'));

  // The refused append left 1000 units, so 24 more fill the record exactly.
  VKUniStr1024 twentyFour = recordOf(std::u16string(24, u'b'));
  VKUniStrAppend(&thousand, &twentyFour);
  EXPECT_EQ(thousand.count, 1024u);
  EXPECT_EQ(thousand.units[1023], u'b');

  VKUniStrAppendChar(&thousand, u'c');
  EXPECT_EQ(thousand.count, 1024u);
  EXPECT_EQ(thousand.units[1023], u'b');

  VKUniStr1024 record = recordOf(u"Page ");
  VKUniStrAppendCString(&record, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(unitsOf(record), u"Page \u00E9t\u00E9");
  record = recordOf(std::u16string(1020, u'a'));
  // 1020 + 5 is one over the capacity, so not even the first digit may be added.
  VKUniStrAppendCString(&record, "12345");
  EXPECT_EQ(record.count, 1020u);
}

TEST(VKUniStr, UTF8ConversionKeepsCharactersBeyondTheBasicPlane) {
  VKUniStr1024 record;
  VKUTF8ToUniStr("\xF0\x9F\x98\x80", &record);
  EXPECT_EQ(unitsOf(record), kGrinning);

  struct Case {
    std::u16string units;
    std::string bytes;
  };
  // Both halves in the wrong order are two lone surrogates and give nothing. A 0 unit ends the
  // text, while U+FFFF is dropped.
  const Case cases[] = {
      {kGrinning, "\xF0\x9F\x98\x80"},
      {u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
      {u"a" + kGrinning.substr(0, 1) + u"b", "ab"},  // lone high surrogate
      {u"a" + kGrinning.substr(1, 1), "a"},          // lone low surrogate
      {kGrinning.substr(1, 1) + kGrinning.substr(0, 1), ""},
      {std::u16string(u"ab\0cd", 5), "ab"},
      {u"\uFFFF", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(utf8Of(c.units), c.bytes);

  // The count limits the units read, so a pair cut by it is a lone surrogate.
  char text[kVKCStringBufferSize];
  VKUniStrToUTF8Chars(kGrinning.data(), 1, text);
  EXPECT_STREQ(text, "");
}

TEST(VKUniStr, UTF8FormEndsOnACharacterBoundary) {
  // 1021 ASCII units, then a 4-byte character that does not fit, then more
  // that would: the text ends before the character.
  std::u16string units = std::u16string(1021, u'a') + kGrinning + u"b";
  // 1021 + 4 bytes would pass the cap of 1024. The "b" would still fit alone, but the text has to
  // end where the first character fails.
  EXPECT_EQ(utf8Of(units), std::string(1021, 'a'));

  VKUniStr1024 record = recordOf(u"\u00E9\u00E9");
  char text[kVKCStringBufferSize];
  VKStrCopy(text, std::string(1021, 'a').c_str());
  // The first letter brings the text to 1023 bytes; the second would make 1025, so it is left out
  // whole and not cut after one byte.
  VKStrCatUniStr(text, &record);
  EXPECT_EQ(std::string(text), std::string(1021, 'a') + "\xC3\xA9");

  VKCStringFromUniStr(text, &record);
  EXPECT_STREQ(text, "\xC3\xA9\xC3\xA9");
}

TEST(VKUniStr, ComparisonsGiveOneWhenTheFirstSortsFirst) {
  struct Case {
    std::u16string a;
    std::u16string b;
    int order;
  };
  const Case cases[] = {
      {u"abc", u"abd", 1}, {u"abd", u"abc", -1}, {u"ab", u"abc", 1},
      {u"abc", u"ab", -1}, {u"abc", u"abc", 0},  {u"\u00E9", u"z", -1},
  };
  for (const Case &c : cases) {
    VKUniStr1024 a = recordOf(c.a);
    VKUniStr1024 b = recordOf(c.b);
    EXPECT_EQ(VKUniStrCompare(&a, &b), c.order);
    // Each unit narrows to one byte without loss, since the second texts are all ASCII. That lets
    // both comparisons share one expected order.
    std::string bytes(c.b.begin(), c.b.end());
    EXPECT_EQ(VKUniStrCompareCString(&a, bytes.c_str()), c.order);
  }
}

TEST(VKUniStr, NumbersAndCodes) {
  VKUniStr1024 record;
  VKUniStrSetInt(-42, &record);
  EXPECT_EQ(unitsOf(record), u"-42");
  // Starts at a value other than the expected one, so a parse that stored nothing would fail the
  // check.
  int32_t value = 0;
  VKUniStrToInt(&record, &value);
  EXPECT_EQ(value, -42);

  record = recordOf(u"12.");
  EXPECT_TRUE(VKUniStrIsNumber(&record));
  EXPECT_DOUBLE_EQ(VKUniStrToDouble(&record), 12.0);
  record = recordOf(u"1.50");
  EXPECT_DOUBLE_EQ(VKUniStrToDouble(&record), 1.5);
  record = recordOf(u"");
  EXPECT_FALSE(VKUniStrIsNumber(&record));
  record = recordOf(u"1x");
  EXPECT_FALSE(VKUniStrIsNumber(&record));

  uint16_t code = 0;
  record = recordOf(u"en");
  VKUniStrToTwoCharCode(&record, &code);
  EXPECT_EQ(code, 0x656E);

  record = recordOf(u"Helvetica-Bold");
  EXPECT_TRUE(VKUniStrHasPrefix(&record, "helvetica", true));
  EXPECT_FALSE(VKUniStrHasPrefix(&record, "helvetica", false));
  // An empty prefix counts as no match, unlike the usual convention for string prefixes.
  EXPECT_FALSE(VKUniStrHasPrefix(&record, "", false));
  EXPECT_FALSE(VKUniStrHasPrefix(&record, "Helvetica-Bold-Oblique", false));
}

TEST(VKUniStr, OversizedCountsReadNoFurtherThanTheCapacity) {
  VKUniStr1024 record = recordOf(std::u16string(1024, u'1'));
  // Only the count is falsified; the array still holds 1024 digits and the 0 behind them. Reading
  // one unit too far would meet that 0 and make VKUniStrIsNumber return false.
  record.count = 5000;
  VKUniStr1024 copy;
  VKUniStrCopy(&copy, &record);
  EXPECT_EQ(copy.count, 1024u);
  EXPECT_TRUE(VKUniStrIsNumber(&record));
  char text[kVKCStringBufferSize];
  VKUniStrToUTF8(&record, text);
  EXPECT_EQ(VKStrLen(text), 1024);
  // Appending to such a record drops the unit and also repairs the count.
  VKUniStrAppendChar(&record, u'x');
  EXPECT_EQ(record.count, 1024u);
}

TEST(VKUniStr, Str64EqualityComparesCountsAndHeldUnits) {
  // The units behind the final 0 stay uninitialized in each record, so equality must not depend on
  // them.
  const auto name = [](const std::u16string &text) {
    const VKUniStr1024 source = recordOf(text);
    VKUniStr64 record;
    VKUniStr64Copy(&record, &source);
    return record;
  };
  EXPECT_TRUE(VKUniStr64Equal(name(u"Helvetica"), name(u"Helvetica")));
  EXPECT_TRUE(VKUniStr64Equal(name(u""), name(u"")));
  EXPECT_FALSE(VKUniStr64Equal(name(u"Helvetica"), name(u"Helvetic")));
  EXPECT_FALSE(VKUniStr64Equal(name(u"Helvetica"), name(u"Helvetica-Bold")));
  EXPECT_FALSE(VKUniStr64Equal(name(u"HelveticA"), name(u"Helvetica")));
  // Counts past the room compare the units held, and only those.
  VKUniStr64 a = name(std::u16string(63, u'x'));
  VKUniStr64 b = a;
  a.count = b.count = 100000;
  EXPECT_TRUE(VKUniStr64Equal(a, b));
  // Index 62 is the last of the 63 units held, so this shows that the comparison reaches the end
  // of the room.
  b.units[62] = u'y';
  EXPECT_FALSE(VKUniStr64Equal(a, b));
}

}  // namespace
