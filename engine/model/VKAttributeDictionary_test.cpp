/*
 * Checks how typed attribute values are stored in a VKBinaryDict, read back as numbers, copied
 * between dictionaries, compared and hashed. A value goes in as an untyped pointer, and the schema
 * entry found by name decides how the bytes behind it are read, under which id they are stored and
 * which type the attribute gets. Tests for the kinds of storage use a small made-up element list,
 * while those that depend on real ids fetch the lists from VKIDMLSchemaElement. Storing many
 * settings at once is judged against storing the same settings one by one. Dictionaries, strings
 * and data blocks are reference counted, so many checks concern who holds an object and when it is
 * released.
 */
#include "engine/model/VKAttributeDictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDashes.h"
#include "engine/model/VKModelCodes.h"

namespace {

// These are passed to VKIDMLSchemaElement to fetch real attribute lists. The expected ids in the
// tests hold only while each number selects a list that has the names looked up in it, such as
// AppliedLanguage, BasedOn, StrokeType and LeftEdgeStrokeType.
constexpr int32_t kCharacterStyle = 134;
constexpr int32_t kParagraphStyle = 138;
constexpr int32_t kRectangle = 204;
constexpr int32_t kCell = 271;

// One entry per kind of storage, under made-up keys where the real key does
// not matter.
constexpr VKIDMLSchemaEntry kSampleElement[] = {
    {0, "Sample", 0, 0, 0, 0},
    {1, "Flag", 900001, kVKIDMLValueBoolean, kVKIDMLFlagBoolean, 0},
    {2, "Short", 900002, kVKIDMLValueShortInteger, kVKIDMLFlagShortInteger, 0},
    {3, "Justification", 900003, kVKIDMLValueJustification, kVKIDMLFlagEnumerated, 231},
    {4, "BorderWidth", 900004, kVKIDMLValueBorderWidth, kVKIDMLFlagEnumerated, 197},
    {5, "Long", 900005, kVKIDMLValueInteger, kVKIDMLFlagLongInteger, 0},
    {6, "Color", 900006, kVKIDMLValueColor, kVKIDMLFlagReference, 0},
    {7, "Corner", 900007, kVKIDMLValueCornerOption, kVKIDMLFlagEnumerated, 58},
    {8, "Real", 900008, kVKIDMLValueReal, kVKIDMLFlagReal, 0},
    {9, "TextReal", 900009, kVKIDMLValueTextReal, 0, 0},
    {10, "Point", 900010, kVKIDMLValuePoint, kVKIDMLFlagPoint, 0},
    {11, "Reference", 900011, kVKIDMLValueIdReference, kVKIDMLFlagReference, 0},
    {12, "StyleByName", 66659, kVKIDMLValueStyleReference, kVKIDMLFlagReference, 0},
    {13, "StyleById", 107551, kVKIDMLValueStyleReference, kVKIDMLFlagReference, 0},
    {14, "Text", 900014, kVKIDMLValueString, kVKIDMLFlagReference, 0},
    {15, "FontStyle", 900015, kVKIDMLValueFontStyle, kVKIDMLFlagReference, 0},
    {16, "Glyph", 900016, kVKIDMLValueCustomGlyph, kVKIDMLFlagCustomGlyph, 0},
    {17, "NumberingFormat", 900017, kVKIDMLValueNumberingFormat, 0, 172},
    {18, "RestartPolicies", 900018, kVKIDMLValueRestartPolicies, 0, 216},
    {19, "Unused", 900019, 99, 0, 0},
    {-1, "", 0, 0, 0, 0},
};

// GoogleTest builds a new fixture object for each test, so every test starts with an empty
// dictionary and no stored attribute carries over.
class AttributeDictionary : public ::testing::Test {
 protected:
  // Runs after the test body and gives up one reference. A test that has already released
  // dictionary_ or handed its reference on must put a new dictionary there first, or this would
  // release an object that is gone.
  void TearDown() override { dictionary_->release(); }

  // The value parameter is the address of the value, and the compiler cannot check its type
  // against the entry. A short entry needs an int16_t behind the pointer, and a string entry needs
  // the address of a VKString pointer, not the string itself.
  VKAttributeValue *set(const VKIDMLSchemaEntry *element, const char *name, const void *value) {
    return VKSetAttributeByName(dictionary_, element, name, value);
  }
  VKAttributeValue *set(const char *name, const void *value) {
    return set(kSampleElement, name, value);
  }

