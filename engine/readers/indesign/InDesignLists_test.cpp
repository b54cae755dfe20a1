// Swatches, fonts, layers, document lists, text ranges, hyperlinks and links
// of InDesign documents made by the test container writer.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKCompositeFont.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKFile.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKCrossReference.h"
#include "engine/model/navigation/VKHyperlinkAppearance.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "engine/model/styles/VKLanguageSettings.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/indesign/testing/InDesignTestDocuments.h"

namespace {

using ardix::testing::addRootObjects;
using ardix::testing::IDBytes;
using ardix::testing::IDContainerWriter;
using ardix::testing::IDErrorEntry;
using ardix::testing::idList;
using ardix::testing::IDPackets;
using ardix::testing::objectData;
using ardix::testing::OpenedInDesign;
using ardix::testing::openInDesign;
using ardix::testing::stringText;

using vkReader::InDesignDocument;

// A document of one version with objects added before it is opened.
struct ListsFixture {
  // Without arguments the container is little-endian and of version 8. Tests of other layouts pass
  // the major version, and the byte order if it matters.
  explicit ListsFixture(uint32_t major = 8, bool little = true) : writer(little, major, 0) {}

  // Payloads built from this writer follow the byte order of the container, so one test body can
  // serve both orders.
  IDBytes bytes() const { return writer.bytesInOrder(); }
  // Class code 77 is the default for objects that are reached by their id. The linguistics test
  // passes a code of its own.
  void object(int32_t id, const IDPackets &packets, int32_t classCode = 77) {
    writer.addObjectInPages(id, classCode, objectData(writer, packets), {});
  }
  // Adds the two root objects last and builds the container, so every object a test needs must be
  // added before this call.
  OpenedInDesign open(const IDPackets &documentPackets, const IDPackets &resourcesPackets) {
    addRootObjects(writer, documentPackets, resourcesPackets);
    return openInDesign(writer.build());
  }

