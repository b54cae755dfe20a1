/*
 * Checks how a page item's graphic fields become an attribute dictionary, and how equal
 * dictionaries come to be shared. The first tests fill an item record, run the writer and look
 * attributes up by id. The later ones build finished dictionaries through helpers, pass them to a
 * table and compare pointers and retain counts, since sharing shows as two holders ending on one
 * address. The last test follows a fixed order: write, collect inputs, share, remember, look up.
 * Objects are reference counted, so each helper either adopts a new object or releases it.
 */
#include "engine/model/classes/VKPageItemAttributes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKModelCodes.h"

namespace {

// Holds one page item per test. The fixture owns its single reference from SetUp to TearDown, so
// pointers taken from the record's dictionary are borrowed and end with the item.
class PageItemAttributesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    item_ = new VKPageItem(nullptr);
    // A frame, because the writer returns null for a group; the group test changes the kind
    // itself.
    item_->record.itemKind = kVKPageItemFrame;
  }
  void TearDown() override { item_->release(); }

  VKPageItemRec &record() { return item_->record; }

  // Writes into the item's own dictionary.
  VKBinaryDict *writeInPlace() {
    // Each call replaces the record's dictionary with an empty one, so nothing from an earlier
    // write can satisfy a later check. The pointer returned by the previous call is no longer kept
    // alive by the item.
    record().attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    VKBinaryDict *written = VKWritePageItemAttributes(&record());
    EXPECT_EQ(written, record().attributes.get());
    return written;
  }

  static double number(const VKBinaryDict *dictionary, int32_t id) {
    // The starting value is one that no test expects, so a lookup that leaves it unset fails the
    // caller's comparison as well as the check below.
    double value = -12345;
    EXPECT_NE(VKGetAttribute(dictionary, id, &value), nullptr) << id;
    return value;
  }

  VKPageItem *item_ = nullptr;
};

// The writer stores each value under the entry of the list it walks, not
// the one a lookup of its name gives: the two must be the same entry.
TEST(PageItemAttributeList, EachEntryIsTheOneItsNameFinds) {
  const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(kVKPageItemAttributeKind);
  ASSERT_NE(list, nullptr);
  // The walk stops at the entry whose index is -1. Two entries under one name would fail here,
  // since the lookup can return just one of them.
  for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
    EXPECT_EQ(VKIDMLSchemaEntryByName(list, entry->name), entry) << entry->name;
  }
}

// The count of 0 shows that a group's own dictionary is left as it was, not merely that null is
// returned. A null item gives null too.
TEST_F(PageItemAttributesTest, GroupGetsNoDictionaryAndKeepsItsOwn) {
  record().itemKind = kVKPageItemGroup;
  record().attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  EXPECT_EQ(VKWritePageItemAttributes(&record()), nullptr);
  EXPECT_EQ(record().attributes->count(), 0);
  EXPECT_EQ(VKWritePageItemAttributes(nullptr), nullptr);
}

TEST_F(PageItemAttributesTest, ItemWithoutDictionaryGetsANewOneNotStored) {
  record().FillColor = 14;
  record().FillTint = 40;
  VKBinaryDict *written = VKWritePageItemAttributes(&record());
  ASSERT_NE(written, nullptr);
  EXPECT_FALSE(record().attributes);
  // A count of one means that the caller holds the sole reference, which is why the test releases
  // the dictionary itself at the end.
  EXPECT_EQ(written->retainCount(), 1);
  EXPECT_EQ(number(written, kFillColorID), 14);
  EXPECT_EQ(number(written, kFillTintID), 40);
  written->release();
}

