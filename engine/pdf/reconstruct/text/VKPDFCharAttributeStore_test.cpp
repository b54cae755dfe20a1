// The store gives back every record as it was appended, bit for bit, while
// equal records share one copy of their values.

#include "engine/pdf/reconstruct/text/VKPDFCharAttributeStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Comparing with == would call 0.0 and -0.0 equal and a NaN unequal to itself, and the test below
// stores both kinds of value.
template <typename Value>
bool sameBits(const Value &a, const Value &b) {
  return std::memcmp(&a, &b, sizeof(Value)) == 0;
}

// Field by field, so that padding plays no part.
bool sameRecord(const VKPDFCharAttributes &a, const VKPDFCharAttributes &b) {
  const VKPDFPaint &p = a.paint;
  const VKPDFPaint &q = b.paint;
  // Unlike VKPDFCharAttributesSameFields, this includes the number and style id, because a record
  // read back must match in those as well. It is written out separately from the store's own field
  // list, so a field left out there still shows up here.
  return a.number == b.number && a.styleId == b.styleId && a.languageTag == b.languageTag &&
         a.languageNumber == b.languageNumber && a.font == b.font &&
         sameBits(a.fontSize, b.fontSize) && sameBits(a.textLeading, b.textLeading) &&
         sameBits(a.lineLargestSize, b.lineLargestSize) &&
         sameBits(a.lineLargestCompanion, b.lineLargestCompanion) &&
         a.lineLargestFont == b.lineLargestFont && a.lineLargestFontWord == b.lineLargestFontWord &&
         sameBits(a.spaceWidth, b.spaceWidth) &&
         sameBits(a.wordSpacingPerSize, b.wordSpacingPerSize) &&
         sameBits(a.characterSpacingPerSize, b.characterSpacingPerSize) &&
         sameBits(a.tracking, b.tracking) && sameBits(a.baselineShift, b.baselineShift) &&
         sameBits(a.horizontalScale, b.horizontalScale) &&
         sameBits(a.verticalScale, b.verticalScale) && p.fillColorId == q.fillColorId &&
         p.fillColorSecondId == q.fillColorSecondId && sameBits(p.fillTint, q.fillTint) &&
         sameBits(p.fillAlpha, q.fillAlpha) && p.strokeColorId == q.strokeColorId &&
         p.strokeColorSecondId == q.strokeColorSecondId && sameBits(p.strokeTint, q.strokeTint) &&
         sameBits(p.strokeWidth, q.strokeWidth) && sameBits(p.strokeAlpha, q.strokeAlpha) &&
         p.flags == q.flags && sameBits(p.shadingAngle, q.shadingAngle) &&
         p.blendKind == q.blendKind && sameBits(p.blendAngle, q.blendAngle) &&
         p.gradientList == q.gradientList && a.renderMode == b.renderMode &&
         a.copiedByte == b.copiedByte && a.attributeFlags == b.attributeFlags;
}

VKPDFCharAttributes baseRecord() {
  // These are static so that each call hands out the same addresses. The store compares pointers
  // by address, so two calls give records with equal values.
  static const VKUniStr32 tag{};
  static const VKPDFRunFont font{};
  static const VKPDFRunFont largest{};
  VKPDFCharAttributes record{};
  record.languageTag = &tag;
  record.languageNumber = 7;
  record.font = &font;
  record.fontSize = 12;
  record.textLeading = 14.4;
  record.lineLargestSize = 12;
  record.lineLargestCompanion = 0.75;
  record.lineLargestFont = &largest;
  record.lineLargestFontWord = 32;
  record.spaceWidth = 0.25;
  record.wordSpacingPerSize = 0.01;
  record.characterSpacingPerSize = 0.02;
  record.tracking = 0.03;
  record.baselineShift = 1;
  record.horizontalScale = 1;
  record.verticalScale = 1;
  // The values follow the member order of VKPDFPaint, so reordering its members would change what
  // this sets.
  record.paint = VKPDFPaint{3, 4, 1, 1, 5, 6, 0.5, 0.1, 1, 1, 30, 2, 45, nullptr};
  record.renderMode = 1;
  record.copiedByte = 2;
  // Number and style id stay 0 from the value initialization; the tests set a style id where they
  // need one.
  record.attributeFlags = kVKPDFAttrSubscript;
  return record;
}