  IDContainerWriter writer;
};

// The name packet 7952 of a swatch: name, kind, second value, 4 bytes, creator.
std::vector<uint8_t> swatchName(const ListsFixture &f, const std::string &name,
                                uint32_t kind = 15) {
  return f.bytes().string8(name).u32(kind).u32(0).u32(0).u32(7937).bytes();
}

// The cast is unchecked, and the result is used without a null test by the callers, so id has to
// be one that was read.
VKColorData *swatchOf(const OpenedInDesign &opened, int32_t id) {
  return static_cast<VKColorData *>(opened->dataRec->swatches->objectForKey(id));
}

// Builds one swatch for each way a colour can be described and reads them in a single pass, then
// checks the values, the flags and the ids of the special swatches that the document keeps.
TEST(InDesignSwatches, ColourValuesTintsAndNamedSwatches) {
  ListsFixture f;
  // Three components from 0 to 1, which the reader scales to 255: 1, 0.5 and 0 become 255, 127.5
  // and 0.
  f.object(100, {{7952, swatchName(f, "Orange")},
                 {7937, f.bytes().u32(5).u16(3).real(1).real(0.5).real(0).bytes()}});
  // Four components are scaled to 100 instead, so the last 1 becomes 100. The tint is stored as -1
  // and is expected to come out as a full 100.
  f.object(101, {{7952, swatchName(f, "Black", 10)},
                 {7937, f.bytes().u32(6).u16(4).real(0).real(0).real(0).real(1).bytes()},
                 {7972, f.bytes().real(-1).u32(2).bytes()}});
  // Has no name or colour of its own: packet 279 points to swatch 101 and packet 7972 gives the
  // 40, from which the name "[Black] 40%" is made.
  f.object(102, {{279, f.bytes().u32(101).bytes()}, {7972, f.bytes().real(40).u32(0).bytes()}});
  f.object(103, {{7952, swatchName(f, "Registration", 10)}});
  f.object(104, {{7952, swatchName(f, "Hue")},
                 {7937, f.bytes().u32(14).u16(3).real(0).real(0).real(0.5).bytes()}});
  // Packet 7984 with the name is all this swatch has, and it is enough to make it the document's
  // "none" swatch.
  f.object(105, {{7984, f.bytes().string8("None").bytes()}});
  f.object(106, {{7952, swatchName(f, "Spot")}, {7945, f.bytes().u32(0).u32(1).u32(9).bytes()}});
  auto opened = f.open({}, {{7938, idList(f.bytes(), {100, 101, 102, 103, 104, 105, 106})}});
  opened->swatches().readSwatches();
  // Every id in the list gives a swatch, including those that lack a colour packet.
  ASSERT_EQ(opened->dataRec->swatches->count(), 7);

  const VKColorDataRec &orange = swatchOf(opened, 100)->record;
  EXPECT_EQ(orange.Space, 0);
  ASSERT_EQ(orange.colorValueCount, 3);
  EXPECT_DOUBLE_EQ(orange.ColorValue[0], 255);
  EXPECT_DOUBLE_EQ(orange.ColorValue[1], 127.5);
  EXPECT_DOUBLE_EQ(orange.ColorValue[2], 0);
  EXPECT_NE(orange.flags & kVKColorRecordVisible, 0u);
  // The colour group test expects 0 here for the first member of a group; this swatch is in no
  // group.
  EXPECT_EQ(orange.auxID, -1);

  const VKColorDataRec &black = swatchOf(opened, 101)->record;
  EXPECT_EQ(opened->dataRec->blackSwatchID, 101);
  // The named black differs from an ordinary colour such as Orange in that it may not be edited.
  EXPECT_EQ(black.flags & kVKColorRecordColorEditable, 0u);
  EXPECT_DOUBLE_EQ(black.tint, 100);
  EXPECT_DOUBLE_EQ(black.ColorValue[3], 100);

  const VKColorDataRec &tint = swatchOf(opened, 102)->record;
  EXPECT_EQ(stringText(tint.tintName.get()), "[Black] 40%");
  EXPECT_NE(tint.flags & kVKColorRecordVisible, 0u);

  const VKColorDataRec &registration = swatchOf(opened, 103)->record;
  EXPECT_EQ(registration.Model, 2);
  EXPECT_NE(registration.flags & kVKColorRecordRegistration, 0u);
  EXPECT_EQ(opened->dataRec->registrationSwatchID, 103);

  const VKColorDataRec &hue = swatchOf(opened, 104)->record;
  EXPECT_NE(hue.flags & kVKColorRecordConvertToHsb, 0u);
  EXPECT_DOUBLE_EQ(hue.ColorValue[0], 127.5);  // brightness 50 %, no saturation

  EXPECT_EQ(opened->dataRec->noneSwatchID, 105);
  EXPECT_NE(swatchOf(opened, 105)->record.flags & kVKColorRecordNoColor, 0u);

  const VKColorDataRec &spot = swatchOf(opened, 106)->record;
  EXPECT_EQ(spot.Model, 0);
  // The ink packet 7945 makes this swatch kind 2, though it has no colour packet.
  EXPECT_EQ(spot.swatchKind, 2);

  // A second call reads nothing again.
  opened->swatches().readSwatches();
  EXPECT_EQ(opened->dataRec->swatches->count(), 7);
}

// A mixed ink is spread over two packets, the amounts in 7937 and the ink ids in 8020. The result
// must not depend on which one comes first in the object.
TEST(InDesignSwatches, MixedInksInEitherPacketOrder) {
  for (bool amountsFirst : {true, false}) {
    SCOPED_TRACE(amountsFirst ? "amounts first" : "inks first");
    ListsFixture f;
    const auto amounts = f.bytes().u32(9).u16(3).real(0.25).real(0.5).real(1).bytes();
    // The ids follow a count of 3 and are matched to the amounts by place: ink 7 gets 0.25, ink 8
    // gets 0.5 and ink 9 gets 1.
    const auto inks = f.bytes().u32(0).u32(3).u32(7).u32(8).u32(9).bytes();
    f.object(100, amountsFirst ? IDPackets{{7937, amounts}, {8020, inks}}
                               : IDPackets{{8020, inks}, {7937, amounts}});
    auto opened = f.open({}, {{7938, idList(f.bytes(), {100})}});
    opened->swatches().readSwatches();
    const VKColorDataRec &mixed = swatchOf(opened, 100)->record;
    EXPECT_EQ(mixed.Model, 3);
    ASSERT_TRUE(mixed.mixedInks);
    // An assertion rather than an expectation, because the loop below indexes the array up to this
    // count.
    ASSERT_EQ(mixed.mixedInks->count(), 3);
    const double expectedAmounts[] = {0.25, 0.5, 1};
    for (int index = 0; index < 3; ++index) {
      const auto *ink = static_cast<VKMixedInkInfo *>(mixed.mixedInks->objectAtIndex(index));
      // Each entry also carries the id of the swatch it belongs to.
      EXPECT_EQ(ink->record.mixedInkID, 100);
      EXPECT_EQ(ink->record.inkID, 7 + index);
      EXPECT_DOUBLE_EQ(ink->record.tint, expectedAmounts[index]);
    }
  }
}

// Covers two rules that are easy to break: how the midpoints of the stops are shifted and scaled,
// and when the stored order of the swatches is ignored.
TEST(InDesignSwatches, GradientMidpointsAndSwatchOrder) {
  ListsFixture f;
  // Stops at 0, 100 and again 100: the second stop's midpoint comes from
  // the first stop's 50; the third, at the same place, keeps its own.
  f.object(100, {{21765, f.bytes().string8("Ramp").u32(3).bytes()},
                 {21763, f.bytes()
                             .u16(3)
                             .u32(1)
                             .u32(2)
                             .u32(3)
                             .real(0)
                             .real(100)
                             .real(100)
                             .real(50)
                             .real(70)
                             .real(30)
                             .u32(9)
                             .bytes()}});
  // The order count (9) is larger than the swatch count (1).
  auto opened = f.open({}, {{7938, f.bytes().u32(1).u32(100).u32(9).u32(100).bytes()}});
  opened->swatches().readSwatches();
  const VKColorDataRec &ramp = swatchOf(opened, 100)->record;
  EXPECT_NE(ramp.flags & kVKColorRecordGradient, 0u);
  EXPECT_NE(ramp.flags & 0x8000u, 0u);  // the stored kind was not 5
  EXPECT_EQ(ramp.swatchKind, 5);
  EXPECT_EQ(ramp.Type, 1);
  ASSERT_EQ(ramp.gradientStops->count(), 3);
  const auto midpoint = [&](int index) {
    return static_cast<VKGradientStop *>(ramp.gradientStops->objectAtIndex(index))->record.Midpoint;
  };
  // The first stop has no stop before it and keeps its stored value.
  EXPECT_DOUBLE_EQ(midpoint(0), 50);
  // The stored 70 does not appear. The first stop's 50 is taken as a share of the way from 0 to
  // 100, which is 0.5.
  EXPECT_DOUBLE_EQ(midpoint(1), 0.5);
  // With no distance between the second and third stop there is nothing to divide by, so the
  // stored 30 stays as it is.
  EXPECT_DOUBLE_EQ(midpoint(2), 30);
  // An order that claims nine entries for one swatch is dropped as a whole instead of being read
  // in part.
  EXPECT_EQ(opened->swatches().swatchOrder(), nullptr);
}

// The order list follows the swatch list in the same packet, so its place depends on the first
// count: here a 2, two ids, then another 2 and the two ids the other way round.
TEST(InDesignSwatches, SwatchOrderAndProfilesReachTheDocument) {
  ListsFixture f;
  f.object(100, {{7952, swatchName(f, "Red", 0)}});
  f.object(101, {{7952, swatchName(f, "Blue", 0)}});
  // An RGB working profile (kind 3, space 2) with its further numbers, and
  // a profile id without an object, which keeps its bare record.
  f.object(300, {{316, f.bytes().string8("sRGB").bytes()},
                 {31771, f.bytes().u32(3).u32(2).u32(7).u32(8).bytes()},
                 {32006, f.bytes().u32(11).bytes()},
                 {32007, f.bytes().u32(12).bytes()}});
  auto opened =
      f.open({}, {{7938, f.bytes().u32(2).u32(100).u32(101).u32(2).u32(101).u32(100).bytes()},
                  {31748, f.bytes().u16(0).u32(2).u32(300).u32(301).bytes()}});
  opened->swatches().readSwatches();
  opened->swatches().readColorProfiles();
  const VKData *order = opened->dataRec->swatchOrder;
  ASSERT_NE(order, nullptr);
  // Two ids of four bytes each; the count that precedes them in the file is not part of the data.
  ASSERT_EQ(order->length(), 8);
  // The order holds plain 32-bit ids in the byte order of the machine, which is why they can be
  // read through a cast.
  EXPECT_EQ(reinterpret_cast<const int32_t *>(order->bytes())[0], 101);
  EXPECT_EQ(reinterpret_cast<const int32_t *>(order->bytes())[1], 100);
  ASSERT_NE(opened->dataRec->colorProfiles, nullptr);
  // Profile 301 has no object in the container but still counts.
  ASSERT_EQ(opened->dataRec->colorProfiles->count(), 2);
  const auto &profile =
      static_cast<VKProfile *>(opened->dataRec->colorProfiles->objectForKey(300))->record;
  EXPECT_EQ(profile.kind, 3);
  EXPECT_EQ(profile.colorSpace, 2);
  // The two words after kind and space are kept as they are, while the values 11 and 12 below come
  // from packets of their own, 32006 and 32007.
  EXPECT_EQ(profile.values[0], 7);
  EXPECT_EQ(profile.values[1], 8);
  EXPECT_EQ(profile.firstValue, 11);
  EXPECT_EQ(profile.secondValue, 12);
  // The name of profile 300 also reaches the document as its RGB profile.
  ASSERT_NE(opened->dataRec->RGBProfile, nullptr);
  EXPECT_STREQ(opened->dataRec->RGBProfile->cString(), "sRGB");
  EXPECT_EQ(
      static_cast<VKProfile *>(opened->dataRec->colorProfiles->objectForKey(301))->record.kind, 0);
}

// Two kinds of damage: lists that are absent, which have to be reported, and counts far larger
// than the data, which must neither fail nor make up entries.
TEST(InDesignSwatches, MissingListsAndTruncatedCounts) {
  {
    // A document without either list gives one error for the swatches and one for the inks, in the
    // order of the two calls.
    ListsFixture f;
    auto opened = f.open({}, {});
    opened->swatches().readSwatches();
    opened->swatches().readInks();
    EXPECT_EQ(ardix::testing::errorsOf(opened.document.get()),
              (std::vector<IDErrorEntry>{{2, 7, ""}, {1, 8, ""}}));
  }
  // Counts raised far past the packets' data read only what is there.
  ListsFixture f;
  // Each packet declares far more items than it holds. The amounts claim 30000 values and the inks
  // 0x7FFFFFFF ids, and both have just one.
  f.object(100, {{7937, f.bytes().u32(9).u16(30000).real(1).bytes()},
                 {8020, f.bytes().u32(0).u32(0x7FFFFFFF).u32(4).bytes()},
                 {7946, f.bytes().u32(6).u16(0x7FFF).real(1).bytes()},
                 {21763, f.bytes().u16(0x7FFF).u32(1).bytes()}});
  // A colour group whose member list claims 0x7FFFFFFF ids and holds the single id 100.
  f.object(101, {{8032, f.bytes().u32(0x7FFFFFFF).u32(100).bytes()}});
  auto opened = f.open({}, {{7938, f.bytes().u32(0x7FFFFFFF).u32(100).bytes()},
                            {8033, f.bytes().u32(1000).u32(101).bytes()},
                            {31748, f.bytes().u16(0).u32(0x7FFFFFFF).u32(5).bytes()},
                            {2663, f.bytes().u32(0xFFFFFFF0).bytes()}});
  // The trap preset packet has a count and no entry at all, so for it the test shows that the call
  // returns.
  opened->swatches().readSwatches();
  opened->swatches().readColorGroups();
  opened->swatches().readTrapPresets();
  opened->swatches().readColorProfiles();
  ASSERT_EQ(opened->dataRec->swatches->count(), 1);
  const VKColorDataRec &record = swatchOf(opened, 100)->record;
  // One ink id is in the packet, so one ink is made, whatever the count says.
  EXPECT_EQ(record.mixedInks->count(), 1);
  // This count is kept as declared, although the packet holds a single value. Code that walks the
  // values must not take it for the number of values stored in the file.
  EXPECT_EQ(record.alternateColorValueCount, 0x7FFF);
  // The member names its group and its place in it.
  EXPECT_EQ(record.SwatchColorGroupReference, 101);
  // Swatch 100 is the first member of group 101, so its place is 0.
  EXPECT_EQ(record.auxID, 0);
  // The list claims 0x7FFFFFFF profiles and has room for one id, 5, which has no object.
  EXPECT_EQ(opened->swatches().colorProfiles()->count(), 1);
}

VKFontFamily *familyOf(const OpenedInDesign &opened, int32_t id) {
  return static_cast<VKFontFamily *>(opened->dataRec->fontFamilies->objectForKey(id));
}

// Expects a family that has its styles; the test with a self-pointing family checks the fonts for
// null instead of calling this.
VKFontStyle *styleOf(VKFontFamily *family, int64_t index) {
  return static_cast<VKFontStyle *>(family->record.fonts->objectAtIndex(index));
}

// Checks the "<XXXX>" escapes of font names first, then the family records of version 8 and the
// families that take their styles from another one.
TEST(InDesignFonts, FontNamesAndFamilyKinds) {
  {
    ListsFixture f;
    auto opened = f.open({}, {});
    // The length is given by hand: 14 characters and six more bytes make 20. The cut name below
    // follows the same sum, 6 + 6 = 12.
    auto escaped =
        VKRef<VKData>::adopt(new VKData(f.bytes().string8("Caf<00E9> Sans").bytes().data(), 20));
    // "<00E9>" stands for one character, U+00E9, which is C3 A9 in UTF-8.
    EXPECT_EQ(stringText(VKRef<VKString>::adopt(opened->fonts().readFontName(escaped.get())).get()),
              "Caf\xC3\xA9 Sans");
    // A group cut by the string's end stays as it is.
    auto cut = VKRef<VKData>::adopt(new VKData(f.bytes().string8("A<00E9").bytes().data(), 12));
    EXPECT_EQ(stringText(VKRef<VKString>::adopt(opened->fonts().readFontName(cut.get())).get()),
              "A<00E9");
  }
  // Version 8: a family of kind 1 (all names) with a FontType 0 (next word)
  // and one of 31 (unknown); a kind-2 family that points at it; a kind-2
  // family pointing at itself.
  ListsFixture f(8);
  // Appends one style as version 8 stores it: five names, two type words, then the version text.
  // The second type word matters just when the first is 0.
  const auto style = [&](IDBytes &bytes, const std::string &name, uint16_t first, uint16_t second) {
    bytes.string8(name)
        .string8(name + "-PS")
        .string8("Full")
        .string8("Native")
        .string8("FullNative")
        .u16(first)
        .u16(second);
    bytes.u32(3).u16(0x4003).text("1.0");
  };
  IDBytes family = f.bytes();
  // Kind 1 with two names and three words, then the number of styles that follow.
  family.u16(1).string8("Minion").string8("second").u16(0).u16(0).u16(0).u16(2);
  style(family, "Regular", 0, 6);
  style(family, "Bold", 31, 0);
  // The word after the last style is the writing script. It is read correctly only if both styles
  // were consumed to the byte.
  family.u32(1);
  // Packet 16107 is separate from the family record and gives the Typekit id, with the same
  // escapes: "<0041>" is "A", so the id becomes "tkA".
  f.object(100, {{15877, family.bytes()}, {16107, f.bytes().u32(1).string8("tk<0041>").bytes()}});
  f.object(101, {{15877, f.bytes().u16(2).u32(100).bytes()}});
  // Following this reference would go round for ever. The family has to end up without fonts and
  // with one error instead.
  f.object(102, {{15877, f.bytes().u16(2).u32(102).bytes()}});
  auto opened = f.open({}, {{15878, idList(f.bytes(), {100, 101, 102})}});
  opened->fonts().readFontFamilies();
  VKFontFamily *minion = familyOf(opened, 100);
  ASSERT_TRUE(minion->record.fonts);
  ASSERT_EQ(minion->record.fonts->count(), 2);
  // The first type word is 0, so the second one, 6, is used.
  EXPECT_EQ(styleOf(minion, 0)->record.FontType, 6);
  // The stored 31 is not a known type and is replaced by 27.
  EXPECT_EQ(styleOf(minion, 1)->record.FontType, 27);
  EXPECT_EQ(stringText(styleOf(minion, 0)->record.Version.get()), "1.0");
  EXPECT_EQ(stringText(styleOf(minion, 0)->record.TypekitID.get()), "tkA");
  // The family reports the type its first style ended up with, not the 27 of the second.
  EXPECT_EQ(minion->record.fontType, 6);
  EXPECT_EQ(minion->record.writingScript, 1);
  VKFontFamily *pointing = familyOf(opened, 101);
  EXPECT_EQ(stringText(pointing->record.Name.get()), "Minion");
  // Family 101 stores just an id, and both its name and its styles come from family 100.
  EXPECT_EQ(pointing->record.fonts->count(), 2);
  EXPECT_FALSE(familyOf(opened, 102)->record.fonts);
  // The single error belongs to the family that points at itself; the one that points at another
  // family is fine.
  EXPECT_EQ(ardix::testing::errorsOf(opened.document.get()),
            (std::vector<IDErrorEntry>{{3, 17, "Font Family"}}));
}

// Version 4 stores shorter style records than version 8. The test also follows a composite font
// from the font through its entry to the family it uses.
TEST(InDesignFonts, Version4ShortStylesAndCompositeFonts) {
  ListsFixture f(4);
  // Kind 3 in 4.0: each style but the last has FullName and 6 skipped bytes.
  IDBytes family = f.bytes();
  family.u16(3).string8("Kozuka").string8("-").u16(0).u16(0).u16(2);
  // The six raw bytes have values other than zero, so a reader that fails to skip them gets a
  // wrong type for this style and starts the next one at the wrong place.
  family.string8("L").string8("Koz-L").string8("Koz L").raw({1, 2, 3, 4, 5, 6}).u16(7).u16(0);
  // The last style has no bytes to skip; its type follows the name directly, and the writing
  // script ends the record.
  family.string8("B").string8("Koz-B").string8("Koz B").u16(7).u16(0).u32(1);
  f.object(100, {{15877, family.bytes()}});
  // Four texts, three 16-bit values, then a count of 2 and the ids of two entries. Entry 301 has
  // no object.
  f.object(200, {{51970, f.bytes()
                             .string8("Mixed")
                             .string8("a")
                             .string8("b")
                             .string8("c")
                             .u16(5)
                             .u16(0xFFFF)
                             .u16(7)
                             .u16(2)
                             .u32(300)
                             .u32(301)
                             .bytes()}});
  // Names the family by text and by id 100. Its one range starts at 0, and of the four class
  // values the second alone is 1.
  f.object(300, {{51971, f.bytes()
                             .string8("Kozuka")
                             .u32(100)
                             .string8("L")
                             .real(100)
                             .real(0)
                             .real(100)
                             .real(100)
                             .u16(1)
                             .u16(1)
                             .u16(0)
                             .u16(0xFFFF)
                             .u16(0)
                             .u16(0)
                             .u16(1)
                             .u16(0)
                             .u16(0)
                             .bytes()}});
  auto opened = f.open({}, {{15878, idList(f.bytes(), {100})},
                            {51973, f.bytes().u32(200).bytes()},
                            {51971, idList(f.bytes(), {300})}});
  // The composite fonts and the families are read in either order here, but marking comes last
  // because it connects the two.
  opened->fonts().readCompositeFonts();
  opened->fonts().readFontFamilies();
  opened->fonts().markCompositeFontFamilies();
  VKFontFamily *kozuka = familyOf(opened, 100);
  ASSERT_EQ(kozuka->record.fonts->count(), 2);
  // The second style has its proper name, which shows that the first one was consumed with its
  // skipped bytes.
  EXPECT_EQ(stringText(styleOf(kozuka, 1)->record.PostScriptName.get()), "Koz-B");
  EXPECT_EQ(styleOf(kozuka, 1)->record.FontType, 7);
  EXPECT_EQ(kozuka->record.writingScript, 1);
  // Family 100 is flagged because entry 300 of the composite font uses it.
  EXPECT_NE(kozuka->record.flags & 0x10u, 0u);
  ASSERT_EQ(opened->dataRec->compositeFonts->count(), 1);
  auto *composite =
      static_cast<VKCompositeFont *>(opened->dataRec->compositeFonts->objectForKey(200));
  // Entry 301 is counted even though its object is missing.
  ASSERT_EQ(composite->record.entries->count(), 2);
  // The three values after the names are kept, signed.
  EXPECT_EQ(composite->record.values[0], 5);
  EXPECT_EQ(composite->record.values[1], -1);
  EXPECT_EQ(composite->record.values[2], 7);
  auto *entry = static_cast<VKCompositeFontEntry *>(composite->record.entries->objectAtIndex(0));
  EXPECT_EQ(stringText(entry->record.FontStyle.get()), "L");
  EXPECT_EQ(entry->record.ScaleOption, 1);
  EXPECT_EQ(entry->record.rangeCount, 1);
  EXPECT_EQ(entry->record.classValues[1], 1);
  // A sum of the other three values, which is enough here to show that the 1 did not land in a
  // neighbouring place.
  EXPECT_EQ(
      entry->record.classValues[0] + entry->record.classValues[2] + entry->record.classValues[3],
      0);
  EXPECT_FALSE(entry->record.attachment);  // its first range starts at 0
  EXPECT_EQ(opened->fonts().compositeEntryFamily(300), 100);
}

// Returns a new link that the caller has to adopt.
VKLinkFileInfo *newLink() { return new VKLinkFileInfo(); }

TEST(InDesignLinks, PathsOfOldDocuments) {
  struct Case {
    uint32_t major;
    const char *path;
    const char *expected;
  };
  // In the server path both leading backslashes become slashes behind the prefix, hence three in a
  // row. In the "FILE:" case the prefix is found regardless of case and the colon of "x:y.tif"
  // stays. The version 7 case shows that newer paths are left alone.
  const Case cases[] = {
      {5, "Macintosh HD:Images:photo.tif", "file:/Volumes/Macintosh HD/Images/photo.tif"},
      {5, "C:\\Images\\a.tif", "file:/Volumes/C//Images/a.tif"},
      {5, "\\\\server\\share\\a.tif", "file:/Volumes///server/share/a.tif"},
      {5, "FILE:/volumes/Disk/x:y.tif", "file:/Volumes/Disk/x:y.tif"},
      {7, "Macintosh HD:Images:photo.tif", "Macintosh HD:Images:photo.tif"},
  };
  // The documents are empty; all the method takes from them is the version.
  for (const Case &test : cases) {
    SCOPED_TRACE(test.path);
    ListsFixture f(test.major);
    auto opened = f.open({}, {});
    auto path = VKRef<VKString>::adopt(new VKString(test.path));
    opened->links().normalizeLinkPath(path.get());
    EXPECT_EQ(stringText(path.get()), test.expected);
  }
}

// Covers valid and malformed escapes, an escaped zero, a count past the data and the limit on the
// decoded length.
TEST(InDesignLinks, PercentEncodedText) {
  ListsFixture f;
  auto opened = f.open({}, {});
  // count is the number of encoded bytes, as it would stand in the file, and is passed separately
  // so that it can disagree with the data.
  const auto decode = [&](const std::string &encoded, int64_t count) {
    auto data =
        VKRef<VKData>::adopt(new VKData(encoded.data(), static_cast<int64_t>(encoded.size())));
    return stringText(
        VKRef<VKString>::adopt(opened->links().readPercentEncodedString(data.get(), count)).get());
  };
  // Eleven stored bytes give five characters; the digits of an escape may be in either case.
  EXPECT_EQ(decode("a%20b%7e%7E", 11), "a b~~");
  // "%zz" has no hexadecimal digits, and behind the last "%" just one byte is left of the count,
  // so it is not even tried as an escape.
  EXPECT_EQ(decode("100%zz%4", 8), "100%zz%4");  // malformed escapes stay
  // The escaped zero ends the text, and "cd" is passed over.
  EXPECT_EQ(decode("ab%00cd", 7), "ab");
  EXPECT_EQ(decode("abc", 400), "abc");  // the count is larger than the data
  const std::string longText(1500, 'x');
  // One byte of the 1024 is reserved for the terminating zero.
  EXPECT_EQ(decode(longText, 1500).size(), 1023u);
  const std::string wide = std::string(1022, 'x') + "\xC3\xA9";
  EXPECT_EQ(decode(wide, static_cast<int64_t>(wide.size())).size(),
            1022u);  // cut before the character
}

// Follows the whole chain of version 8: the reference packet in the document names link object
// 400, which names resource 500. Several fields exist in both objects, with different values, to
// show which one wins.
TEST(InDesignLinks, ResourcesAndLinkRecords) {
  ListsFixture f(8);
  const std::string uri = "file:/Images/My%20Photo.jpg";
  IDBytes resource = f.bytes();
  // One byte, the length and the text of the path, then the client id 7, 8 bytes that are skipped,
  // the id 5 of an embedded object, and the stamp.
  resource.u8(0)
      .u32(static_cast<uint32_t>(uri.size()))
      .text(uri)
      .u32(7)
      .u32(0)
      .u32(0)
      .u32(5)
      .string8(";4;Lib12;ab");
  // The 64-bit values are written high word first, even in a little-endian file: 0 and 11 make 11,
  // and 0 and 2048 make 2048.
  resource.u32(0).u32(11).u32(0).u32(2048).string8("JPEG");
  f.object(500, {{35986, resource.bytes()}});
  IDBytes linkObject = f.bytes();
  // Eight bytes, the resource id and 20 more bytes lead to the stamp, followed by the creation
  // time 1 and the modification time 2.
  linkObject.u32(0)
      .u32(0)
      .u32(500)
      .raw(std::vector<uint8_t>(20, 0))
      .string8("stamp")
      .u32(0)
      .u32(1)
      .u32(0)
      .u32(2);
  f.object(400, {{35995, linkObject.bytes()}});
  // The reference has the same start as the link object: 8 bytes, then the id of what it leads to.
  auto opened = f.open({{36028, f.bytes().u32(0).u32(0).u32(400).bytes()}}, {});
  IDPacket *reference = vkReader::InDesignFileMgr::packetOfObject(
      opened->objects().documentObject(), vkInDesignPacket::kLinkReference6);
  auto link = VKRef<VKLinkFileInfo>::adopt(newLink());
  VKFileRec file;
  opened->links().readLink(reference, link.get(), &file);
  const VKLinkFileInfoRec &record = link->record;
  EXPECT_EQ(record.linkKind, 1);
  // The class id follows from which of the two link object tags was found.
  EXPECT_EQ(record.LinkClassID, 35906);
  // Decoded but not moved under "/Volumes/", because that is done for documents before 6.0.
  EXPECT_EQ(stringText(file.location.get()), "file:/Images/My Photo.jpg");
  EXPECT_EQ(stringText(record.LinkResourceURI.get()), "file:/Images/My Photo.jpg");
  // Follows from the embedded object id, which is not zero.
  EXPECT_EQ(record.StoredState, 3);
  EXPECT_EQ(record.LinkClientID, 7);
  // The resource has a stamp, so the text "stamp" of the link object is not used.
  EXPECT_EQ(stringText(record.LinkImportStamp.get()), ";4;Lib12;ab");
  // The stamp gives "Lib1" and not "Lib12", because the "2" is already the length of the text that
  // follows.
  EXPECT_EQ(stringText(file.names[1].get()), "Lib1");
  EXPECT_EQ(stringText(file.names[2].get()), "ab");
  // The resource says 11 and the link object 1, and the resource wins.
  EXPECT_EQ(record.times[kVKLinkCreationTime], 11);
  // The resource stores no modification time, so this one comes from the link object.
  EXPECT_EQ(record.times[kVKLinkModificationTime], 2);
  EXPECT_EQ(record.resourceSize, 2048u);
  // Looked up from the format name "JPEG"; the resource stores no type number.
  EXPECT_NE(record.fileType, 0u);
  EXPECT_EQ(record.flag, 0);  // no such file
  EXPECT_EQ(record.RenditionData, 1);
}

// The old record holds everything in one packet of the document object, so no other object has to
// be loaded.
TEST(InDesignLinks, LinkRecordBeforeVersion6) {
  ListsFixture f(5);
  IDBytes recordBytes = f.bytes();
  // Size 99 and creation time 5 as 64-bit values, high word first, then 4 bytes that are skipped,
  // the stored type, two texts and two numbers.
  recordBytes.u32(0)
      .u32(99)
      .u32(0)
      .u32(5)
      .u32(0)
      .u32(0x54494646)
      .string8("first")
      .string8("second")
      .u32(1)
      .u32(2);
  // One text stands before the format name here, and it is the path.
  recordBytes.string8("Disk:Images:a.tif").string8("TIFF");
  auto opened = f.open({{35844, recordBytes.bytes()}}, {});
  IDPacket *packet = vkReader::InDesignFileMgr::packetOfObject(opened->objects().documentObject(),
                                                               vkInDesignPacket::kFileLink);
  auto link = VKRef<VKLinkFileInfo>::adopt(newLink());
  VKFileRec file;
  opened->links().readLink(packet, link.get(), &file);
  // The record has no id of its own and takes that of the object that owns the packet.
  EXPECT_EQ(link->record.Self,
            opened->objects().documentObject()->objectId());  // the packet's owner
  EXPECT_EQ(stringText(file.location.get()), "file:/Volumes/Disk/Images/a.tif");
  EXPECT_EQ(stringText(link->record.LinkResourceFormat.get()), "TIFF");
  // The same number as the stored type, but it is the one derived from the format name "TIFF",
  // which overwrites the stored one.
  EXPECT_EQ(link->record.fileType, 0x54494646u);
  EXPECT_EQ(link->record.resourceSize, 99u);

  // Too short: nothing is read.
  auto shortLink = VKRef<VKLinkFileInfo>::adopt(newLink());
  auto shortPacket = VKRef<IDPacket>::adopt(new IDPacket());
  shortPacket->tag = 35844;
  // Eight bytes are the largest size that is still refused.
  shortPacket->data = VKRef<VKData>::adopt(new VKData("12345678", 8));
  opened->links().readLink(shortPacket.get(), shortLink.get(), &file);
  // A link that is read gets kind 1 before its tag is looked at, so 0 shows that the method
  // returned before changing the record.
  EXPECT_EQ(shortLink->record.linkKind, 0);
}

// Gives null for a layer that was dropped, which the tests compare against directly.
VKDocLayer *layerOf(const OpenedInDesign &opened, int32_t id) {
  return static_cast<VKDocLayer *>(opened->dataRec->layers->objectForKey(id));
}

// Writes a layer packet in the layout before version 5 or in that of version 5, which has one more
// word near the start. The last two arguments matter for the colour check and for layers of kind
// 0.
std::vector<uint8_t> layerPacket(const ListsFixture &f, bool version5, const std::string &name,
                                 uint32_t color = 24, uint16_t kind = 1) {
  IDBytes bytes = f.bytes();
  bytes.u16(0).u16(1);
  // Leaving this word out or adding it in the wrong version shifts every field behind it, the name
  // included.
  if (version5) bytes.u16(0);
  bytes.u16(1).u16(1).u32(color).u16(kind).u16(0).string8(name).u16(1);
  return bytes.bytes();
}

// Three documents: one of version 4 with ordinary, unnamed, dropped and missing layers, one
// without a layer list, and one of version 5 with damaged data.
TEST(InDesignLayers, FlagsDefaultsAndMissingObjects) {
  {
    ListsFixture f(4);
    f.object(100, {{772, layerPacket(f, false, "Text", 24)}});
    f.object(102, {{772, layerPacket(f, false, "", 25)}});
    f.object(103, {{772, layerPacket(f, false, "Hidden", 25, 0)}});
    // Id 101 is listed but has no object. Packet 787 names the active layer.
    auto opened = f.open(
        {{769, idList(f.bytes(), {100, 101, 102, 103})}, {787, f.bytes().u32(100).bytes()}}, {});
    opened->spreads().readLayers();
    // Four ids are listed; the layer of kind 0 is the one that is left out.
    ASSERT_EQ(opened->dataRec->layers->count(), 3);
    const VKDocLayerRec &layer = layerOf(opened, 100)->record;
    EXPECT_EQ(stringText(layer.Name.get()), "Text");
    // Compared as a whole, so an extra flag fails the test as well as a missing one. The layer is
    // printable here although version 4 stores nothing about it.
    EXPECT_EQ(layer.flags, kVKDocLayerVisible | kVKDocLayerPrintable | kVKDocLayerLockGuides |
                               kVKDocLayerShowGuides | kVKDocLayerIgnoreWrap | kVKDocLayerUI);
    uint16_t lightBlue[3];
    // The expected colour is taken from the same document's stock colours, so the test does not
    // depend on the numbers of colour 24.
    VKGetStockColorRGB(opened->dataRec, 24, lightBlue);
    EXPECT_EQ(layer.layerColor[0], lightBlue[0]);
    EXPECT_EQ(layer.layerColor[2], lightBlue[2]);
    // The missing object's id keeps a default layer; the unnamed layer is
    // filed under a name of its own; a layer of kind 0 is dropped.
    ASSERT_NE(layerOf(opened, 101), nullptr);
    EXPECT_EQ(layerOf(opened, 101)->record.Self, 101);
    // The name is made from the layer's place in the list: 102 is the third id.
    EXPECT_EQ(stringText(layerOf(opened, 102)->record.Name.get()), "Layer 3");
    EXPECT_EQ(layerOf(opened, 103), nullptr);
    EXPECT_EQ(opened->dataRec->ActiveLayer, 100);
    EXPECT_EQ(ardix::testing::errorsOf(opened.document.get()),
              (std::vector<IDErrorEntry>{{3, 17, "Document Layer"}, {1, 17, "Document Layer"}}));
  }
  {
    ListsFixture f(8);
    auto opened = f.open({}, {});
    opened->spreads().readLayers();
    // Without a list there is one error, and the call still returns normally.
    EXPECT_EQ(ardix::testing::errorsOf(opened.document.get()),
              (std::vector<IDErrorEntry>{{3, 15, ""}}));
  }
  {
    // Version 5: printable comes from the file; a truncated packet reads zeros.
    ListsFixture f(5);
    f.object(100, {{772, layerPacket(f, true, "Five")}});
    // Cut after two words, so the kind reads as 0 and the layer is dropped by the same rule as
    // "Hidden" above.
    f.object(101, {{772, f.bytes().u16(1).u16(1).bytes()}});
    // The count is far larger than the two ids that follow, and reading ends with the data.
    auto opened = f.open({{769, f.bytes().u32(0x7FFFFFFF).u32(100).u32(101).bytes()}}, {});
    opened->spreads().readLayers();
    ASSERT_EQ(opened->dataRec->layers->count(), 1);
    // The extra word of version 5 is written as 0, so the flag that version 4 sets by itself is
    // off.
    EXPECT_EQ(layerOf(opened, 100)->record.flags & kVKDocLayerPrintable, 0u);
  }
}

// Puts one small example of each document list into a single file and reads them all, then repeats
// two of the reads on a version 4 file, where the results differ.
TEST(InDesignDocumentLists, LanguagesTablesNumberingAndConditions) {
  ListsFixture f(8);
  f.object(300, {{16916, f.bytes()
                             .u16(2)
                             .u16(5)
                             .u16(0)
                             .u16(1)
                             .u16(0)
                             .u16('a')
                             .u16('b')
                             .u16('x')
                             .u16('y')
                             .u16(0)
                             .u16('z')
                             .u16('h')
                             .bytes()},
                 {4107, f.bytes().string8("kSoftKinsokuName").bytes()}});
  f.object(400, {{107674, f.bytes().string8("Steps").u16(1).u16(0).bytes()}});
  // The two words are the other way round than in the list above, so that the flag checked below
  // can be told from its neighbour.
  f.object(401, {{107674, f.bytes().string8("Other").u16(0).u16(1).bytes()}});
  f.object(500, {{132865, f.bytes().u16(1).u32(25).string8("Draft").u32(1).u32(2).bytes()}});
  // No list below names this object. It carries class code 11527 in place of the default 77.
  f.object(
      600,
      {{11535, f.bytes()
                   .string8("French")
                   .string8("fr")
                   .string8("-")
                   .u16(12)
                   .u32(3)
                   .string8("Hunspell")
                   .u32(4)
                   .string8("Duden")
                   .string8("x")
                   .bytes()},
       {11558, f.bytes().string8("q").u16(0x2018).u16(0x2019).u16(0x201C).u16(0x201D).bytes()}},
      11527);
  IDBytes languages = f.bytes();
  // A count, then pairs of id and name, and at the end the id of the document's language, which is
  // 12 and so French.
  languages.u32(2).u32(7).string8("English: UK").u32(12).string8("French").u32(12);
  auto opened = f.open({{138502, f.bytes().u32(1).u32(9).u32(300).bytes()}},
                       {{11536, languages.bytes()},
                        {16915, f.bytes().u32(0).u16(1).u32(300).bytes()},
                        {107675, f.bytes().u32(0).u16(1).u32(400).u32(401).bytes()},
                        {132866, idList(f.bytes(), {500})}});
  opened->lists().readLanguages();
  opened->lists().readLinguistics();
  opened->lists().readLinkResourceMap();
  opened->lists().readKinsokuTables();
  opened->lists().readNumberingLists();
  opened->lists().readConditions();
  ASSERT_EQ(opened->dataRec->languages->count(), 2);
  EXPECT_EQ(stringText(static_cast<VKLanguage *>(opened->dataRec->languages->objectForKey(12))
                           ->record.Name.get()),
            "French");
  // The word behind the language list, not the last language read, though the two agree here.
  EXPECT_EQ(opened->lists().documentLanguage(), 12);
  auto *linguistic = static_cast<VKLinguistic *>(opened->dataRec->linguistics->objectForKey(600));
  ASSERT_NE(linguistic, nullptr);
  EXPECT_EQ(stringText(linguistic->record.SpellingVendor.get()), "Hunspell");
  // The four quotes are stored as two pairs, single before double, so the second double quote is
  // the last word.
  EXPECT_EQ(linguistic->record.DoubleQuotes[1], 0x201D);
  EXPECT_EQ(stringText(linguistic->record.quoteText.get()), "q");
  // The link resource map is the document's, where the IDML writer looks an
  // object's link resource up; a second read keeps it.
  const VKData *map = opened->dataRec->linkResources.get();
  ASSERT_NE(map, nullptr);
  // Three words of four bytes: the count 1, then the pair 9 and 300. Unlike the swatch order, this
  // data keeps its count.
  ASSERT_EQ(map->length(), 12);
  const auto *words = reinterpret_cast<const int32_t *>(map->bytes());
  EXPECT_EQ(std::vector<int32_t>(words, words + 3), (std::vector<int32_t>{1, 9, 300}));
  opened->lists().readLinkResourceMap();
  // Comparing the pointers shows that the second read did not build the map again.
  EXPECT_EQ(opened->dataRec->linkResources.get(), map);
  // The document language is a language id of the file, no language number.
  EXPECT_EQ(opened->dataRec->languageNumber, 0);
  auto *kinsoku = static_cast<VKKinsoku *>(opened->dataRec->kinsokuTables->objectForKey(300));
  EXPECT_EQ(kinsoku->record.kind, 2);
  EXPECT_EQ(stringText(kinsoku->record.CantBeginLineChars.get()), "ab");
  EXPECT_EQ(stringText(kinsoku->record.CantEndLineChars.get()), "xy");  // the 0 ends the set early
  // The 0 that ended the set before it is consumed with that set, so this one starts at "z".
  EXPECT_EQ(stringText(kinsoku->record.HangingPunctuationChars.get()), "z");
  ASSERT_EQ(opened->dataRec->numberingLists->count(), 2);  // the first id 0 takes the next word
  EXPECT_EQ(static_cast<VKNumberingList *>(opened->dataRec->numberingLists->objectForKey(401))
                ->record.ContinueNumbersAcrossDocuments,
            1);
  auto *condition = static_cast<VKCondition *>(opened->dataRec->conditions->objectForKey(500));
  EXPECT_EQ(stringText(condition->record.Name.get()), "Draft");
  // Stored as a plain number in the condition, here 25.
  EXPECT_EQ(condition->record.IndicatorColor, 25);
  EXPECT_EQ(condition->record.UnderlineIndicatorAppearance, 2);

  // Version 4: no numbering lists, linguistics without vendors.
  ListsFixture old(4);
  // The version 4 record ends after the number 3. The vendor texts that version 8 has behind it do
  // not exist.
  old.object(
      600,
      {{11535, old.bytes().string8("French").string8("fr").string8("-").u16(12).u32(3).bytes()}},
      11527);
  auto four = old.open({}, {{107675, old.bytes().u32(400).u16(0).bytes()}});
  four->lists().readNumberingLists();
  four->lists().readLinguistics();
  // The packet is present in this file, but version 4 documents get no list from it, not even an
  // empty one.
  EXPECT_EQ(four->dataRec->numberingLists, nullptr);
  EXPECT_FALSE(static_cast<VKLinguistic *>(four->dataRec->linguistics->objectForKey(600))
                   ->record.SpellingVendor);
}

// A mojikumi table keeps its spacing entries as aki overrides, read in the
// file's byte order, and the based-on set after them.
TEST(InDesignDocumentLists, MojikumiTablesKeepTheirSpacing) {
  // Runs the same data through both byte orders, since the entries are converted into a structure
  // that is later read through a cast.
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    ListsFixture f(8, little);
    IDBytes spacing = f.bytes();
    // Two words, then the number of spacing entries.
    spacing.u32(0).u32(0).u32(2);
    // One entry: the two classes, the minimum, desired and maximum space, the priority and two
    // flags. The numbers differ from one another, so that swapped fields show up.
    spacing.u16(3).u16(7).real(0.0).real(25.0).real(50.0).u16(2).u16(1).u16(0);
    spacing.u16(12).u16(4).real(-12.5).real(0.0).real(12.5).u16(5).u16(0).u16(1);
    // Behind the entries come two more words and the based-on set, which is found only if the
    // entries were consumed exactly.
    spacing.u32(0).u32(0).u16(6);
    f.object(700, {{4107, f.bytes().string8("Tight").bytes()},
                   {16906, spacing.bytes()},
                   {16926, f.bytes().u16(3).bytes()}});
    // A table without entries; its based-on set follows at once.
    f.object(701, {{4107, f.bytes().string8("Plain").bytes()},
                   {16906, f.bytes().u32(0).u32(0).u32(0).u32(0).u32(0).u16(2).bytes()}});
    auto opened = f.open({}, {{16905, f.bytes().u32(0).u16(2).u32(700).u32(701).bytes()}});
    opened->lists().readMojikumiTables();
    ASSERT_NE(opened->dataRec->mojikumiTables, nullptr);
    auto *tight = static_cast<VKMojikumi *>(opened->dataRec->mojikumiTables->objectForKey(700));
    ASSERT_NE(tight, nullptr);
    EXPECT_EQ(stringText(tight->record.Name.get()), "Tight");
    // The built-in set has a packet of its own, 16926, and is not the same as the based-on set.
    EXPECT_EQ(tight->record.builtInSet, 3);
    EXPECT_EQ(tight->record.basedOnSet, 6);
    const VKData *overrides = tight->record.overrides.get();
    ASSERT_NE(overrides, nullptr);
    // The count of this data is the number of entries and not of bytes.
    ASSERT_EQ(overrides->count(), 2);
    const auto *entries = reinterpret_cast<const VKMojikumiOverride *>(overrides->bytes());
    EXPECT_EQ(entries[0].targetClass, 3);
    EXPECT_EQ(entries[0].sideClass, 7);
    EXPECT_EQ(entries[0].desired, 25.0);
    EXPECT_EQ(entries[0].maximum, 50.0);
    EXPECT_EQ(entries[0].compressionPriority, 2);
    EXPECT_EQ(entries[0].akiDoesNotFloat, 1);
    EXPECT_EQ(entries[0].sideIsAfterTarget, 0);
    EXPECT_EQ(entries[1].targetClass, 12);
    // Negative space is a valid value and has to keep its sign.
    EXPECT_EQ(entries[1].minimum, -12.5);
    EXPECT_EQ(entries[1].sideIsAfterTarget, 1);
    auto *plain = static_cast<VKMojikumi *>(opened->dataRec->mojikumiTables->objectForKey(701));
    ASSERT_NE(plain, nullptr);
    // No entries give no data object at all, so users of the table have to expect null.
    EXPECT_EQ(plain->record.overrides.get(), nullptr);
    EXPECT_EQ(plain->record.basedOnSet, 2);
  }
}