  // Held as a raw pointer with the one reference that new gives, so that tests can release or
  // replace it by hand.
  VKBinaryDict *dictionary_ = new VKBinaryDict();
};

// Names are matched with regard to case, so "long" does not find "Long". The final count shows
// that a failed store leaves no empty attribute behind.
TEST_F(AttributeDictionary, NullDictionaryOrUnknownNameStoresNothing) {
  const int32_t number = 5;
  EXPECT_EQ(VKSetAttributeByName(nullptr, kSampleElement, "Long", &number), nullptr);
  EXPECT_EQ(set("long", &number), nullptr);
  EXPECT_EQ(set(nullptr, "Long", &number), nullptr);
  EXPECT_EQ(dictionary_->count(), 0);
}

TEST_F(AttributeDictionary, BooleansAreTrueOnlyForOne) {
  // The source byte is compared with 1 and not merely tested for nonzero: 2 and 255 are both
  // stored as 0.
  for (auto [byte, expected] : {std::pair<uint8_t, int8_t>{1, 1}, {0, 0}, {2, 0}, {255, 0}}) {
    const VKAttributeValue *attribute = set("Flag", &byte);
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->type, kVKAttributeTypeBoolean);
    EXPECT_EQ(attribute->value.byte, expected) << int(byte);
    // The bytes of the value word above the flag must be zero too, because values are also
    // compared through the whole word, and leftover bytes would make equal flags look different.
    EXPECT_EQ(attribute->value.bits >> 8, 0u);
  }
}

TEST_F(AttributeDictionary, IntegersAndEnumerationCodes) {
  const int16_t shortValue = -1234;
  // Enumerated values are not all of one width: these two enumerations are read as 16 bits like a
  // plain short, whereas Corner below takes 32 bits.
  for (const char *name : {"Short", "Justification", "BorderWidth"}) {
    const VKAttributeValue *attribute = set(name, &shortValue);
    EXPECT_EQ(attribute->type, kVKAttributeTypeInt16) << name;
    EXPECT_EQ(attribute->value.int16, -1234) << name;
  }
  // The number does not fit in 16 bits, so a value cut to a short on its way in would show.
  const int32_t longValue = -123456789;
  // StyleById and StyleByName have the same value type in the sample list and differ in their key.
  // The key therefore decides whether a style reference is read as a number, as here, or as a
  // string.
  for (const char *name : {"Long", "Color", "Corner", "Reference", "StyleById"}) {
    const VKAttributeValue *attribute = set(name, &longValue);
    EXPECT_EQ(attribute->type, kVKAttributeTypeInt32) << name;
    EXPECT_EQ(attribute->value.int32, -123456789) << name;
  }
  // Language (an id reference) in a real list.
  const int32_t language = 4242;
  const VKAttributeValue *applied =
      set(VKIDMLSchemaElement(kCharacterStyle), "AppliedLanguage", &language);
  EXPECT_EQ(applied->attributeId, 6941);
  EXPECT_EQ(applied->type, kVKAttributeTypeInt32);
  EXPECT_EQ(applied->value.int32, 4242);
}

// The two snapping ranges differ in width. 99.5 lies 0.5 below 100 and becomes 100, but 0.5 lies
// equally far from 0 and stays as it is; near zero only the tiny 0.0004 is seen to snap. 98.0 is
// far enough from 100 to be kept.
TEST_F(AttributeDictionary, RealsSnapNearZeroAndOneHundred) {
  const struct {
    double given;
    double stored;
  } cases[] = {
      {0.0004, 0.0}, {-0.0004, 0.0}, {100.0004, 100.0}, {99.5, 100.0},
      {0.5, 0.5},    {98.0, 98.0},   {12.25, 12.25},    {-3.5, -3.5},
  };
  for (const char *name : {"Real", "TextReal"}) {
    for (const auto &sample : cases) {
      const VKAttributeValue *attribute = set(name, &sample.given);
      EXPECT_EQ(attribute->type, kVKAttributeTypeDouble);
      EXPECT_EQ(attribute->value.real, sample.stored) << name << " " << sample.given;
    }
  }
}

// A point needs two words: x goes into value and y into second. Code that copies or compares
// attributes must therefore take both words along.
TEST_F(AttributeDictionary, PointsKeepBothCoordinates) {
  const double point[2] = {12.5, -7.25};
  const VKAttributeValue *attribute = set("Point", point);
  EXPECT_EQ(attribute->type, kVKAttributeTypePoint);
  EXPECT_EQ(attribute->value.real, 12.5);
  EXPECT_EQ(attribute->second.real, -7.25);

  // A keyboard shortcut keeps its value but is never written out.
  const VKAttributeValue *shortcut =
      set(VKIDMLSchemaElement(kCharacterStyle), "KeyboardShortcut", point);
  EXPECT_EQ(shortcut->attributeId, 6952);
  // A type of none does not mean that the value word is zero. Here it still holds 12.5, so a
  // reader has to look at the type before it uses the value.
  EXPECT_EQ(shortcut->type, kVKAttributeTypeNone);
  EXPECT_EQ(shortcut->value.real, 12.5);
}