TEST(VKPDFCharAttributeStore, EveryFieldComesBackAndTellsRecordsApart) {
  // These hold the same contents as the objects in baseRecord but live at other addresses, which
  // is enough to make a record distinct.
  static const VKUniStr32 otherTag{};
  static const VKPDFRunFont otherFont{};
  // Only the address is compared; nothing reads through it.
  static char gradientStandIn;
  VKData *gradient = reinterpret_cast<VKData *>(&gradientStandIn);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using Change = std::function<void(VKPDFCharAttributes &)>;
  // Each entry changes one field of a fresh base record and must give a set not stored before. Two
  // entries for the same field therefore need different values: nan and -nan both go into tracking
  // and differ in the sign bit alone. A new record field needs an entry here, with a value other
  // than the one in baseRecord.
  const std::vector<Change> changes = {
      [](VKPDFCharAttributes &r) { r.languageTag = &otherTag; },
      [](VKPDFCharAttributes &r) { r.languageNumber = 8; },
      [](VKPDFCharAttributes &r) { r.font = &otherFont; },
      [](VKPDFCharAttributes &r) { r.fontSize = 12.000000001; },
      [](VKPDFCharAttributes &r) { r.textLeading = -0.0; },
      [](VKPDFCharAttributes &r) { r.lineLargestSize = 13; },
      [](VKPDFCharAttributes &r) { r.lineLargestCompanion = 0.8; },
      [](VKPDFCharAttributes &r) { r.lineLargestFont = &otherFont; },
      [](VKPDFCharAttributes &r) { r.lineLargestFontWord = 33; },
      [](VKPDFCharAttributes &r) { r.spaceWidth = 0.3; },
      [](VKPDFCharAttributes &r) { r.wordSpacingPerSize = 0; },
      [](VKPDFCharAttributes &r) { r.characterSpacingPerSize = 0; },
      [nan](VKPDFCharAttributes &r) { r.tracking = nan; },
      [nan](VKPDFCharAttributes &r) { r.tracking = -nan; },
      [](VKPDFCharAttributes &r) { r.baselineShift = -1; },
      [](VKPDFCharAttributes &r) { r.horizontalScale = 1.5; },
      [](VKPDFCharAttributes &r) { r.verticalScale = 0.5; },
      [](VKPDFCharAttributes &r) { r.paint.fillColorId = 9; },
      [](VKPDFCharAttributes &r) { r.paint.fillColorSecondId = 9; },
      [](VKPDFCharAttributes &r) { r.paint.fillTint = 0.9; },
      [](VKPDFCharAttributes &r) { r.paint.fillAlpha = 0.9; },
      [](VKPDFCharAttributes &r) { r.paint.strokeColorId = 9; },
      [](VKPDFCharAttributes &r) { r.paint.strokeColorSecondId = 9; },
      [](VKPDFCharAttributes &r) { r.paint.strokeTint = 0.9; },
      [](VKPDFCharAttributes &r) { r.paint.strokeWidth = 0.9; },
      [](VKPDFCharAttributes &r) { r.paint.strokeAlpha = 0.9; },
      [](VKPDFCharAttributes &r) { r.paint.flags = 0x100; },
      [](VKPDFCharAttributes &r) { r.paint.shadingAngle = 90; },
      [](VKPDFCharAttributes &r) { r.paint.blendKind = 3; },
      [](VKPDFCharAttributes &r) { r.paint.blendAngle = 90; },
      [gradient](VKPDFCharAttributes &r) { r.paint.gradientList = gradient; },
      [](VKPDFCharAttributes &r) { r.renderMode = 2; },
      [](VKPDFCharAttributes &r) { r.copiedByte = 3; },
      [](VKPDFCharAttributes &r) { r.attributeFlags = kVKPDFAttrSuperscript; },
  };
  VKPDFCharAttributeStore store;
  std::vector<VKPDFCharAttributes> appended;
  // Appends to the store and to a plain list side by side. The expected number is taken from the
  // list before it grows, so the first record must get 1.
  auto append = [&](VKPDFCharAttributes record, int32_t styleId) {
    record.styleId = styleId;
    ASSERT_EQ(store.append(record), static_cast<int32_t>(appended.size()) + 1);
    // The number is set after the append because the store assigns it by position and ignores the
    // one passed in; the list needs it for the comparison at the end.
    record.number = static_cast<int32_t>(appended.size()) + 1;
    appended.push_back(record);
  };
  // The base values become the first set, so the base records appended in the loop must find it
  // again rather than add another.
  append(baseRecord(), 0);
  // Each round appends three records but adds one set. The 34 changes thus end with 103 records in
  // 35 sets, which also takes the hash table past its first growth, at the 33rd set.
  for (size_t index = 0; index < changes.size(); ++index) {
    SCOPED_TRACE(index);
    VKPDFCharAttributes changed = baseRecord();
    changes[index](changed);
    const int32_t before = store.distinctCount();
    // The style id differs from that of the next append, which has the same values, so the two
    // share a set only if the style id is left out of the comparison.
    append(changed, static_cast<int32_t>(index));
    EXPECT_EQ(store.distinctCount(), before + 1) << "a record differing in one field shares values";
    append(changed, 0);
    append(baseRecord(), static_cast<int32_t>(index) + 100);
    EXPECT_EQ(store.distinctCount(), before + 1) << "an equal record was kept again";
  }
  // Reading back waits until all records are in, so those stored before the table grew are checked
  // too.
  for (int32_t index = 0; index < store.count(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(sameRecord(store.at(index), appended[index]));
    EXPECT_EQ(store.styleId(index), appended[index].styleId);
  }
}

TEST(VKPDFCharAttributeStore, EqualRecordsKeepTheirOwnStyleIds) {
  VKPDFCharAttributeStore store;
  ASSERT_EQ(store.append(baseRecord()), 1);
  ASSERT_EQ(store.append(baseRecord()), 2);
  EXPECT_EQ(store.distinctCount(), 1);
  // Equal addresses show that both records refer to one stored set, not to two equal copies.
  EXPECT_EQ(&store.values(0), &store.values(1));
  // Index 1 is the record numbered 2. Its style id lives in its own slot, so record 1 must keep 0
  // although both share their values.
  store.setStyleId(1, 42);
  EXPECT_EQ(store.at(0).styleId, 0);
  EXPECT_EQ(store.at(1).styleId, 42);
  EXPECT_EQ(store.at(1).number, 2);
  // Values handed out stay where they are as the store grows.
  const VKPDFCharAttributes *first = &store.values(0);
  // Size 12 equals the base font size and finds the existing set, so these 4999 appends add 4998
  // sets. That makes the hash table grow several times, up to 16384 slots, while the deque adds
  // blocks without moving its elements; a vector would move them when it reallocates and leave the
  // pointer dangling.
  for (int32_t size = 1; size < 5000; ++size) {
    VKPDFCharAttributes record = baseRecord();
    record.fontSize = size;
    store.append(record);
  }
  EXPECT_EQ(&store.values(0), first);
  // The address alone would not show that the contents survived, so one value is read as well.
  EXPECT_EQ(store.values(0).fontSize, 12);
}

}  // namespace