// Makes a node from the values the resolver needs. owner is the key a range is looked up by.
// forward is the id of the child whose offset counts forward from this node.
IDTextRangeNode node(int32_t id, int32_t parent, int32_t offset, int32_t length, int32_t owner,
                     int32_t forward = 0) {
  IDTextRangeNode result;
  result.w[9] = id;
  result.w[7] = parent;
  result.w[14] = offset;
  result.w[15] = length;
  result.w[17] = owner;
  result.w[13] = forward;
  return result;
}

// Calls the resolver directly on lists of nodes, without a document.
TEST(InDesignTextRanges, Resolution) {
  struct Case {
    const char *name;
    std::vector<IDTextRangeNode> nodes;
    int32_t key;
    int32_t start;
    int32_t length;
  };
  // Offsets are added up along the parents: 100 + 5 = 105 for the forward child, and 100 + 5 + 2 =
  // 107 for the grandchild. If the parent's forward id is not the child's, the offset is
  // subtracted, 100 - 5 = 95. A missing parent or a loop gives start -1 but keeps the node's own
  // length 3.
  const Case cases[] = {
      {"root", {node(1, 0, 120, 8, 50)}, 50, 120, 8},
      {"forward child", {node(1, 0, 100, 20, 0, 2), node(2, 1, 5, 3, 50)}, 50, 105, 3},
      {"backward child", {node(1, 0, 100, 20, 0, 9), node(2, 1, 5, 3, 50)}, 50, 95, 3},
      {"grandchild",
       {node(1, 0, 100, 20, 0, 2), node(2, 1, 5, 9, 0, 3), node(3, 2, 2, 1, 50)},
       50,
       107,
       1},
      {"no key", {node(1, 0, 100, 20, 0)}, 51, -1, 0},
      {"broken parent", {node(2, 7, 5, 3, 50)}, 50, -1, 3},
      {"parent loop", {node(1, 2, 0, 1, 0), node(2, 1, 5, 3, 50)}, 50, -1, 3},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // The resolver takes a pointer to a list it may change, and the cases are constant, so it gets
    // a copy.
    std::vector<IDTextRangeNode> nodes = test.nodes;
    int32_t start = 0, length = 0;
    vkReader::IDTextRangeReader::resolveTextRange(test.key, &nodes, &start, &length);
    EXPECT_EQ(start, test.start);
    EXPECT_EQ(length, test.length);
  }
}