TEST_F(AttributeDictionary, StringsAreCopiedWithTheirTag) {
  VKRef<VKString> name = VKRef<VKString>::adopt(new VKString("Body Text"));
  name->setTag(kVKStringTagBuiltInName);
  // The setter wants the address of a string pointer, so the tests keep the pointer in a variable
  // of its own and pass the address of that.
  const VKString *source = name.get();
  for (const char *entry : {"Text", "FontStyle", "StyleByName"}) {
    const VKAttributeValue *attribute = set(entry, &source);
    ASSERT_EQ(attribute->type, kVKAttributeTypeString) << entry;
    const auto *stored = static_cast<const VKString *>(attribute->value.object);
    EXPECT_NE(stored, source);
    EXPECT_STREQ(stored->cString(), "Body Text");
    EXPECT_EQ(stored->tag(), kVKStringTagBuiltInName);
  }
  // The source still has only its first reference after three stores, which shows that the setter
  // copied the text and kept no hold on the caller's object.
  EXPECT_EQ(name->retainCount(), 1);

  // There are two ways to give no string: a pointer to a null string pointer, and a null value
  // pointer. For a plain string entry both end as an attribute without a type.
  const VKString *none = nullptr;
  EXPECT_EQ(set("Text", &none)->type, kVKAttributeTypeNone);
  EXPECT_EQ(set("Text", nullptr)->type, kVKAttributeTypeNone);
  // A font style differs from plain text here: it stays a string attribute whose object is null.
  // Whoever reads a string attribute must check the object before using it.
  const VKAttributeValue *emptyStyle = set("FontStyle", &none);
  EXPECT_EQ(emptyStyle->type, kVKAttributeTypeString);
  EXPECT_EQ(emptyStyle->value.object, nullptr);
  // A style reference without a name falls back to the number form with 0, so the same key can
  // hold a string at one time and an int32 at another. Readers have to go by the stored type and
  // not by the key.
  const VKAttributeValue *unsetStyle = set("StyleByName", &none);
  EXPECT_EQ(unsetStyle->type, kVKAttributeTypeInt32);
  EXPECT_EQ(unsetStyle->value.int32, 0);
  EXPECT_EQ(set("StyleByName", nullptr)->type, kVKAttributeTypeInt32);
  // A missing value keeps the int32 type for an id reference, while a plain Long entry given null
  // gets no type at all.
  EXPECT_EQ(set("Reference", nullptr)->type, kVKAttributeTypeInt32);
}

TEST_F(AttributeDictionary, GenericKeysStoreUnderModelIds) {
  VKRef<VKString> parent = VKRef<VKString>::adopt(new VKString("Heading"));
  const VKString *text = parent.get();
  const VKIDMLSchemaEntry *paragraphStyle = VKIDMLSchemaElement(kParagraphStyle);
  // The generic schema key is replaced by a model id before storing, so the attribute is found
  // under 655 and a lookup with the generic key finds nothing. Self is the exception among these
  // names and keeps its own key.
  EXPECT_EQ(set(paragraphStyle, "BasedOn", &text)->attributeId, 655);
  EXPECT_NE(dictionary_->objectForKey(655), nullptr);
  EXPECT_EQ(dictionary_->objectForKey(kVKIDMLKeyBasedOn), nullptr);
  EXPECT_EQ(set(paragraphStyle, "Self", &text)->attributeId, kVKIDMLKeySelf);
  EXPECT_EQ(set(paragraphStyle, "NextStyle", &text)->attributeId, 657);

  const double radius = 4;
  const VKIDMLSchemaEntry *rectangle = VKIDMLSchemaElement(kRectangle);
  // The general radius and the top left radius lead to the same id, 28272, so the two names are
  // two ways to set one attribute and not two separate ones.
  EXPECT_EQ(set(rectangle, "CornerRadius", &radius)->attributeId, 28272);
  EXPECT_EQ(set(rectangle, "TopLeftCornerRadius", &radius)->attributeId, 28272);
  const int32_t option = 2;
  EXPECT_EQ(set(rectangle, "CornerOption", &option)->attributeId, 28271);
}

TEST_F(AttributeDictionary, StrokeTypePairs) {
  // Text underline, strike-through, rule and border types: (0, type).
  const VKAttributeValue *underline =
      set(VKIDMLSchemaElement(kCharacterStyle), "UnderlineType", &kVKSolidStrokeType);
  EXPECT_EQ(underline->attributeId, 7061);
  EXPECT_EQ(underline->type, kVKAttributeTypeIntPair);
  EXPECT_EQ(underline->value.pair[0], 0);
  EXPECT_EQ(underline->value.pair[1], kVKSolidStrokeType);
  // Table and cell edges (bits 0xB600 set) and page items: (type, 0).
  const VKAttributeValue *edge =
      set(VKIDMLSchemaElement(kCell), "LeftEdgeStrokeType", &kVKSolidStrokeType);
  // 46669 is 0xB64D, which contains all the bits of 0xB600, so the stroke type goes first in the
  // pair. The page item id below, 28270 or 0x6E6E, lacks some of these bits yet gets the same
  // order, so the mask alone cannot decide it.
  EXPECT_EQ(edge->attributeId, 46669);
  EXPECT_EQ(edge->value.pair[0], kVKSolidStrokeType);
  EXPECT_EQ(edge->value.pair[1], 0);
  const VKAttributeValue *item =
      set(VKIDMLSchemaElement(kRectangle), "StrokeType", &kVKSolidStrokeType);
  EXPECT_EQ(item->attributeId, 28270);
  EXPECT_EQ(item->type, kVKAttributeTypeIntPair);
  EXPECT_EQ(item->value.pair[0], kVKSolidStrokeType);
  EXPECT_EQ(item->value.pair[1], 0);
}

