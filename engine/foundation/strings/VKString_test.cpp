/*
 * Exercises VKString through its public methods: the constructors, the edits, the refresh of the
 * UTF-16 copy, equality, copying and number reading. New strings are adopted into references,
 * which release them when a test ends. Several tests check the bytes and the UTF-16 units of the
 * same string, since an edit changes the first and the second must follow. Non-ASCII text is
 * spelled with escapes, so the expected bytes can be read off directly.
 */
#include "engine/foundation/strings/VKString.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/containers/VKObject.h"

namespace {

using StringRef = VKRef<VKString>;

// adopt takes over the count of 1 that a new string starts with, so the reference is its only
// owner.
StringRef makeString(const char *text) { return StringRef::adopt(new VKString(text)); }

// Reads by length, so units behind a 0 would be seen too. The two calls may run in either order:
// the first builds the copy and the second finds it current, so the pointer stays good.
std::u16string uniTextOf(VKString *string) {
  return std::u16string(string->uniChars(), string->uniLength());
}

// One character as a high and a low surrogate; tests below append the two units separately by
// index.
const std::u16string kGrinning = u"\xD83D\xDE00";

TEST(VKString, BuiltFromTextHasItsLengthsAndKind) {
  StringRef string = makeString("abc");
  EXPECT_EQ(string->length(), 3);
  EXPECT_STREQ(string->cString(), "abc");
  EXPECT_EQ(string->uniLength(), 3);
  EXPECT_EQ(string->kind(), kVKObjectKindString);
  EXPECT_EQ(string->kindWord(), 0x01000000u);
  EXPECT_EQ(string->tag(), 0);

  // The cast selects the constructor for C strings; a bare nullptr would fit several pointer
  // constructors.
  StringRef empty = StringRef::adopt(new VKString(static_cast<const char *>(nullptr)));
  EXPECT_STREQ(empty->cString(), "");
  EXPECT_EQ(empty->uniLength(), 0);
}

TEST(VKString, BytesWithZerosCountButConversionsStopAtTheFirst) {
  // length() counts all 5 bytes, while conversion, comparison and copy() see just "ab".
  StringRef string = StringRef::adopt(new VKString("ab\0cd", 5));
  EXPECT_EQ(string->length(), 5);
  EXPECT_EQ(string->uniLength(), 2);
  EXPECT_TRUE(string->isEqualToCString("ab"));
  StringRef copy = StringRef::adopt(string->copy());
  EXPECT_EQ(copy->length(), 2);
}

TEST(VKString, LengthCapacityConstructorAndSetLength) {
  StringRef string = StringRef::adopt(new VKString(4, 100, 16));
  EXPECT_EQ(string->length(), 4);
  // Five bytes are read for a length of 4, so the terminator is checked as well.
  EXPECT_EQ(std::string(string->cString(), 5), std::string(5, '\0'));
  StringRef negative = StringRef::adopt(new VKString(-3, 0, 0));
  EXPECT_EQ(negative->length(), 0);

  StringRef text = makeString("Swatch");
  text->setLength(3);
  EXPECT_STREQ(text->cString(), "Swa");
  // Growing again must not bring back the "tc" that stood at bytes 3 and 4; both read as 0.
  text->setLength(5);
  EXPECT_EQ(text->length(), 5);
  EXPECT_EQ(std::string(text->cString(), 6), std::string("Swa\0\0\0", 6));
}

TEST(VKString, BuiltFromUniCharsKeepsTheUnitsAndConvertsPairs) {
  // The first unit takes 2 bytes in UTF-8 and the surrogate pair 4, which gives the length of 6
  // below.
  const char16_t units[] = {0x00E9, 0xD83D, 0xDE00};
  StringRef string = StringRef::adopt(new VKString(units, 3));
  EXPECT_EQ(uniTextOf(string.get()), std::u16string(units, 3));
  EXPECT_STREQ(string->cString(), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(string->length(), 6);

  // A lone surrogate stays in the UTF-16 copy but gives no UTF-8 bytes.
  const char16_t lone[] = {u'a', 0xDC00, u'b'};
  StringRef withLone = StringRef::adopt(new VKString(lone, 3));
  EXPECT_STREQ(withLone->cString(), "ab");
  EXPECT_EQ(uniTextOf(withLone.get()), std::u16string(lone, 3));

  // Appending rebuilds the copy from the new UTF-8 text.
  withLone->appendCString("x");
  // The lone surrogate is gone now, because the bytes it is rebuilt from never held it.
  EXPECT_EQ(uniTextOf(withLone.get()), u"abx");
}

TEST(VKString, UniStringGivesTheUnitsOfUniChars) {
  const char16_t lone[] = {u'a', 0xDC00, u'b'};
  StringRef withLone = StringRef::adopt(new VKString(lone, 3));
  StringRef appended = StringRef::adopt(new VKString(lone, 3));
  appended->appendCString("x");
  StringRef withZero = makeString("");
  // Four bytes are appended, but both conversions stop at the 0 and give "ab".
  withZero->appendBytes("ab\0c", 4);
  const StringRef cases[] = {makeString("Caf\xC3\xA9 \xF0\x9F\x98\x80"), makeString(""), withLone,
                             appended, withZero};
  for (const StringRef &string : cases) {
    // Asked first, before a UTF-16 copy is held, then again after.
    const std::u16string first = string->uniString();
    EXPECT_EQ(first, std::u16string(string->uniChars())) << string->cString();
    EXPECT_EQ(string->uniString(), first) << string->cString();
  }
  EXPECT_EQ(withLone->uniString(), std::u16string(lone, 3));
  EXPECT_EQ(appended->uniString(), u"abx");
  EXPECT_EQ(withZero->uniString(), u"ab");
}

TEST(VKString, BuiltFromARecord) {
  VKUniStr1024 record;
  VKUniStrSetCString(&record, "Caf\xC3\xA9 \xF0\x9F\x98\x80");
  StringRef string = StringRef::adopt(new VKString(&record));
  EXPECT_STREQ(string->cString(), "Caf\xC3\xA9 \xF0\x9F\x98\x80");

  VKUniStr1024 back;
  string->getUniStr(&back);
  // The text went from UTF-8 to units, into the string and back to a record without loss, the
  // surrogate pair included.
  EXPECT_EQ(VKUniStrCompare(&record, &back), 0);
}

TEST(VKString, UniCharsStayValidWhileTheTextIsUnchanged) {
  StringRef string = makeString("Cyan");
  const char16_t *units = string->uniChars();
  EXPECT_EQ(string->uniLength(), 4);
  // The same pointer shows that the copy was kept, not rebuilt with equal units.
  EXPECT_EQ(string->uniChars(), units);
  EXPECT_EQ(std::u16string(units), u"Cyan");
}

TEST(VKString, Appending) {
  StringRef string = makeString("");
  string->appendCString("Layer");
  string->appendChar(' ');
  // This call and the append of 0 bytes further down must leave the text as it is.
  string->appendChar('\0');
  string->appendInteger(12);
  string->appendBytes("abc", 0);
  StringRef other = makeString(" copy");
  string->appendString(other.get());
  string->appendString(nullptr);
  string->appendUniChar(0x00E9);
  EXPECT_STREQ(string->cString(), "Layer 12 copy\xC3\xA9");
  // 5 for "Layer", 1 for the space, 2 for "12", 5 for " copy" and 1 for the last letter make 14
  // units, though the text has 15 bytes.
  EXPECT_EQ(string->uniLength(), 14);

  // Appending a string's own text to itself, across growth of its buffer.
  StringRef doubled = makeString(std::string(60, 'd').c_str());
  // The 60 bytes and their 0 fit the first 64 bytes of room, but 120 do not, so the source moves
  // during this append. The next one doubles 120 to 240.
  doubled->appendCString(doubled->cString());
  doubled->appendString(doubled.get());
  EXPECT_EQ(std::string(doubled->cString()), std::string(240, 'd'));
}

TEST(VKString, PairsAppendedUnitByUnitStayOneCharacter) {
  StringRef string = makeString("a");
  string->appendUniChar(kGrinning[0]);
  string->appendUniChar(kGrinning[1]);
  EXPECT_STREQ(string->cString(), "a\xF0\x9F\x98\x80");

  // The pair is split across two calls, with other text on either side of it.
  const char16_t split[] = {u'b', 0xD83D};
  string->appendUniChars(split, 2);
  // The literal is in two pieces because "c" is a hex digit and would be read as part of the
  // escape before it.
  string->appendUniChars(
      u"\xDE00"
      u"c",
      2);
  EXPECT_STREQ(string->cString(),
               "a\xF0\x9F\x98\x80"
               "b\xF0\x9F\x98\x80"
               "c");

  // A high surrogate followed by anything else is dropped.
  string->appendUniChar(kGrinning[0]);
  // The byte cancels the waiting high surrogate, so the low one that follows is alone and adds
  // nothing.
  string->appendChar('!');
  string->appendUniChar(kGrinning[1]);
  EXPECT_STREQ(string->cString(),
               "a\xF0\x9F\x98\x80"
               "b\xF0\x9F\x98\x80"
               "c!");
}

TEST(VKString, AppendIntegerGivesTheUsualDecimalText) {
  struct Case {
    int64_t value;
    const char *text;
  };
  // INT64_MIN has the longest text, 20 characters, and cannot be negated in 64 bits.
  const Case cases[] = {{0, "0"},
                        {7, "7"},
                        {-1234, "-1234"},
                        {-1000000, "-1000000"},
                        {2147483647, "2147483647"},
                        {INT64_MIN, "-9223372036854775808"}};
  for (const Case &c : cases) {
    StringRef string = makeString("");
    string->appendInteger(c.value);
    EXPECT_STREQ(string->cString(), c.text);
  }
}

TEST(VKString, DeleteBytesAndClear) {
  StringRef string = makeString("Process Cyan");
  string->deleteBytes(0, 0);
  string->deleteBytes(0, 8);
  EXPECT_STREQ(string->cString(), "Cyan");
  // Only 2 bytes follow position 2, so the count of 100 is cut to 2.
  string->deleteBytes(2, 100);
  EXPECT_STREQ(string->cString(), "Cy");
  // Position 5 lies behind the end of "Cy", so nothing is removed.
  string->deleteBytes(5, 1);
  EXPECT_EQ(string->length(), 2);
  EXPECT_EQ(string->uniLength(), 2);

  string->clear();
  EXPECT_EQ(string->length(), 0);
  EXPECT_STREQ(string->cString(), "");
  EXPECT_EQ(string->uniLength(), 0);
}

TEST(VKString, EqualityIsCaseSensitive) {
  StringRef cyan = makeString("Cyan");
  StringRef lower = makeString("cyan");
  StringRef same = makeString("Cyan");
  EXPECT_FALSE(cyan->isEqualToString(lower.get()));
  EXPECT_TRUE(cyan->isEqualToString(same.get()));
  EXPECT_TRUE(cyan->isEqual(same.get()));
  EXPECT_FALSE(cyan->isEqualToString(nullptr));
  EXPECT_FALSE(cyan->isEqualToCString(nullptr));
  EXPECT_TRUE(cyan->isEqualToCString("Cyan"));

  // An object of another kind must be refused before it is treated as a string.
  VKRef<VKObject> plain = VKRef<VKObject>::adopt(new VKObject());
  EXPECT_FALSE(cyan->isEqual(plain.get()));
  EXPECT_FALSE(cyan->isEqual(nullptr));
}

TEST(VKString, CopiesDoNotCarryTheTag) {
  StringRef name = makeString("Process Cyan");
  // The tag is set on the source only, so a 0 below shows that neither copy() nor the constructor
  // passes it on.
  name->setTag(kVKStringTagBuiltInName);
  StringRef copy = StringRef::adopt(name->copy());
  EXPECT_STREQ(copy->cString(), "Process Cyan");
  EXPECT_EQ(copy->tag(), 0);
  EXPECT_EQ(copy->retainCount(), 1);
  EXPECT_NE(copy.get(), name.get());

  StringRef constructed = StringRef::adopt(new VKString(name.get()));
  EXPECT_STREQ(constructed->cString(), "Process Cyan");
  EXPECT_EQ(constructed->tag(), 0);
  StringRef fromNull = StringRef::adopt(new VKString(static_cast<const VKString *>(nullptr)));
  EXPECT_STREQ(fromNull->cString(), "");
}

TEST(VKString, DoubleValues) {
  StringRef string = makeString("x=12.5;");
  EXPECT_DOUBLE_EQ(string->doubleValueInRange(2, 4), 12.5);
  // The range ends before the point, so the digits behind it must not be read although they are in
  // the buffer.
  EXPECT_DOUBLE_EQ(string->doubleValueInRange(2, 2), 12);
  // The whole text starts with "x", which is no number, and reads as 0.
  EXPECT_EQ(string->doubleValue(), 0);
  EXPECT_EQ(string->doubleValueInRange(-1, 3), 0);
  EXPECT_EQ(string->doubleValueInRange(50, 3), 0);
  StringRef number = makeString(" -3.75");
  EXPECT_DOUBLE_EQ(number->doubleValue(), -3.75);
}

TEST(VKString, GetUniChars) {
  StringRef string = makeString("Na\xC3\xAFve");
  char16_t units[16];
  // Starts at a value no copy can produce, so the check shows that the count was written.
  int64_t count = -1;
  string->getUniChars(units, &count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::u16string(units), u"Na\u00EFve");

  // 1023 letters and a pair make 1025 units. The record ends with the letters, and the pair is
  // left out whole instead of being cut in half.
  StringRef longText = makeString((std::string(1023, 'a') + "\xF0\x9F\x98\x80").c_str());
  VKUniStr1024 record;
  longText->getUniStr(&record);
  EXPECT_EQ(record.count, 1023u);
}

}  // namespace