// A text-range packet: the next object, three words, the count, n + 1
// words, then the nodes.
std::vector<uint8_t> rangePacket(const ListsFixture &f, uint32_t next,
                                 const std::vector<IDTextRangeNode> &nodes, uint32_t declared = 0) {
  // A declared count other than 0 replaces the true one, which lets a test claim more nodes than
  // it writes.
  IDBytes bytes = f.bytes();
  const uint32_t count = declared != 0 ? declared : static_cast<uint32_t>(nodes.size());
  bytes.u32(next).u32(0).u32(0).u32(0).u32(count);
  // These words go by the nodes really written, so with a larger declared count the reader looks
  // for the nodes too far on.
  for (uint32_t index = 0; index <= nodes.size(); ++index) bytes.u32(0);
  for (const IDTextRangeNode &n : nodes) {
    // Words 2 and 5 take 16 bits each and the others 32. Word 16 is not written, so the nodes in
    // the file are not a plain copy of the array.
    bytes.u32(0).u32(0).u16(static_cast<uint16_t>(n.w[2])).u32(0).u32(0);
    bytes.u16(static_cast<uint16_t>(n.w[5]));
    for (int word = 6; word <= 15; ++word) bytes.u32(static_cast<uint32_t>(n.w[word]));
    bytes.u32(static_cast<uint32_t>(n.w[17])).u32(0);
  }
  return bytes.bytes();
}