TEST_F(AttributeDictionary, BulletsNumberingAndValuelessKinds) {
  const VKIDMLSchemaEntry *paragraphStyle = VKIDMLSchemaElement(kParagraphStyle);
  // Character code 0 stands for no choice and is replaced by 8226, the Unicode bullet U+2022. Any
  // other code, such as the en dash 0x2013 below, is kept as given. The code sits in the second
  // half of the pair, and the first half is 0.
  const int32_t noCharacter = 0;
  const VKAttributeValue *bullet = set(paragraphStyle, "BulletChar", &noCharacter);
  EXPECT_EQ(bullet->type, kVKAttributeTypeIntPair);
  EXPECT_EQ(bullet->value.pair[0], 0);
  EXPECT_EQ(bullet->value.pair[1], 8226);
  const int32_t dash = 0x2013;
  EXPECT_EQ(set(paragraphStyle, "BulletChar", &dash)->value.pair[1], 0x2013);

  // Numbering formats use the pair the other way round from bullets: the given number is in the
  // first half and the second is 0.
  const int32_t format = 3;
  const VKAttributeValue *numbering = set("NumberingFormat", &format);
  EXPECT_EQ(numbering->type, kVKAttributeTypeIntPair);
  EXPECT_EQ(numbering->value.pair[0], 3);
  EXPECT_EQ(numbering->value.pair[1], 0);

  // This kind records only that the attribute was given, so it takes a null value and still gets a
  // type of its own that tells it apart from an attribute without a value.
  EXPECT_EQ(set("RestartPolicies", nullptr)->type, kVKAttributeTypePresent);
  const int32_t ignored = 7;
  // Entries of these kinds still produce an attribute, but the value passed in is not read into
  // it: the type is none and the word is zero, although 7 was supplied. The value type 99 of the
  // Unused entry is handled this way without failing.
  for (const char *name : {"Glyph", "Unused"}) {
    const VKAttributeValue *attribute = set(name, &ignored);
    EXPECT_EQ(attribute->type, kVKAttributeTypeNone) << name;
    EXPECT_EQ(attribute->value.bits, 0u) << name;
  }
  // A value type that needs a value and got none stays without one.
  EXPECT_EQ(set("Long", nullptr)->type, kVKAttributeTypeNone);
}

TEST_F(AttributeDictionary, TabListsAreCopied) {
  struct TabStop {
    double position;
    int32_t alignment;
    int32_t leader;
  };
  auto *tabs = new VKData(sizeof(TabStop), 2, 0, 0, true);
  auto *stops = reinterpret_cast<TabStop *>(tabs->bytes());
  stops[0] = {36.0, 1, 0};
  stops[1] = {72.0, 2, 46};
  const VKData *source = tabs;
  const VKIDMLSchemaEntry *paragraphStyle = VKIDMLSchemaElement(kParagraphStyle);
  // The source is released right after the store and before the result is looked at, so the checks
  // below rely on data that the attribute itself keeps alive.
  const VKAttributeValue *attribute = set(paragraphStyle, "TabList", &source);
  tabs->release();
  ASSERT_EQ(attribute->type, kVKAttributeTypeObject);
  const auto *copy = static_cast<const VKData *>(attribute->value.object);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count(), 2);
  // The element size has to come across with the count, since the bytes are untyped and a reader
  // needs both to step from one tab stop to the next.
  EXPECT_EQ(copy->elementSize(), static_cast<int64_t>(sizeof(TabStop)));
  const auto *copied = reinterpret_cast<const TabStop *>(copy->bytes());
  EXPECT_EQ(copied[1].position, 72.0);
  EXPECT_EQ(copied[1].leader, 46);

  // A list that exists but has no elements is stored as a null object under the object type, so a
  // reader must expect null here and not a block with a count of 0.
  auto *empty = new VKData(sizeof(TabStop), 0, 4, 0, true);
  const VKData *emptySource = empty;
  const VKAttributeValue *none = set(paragraphStyle, "TabList", &emptySource);
  empty->release();
  EXPECT_EQ(none->type, kVKAttributeTypeObject);
  EXPECT_EQ(none->value.object, nullptr);
}