// One gradient start and one angle feed both the fill and the stroke attributes: the point (3, 4)
// is expected under both start ids, with 3 in the value and 4 in the second value.
TEST_F(PageItemAttributesTest, WritesTheGraphicFieldsButNotTheMiterLimit) {
  record().StrokeWeight = 2.5;
  record().gradient->gradientStart[0] = 3;
  record().gradient->gradientStart[1] = 4;
  record().gradient->gradientAngle = 30;
  record().itemFlags = kVKPageItemOverprintFill | kVKPageItemNonprinting;
  VKBinaryDict *written = writeInPlace();
  EXPECT_EQ(number(written, kStrokeWeightID), 2.5);
  EXPECT_EQ(number(written, kOverprintFillID), 1);
  // A clear flag is still written, as 0, because values aren't compared with a default. A missing
  // dash pattern, by contrast, leaves its attribute out.
  EXPECT_EQ(number(written, kOverprintStrokeID), 0);
  EXPECT_EQ(number(written, kNonprintingID), 1);
  EXPECT_EQ(number(written, kGradientStrokeAngleID), 30);
  for (int32_t id : {kGradientFillStartID, kGradientStrokeStartID}) {
    const VKAttributeValue *start = VKGetAttribute(written, id, nullptr);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->value.real, 3);
    EXPECT_EQ(start->second.real, 4);
  }
  EXPECT_EQ(VKGetAttribute(written, kMiterLimitID, nullptr), nullptr);
  EXPECT_EQ(VKGetAttribute(written, kStrokeDashAndGapID, nullptr), nullptr);
}

// The stroke type attribute holds two integers, type first and style second, so 5 and 17 must come
// back in that order. Reading it as a single number would lose the style.
TEST_F(PageItemAttributesTest, StrokeTypeIsStoredWithItsStyle) {
  record().StrokeType = 5;
  record().strokeExtras->strokeStyleID = 17;
  const VKAttributeValue *stored = VKGetAttribute(writeInPlace(), kStrokeTypeID, nullptr);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->type, kVKAttributeTypeIntPair);
  EXPECT_EQ(stored->value.pair[0], 5);
  EXPECT_EQ(stored->value.pair[1], 17);
}

// The option and all four radii are written in every case, while the three further corner options
// appear once either the option or the radius is nonzero. So (0, 0) leaves them out, but (0, 6)
// writes them with option 0.
TEST_F(PageItemAttributesTest, PerCornerOptionsOnlyForShapedCorners) {
  struct Case {
    int32_t option;
    double radius;
    bool perCorner;
  };
  for (const Case &c : {Case{0, 0, false}, Case{0, 6, true}, Case{2, 0, true}, Case{1, 12, true}}) {
    record().strokeExtras->CornerOption = c.option;
    record().strokeExtras->CornerRadius = c.radius;
    // The fresh dictionary matters here: options left from an earlier case would break the check
    // that they are absent.
    VKBinaryDict *written = writeInPlace();
    EXPECT_EQ(number(written, kCornerOptionID), c.option);
    for (int32_t id : {kCornerRadiusID, kTopRightCornerRadiusID, kBottomLeftCornerRadiusID,
                       kBottomRightCornerRadiusID}) {
      EXPECT_EQ(number(written, id), c.radius) << id;
    }
    for (int32_t id :
         {kTopRightCornerOptionID, kBottomLeftCornerOptionID, kBottomRightCornerOptionID}) {
      const VKAttributeValue *corner = VKGetAttribute(written, id, nullptr);
      EXPECT_EQ(corner != nullptr, c.perCorner) << c.option << " " << c.radius << " " << id;
      if (corner != nullptr) {
        EXPECT_EQ(corner->value.int32, c.option);
      }
    }
  }
}

TEST_F(PageItemAttributesTest, DashPatternIsCopied) {
  auto *dashes = new VKDashes();
  dashes->record.count = 2;
  // Room for two doubles, filled through the raw bytes below; the count in the record has to agree
  // with it.
  dashes->record.lengths = VKRef<VKData>::adopt(new VKData(sizeof(double), 2, 0, 0, true));
  auto *lengths = reinterpret_cast<double *>(dashes->record.lengths->bytes());
  lengths[0] = 6;
  lengths[1] = 3;
  record().dashes = VKRef<VKDashes>::adopt(dashes);

  const VKAttributeValue *stored = VKGetAttribute(writeInPlace(), kStrokeDashAndGapID, nullptr);
  ASSERT_NE(stored, nullptr);
  const auto *copy = static_cast<const VKDashes *>(stored->value.object);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, dashes);
  // Still one, the record's own reference: the writer made another object and did not retain this
  // one.
  EXPECT_EQ(dashes->retainCount(), 1);

  // Changing the source after the write tells a deep copy from one that shares the length buffer:
  // a shared buffer would now read 99 instead of 6.
  lengths[0] = 99;
  const auto *copied = reinterpret_cast<const double *>(copy->record.lengths->bytes());
  EXPECT_EQ(copy->record.count, 2);
  EXPECT_EQ(copied[0], 6);
  EXPECT_EQ(copied[1], 3);
}