// Ranges are spread over objects that name the next one. The test checks that such a chain is
// followed once, that a loop in it ends, and that the result is kept for later calls.
TEST(InDesignTextRanges, ChainsAreLoadedOnce) {
  ListsFixture f;
  // The two 16-bit words of a node are signed.
  IDTextRangeNode root = node(1, 0, 100, 20, 0, 2);
  root.w[2] = -2;
  root.w[5] = 0x7FFF;
  // The root lies in object 700 and its child in 701, so the position can be resolved only if both
  // objects end up in one table.
  f.object(700, {{90407, rangePacket(f, 701, {root})}});
  f.object(701, {{90407, rangePacket(f, 700, {node(2, 1, 5, 3, 50)})}});  // leads back to 700
  f.object(702,
           {{90407, rangePacket(f, 0, {node(2, 0, 5, 3, 50)}, 1000)}});  // a count past the data
  auto opened = f.open({}, {});
  int32_t start = 0, length = 0;
  opened->textRanges().textRangePosition(50, 700, &start, &length);
  // 100 from the root in object 700 plus 5 from the child in object 701.
  EXPECT_EQ(start, 105);
  EXPECT_EQ(length, 3);
  ASSERT_EQ(opened->textRanges().tables().size(), 1u);
  // Two nodes and not more, although object 701 leads back to 700.
  EXPECT_EQ(opened->textRanges().tables()[0].nodes.size(), 2u);
  EXPECT_EQ(opened->textRanges().tables()[0].nodes[0].w[2], -2);
  EXPECT_EQ(opened->textRanges().tables()[0].nodes[0].w[5], 0x7FFF);
  opened->textRanges().textRangePosition(50, 700, &start, &length);
  // The second question about 700 is answered from the table that is already there.
  EXPECT_EQ(opened->textRanges().tables().size(), 1u);
  opened->textRanges().textRangePosition(50, 999, &start, &length);  // nothing to load
  EXPECT_EQ(start, -1);
  // A table is kept for an id without an object as well, so the failed load is not repeated.
  EXPECT_EQ(opened->textRanges().tables().size(), 2u);
  opened->textRanges().textRangePosition(50, 702, &start, &length);
  // With 1000 nodes declared and one written, no usable node is found.
  EXPECT_EQ(start, -1);
  EXPECT_EQ(ardix::testing::errorsOf(opened.document.get()),
            (std::vector<IDErrorEntry>{{1, 17, "Text Ranges"}}));
}