TEST_F(AttributeDictionary, DashPatternsAreCopied) {
  auto *dashes = new VKDashes();
  dashes->record.count = 3;
  dashes->record.extra = 3;
  // The pattern holds its lengths in a separate data block, so a true copy has to duplicate that
  // block as well as the record.
  dashes->record.lengths = VKRef<VKData>::adopt(new VKData(sizeof(double), 3, 0, 0, false));
  const double lengths[3] = {12.0, 4.0, 2.0};
  std::memcpy(dashes->record.lengths->bytes(), lengths, sizeof lengths);
  const VKDashes *source = dashes;
  const VKAttributeValue *attribute =
      set(VKIDMLSchemaElement(kRectangle), "StrokeDashAndGap", &source);
  dashes->release();
  ASSERT_EQ(attribute->attributeId, 23093);
  ASSERT_EQ(attribute->type, kVKAttributeTypeObject);
  const auto *copy = static_cast<const VKDashes *>(attribute->value.object);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->record.count, 3);
  EXPECT_EQ(copy->record.extra, 3);
  ASSERT_EQ(copy->record.lengths->count(), 3);
  EXPECT_EQ(std::memcmp(copy->record.lengths->bytes(), lengths, sizeof lengths), 0);

  // A count larger than the lengths held copies what is there.
  auto *partial = new VKDashes();
  // Only the count is set and no lengths are supplied. The copy still gets a block of four
  // lengths, and the fourth reads 0.0, so code that walks the copy up to its count stays within
  // the block.
  partial->record.count = 4;
  const VKDashes *partialSource = partial;
  const auto *padded = static_cast<const VKDashes *>(
      set(VKIDMLSchemaElement(kRectangle), "StrokeDashAndGap", &partialSource)->value.object);
  partial->release();
  ASSERT_EQ(padded->record.lengths->count(), 4);
  EXPECT_EQ(reinterpret_cast<const double *>(padded->record.lengths->bytes())[3], 0.0);

  const VKDashes *none = nullptr;
  EXPECT_EQ(set(VKIDMLSchemaElement(kRectangle), "StrokeDashAndGap", &none)->value.object, nullptr);
}

TEST_F(AttributeDictionary, StoringANameAgainReplacesTheAttribute) {
  VKRef<VKString> first = VKRef<VKString>::adopt(new VKString("First"));
  VKRef<VKString> second = VKRef<VKString>::adopt(new VKString("Second"));
  const VKString *text = first.get();
  set("Text", &text);
  text = second.get();
  const VKAttributeValue *attribute = set("Text", &text);
  EXPECT_EQ(dictionary_->count(), 1);
  EXPECT_STREQ(static_cast<const VKString *>(attribute->value.object)->cString(), "Second");
  // The pointer a store returns is the same one a later lookup gives. It points into the attribute
  // the dictionary holds, so writing through it changes the stored attribute, and it must not be
  // used after that attribute is gone.
  EXPECT_EQ(VKGetAttribute(dictionary_, 900014, nullptr), attribute);
}

TEST_F(AttributeDictionary, GetAttributeGivesTheNumber) {
  const uint8_t yes = 1;
  const int16_t shortValue = -12;
  const int32_t longValue = 70000;
  const double real = 2.5;
  const int32_t format = 9;
  set("Flag", &yes);
  set("Short", &shortValue);
  set("Long", &longValue);
  set("Real", &real);
  set("NumberingFormat", &format);
  VKRef<VKString> name = VKRef<VKString>::adopt(new VKString("x"));
  const VKString *text = name.get();
  set("Text", &text);

  // The number is taken from whichever form the type uses: the flag byte, the short, the long, the
  // double, or the first half of a pair, which gives 9 for the numbering format. A string has no
  // number and yields 0.
  const struct {
    int32_t id;
    double number;
  } cases[] = {{900001, 1},   {900002, -12}, {900005, 70000},
               {900008, 2.5}, {900017, 9},   {900014, 0}};
  for (const auto &sample : cases) {
    // Starting from -99 shows that the number is really written, also for the string, where the
    // expected 0 could otherwise be a leftover.
    double number = -99;
    EXPECT_NE(VKGetAttribute(dictionary_, sample.id, &number), nullptr);
    EXPECT_EQ(number, sample.number) << sample.id;
  }
  // When there is no attribute, or no dictionary, the caller's number is left alone. A caller can
  // therefore set a default beforehand, but has to check the returned pointer to tell it from a
  // stored value.
  double untouched = -99;
  EXPECT_EQ(VKGetAttribute(dictionary_, 4711, &untouched), nullptr);
  EXPECT_EQ(VKGetAttribute(nullptr, 900001, &untouched), nullptr);
  EXPECT_EQ(untouched, -99);
}

TEST_F(AttributeDictionary, CopiesShareStringsAndReplaceExistingIds) {
  VKRef<VKString> name = VKRef<VKString>::adopt(new VKString("Shared"));
  const VKString *text = name.get();
  const int32_t number = 5;
  set("Text", &text);
  set("Long", &number);

  // The target already holds Long with 6. Copying brings over Text and Long, so the id in common
  // is overwritten with 5 and the count becomes 2, not 3.
  VKBinaryDict *target = new VKBinaryDict();
  const int32_t other = 6;
  VKSetAttributeByName(target, kSampleElement, "Long", &other);
  VKCopyAttributes(dictionary_, &target);
  EXPECT_EQ(target->count(), 2);
  EXPECT_EQ(VKGetAttribute(target, 900005, nullptr)->value.int32, 5);
  const VKObject *shared = VKGetAttribute(target, 900014, nullptr)->value.object;
  // Unlike a store by name, copying between dictionaries does not duplicate the string: both
  // attributes point to the same object, each with a hold on it.
  EXPECT_EQ(shared, VKGetAttribute(dictionary_, 900014, nullptr)->value.object);

  // The string survives the release of the dictionary it came from.
  dictionary_->release();
  // A new dictionary takes the place of the released one because TearDown releases whatever
  // dictionary_ points to.
  dictionary_ = new VKBinaryDict();
  EXPECT_STREQ(static_cast<const VKString *>(shared)->cString(), "Shared");
  target->release();

  // The target is passed by address so that it can be created on demand. An empty source still
  // creates an empty dictionary, while a null source leaves the caller's pointer null.
  VKBinaryDict *made = nullptr;
  VKCopyAttributes(dictionary_, &made);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->count(), 0);
  made->release();
  VKBinaryDict *untouched = nullptr;
  VKCopyAttributes(nullptr, &untouched);
  EXPECT_EQ(untouched, nullptr);
}