// Sharing equal dictionaries between items.

VKDashes *dashesOf(double dash, double gap) {
  // Returned with the one reference made here, which the caller has to adopt.
  auto *dashes = new VKDashes();
  dashes->record.count = 2;
  dashes->record.lengths = VKRef<VKData>::adopt(new VKData(sizeof(double), 2, 0, 0, true));
  auto *lengths = reinterpret_cast<double *>(dashes->record.lengths->bytes());
  lengths[0] = dash;
  lengths[1] = gap;
  return dashes;
}

// A finished item dictionary: filled and stroked, dashed, with a name.
VKRef<VKBinaryDict> itemDictionary(const std::function<void(VKPageItemRec &)> &adjust = nullptr) {
  auto *item = new VKPageItem(nullptr);
  VKPageItemRec &record = item->record;
  record.itemKind = kVKPageItemFrame;
  record.FillColor = 14;
  record.FillTint = 100;
  record.StrokeWeight = 0.5;
  record.StrokeColor = 20;
  record.dashes = VKRef<VKDashes>::adopt(dashesOf(4, 2));
  record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  // Runs after the common values and before the write, so a test can override any of them, the
  // dash pattern included.
  if (adjust) adjust(record);
  VKWritePageItemAttributes(&record);
  // Takes a reference before the item is released, which keeps the dictionary alive once the item
  // has gone.
  VKRef<VKBinaryDict> written = record.attributes;
  item->release();
  return written;
}

void setReal(VKBinaryDict *dictionary, int32_t id, double value) {
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = kVKAttributeTypeDouble;
  // The double goes in unchanged, which lets the order test store -0.0 with its sign.
  attribute->attributeValue.value.real = value;
  dictionary->setObjectForKey(attribute, id, kVKValueTypeObject, 0);
  // The dictionary holds its own reference by now, so the one made by new is given up.
  attribute->release();
}

void setString(VKBinaryDict *dictionary, int32_t id, const char *text, int16_t tag) {
  auto *attribute = new VKAttribute();
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = kVKAttributeTypeString;
  auto *string = new VKString(text);
  string->setTag(tag);
  // The string is handed over without a release, unlike the attribute itself, which is released
  // after it has been stored.
  attribute->attributeValue.value.object = string;
  dictionary->setObjectForKey(attribute, id, kVKValueTypeObject, 0);
  attribute->release();
}

constexpr int32_t kNameID = 4000;

TEST(PageItemAttributeTable, EqualDictionariesAreSharedAndChangesStayOwn) {
  VKPageItemAttributeTable table;
  VKRef<VKBinaryDict> first = itemDictionary();
  VKRef<VKBinaryDict> second = itemDictionary();
  setString(first.get(), kNameID, "Rule", 0);
  setString(second.get(), kNameID, "Rule", 0);
  // The two must start as separate objects, or the equality after sharing would prove nothing.
  ASSERT_NE(first.get(), second.get());
  table.share(&first);
  table.share(&second);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(table.count(), 1);
  // Sharing twice keeps one reference per holder.
  table.share(&first);
  // The three references are those of first, second and the table. Sharing first again finds the
  // dictionary already kept and adds no fourth.
  EXPECT_EQ(first->retainCount(), 3);

  // A holder that changes its attributes takes its own copy first; the
  // other holder and the table keep the old values.
  VKBinaryDict *own = VKOwnAttributes(&second);
  ASSERT_NE(own, first.get());
  const int32_t blue = 30;
  VKSetAttributeByName(own, VKIDMLSchemaElement(kVKPageItemAttributeKind), "FillColor", &blue);
  double fill = 0;
  VKGetAttribute(first.get(), kFillColorID, &fill);
  EXPECT_EQ(fill, 14);
  VKGetAttribute(second.get(), kFillColorID, &fill);
  EXPECT_EQ(fill, 30);
  // A new dictionary with the old values still finds the kept one, which shows that the table's
  // contents were untouched by the change.
  VKRef<VKBinaryDict> third = itemDictionary();
  setString(third.get(), kNameID, "Rule", 0);
  table.share(&third);
  EXPECT_EQ(third.get(), first.get());
}