// The hyperlink list changed its layout twice. The same objects are read through the layouts of
// versions 5, 6 and 2, and the numbers in each case say how many entries of each sort must come
// out.
TEST(InDesignHyperlinks, ListsByVersion) {
  struct Case {
    uint32_t major;
    size_t destinations, appearances, bookmarks, formats;
  };
  for (const Case &test : {Case{5, 1, 1, 1, 0}, Case{6, 1, 1, 1, 1}, Case{2, 1, 1, 0, 0}}) {
    SCOPED_TRACE(test.major);
    ListsFixture f(test.major);
    const bool six = test.major >= 6;
    // Source 10 gets its position in three steps: packet 79150 names text object 30, that object
    // names range table 700, and the node there with owner 10 starts at 120 and is 8 long.
    f.object(10, {{79108, f.bytes().u16(0).u32(20).string8("source").u32(0).bytes()},
                  {79150, f.bytes().u32(30).u32(0).u32(0).bytes()},
                  {79143,
                   f.bytes().u32(3).real(1.5).u32(2).real(10).real(20).real(30).real(40).bytes()}});
    // A page-item source names its page item.
    f.object(11, {{79109, f.bytes().u16(0).u32(21).string8("second").u32(0).bytes()},
                  {79141, f.bytes().u32(90).bytes()}});
    f.object(30, {{51934, f.bytes().u32(77).bytes()}, {90406, f.bytes().u32(700).bytes()}});
    f.object(700, {{90407, rangePacket(f, 0, {node(1, 0, 120, 8, 10)})}});
    IDBytes destination = f.bytes();
    destination.u16(0).string8("www");
    // Version 6 stores a key with the destination. Without it, the object's own id, 40, serves as
    // the key.
    if (six) destination.u32(55);
    f.object(40, {{79113, destination.bytes()},
                  {4107, f.bytes().string8("https://example.org").bytes()}});
    f.object(
        50, {{79106, f.bytes().u32(10).u32(0).u32(40).u32(0).u32(0).u32(0).string8("link").bytes()},
             {79187, f.bytes().u16(1).u32(0).u32(3).u32(1).u32(0).bytes()}});
    // The bookmark claims 0x7FFFFFFF further items and gives one id, 61, that has no object.
    // Neither may add to the number of bookmarks.
    f.object(60,
             {{79175, f.bytes().string8("mark").u32(0).u32(0).u32(0x7FFFFFFF).u32(61).bytes()}});
    // 0xFFFF is there to check the sign of a 16-bit value, and the format has two building blocks
    // of different content.
    f.object(70, {{79251, f.bytes()
                              .string8("Page Number")
                              .u32(7)
                              .u16(0xFFFF)
                              .u32(2)
                              .u32(1)
                              .u32(0)
                              .u32(0)
                              .u16(0)
                              .string8("-")
                              .u32(3)
                              .u32(0)
                              .u32(0)
                              .u16(1)
                              .string8("p")
                              .bytes()}});
    IDBytes list = f.bytes();
    // Version 6 starts with six more bytes, which shift all the counts.
    if (six) list.raw({0, 0, 0, 0, 0, 0});
    list.u32(2).u32(10).u32(11);
    if (six) {
      // In version 6 the destinations stand at the end, behind the formats, with an extra word
      // between their count and the first id.
      list.u32(1).u32(50).u32(1).u32(60).u32(1).u32(70).u32(1).u32(0).u32(40);
    } else {
      // Before version 6 the destinations follow the sources directly, and the bookmarks come
      // last, from version 3 on.
      list.u32(1).u32(40).u32(1).u32(50);
      if (test.major >= 3) list.u32(1).u32(60);
    }
    auto opened = f.open({{79105, list.bytes()}}, {});
    opened->hyperlinks().readHyperlinks();
    VKDocumentDataRec *data = opened->dataRec;
    ASSERT_EQ(data->hyperlinkSources->count(), 2);
    const auto *source = static_cast<VKHyperlinkSource *>(data->hyperlinkSources->objectAtIndex(0));
    // The id stored in the source packet, which is not the id 10 of the object.
    EXPECT_EQ(source->record.Self, 20);
    EXPECT_EQ(source->record.start, 120);
    EXPECT_EQ(source->record.length, 8);
    // Start and length added up: 120 + 8.
    EXPECT_EQ(source->record.end, 128);
    EXPECT_EQ(source->record.values3[0], 3);
    EXPECT_EQ(source->record.values3[1], 2);
    EXPECT_EQ(source->record.viewPercentage, 1.5);
    // Stored left, top, right, bottom.
    EXPECT_EQ(std::vector<double>(source->record.viewBounds, source->record.viewBounds + 4),
              (std::vector<double>{20, 10, 40, 30}));
    const auto *pageItemSource =
        static_cast<VKHyperlinkSource *>(data->hyperlinkSources->objectAtIndex(1));
    EXPECT_EQ(pageItemSource->record.values[0], 0);
    EXPECT_EQ(pageItemSource->record.sourcePageItem, 90);
    // A page item has no place in a text, which is expressed as -1.
    EXPECT_EQ(pageItemSource->record.start, -1);
    // Text object 30 is needed by the first source alone and is loaded once.
    EXPECT_EQ(opened->hyperlinks().textObjectLoads(), 1);
    ASSERT_EQ(static_cast<size_t>(data->hyperlinkDestinations->count()), test.destinations);
    const auto *url =
        static_cast<VKHyperlinkDestination *>(data->hyperlinkDestinations->objectAtIndex(0));
    // The kind follows from the packet's tag, 79113.
    EXPECT_EQ(url->record.kind, 2);
    EXPECT_EQ(url->record.DestinationUniqueKey, six ? 55 : 40);
    EXPECT_EQ(stringText(url->record.DestinationURL.get()), "https://example.org");
    ASSERT_EQ(static_cast<size_t>(data->hyperlinks->count()), test.appearances);
    const auto *look = static_cast<VKHyperlinkAppearance *>(data->hyperlinks->objectAtIndex(0));
    EXPECT_EQ(look->record.Width, 0);  // stored as 0, not -1
    // The hyperlink refers to the destination by the object id it stores, also in version 6, where
    // the destination itself has the key 55.
    EXPECT_EQ(look->record.DestinationUniqueKey, 40);
    // The list may be null where a version has no such entries, and that counts as none.
    EXPECT_EQ(static_cast<size_t>(data->bookmarks != nullptr ? data->bookmarks->count() : 0),
              test.bookmarks);
    EXPECT_EQ(static_cast<size_t>(data->crossReferenceFormats != nullptr
                                      ? data->crossReferenceFormats->count()
                                      : 0),
              test.formats);
    if (six) {
      const auto *format =
          static_cast<VKCrossReference *>(data->crossReferenceFormats->objectAtIndex(0));
      EXPECT_EQ(format->record.values[0], 7);
      EXPECT_EQ(format->record.values[1], -1);  // sign-extended
      ASSERT_EQ(format->record.buildingBlocks->count(), 2);
      EXPECT_EQ(
          stringText(static_cast<VKBuildingBlock *>(format->record.buildingBlocks->objectAtIndex(1))
                         ->record.CustomText.get()),
          "p");
    }
    opened->hyperlinks().readHyperlinks();
    // A second call must not add the same sources again.
    EXPECT_EQ(data->hyperlinkSources->count(), 2);
  }
}