TEST_F(AttributeDictionary, OwningASharedDictionaryCopiesItExactly) {
  const int32_t first = 5;
  const int32_t second = 6;
  set("Long", &first);
  set("Flag", &first);
  // The font type is set directly through the looked-up pointer, so that the copy made further
  // down can be seen to carry this field too.
  VKGetAttribute(dictionary_, 900005, nullptr)->fontType = 3;

  // Held once: the dictionary itself is changed.
  VKRef<VKBinaryDict> alone = VKRef<VKBinaryDict>::retain(dictionary_);
  dictionary_->release();
  EXPECT_EQ(VKOwnAttributes(&alone), dictionary_);

  // Shared: the changing holder gets its own copy, in the same order and
  // with the font types; the other holder keeps the values it had.
  VKRef<VKBinaryDict> other = alone;
  // With two holders the call makes a copy and points the given reference at it. Pointers taken
  // from the dictionary before the call still lead to the shared original, so changes have to go
  // through the returned one.
  VKBinaryDict *own = VKOwnAttributes(&alone);
  ASSERT_NE(own, dictionary_);
  EXPECT_EQ(own, alone.get());
  ASSERT_EQ(own->count(), 2);
  // The keys come back in the order in which they were stored, 900005 before 900001, and not
  // sorted by number.
  EXPECT_EQ(own->keyAtIndex(0), 900005);
  EXPECT_EQ(own->keyAtIndex(1), 900001);
  EXPECT_EQ(VKGetAttribute(own, 900005, nullptr)->fontType, 3);
  VKSetAttributeByName(own, kSampleElement, "Long", &second);
  double number = 0;
  VKGetAttribute(other.get(), 900005, &number);
  EXPECT_EQ(number, 5);
  VKGetAttribute(own, 900005, &number);
  EXPECT_EQ(number, 6);

  VKRef<VKBinaryDict> none;
  EXPECT_EQ(VKOwnAttributes(&none), nullptr);
  EXPECT_EQ(VKOwnAttributes(nullptr), nullptr);
  // The old dictionary now belongs to the reference named other and goes with it at the end of the
  // body, so TearDown needs a new one to release.
  dictionary_ = new VKBinaryDict();
}

TEST(AttributesMadeTogether, EachLivesAndGoesOnItsOwn) {
  // Asking for no attributes reports failure, and the output array may then be null because there
  // is nothing to fill in.
  EXPECT_FALSE(VKAttribute::makeTogether(0, nullptr));
  VKAttribute *made[3] = {};
  ASSERT_TRUE(VKAttribute::makeTogether(3, made));
  for (VKAttribute *attribute : made) {
    EXPECT_EQ(attribute->retainCount(), 1);
    EXPECT_EQ(attribute->attributeValue.type, kVKAttributeTypeNone);
    EXPECT_EQ(attribute->attributeValue.value.bits, 0u);
    EXPECT_EQ(VKAttributeCast(static_cast<VKObject *>(attribute)), attribute);
  }
  // An owned string goes with its attribute; the block stays while any of
  // its attributes does (the sanitizers see a use after it went, or a leak).
  auto text = VKRef<VKString>::retain(new VKString("Kept"));
  text->release();
  made[1]->attributeValue.type = kVKAttributeTypeString;
  // The attribute takes over this additional reference and gives it up when it is destroyed. The
  // string's count goes from 1 to 2 here and is back at 1 once made[1] is released.
  made[1]->attributeValue.value.object = text->retain();
  VKRef<VKAttribute> last = VKRef<VKAttribute>::retain(made[2]);
  made[2]->release();
  made[1]->release();
  EXPECT_EQ(text->retainCount(), 1);
  // made[1] and made[2] have already been released by their first holder, yet this neighbour from
  // the same block must still be writable. The same is checked for the last one after the other
  // two references are given up.
  made[0]->attributeValue.value.int32 = 7;
  made[0]->release();
  last->attributeValue.value.int32 = 9;
  EXPECT_EQ(last->attributeValue.value.int32, 9);
}