// Each case differs from the base in one respect and gets a new table, so a failure points to the
// part of the comparison that overlooked it.
TEST(PageItemAttributeTable, DifferentDictionariesAreNotShared) {
  struct Case {
    const char *what;
    std::function<void(VKPageItemRec &)> adjust;
    const char *name;
    int16_t tag;
  };
  const auto none = [](VKPageItemRec &) {};
  // The first three cases alter the record before it is written; the last two alter only the
  // string added afterwards. The dash case keeps the count at 2 and changes one length, so
  // comparing counts is not enough. The stroke style sits in the second half of an integer pair,
  // so comparing the first half would miss it.
  const Case cases[] = {
      {"fill colour", [](VKPageItemRec &r) { r.FillColor = 15; }, "Rule", 0},
      {"dash lengths", [](VKPageItemRec &r) { r.dashes = VKRef<VKDashes>::adopt(dashesOf(4, 3)); },
       "Rule", 0},
      {"stroke style", [](VKPageItemRec &r) { r.strokeExtras->strokeStyleID = 9; }, "Rule", 0},
      {"string text", none, "Rules", 0},
      {"string tag", none, "Rule", kVKStringTagBuiltInName},
  };
  for (const Case &c : cases) {
    VKPageItemAttributeTable table;
    VKRef<VKBinaryDict> base = itemDictionary([](VKPageItemRec &r) { r.FillTint = 0; });
    setString(base.get(), kNameID, "Rule", 0);
    // The tint is set as in the base before the case's own change is applied, leaving that change
    // as the sole difference.
    VKRef<VKBinaryDict> other = itemDictionary([&](VKPageItemRec &r) {
      r.FillTint = 0;
      c.adjust(r);
    });
    setString(other.get(), kNameID, c.name, c.tag);
    table.share(&base);
    table.share(&other);
    EXPECT_NE(base.get(), other.get()) << c.what;
    EXPECT_EQ(table.count(), 2) << c.what;
  }
}

TEST(PageItemAttributeTable, OrderAndForeignEntriesKeepDictionariesApart) {
  VKPageItemAttributeTable table;
  // The same attributes stored in another order write out differently.
  VKRef<VKBinaryDict> ab = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  VKRef<VKBinaryDict> ba = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  setString(ab.get(), 1, "a", 0);
  setString(ab.get(), 2, "b", 0);
  // The same two keys and texts as above, stored in the opposite order.
  setString(ba.get(), 2, "b", 0);
  setString(ba.get(), 1, "a", 0);
  table.share(&ab);
  table.share(&ba);
  EXPECT_NE(ab.get(), ba.get());

  // Values compare by their bits: 0 and -0 are written differently.
  VKRef<VKBinaryDict> zero = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  VKRef<VKBinaryDict> negativeZero = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  setReal(zero.get(), 3, 0.0);
  setReal(negativeZero.get(), 3, -0.0);
  table.share(&zero);
  table.share(&negativeZero);
  // An ordinary comparison of doubles calls 0.0 and -0.0 equal, so sharing by value would merge
  // these two and lose the sign.
  EXPECT_NE(zero.get(), negativeZero.get());

  // A dictionary holding anything but attributes is left alone.
  auto foreign = [] {
    // Stores a string directly under the key, with no attribute around it.
    VKRef<VKBinaryDict> dictionary = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    auto *text = new VKString("x");
    dictionary->setObjectForKey(text, 1, kVKValueTypeObject, 0);
    text->release();
    return dictionary;
  };
  VKRef<VKBinaryDict> one = foreign();
  VKRef<VKBinaryDict> two = foreign();
  table.share(&one);
  table.share(&two);
  EXPECT_NE(one.get(), two.get());
  // The four are ab, ba, zero and negativeZero; neither foreign dictionary was added.
  EXPECT_EQ(table.count(), 4);
  table.clear();
  // Clearing drops the table's reference and leaves only the one held by ab.
  EXPECT_EQ(ab->retainCount(), 1);
}