// Each destination packet gives its kind; a paragraph destination is a
// text destination with the paragraph flag, and the value stored with a
// destination is kept apart from that flag.
TEST(InDesignHyperlinks, DestinationKindsAndParagraphFlag) {
  // Version 5 stores no key with a destination, so the keys checked below are the ids of the
  // objects.
  ListsFixture f(5);
  const std::vector<std::pair<int32_t, uint32_t>> packets = {
      {40, 79111}, {41, 79112}, {42, 79113}, {43, 79232}};
  for (const auto &[id, tag] : packets) {
    f.object(id, {{tag, f.bytes().u16(0).string8("d").bytes()}, {79142, f.bytes().u32(5).bytes()}});
  }
  IDBytes list = f.bytes();
  // No sources, four destinations, no hyperlinks and no bookmarks, in the order used before
  // version 6.
  list.u32(0).u32(4).u32(40).u32(41).u32(42).u32(43).u32(0).u32(0);
  auto opened = f.open({{79105, list.bytes()}}, {});
  opened->hyperlinks().readHyperlinks();
  const VKArray *destinations = opened->dataRec->hyperlinkDestinations;
  ASSERT_NE(destinations, nullptr);
  ASSERT_EQ(destinations->count(), 4);
  // In the order of the tags above. The second and the fourth are both text destinations and
  // differ just in the paragraph flag.
  const int32_t kinds[] = {0, 1, 2, 1};
  const int32_t flags[] = {0, 0, 0, 1};
  for (int64_t index = 0; index < 4; ++index) {
    const auto &record =
        static_cast<VKHyperlinkDestination *>(destinations->objectAtIndex(index))->record;
    EXPECT_EQ(record.kind, kinds[index]) << index;
    EXPECT_EQ(record.paragraphFlag, flags[index]) << index;
    // The 5 comes from packet 79142 and is the same for all four, so a mix-up with the paragraph
    // flag would be seen at once.
    EXPECT_EQ(record.values[0], 5) << index;
    EXPECT_EQ(record.DestinationUniqueKey, 40 + index) << index;
  }
}

// The first count uses up the data after one id, and the lists that should follow find nothing
// left.
TEST(InDesignHyperlinks, CountsPastThePacket) {
  ListsFixture f(6);
  auto opened =
      f.open({{79105, f.bytes().raw({0, 0, 0, 0, 0, 0}).u32(0x7FFFFFFF).u32(10).bytes()}}, {});
  opened->hyperlinks().readHyperlinks();
  // Id 10 has no object, but the source is still listed.
  EXPECT_EQ(opened->dataRec->hyperlinkSources->count(), 1);
  // The list exists and is empty; it is not null.
  EXPECT_EQ(opened->dataRec->hyperlinks->count(), 0);
}

// An object of one packet whose payload is cut to length bytes.
VKRef<IDMarkerPacket> cutObject(int32_t key, int32_t tag, const std::vector<uint8_t> &payload,
                                size_t length) {
  auto object = VKRef<IDMarkerPacket>::adopt(new IDMarkerPacket(key));
  auto packet = VKRef<IDPacket>::adopt(new IDPacket());
  packet->ownerKey = key;
  packet->tag = tag;
  // The packet still declares its full size, so a reader that trusts the declared length instead
  // of the data would run past the end.
  packet->length = static_cast<int32_t>(payload.size());
  packet->data = VKRef<VKData>::adopt(new VKData(payload.data(), static_cast<int64_t>(length)));
  // Has to be set by hand, since this packet does not come from a container. It matches the
  // default order of the fixture that wrote the payloads.
  packet->data->setByteOrder(kVKByteOrderLittleEndian);
  object->addObject(packet.get());
  object->finish(0);
  return object;
}