// Everything a reader of a dictionary can see of its attributes: the
// entries in storage order, what each key finds, and every value (strings by
// text and tag).
void expectSameAttributes(const VKBinaryDict *actual, const VKBinaryDict *expected,
                          const char *label) {
  // A different count ends the comparison at once, because the loop below reads both dictionaries
  // at the same index.
  ASSERT_EQ(actual->count(), expected->count()) << label;
  for (int64_t index = 0; index < expected->count(); ++index) {
    const VKBinaryDictEntry *one = actual->entryAtIndex(index);
    const VKBinaryDictEntry *other = expected->entryAtIndex(index);
    EXPECT_EQ(one->key, other->key) << label << " entry " << index;
    EXPECT_EQ(one->typeCode, other->typeCode) << label;
    EXPECT_EQ(one->extra, other->extra) << label;
    EXPECT_EQ(one->object->retainCount(), 1) << label;
    // Reading by position and finding by key are separate ways in. This check makes sure they lead
    // to the same object, which could fail if entries were added without the lookup being kept up
    // to date.
    EXPECT_EQ(actual->objectForKey(other->key), one->object) << label;
    const VKAttributeValue &a = VKAttributeCast(one->object)->attributeValue;
    const VKAttributeValue &b = VKAttributeCast(other->object)->attributeValue;
    EXPECT_EQ(a.attributeId, b.attributeId) << label;
    EXPECT_EQ(a.type, b.type) << label << " key " << other->key;
    EXPECT_EQ(a.fontType, b.fontType) << label;
    EXPECT_EQ(a.second.bits, b.second.bits) << label;
    if (a.type == kVKAttributeTypeString) {
      const auto *text = static_cast<const VKString *>(a.value.object);
      const auto *otherText = static_cast<const VKString *>(b.value.object);
      // A string attribute may hold null, as an unset font style does, so both sides must agree on
      // that before either text is read.
      ASSERT_EQ(text == nullptr, otherText == nullptr) << label;
      if (text == nullptr) continue;
      // Both dictionaries were filled from the same source string, so equal pointers would mean
      // that one of the ways of storing had shared a string instead of copying it.
      EXPECT_NE(text, otherText) << label;
      EXPECT_STREQ(text->cString(), otherText->cString()) << label;
      EXPECT_EQ(text->tag(), otherText->tag()) << label;
    } else {
      EXPECT_EQ(a.value.bits, b.value.bits) << label << " key " << other->key;
    }
  }
  EXPECT_EQ(actual->objectForKey(123), nullptr) << label;
}

TEST_F(AttributeDictionary, StoringSettingsAtOnceEqualsStoringThemOneByOne) {
  const uint8_t yes = 1;
  const int16_t shortValue = 7;
  const int32_t numbers[] = {5, 6, 42};
  // The first number is so close to 100 that it falls where reals snap, so storing at once has to
  // apply the same adjustment as storing singly.
  const double reals[] = {99.9999999, 12.5};
  const double point[2] = {3, 4};
  auto text = VKRef<VKString>::adopt(new VKString("Bold"));
  text->setTag(9);
  const VKString *textValue = text.get();
  const VKString *noText = nullptr;
  const auto entry = [](const char *name) { return VKIDMLSchemaEntryByName(kSampleElement, name); };
  const VKIDMLSchemaEntry *basedOn =
      VKIDMLSchemaEntryByName(VKIDMLSchemaElement(kCharacterStyle), "BasedOn");
  ASSERT_NE(basedOn, nullptr);

  struct Case {
    const char *label;
    std::vector<VKAttributeSetting> first;  // stored one by one beforehand
    std::vector<VKAttributeSetting> settings;
  };
  // The cases vary what could make a bulk store take another path: keys in rising or mixed order,
  // repeated keys, null entries and values, and a dictionary that already holds some of the keys.
  // In the case with duplicates, six settings leave three entries, with Long at 6, Real at 12.5
  // and FontStyle without a string.
  const Case cases[] = {
      {"empty", {}, {}},
      {"keys ascending",
       {},
       {{entry("Flag"), &yes},
        {entry("Short"), &shortValue},
        {entry("Long"), &numbers[0]},
        {entry("Real"), &reals[0]}}},
      {"keys out of order",
       {},
       {{entry("Text"), &textValue},
        {entry("Point"), point},
        {entry("Flag"), &yes},
        {basedOn, &textValue},
        {entry("Long"), &numbers[0]},
        {entry("Short"), &shortValue}}},
      {"duplicates replace in place",
       {},
       {{entry("Long"), &numbers[0]},
        {entry("Real"), &reals[0]},
        {entry("Long"), &numbers[1]},
        {entry("FontStyle"), &textValue},
        {entry("Real"), &reals[1]},
        {entry("FontStyle"), &noText}}},
      {"null entries and values",
       {},
       {{nullptr, &numbers[0]},
        {entry("Flag"), nullptr},
        {entry("Text"), &noText},
        {entry("Unused"), &numbers[0]},
        {entry("RestartPolicies"), nullptr}}},
      {"new keys onto a dictionary that holds some",
       {{entry("Real"), &reals[0]}, {entry("Flag"), &yes}},
       {{entry("Text"), &textValue}, {entry("Long"), &numbers[2]}, {entry("Short"), &shortValue}}},
      {"onto a dictionary that holds some",
       {{entry("Real"), &reals[0]}, {entry("Flag"), &yes}},
       {{entry("Long"), &numbers[2]},
        {entry("Flag"), &yes},
        {entry("Short"), &shortValue},
        {entry("Real"), &reals[1]}}},
  };
  for (const Case &c : cases) {
    VKBinaryDict *oneByOne = new VKBinaryDict(8, 8);
    VKBinaryDict *atOnce = new VKBinaryDict(8, 8);
    for (const VKAttributeSetting &setting : c.first) {
      VKSetAttributeForEntry(oneByOne, setting.entry, setting.value);
      VKSetAttributeForEntry(atOnce, setting.entry, setting.value);
    }
    // Counts the settings for which the single store returned an attribute, not the entries left
    // at the end. A repeated key counts each time it is stored, so the result can be larger than
    // the dictionary's count.
    int64_t expectedStored = 0;
    for (const VKAttributeSetting &setting : c.settings) {
      if (VKSetAttributeForEntry(oneByOne, setting.entry, setting.value) != nullptr)
        ++expectedStored;
    }
    EXPECT_EQ(VKSetAttributesForEntries(atOnce, c.settings.data(),
                                        static_cast<int64_t>(c.settings.size())),
              expectedStored)
        << c.label;
    expectSameAttributes(atOnce, oneByOne, c.label);
    oneByOne->release();
    atOnce->release();
  }
  // All dictionaries of the loop are released by now, so a count above 1 would mean that one of
  // the ways of storing had kept a reference to the source string.
  EXPECT_EQ(text->retainCount(), 1);
  EXPECT_EQ(VKSetAttributesForEntries(nullptr, cases[1].settings.data(), 1), 0);
  EXPECT_EQ(VKSetAttributesForEntries(dictionary_, nullptr, 1), 0);
  EXPECT_EQ(dictionary_->count(), 0);
}