// Every field the writer reads is among the inputs: an item that differs in
// one of them writes a different dictionary and has different inputs, and
// items with equal inputs take the dictionary remembered for them.
TEST(PageItemAttributeInputs, EveryFieldWrittenIsAnInput) {
  // No dash pattern is set, because an item with one is refused by VKAddPageItemAttributeInputs
  // and could not be tested here.
  const auto setUp = [](VKPageItemRec &r) {
    r.itemKind = kVKPageItemFrame;
    r.FillColor = 14;
    r.FillTint = 100;
    r.StrokeWeight = 0.5;
    r.StrokeColor = 20;
    r.StrokeTint = 100;
  };
  struct Case {
    const char *what;
    std::function<void(VKPageItemRec &)> adjust;
  };
  // Each entry moves one field away from the base. A field that the writer starts to read needs an
  // entry here as well as a word in the inputs, otherwise this test says nothing about it.
  const Case cases[] = {
      {"fill colour", [](VKPageItemRec &r) { r.FillColor = 15; }},
      {"fill tint", [](VKPageItemRec &r) { r.FillTint = 50; }},
      {"stroke colour", [](VKPageItemRec &r) { r.StrokeColor = 21; }},
      {"stroke tint", [](VKPageItemRec &r) { r.StrokeTint = 40; }},
      {"stroke weight", [](VKPageItemRec &r) { r.StrokeWeight = 2; }},
      {"stroke type", [](VKPageItemRec &r) { r.StrokeType = 3; }},
      {"end cap", [](VKPageItemRec &r) { r.EndCap = 1; }},
      {"end join", [](VKPageItemRec &r) { r.EndJoin = 2; }},
      {"gap colour", [](VKPageItemRec &r) { r.GapColor = 7; }},
      {"gap tint", [](VKPageItemRec &r) { r.GapTint = 30; }},
      {"overprint fill", [](VKPageItemRec &r) { r.itemFlags |= kVKPageItemOverprintFill; }},
      {"overprint stroke", [](VKPageItemRec &r) { r.itemFlags |= kVKPageItemOverprintStroke; }},
      {"overprint gap", [](VKPageItemRec &r) { r.itemFlags |= kVKPageItemOverprintGap; }},
      {"nonprinting", [](VKPageItemRec &r) { r.itemFlags |= kVKPageItemNonprinting; }},
      {"corner radius", [](VKPageItemRec &r) { r.strokeExtras->CornerRadius = 4; }},
      {"corner option", [](VKPageItemRec &r) { r.strokeExtras->CornerOption = 2; }},
      {"stroke alignment", [](VKPageItemRec &r) { r.strokeExtras->StrokeAlignment = 1; }},
      {"corner adjustment", [](VKPageItemRec &r) { r.strokeExtras->StrokeCornerAdjustment = 1; }},
      {"stroke style", [](VKPageItemRec &r) { r.strokeExtras->strokeStyleID = 9; }},
      {"left line end", [](VKPageItemRec &r) { r.strokeExtras->LeftLineEnd = 2; }},
      {"right line end", [](VKPageItemRec &r) { r.strokeExtras->RightLineEnd = 3; }},
      {"gradient length", [](VKPageItemRec &r) { r.gradient->gradientLength = 10; }},
      {"gradient angle", [](VKPageItemRec &r) { r.gradient->gradientAngle = 45; }},
      {"gradient start", [](VKPageItemRec &r) { r.gradient->gradientStart[1] = 5; }},
  };
  // Returns the dictionary and fills inputs from the same record, so the two describe one state of
  // the item.
  const auto written = [&](const std::function<void(VKPageItemRec &)> &adjust,
                           VKPageItemAttributeInputs *inputs) {
    auto *item = new VKPageItem(nullptr);
    setUp(item->record);
    if (adjust) adjust(item->record);
    item->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    VKWritePageItemAttributes(&item->record);
    EXPECT_TRUE(VKAddPageItemAttributeInputs(item->record, inputs));
    VKRef<VKBinaryDict> dictionary = item->record.attributes;
    item->release();
    return dictionary;
  };
  VKPageItemAttributeTable table;
  VKPageItemAttributeInputs baseInputs;
  VKRef<VKBinaryDict> base = written(nullptr, &baseInputs);
  ASSERT_TRUE(table.share(&base));
  // Sharing comes first because remember expects the dictionary that the table keeps, and share
  // may have replaced the one in base.
  table.remember(baseInputs, base);
  for (const Case &c : cases) {
    VKPageItemAttributeInputs inputs;
    VKRef<VKBinaryDict> other = written(c.adjust, &inputs);
    ASSERT_TRUE(table.share(&other));
    // The two checks work as a pair: a different dictionary shows that the writer reads the field,
    // and different inputs show that the field is among the words. Were fill colour missing from
    // the words, an item with colour 15 would be given the dictionary remembered for 14.
    EXPECT_NE(other.get(), base.get()) << c.what;
    EXPECT_FALSE(inputs == baseInputs) << c.what;
    // These dictionaries are shared but not remembered, so a lookup must find nothing.
    EXPECT_EQ(table.remembered(inputs), nullptr) << c.what;
  }
  VKPageItemAttributeInputs again;
  VKRef<VKBinaryDict> same = written(nullptr, &again);
  ASSERT_TRUE(again == baseInputs);
  EXPECT_EQ(table.remembered(again), base.get());
  table.share(&same);
  EXPECT_EQ(same.get(), base.get());

  // A remembered dictionary changed in place is no longer given.
  const int32_t blue = 30;
  // Changes the shared dictionary directly, without VKOwnAttributes. Its hash then differs from
  // the one stored when it was remembered, and the lookup returns null.
  VKSetAttributeByName(base.get(), VKIDMLSchemaElement(kVKPageItemAttributeKind), "FillColor",
                       &blue);
  EXPECT_EQ(table.remembered(baseInputs), nullptr);
  // Also empties the remembered inputs, so the count towards the bound below starts at zero.
  table.clear();
  EXPECT_EQ(table.remembered(baseInputs), nullptr);

  // The remembered inputs stop growing at their bound; those remembered stay.
  VKPageItemAttributeInputs keptInputs;
  VKRef<VKBinaryDict> kept = written(nullptr, &keptInputs);
  ASSERT_TRUE(table.share(&kept));
  // The loop runs one past the bound on purpose: with 4096 places, indices 0 to 4095 are
  // remembered and 4096 is turned away.
  for (size_t index = 0; index <= VKPageItemAttributeTable::kMostRemembered; ++index) {
    VKPageItemAttributeInputs numbered;
    // One word is enough to make each set of inputs distinct.
    numbered.add(index);
    table.remember(numbered, kept);
  }
  VKPageItemAttributeInputs first, past;
  first.add(0);
  past.add(VKPageItemAttributeTable::kMostRemembered);
  // The earliest entry survives: a full table refuses newcomers and does not evict.
  EXPECT_EQ(table.remembered(first), kept.get());
  EXPECT_EQ(table.remembered(past), nullptr);
  table.clear();

  // Dash patterns are written from their lengths, which the inputs do not
  // hold; words past the room make the inputs unusable.
  auto *dashed = new VKPageItem(nullptr);
  dashed->record.dashes = VKRef<VKDashes>::adopt(dashesOf(4, 2));
  VKPageItemAttributeInputs none;
  // False tells the caller to write this item's dictionary without using the remembered ones.
  EXPECT_FALSE(VKAddPageItemAttributeInputs(dashed->record, &none));
  dashed->release();
  VKPageItemAttributeInputs full;
  for (int32_t index = 0; index < VKPageItemAttributeInputs::kMostWords; ++index)
    ASSERT_TRUE(full.add(1));
  EXPECT_FALSE(full.add(1));
  // After the failed add of a 33rd word the inputs do not equal even themselves, so a cut-off set
  // of words cannot match a remembered one.
  EXPECT_FALSE(full == full);
}

}  // namespace