// Feeds the readers packets cut at each length up to 120 bytes, so that the cut falls inside every
// sort of field. Nothing is compared; the readers have to return without touching what lies behind
// the data.
TEST(InDesignRecords, EveryCutOfAPacketStaysInsideIt) {
  ListsFixture f(5);
  auto opened = f.open({}, {});
  const std::vector<std::pair<int32_t, std::vector<uint8_t>>> swatchPackets = {
      {7937, f.bytes().u32(9).u16(3).real(0.25).real(0.5).real(1).bytes()},
      {7937, f.bytes().u32(6).u16(4).real(0).real(0).real(0).real(1).bytes()},
      {8020, f.bytes().u32(0).u32(3).u32(7).u32(8).u32(9).bytes()},
      {7946, f.bytes().u32(6).u16(4).real(1).real(1).real(1).real(1).bytes()},
      {7952, swatchName(f, "Orange")},
      {7972, f.bytes().real(40).u32(2).bytes()},
      {21763, f.bytes().u16(2).u32(1).u32(2).real(0).real(100).real(50).real(70).u32(2).bytes()},
      {21765, f.bytes().string8("Ramp").u32(5).bytes()},
  };
  const std::string uri = "file:/a%20b.jpg";
  IDBytes resource = f.bytes();
  resource.u8(0)
      .u32(static_cast<uint32_t>(uri.size()))
      .text(uri)
      .u32(7)
      .u32(0)
      .u32(0)
      .u32(5)
      .string8(";4;Lib12;ab");
  resource.u32(0).u32(11).u32(0).u32(2048).string8("JPEG");
  IDBytes record = f.bytes();
  record.u32(0)
      .u32(99)
      .u32(0)
      .u32(5)
      .u32(0)
      .u32(0x54494646)
      .string8("first")
      .string8("second")
      .u32(1)
      .u32(2);
  record.string8("Disk:a.tif").string8("TIFF");
  IDBytes ink = f.bytes();
  ink.string8("Spot")
      .u16(1)
      .u16(0)
      .u16(0)
      .u32(0)
      .u32(0)
      .real(0.5)
      .u32(0)
      .u32(1)
      .u16(0)
      .real(60)
      .real(45)
      .real(0)
      .u16(0);
  for (size_t length = 0; length <= 120; ++length) {
    for (const auto &[tag, payload] : swatchPackets) {
      // A length equal to the size still runs, so the uncut packet is read too.
      if (length > payload.size()) continue;
      // A new swatch for each cut, so that nothing read from one packet hides what the next one
      // lacks.
      auto swatch = VKRef<VKColorData>::adopt(new VKColorData());
      opened->swatches().readColorRecord(cutObject(100, tag, payload, length).get(), swatch.get());
    }
    if (length <= resource.size()) {
      auto link = VKRef<VKLinkFileInfo>::adopt(newLink());
      VKFileRec file;
      opened->links().readLinkResource(cutObject(500, 35986, resource.bytes(), length).get(),
                                       link.get(), &file);
    }
    if (length <= record.size()) {
      auto link = VKRef<VKLinkFileInfo>::adopt(newLink());
      VKFileRec file;
      // Kept in a variable because readLink takes the packet itself, which belongs to this object.
      auto object = cutObject(1, 35844, record.bytes(), length);
      opened->links().readLink(object->packetAt(0), link.get(), &file);
    }
    if (length <= ink.size()) {
      auto inkRecord = VKRef<VKInk>::adopt(new VKInk());
      opened->swatches().readInkRecord(cutObject(7, 7949, ink.bytes(), length).get(),
                                       inkRecord.get());
    }
  }
}

// An ink's record and, in a packet of its own, its label.
TEST(InDesignSwatches, AnInkKeepsItsRecordAndItsLabel) {
  // The version matters here just for the writer of the fields; the objects are put together by
  // hand and do not go through the container.
  ListsFixture f(5);
  auto opened = f.open({}, {});
  IDBytes fields = f.bytes();
  // Ends with a list of one entry, the number 11 and three fractions, which the cut ink record
  // above leaves out by giving the count 0.
  fields.string8("Spot")
      .u16(1)
      .u16(0)
      .u16(0)
      .u32(0)
      .u32(0)
      .real(0.5)
      .u32(1)
      .u32(2)
      .u16(4)
      .real(60)
      .real(45)
      .real(0)
      .u16(1)
      .u32(11)
      .real(0.25)
      .real(0.5)
      .real(0.75);
  const std::vector<uint8_t> record = fields.bytes();
  // Like cutObject, but with several packets and complete payloads, since a label lies in a packet
  // beside the record it belongs to.
  const auto objectOf = [](const std::vector<std::pair<int32_t, std::vector<uint8_t>>> &packets) {
    auto object = VKRef<IDMarkerPacket>::adopt(new IDMarkerPacket(7));
    for (const auto &[tag, payload] : packets) {
      auto packet = VKRef<IDPacket>::adopt(new IDPacket());
      packet->ownerKey = 7;
      packet->tag = tag;
      packet->length = static_cast<int32_t>(payload.size());
      packet->data =
          VKRef<VKData>::adopt(new VKData(payload.data(), static_cast<int64_t>(payload.size())));
      packet->data->setByteOrder(kVKByteOrderLittleEndian);
      object->addObject(packet.get());
    }
    object->finish(0);
    return object;
  };
  auto labelled = VKRef<VKInk>::adopt(new VKInk());
  opened->swatches().readInkRecord(
      objectOf({{7949, record},
                {8002, f.bytes().raw({0, 0, 0, 0, 0, 0}).string8("use").string8("logo").bytes()}})
          .get(),
      labelled.get());
  EXPECT_EQ(stringText(labelled->record.Name.get()), "Spot");
  EXPECT_EQ(labelled->record.PrintInk, 1);
  EXPECT_EQ(labelled->record.InkType, 1);
  // None of the stored fields is 3, so this number is worked out by the reader and not copied.
  EXPECT_EQ(labelled->record.TrapOrder, 3);
  EXPECT_EQ(labelled->record.Frequency, 60);
  EXPECT_EQ(labelled->record.Angle, 45);
  EXPECT_EQ(labelled->record.ConvertToProcess, 1);
  // The fields without a name of their own are kept in order: the 4 that stands before the
  // frequency, then the 11 from the list at the end.
  EXPECT_EQ(labelled->record.fileValues[0], 4);
  EXPECT_EQ(labelled->record.fileValues[1], 11);
  EXPECT_EQ(labelled->record.fileDoubles[0], 0.25);
  EXPECT_EQ(labelled->record.fileDoubles[2], 0.75);
  // The attachment can hold objects of other classes, so a checked cast is used, and a wrong class
  // shows up as null.
  const auto *label = dynamic_cast<const VKArray *>(labelled->record.attachment.get());
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(label->count(), 1);
  const auto *pair = static_cast<const VKKeyValue *>(label->objectAtIndex(0));
  EXPECT_EQ(stringText(pair->record.Key.get()), "use");
  EXPECT_EQ(stringText(pair->record.Value.get()), "logo");

  // Six bytes or fewer, or an empty key, give no label.
  for (const std::vector<uint8_t> &shortLabel :
       {f.bytes().raw({0, 0, 0, 0, 0, 0}).bytes(),
        f.bytes().raw({0, 0, 0, 0, 0, 0}).string8("").string8("logo").bytes()}) {
    // A new ink for each packet; a label left over from an earlier read would make the check below
    // meaningless.
    auto ink = VKRef<VKInk>::adopt(new VKInk());
    opened->swatches().readInkRecord(objectOf({{7949, record}, {8002, shortLabel}}).get(),
                                     ink.get());
    EXPECT_FALSE(ink->record.attachment);
  }

  // A swatch keeps its label the same way.
  auto swatch = VKRef<VKColorData>::adopt(new VKColorData());
  // The label packet is the object's only one, so the label does not depend on a colour or a name
  // being there.
  opened->swatches().readColorRecord(
      objectOf({{8002, f.bytes().raw({0, 0, 0, 0, 0, 0}).string8("use").string8("brand").bytes()}})
          .get(),
      swatch.get());
  const VKArray *swatchLabel = swatch->record.label.get();
  ASSERT_NE(swatchLabel, nullptr);
  ASSERT_EQ(swatchLabel->count(), 1);
  const auto *swatchPair = static_cast<const VKKeyValue *>(swatchLabel->objectAtIndex(0));
  EXPECT_EQ(stringText(swatchPair->record.Key.get()), "use");
  EXPECT_EQ(stringText(swatchPair->record.Value.get()), "brand");
  auto unlabelled = VKRef<VKColorData>::adopt(new VKColorData());
  // The six leading bytes alone, without a key or a value.
  opened->swatches().readColorRecord(
      objectOf({{8002, f.bytes().raw({0, 0, 0, 0, 0, 0}).bytes()}}).get(), unlabelled.get());
  EXPECT_FALSE(unlabelled->record.label);
}

// The stock colour list may go on with colours of the document. The last id here is a swatch with
// an object of its own, and its colour has to come from that object.
TEST(InDesignStockColors, DocumentColoursPastTheStockOnes) {
  ListsFixture f(8);
  f.object(61, {{7952, swatchName(f, "Mine")},
                {7937, f.bytes().u32(5).u16(3).real(1).real(0).real(0).bytes()}});
  IDBytes list = f.bytes();
  list.u32(38);
  // Ids 24 to 61 are 38 entries, so id 61 ends up at index 37. It is the only one with an object
  // in this file.
  for (uint32_t id = 24; id < 62; ++id) list.u32(id);
  auto opened = f.open({}, {{7941, list.bytes()}});
  opened->swatches().readStockColors();
  ASSERT_EQ(opened->dataRec->stockColors->count(), 38);
  const auto *mine =
      static_cast<const VKStockColor *>(opened->dataRec->stockColors->objectAtIndex(37));
  EXPECT_EQ(mine->stockID, 61);
  // Stock colours use 16 bits for each component, so the stored 1 becomes 65535, where a swatch
  // record would hold 255.
  EXPECT_EQ(mine->rgb[0], 65535);
  EXPECT_EQ(mine->rgb[1], 0);
}

}  // namespace