// Dictionaries hold the same values when every value has equal bytes in
// the same place: the order counts, so does either word of a point, and a
// string is the same only as the same object.
TEST(AttributeValues, SameWhereTheValuesAndTheirOrderAre) {
  struct Setting {
    const char *name;
    double first;
    double second;  // the y of a point
  };
  const VKRef<VKString> text = VKRef<VKString>::adopt(new VKString("Body"));
  auto make = [&](std::vector<Setting> settings, bool withText = false) {
    auto dictionary = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    for (const Setting &setting : settings) {
      // One array serves both kinds: a Real entry reads only the first double and a Point entry
      // reads both. Long needs a real int32_t behind the pointer, hence the separate whole number.
      const double point[2] = {setting.first, setting.second};
      const auto whole = static_cast<int32_t>(setting.first);
      const bool integer = std::strcmp(setting.name, "Long") == 0;
      EXPECT_NE(VKSetAttributeByName(dictionary.get(), kSampleElement, setting.name,
                                     integer ? static_cast<const void *>(&whole) : point),
                nullptr);
    }
    if (withText) {
      const VKString *source = text.get();
      VKSetAttributeByName(dictionary.get(), kSampleElement, "Text", &source);
    }
    return dictionary;
  };
  const VKRef<VKBinaryDict> base = make({{"Real", 1.5, 0}, {"Point", 2, 3}});
  const struct {
    const char *label;
    VKRef<VKBinaryDict> other;
    bool same;
  } cases[] = {
      {"equal values", make({{"Real", 1.5, 0}, {"Point", 2, 3}}), true},
      {"another order", make({{"Point", 2, 3}, {"Real", 1.5, 0}}), false},
      {"another number", make({{"Real", 1.25, 0}, {"Point", 2, 3}}), false},
      {"another y", make({{"Real", 1.5, 0}, {"Point", 2, 4}}), false},
      {"one value more", make({{"Real", 1.5, 0}, {"Point", 2, 3}, {"Long", 7, 0}}), false},
      {"one value less", make({{"Real", 1.5, 0}}), false},
      {"a string copied", make({{"Real", 1.5, 0}, {"Point", 2, 3}}, true), false},
      {"none", VKRef<VKBinaryDict>(), false},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.label);
    EXPECT_EQ(VKSameAttributeValues(base.get(), test.other.get()), test.same);
    // The comparison is made both ways round, so that a dictionary with one value more is noticed
    // whichever side it is on.
    EXPECT_EQ(VKSameAttributeValues(test.other.get(), base.get()), test.same);
    // Equal dictionaries must have equal hashes. Nothing is asked of the hashes of different ones,
    // since two of them may coincide.
    if (test.same) {
      EXPECT_EQ(VKAttributeValuesHash(base.get()), VKAttributeValuesHash(test.other.get()));
    }
  }
  // Each copy of a string is an object of its own.
  EXPECT_FALSE(VKSameAttributeValues(make({}, true).get(), make({}, true).get()));
  EXPECT_TRUE(VKSameAttributeValues(nullptr, nullptr));
  // No dictionary and an empty dictionary count as different, although neither holds a value.
  EXPECT_FALSE(VKSameAttributeValues(nullptr, make({}).get()));
}

}  // namespace
