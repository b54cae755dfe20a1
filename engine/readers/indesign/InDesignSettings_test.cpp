// The document settings of InDesign documents made by the test container
// writer: page set-up, grids, transparency, text preferences, the shared
// option groups, document options, XML and export preferences, the order
// and cancellation of the parts, and packets whose counts run past their
// data.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKProgressPortal.h"
#include "engine/model/classes/VKGridDataInformation.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/classes/VKObjectExportOptions.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/indesign/testing/InDesignTestDocuments.h"

namespace {

using ardix::testing::addRootObjects;
using ardix::testing::IDBytes;
using ardix::testing::IDContainerWriter;
using ardix::testing::IDPackets;
using ardix::testing::objectData;
using ardix::testing::OpenedInDesign;
using ardix::testing::openInDesign;
using ardix::testing::stringText;

// A document of one version with objects added before it is opened.
struct SettingsFixture {
  // The writer takes the byte order first, while this constructor takes it last, so most tests
  // need to name just the version. SettingsFixture f(7, 0, false) is a big-endian 7.0 document.
  explicit SettingsFixture(uint32_t major = 8, uint32_t minor = 0, bool little = true)
      : writer(little, major, minor) {}

  // Packet bytes have to be built through this, because it starts an empty buffer in the byte
  // order of the writer. A packet in the other order would not match the container it is put into.
  IDBytes bytes() const { return writer.bytesInOrder(); }
  // Adds an object besides the root ones. Call it before open(), which builds the container from
  // what the writer holds at that moment; an object added later is not in the opened document.
  void object(int32_t id, const IDPackets &packets, int32_t classCode = 77) {
    writer.addObjectInPages(id, classCode, objectData(writer, packets), {});
  }
  // Packets of the resources object come first here and those of the document object second, the
  // reverse of addRootObjects. Swapping them puts a packet on the wrong root object. The root
  // objects are added on each call, so a fixture is meant to be opened once.
  OpenedInDesign open(const IDPackets &resourcesPackets, const IDPackets &documentPackets = {}) {
    addRootObjects(writer, documentPackets, resourcesPackets);
    return openInDesign(writer.build());
  }

  // Holds the version and byte order that the container and the packets from bytes() share.
  IDContainerWriter writer;
};

// Page set-up packet 1331 of a document before version 8.0: bounds, the
// page count, the page arrangement, the binding, bleed, slug and intent.
std::vector<uint8_t> pageSetup(const SettingsFixture &f, double width, double height,
                               uint32_t arrangement, uint32_t intent) {
  // The packet is 126 bytes with 8-byte reals. Bleed 1 to 4 and slug 5 to 8 all differ, so a check
  // on one side also shows that the reader took the right slot. The 1 between the two groups is
  // the uniform bleed switch, and the intent is the last value.
  IDBytes b = f.bytes();
  b.real(0).real(0).real(width).real(height).u16(0).u32(1).u32(arrangement).u16(0).u32(0).u16(0);
  b.real(1).real(2).real(3).real(4).u16(1).real(5).real(6).real(7).real(8).u16(0);
  return b.u32(0).u32(intent).bytes();
}

// Each case writes a whole packet 1331 and runs readDocumentPreference() alone, so what is checked
// comes from this packet and not from another settings step.
TEST(InDesignLayoutPreferences, PageSizeArrangementIntentAndBleed) {
  struct Case {
    double width, height;
    uint32_t arrangement, intent;
    bool landscape, facing;
    int32_t expectedIntent;
  };
  // The cases take the arrangements 1, 2 and 3, of which 2 alone gives facing pages. The intent is
  // translated and not copied: a stored 0 stays 0, 1 stays 1, but 5 becomes 2. Landscape follows
  // from the size, as 842 is wider than 595 is high.
  const Case cases[] = {
      {612, 792, 2, 0, false, true, 0},
      {842, 595, 1, 5, true, false, 2},
      {612, 792, 3, 1, false, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    // Big-endian documents read the same values.
    SettingsFixture f(7, 0, c.arrangement != 3);
    // The packet is built with the same fixture that opens it, so the big-endian case gets
    // big-endian values as well.
    auto opened = f.open({{1331, pageSetup(f, c.width, c.height, c.arrangement, c.intent)}});
    // The version code is the major version times 256 plus the minor one: 7 * 256 + 0 = 1792. The
    // layout written by pageSetup() holds before 8.0, so the test stops here if the version came
    // out differently.
    ASSERT_EQ(opened->versionCode(), 1792);
    opened->settings().readDocumentPreference();
    const VKDocumentPreference &page = opened->dataRec->documentPreference;
    EXPECT_DOUBLE_EQ(page.PageWidth, c.width);
    EXPECT_DOUBLE_EQ(page.PageHeight, c.height);
    // Bit 12 of the flags is the orientation, set for landscape.
    EXPECT_EQ((page.flags >> 12) & 1, c.landscape ? 1u : 0u);
    EXPECT_EQ((page.flags & VKDocumentPreference::kFacingPages) != 0, c.facing);
    EXPECT_EQ(page.flags & VKDocumentPreference::kMasterTextFrame, 0u);
    EXPECT_EQ(opened->settingsExtras().pagesPerDocument, 1);
    // The values stored between the arrangement and the bleed are all 0, so a binding of 1 is the
    // reader's translation and not a copied number.
    EXPECT_EQ(page.PageBinding, 1);
    EXPECT_EQ(page.Intent, c.expectedIntent);
    // The first of the four stored bleed values is the inside or left one and the fourth the
    // bottom. The slug is checked by its third value, 7, which is the right or outside one.
    EXPECT_DOUBLE_EQ(page.DocumentBleedInsideOrLeftOffset, 1);
    EXPECT_DOUBLE_EQ(page.DocumentBleedBottomOffset, 4);
    EXPECT_NE(page.flags & VKDocumentPreference::kDocumentBleedUniformSize, 0u);
    EXPECT_DOUBLE_EQ(page.SlugRightOrOutsideOffset, 7);
  }
}

// The same grid packet is read with and without packet 1382 behind it. The loop shows that the
// second packet changes the shown flag and leaves the other grid settings of the first in place.
TEST(InDesignLayoutPreferences, GridPacketsOverwriteInOrder) {
  for (bool withClear : {false, true}) {
    SettingsFixture f;
    // The divisions and subdivisions come in pairs, horizontal first: 72 with 8, then 36 with 4.
    // The last number, 30, is the colour of the grid.
    const auto grid =
        f.bytes().u16(1).u32(1).u16(1).real(72).u32(8).real(36).u32(4).u32(30).bytes();
    IDPackets packets = {{1349, grid}};
    // The 0 stored in packet 1382 clears the shown flag that packet 1349 has set, so the reader
    // has to apply 1382 after 1349. In the other order the grid would end up shown.
    if (withClear) packets.push_back({1382, f.bytes().u16(0).bytes()});
    auto opened = f.open(packets);
    opened->settings().readGridPreference();
    const VKGridPreference &prefs = opened->dataRec->gridPreference;
    // Shown is expected just in the run without packet 1382, while the flag in the next check has
    // to survive both runs.
    EXPECT_EQ((prefs.flags & VKGridPreference::kDocumentGridShown) != 0, !withClear);
    EXPECT_NE(prefs.flags & VKGridPreference::kGridsInBack, 0);
    EXPECT_DOUBLE_EQ(prefs.HorizontalGridlineDivision, 72);
    EXPECT_DOUBLE_EQ(prefs.HorizontalGridSubdivision, 8);
    EXPECT_DOUBLE_EQ(prefs.VerticalGridlineDivision, 36);
    EXPECT_EQ(prefs.GridColor, 30);
  }
}

// Three documents in turn: 4.0 without packets, 4.0 with a light angle and altitude stored, and
// 5.0 with the same packet layout. Together they show from which version the stored light values
// count.
TEST(InDesignLayoutPreferences, GlobalLightAndPasteboardByVersion) {
  {
    SettingsFixture f(4);
    auto opened = f.open({});
    // The defaults go in before the copy is taken, so the comparison below is with a real default
    // angle and shows that a missing packet leaves it alone.
    VKInitDocumentDefaults(opened->dataRec);
    const VKTransparencyPreference before = opened->dataRec->transparencyPreference;
    opened->settings().readTransparencyPreference();
    EXPECT_DOUBLE_EQ(opened->dataRec->transparencyPreference.GlobalLightAngle,
                     before.GlobalLightAngle);
  }
  {
    // In a 4.0 document the two stored 99s are passed over and the light gets angle 120 and
    // altitude 30. The blending space at the start of the same packet is still read, giving 2.
    SettingsFixture f(4);
    auto opened = f.open({{67615, f.bytes().u32(2).real(1).u32(3).real(99).real(99).bytes()},
                          {1490, f.bytes().real(500).u32(1).u32(2).u32(3).bytes()}});
    opened->settings().readTransparencyPreference();
    opened->settings().readPasteboardPreference();
    const VKDocumentDataRec &r = *opened->dataRec;
    EXPECT_EQ(r.transparencyPreference.BlendingSpace, 2);
    EXPECT_DOUBLE_EQ(r.transparencyPreference.GlobalLightAngle, 120);
    EXPECT_DOUBLE_EQ(r.transparencyPreference.GlobalLightAltitude, 30);
    // The stored 500 shows up in none of these three values: the first margin is -1, and the
    // second margin and the minimum space are both 72.
    EXPECT_DOUBLE_EQ(r.pasteboardPreference.PasteboardMargins[0], -1);
    EXPECT_DOUBLE_EQ(r.pasteboardPreference.PasteboardMargins[1], 72);
    EXPECT_DOUBLE_EQ(r.pasteboardPreference.MinimumSpaceAboveAndBelow, 72);
    // Before 6.0 one margin and no colour code are stored.
    EXPECT_EQ(r.pasteboardPreference.BleedGuideColor, 1);
    // The three stored codes are 1, 2 and 3. The first went to the bleed guide, and the third is
    // the preview background.
    EXPECT_EQ(r.pasteboardPreference.PreviewBackgroundColor, 3);
  }
  {
    // From 5.0 on the stored angle and altitude are taken as they are, here 45 and 60.
    SettingsFixture f(5);
    auto opened = f.open({{67615, f.bytes().u32(2).real(1).u32(3).real(45).real(60).bytes()}});
    opened->settings().readTransparencyPreference();
    EXPECT_DOUBLE_EQ(opened->dataRec->transparencyPreference.GlobalLightAngle, 45);
    EXPECT_DOUBLE_EQ(opened->dataRec->transparencyPreference.GlobalLightAltitude, 60);
  }
}

// The snap zone is a real kept in whole points: one beyond any whole number
// of points an int32 holds leaves the zone as it was instead of being cast.
TEST(InDesignLayoutPreferences, GuideSnapZoneInWholePoints) {
  struct Case {
    double stored;
    double expected;
  };
  // The fraction is cut off towards zero, so -3.9 gives -3, where rounding down would give -4. The
  // last two values are far outside the int32 range that ends at 2147483647. Casting such a double
  // to an integer is undefined in C++, which is why the range has to be tested before the cast.
  const Case cases[] = {
      {12.7, 12}, {-3.9, -3}, {1e300, 5}, {-std::numeric_limits<double>::infinity(), 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    SettingsFixture f;
    auto opened =
        f.open({{vkInDesignPacket::kSnapToGuides, f.bytes().u16(1).u16(1).real(c.stored).bytes()}});
    // The 5 is set after opening and before the read. A zone that was left alone then shows as 5,
    // apart from one that was reset to 0.
    opened->dataRec->viewPreference.GuideSnaptoZone = 5;
    opened->settings().readGuidePreference();
    EXPECT_DOUBLE_EQ(opened->dataRec->viewPreference.GuideSnaptoZone, c.expected);
  }
}

// Packet 640 up to the fields of version 4.0: 172 bytes.
IDBytes textPacket(const SettingsFixture &f, uint16_t paragraphLeading, uint16_t justifyWraps) {
  // With 8-byte reals the three rows add up to 172 bytes: 56 for the first, 60 for the second,
  // then 26 and 30 for the rest. Tests append later fields straight behind this, so any change of
  // length here shifts everything they add.
  IDBytes b = f.bytes();
  b.real(70).real(58).real(58).real(33).real(-33).real(12).real(0);
  // The first four reals are the frame insets from left to bottom, the last real is the kerning
  // key increment and the 3 is the column count.
  b.real(1).real(2).real(3).real(4).real(2).real(2).real(20).u32(3);
  b.u16(0).u16(1).raw(std::vector<uint8_t>(6)).u16(0).u16(0).u16(0).u16(1).u16(0).u16(0).u32(0);
  // The two parameters are 16-bit words read by different rules, which lets a caller store 2 in
  // both and see the difference. The words around them stay the same for each caller.
  b.u16(1).u16(2).real(0).real(0).u16(paragraphLeading).u16(justifyWraps).u16(0).u16(1).u16(1);
  return b;
}

// Covers the short form of packet 640 together with two small flag packets. The flags that a short
// packet does not reach are set beforehand, so that an unwanted write to them can be seen.
TEST(InDesignTextPreferences, TextPacketFlagsAndFrameDefaults) {
  SettingsFixture f(7);
  IDBytes base = textPacket(f, 2, 2);
  // One byte more than the 172 is half of the 16-bit balance flag that would follow. The reader
  // must see that the value does not fit and skip it, and not take the single 0 byte as a cleared
  // flag.
  base.u8(0);
  ASSERT_EQ(base.size(), 173u);
  auto opened = f.open({{640, base.bytes()},
                        {51911, f.bytes().u16(1).bytes()},
                        {14184, f.bytes().u16(1).u16(1).u8(1).bytes()}});
  // This is a reference into the document's record, so the checks on frame further down see what
  // the read has written.
  VKTextFramePreferenceRec &frame = opened->dataRec->textFramePreference;
  // Both flags are set by hand before the read, because a reader that wrongly took the missing
  // values as 0 would clear them. Setting them after the read would prove nothing.
  frame.flags = kVKTextFrameVerticalBalanceColumns;
  opened->dataRec->textPreference.flags = VKTextPreference::kHonourTextIndentsWithTextWrap;
  opened->settings().readTextPreferences();
  const VKTextPreference &textPrefs = opened->dataRec->textPreference;
  // SmallCap is the first real of the packet and the kerning increment the fourteenth, so the two
  // checks span the whole run of reals.
  EXPECT_DOUBLE_EQ(textPrefs.SmallCap, 70);
  EXPECT_DOUBLE_EQ(textPrefs.KerningKeyIncrement, 20);
  EXPECT_EQ(frame.TextColumnCount, 3);
  EXPECT_DOUBLE_EQ(frame.InsetSpacing.left, 1);
  EXPECT_DOUBLE_EQ(frame.InsetSpacing.bottom, 4);
  EXPECT_EQ(frame.FirstBaselineOffset, 1);
  EXPECT_EQ(frame.VerticalJustification, 2);
  // A 173-byte packet stops before the balance flag.
  EXPECT_NE(frame.flags & kVKTextFrameVerticalBalanceColumns, 0u);
  EXPECT_NE(textPrefs.flags & VKTextPreference::kTypographersQuotes, 0u);
  // 2 sets a flag read as non-zero and clears one read by its bit 0.
  EXPECT_NE(textPrefs.flags & VKTextPreference::kUseParagraphLeading, 0u);
  EXPECT_EQ(textPrefs.flags & VKTextPreference::kJustifyTextWraps, 0u);
  EXPECT_NE(textPrefs.flags & VKTextPreference::kShowInvisibles, 0u);
  // The 5-byte packet 14184 leaves the indent flag as it was.
  EXPECT_NE(textPrefs.flags & VKTextPreference::kHonourTextIndentsWithTextWrap, 0u);
  EXPECT_NE(textPrefs.flags & VKTextPreference::kZOrderTextWrap, 0u);
  // Without packet 140808 the footnote spacing takes its defaults.
  EXPECT_DOUBLE_EQ(frame.MinimumSpacingOption, 12);
  // The defaults are 12 and 6, put in by the text preferences step when the footnote packet is
  // absent. The next test gives the packet and gets 3 and 4 instead.
  EXPECT_DOUBLE_EQ(frame.SpaceBetweenFootnotes, 6);
}

// Goes on where the 173-byte packet stopped: the same first 172 bytes, now followed by complete
// fields, so the balance flag and the auto-sizing values are all read.
TEST(InDesignTextPreferences, LongerTextPacketReadsBalanceAndAutoSizing) {
  SettingsFixture f(8);
  IDBytes b = textPacket(f, 0, 1);
  // In order these are balance off, flexible width on, the width limit 300, rotated quotes on,
  // auto-sizing type 2 and reference point 5. Then come a switch with height 40, a switch with 50,
  // and the switch for no line breaks. The values differ so that a shift by one field would fail a
  // check.
  b.u16(0).u16(1).real(300).u16(1).u16(2).u16(5).u16(1).real(40).u16(0).real(50).u16(1);
  auto opened =
      f.open({{640, b.bytes()}, {140808, f.bytes().u16(1).u16(1).real(3).real(4).bytes()}});
  opened->settings().readTextPreferences();
  const VKTextFramePreferenceRec &frame = opened->dataRec->textFramePreference;
  EXPECT_EQ(frame.flags & kVKTextFrameVerticalBalanceColumns, 0u);
  EXPECT_NE(frame.flags & kVKTextFrameUseFlexibleColumnWidth, 0u);
  EXPECT_DOUBLE_EQ(frame.TextColumnMaxWidth, 300);
  EXPECT_NE(
      opened->dataRec->textPreference.flags & VKTextPreference::kQuoteCharactersRotatedInVertical,
      0u);
  EXPECT_EQ(frame.AutoSizingType, 2);
  EXPECT_EQ(frame.AutoSizingReferencePoint, 5);
  EXPECT_DOUBLE_EQ(frame.MinimumHeightForAutoSizing, 40);
  EXPECT_NE(frame.flags & kVKTextFrameUseNoLineBreaksForAutoSizing, 0u);
  EXPECT_DOUBLE_EQ(frame.MinimumSpacingOption, 3);
  EXPECT_DOUBLE_EQ(frame.SpaceBetweenFootnotes, 4);
}

// The title may or may not have a switch word before it. The reader has to tell the two forms
// apart by looking at the first word, and both forms must give the same title and numbers.
TEST(InDesignTextPreferences, EndnoteTitleSwitchOfEarlyBuilds) {
  // A first value of 5 is neither switch: the title starts there.
  for (const uint16_t first : {uint16_t{1}, uint16_t{5}}) {
    SCOPED_TRACE(first);
    SettingsFixture f(13);
    // Packet 472 names version 13.0 and build 117. It belongs to the document object, so it is
    // given as the second argument of open(), while the endnote packet goes to the resources
    // object.
    IDBytes history =
        f.bytes().u32(1).u16(13).u16(0).u16(0).u16(0).u16(0).string8("13.0").u16(117).u32(0).u32(0);
    IDBytes endnote = f.bytes();
    // With 1 the word is the switch and the title string follows whole. With 5 the word is already
    // the length of "Notes", so the reader must use it as part of the string and not step past it.
    if (first == 1)
      endnote.u16(1).string8("Notes");
    else
      endnote.u16(5).text("Notes");
    endnote.u32(9).u32(4).u32(1);
    auto opened = f.open({{140830, endnote.bytes()}}, {{472, history.bytes()}});
    // The history has to be read before the endnote option, since it fills savedBy(). The ASSERT
    // stops the test if the build is not 117, because the endnote checks would then cover another
    // case.
    opened->settings().readVersionHistory();
    ASSERT_EQ(opened->savedBy().build, 117);
    opened->settings().readEndnoteOption();
    const VKEndnoteOption &notes = opened->dataRec->endnoteOption;
    // Without a switch word the check is 0, although a title is there.
    EXPECT_EQ(notes.TitleCheck, first == 1 ? 1 : 0);
    EXPECT_EQ(stringText(notes.EndnoteTitle), "Notes");
    // This number stands behind the title. Getting 1 in both runs shows that the reader came out
    // of the title at the right byte whichever form it met.
    EXPECT_EQ(notes.StartEndnoteNumberAt, 1);
  }
}

// Reads each shared group from loose bytes and not from a packet. The opened document has no
// packets of its own and serves for its version, byte order and default records.
TEST(InDesignOptionGroups, LabelsGridDataWrapAnchorsAndStories) {
  SettingsFixture f(4);
  auto opened = f.open({});
  vkReader::InDesignDocument *reader = opened.document.get();
  // Wraps built bytes as the data object that the group readers take. Each call gives a new one
  // that starts at position 0, which matters because the readers move the position as they go.
  const auto dataOf = [&](const IDBytes &b) {
    return VKRef<VKData>::adopt(new VKData(b.bytes().data(), b.size()));
  };

  // Labels: both strings or none.
  auto full = dataOf(f.bytes().string8("key").string8("value"));
  // The reader returns an array that the caller owns, so adopt() takes it over without adding a
  // reference.
  auto label = VKRef<VKArray>::adopt(reader->optionGroups().readLabel(full.get()));
  ASSERT_TRUE(label);
  EXPECT_EQ(stringText(static_cast<VKKeyValue *>(label->objectAtIndex(0))->record.Value.get()),
            "value");
  // The value is stored as empty here. A label with a key but no value is dropped whole, and the
  // result is null and not an array with half a pair.
  auto empty = dataOf(f.bytes().string8("key").u16(0).u16(0));
  EXPECT_EQ(reader->optionGroups().readLabel(empty.get()), nullptr);

  // Grid data: the count location is 3 without it, and a stored 0 gives 3.
  for (bool withLocation : {false, true}) {
    // The five closing numbers are 0, 1, 2, 3 and 0. The grid view is the second, the character
    // alignment the fourth and the count location the fifth, so a reader that is off by one place
    // fails a check.
    auto grid = dataOf(f.bytes()
                           .u32(7)
                           .string8("Regular")
                           .real(12)
                           .real(0)
                           .real(9)
                           .real(1)
                           .real(1)
                           .u32(0)
                           .u32(1)
                           .u32(2)
                           .u32(3)
                           .u32(0));
    VKGridDataInformationRec group;
    reader->optionGroups().readGridDataInformation(grid.get(), &group, withLocation);
    EXPECT_EQ(group.CharacterCountLocation, 3);
    EXPECT_EQ(group.GridView, 1);
    EXPECT_EQ(group.CharacterAlignment, 3);
    EXPECT_DOUBLE_EQ(group.LineAki, 9);
    // Without the location the reader must leave the last four bytes unread, so the data is at its
    // end just in the run that asked for it. Reading too much would put a caller out of step with
    // the values behind the group.
    EXPECT_EQ(grid->isAtEnd(), withLocation);
  }

  // Anchor points from the two anchor values.
  struct Anchor {
    uint16_t a, b;
    int32_t point;
  };
  // The point is looked up from the pair as a whole: 0 and 0 give 2, 2 and 2 give 6, 0 and 2 give
  // 8. The first and third pair differ in the second value alone, so one value is not enough to
  // tell the point. Both raw values are kept beside it.
  for (const Anchor &anchor : {Anchor{0, 0, 2}, Anchor{2, 2, 6}, Anchor{0, 2, 8}}) {
    auto data = dataOf(f.bytes()
                           .real(1)
                           .real(2)
                           .real(3)
                           .real(0)
                           .real(0)
                           .u16(1)
                           .u16(2)
                           .u16(3)
                           .u16(anchor.a)
                           .u16(4)
                           .u16(anchor.b)
                           .u16(5)
                           .u16(1)
                           .u16(0)
                           .u16(1));
    VKAnchoredObjectSettingRec group;
    reader->optionGroups().readAnchoredObjectOptions(data.get(), &group);
    EXPECT_EQ(group.AnchorPoint, anchor.point);
    EXPECT_EQ(group.anchorValueA, anchor.a);
    EXPECT_EQ(group.anchorValueB, anchor.b);
    EXPECT_DOUBLE_EQ(group.AnchorXoffset, 3);
    EXPECT_EQ(group.VerticalAlignment, 5);
    // Of the three switches at the end two are set and one is not. Comparing the whole flag word
    // also shows that no further flag has been switched on.
    EXPECT_EQ(group.flags, VKAnchoredObjectSettingRec::kSpineRelative |
                               VKAnchoredObjectSettingRec::kLockPosition);
  }

  // A 17-byte story group shifts the old frame type and orientation.
  for (const auto &[stored, shifted] : {std::pair{2, 0}, std::pair{1, 2}}) {
    // The parts are 2 + 8 + 4 + 2 + 1 = 17 bytes, the length that marks the old form. A stored
    // frame type 2 becomes 0 and a stored 1 becomes 2.
    auto data = dataOf(f.bytes().u16(0).real(12).u32(1).u16(static_cast<uint16_t>(stored)).u8(0));
    ASSERT_EQ(data->length(), 17);
    VKStoryPreferenceRec group;
    // The group stores no direction of its own. For a frame type other than 0 it takes the 2 set
    // here in the document, and for type 0 it gets 0, so this must be set before the read.
    opened->dataRec->storyPreference.StoryDirection = 2;
    reader->optionGroups().readStoryOptions(data.get(), &group, true);
    EXPECT_EQ(group.FrameType, shifted);
    EXPECT_EQ(group.StoryOrientation, 1);
    EXPECT_EQ(group.StoryDirection, shifted != 0 ? 2 : 0);
  }
}

// Object export options with and without the format marker: without it
// the resolution starts where the marker would have stood, and the marker
// word read is kept either way.
TEST(InDesignOptionGroups, ObjectExportOptionsFormatMarker) {
  // The same options are written twice, the marker being the one difference. The values behind the
  // marker have to come out equal in both runs, which fails if the reader does not step back over
  // a word that is no marker.
  SettingsFixture f;
  auto opened = f.open({});
  for (bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "marked" : "unmarked");
    IDBytes b = f.bytes();
    b.u32(2).string8("alt").u16(0).u16(0).u16(0).u16(0).u32(1).u16(0).u16(0).u16(0).u16(0);
    b.u16(0).u16(0).u32(3).u16(1);
    if (marked) b.u32(1);
    // In the unmarked run the reader first takes four bytes of the real 150 as the marker. Its
    // bits are 0x4062C00000000000, and the low half comes first in this little-endian document, so
    // the word is 0 and not 1. The resolution must then be read from those same four bytes again.
    b.real(150).u32(4).u32(5).u32(6).u32(7).u16(1).u16(1).u32(2).real(3).real(4).u16(1).u32(9);
    b.u32(8);
    auto data = VKRef<VKData>::adopt(new VKData(b.bytes().data(), b.size()));
    VKObjectExportOptionsRec record;
    opened->optionGroups().readObjectExportOptions(data.get(), &record);
    EXPECT_EQ(record.given, 1);
    EXPECT_EQ(record.AltTextSourceType, 2);
    EXPECT_EQ(stringText(record.CustomAltText.get()), "alt");
    EXPECT_EQ(record.ApplyTagType, 3);
    EXPECT_EQ(record.formatMarker, marked ? 1 : 0);  // else the resolution's low word
    EXPECT_EQ(record.resolution, 150);
    EXPECT_EQ(record.JPEGOptionsQuality, 6);
    // The layout type is the very last value. A reader four bytes out of step after the marker
    // would not find the 8 here.
    EXPECT_EQ(record.CustomLayoutType, 8);
  }
}

// Both documents hold the identical packet, including the last two words. The differing results
// therefore come from the version check and not from the length of the data.
TEST(InDesignOptionGroups, WrapSideAndMasterOnlyByVersion) {
  for (uint32_t major : {4u, 5u}) {
    SettingsFixture f(major);
    auto opened = f.open(
        {{14112, f.bytes().u16(2).u16(1).real(1).real(2).real(3).real(4).u16(0).u16(3).bytes()}});
    opened->settings().readTextWrapPreference();
    const VKTextWrapRec &wrap = opened->dataRec->textWrapPreference;
    EXPECT_EQ(wrap.TextWrapMode, 2);
    EXPECT_NE(wrap.flags & kVKTextWrapInverse, 0u);
    EXPECT_DOUBLE_EQ(wrap.TextWrapOffset.left, 1);
    EXPECT_DOUBLE_EQ(wrap.TextWrapOffset.bottom, 4);
    // A stored 0 is "apply to master pages only" from 5.0 on.
    EXPECT_EQ((wrap.flags & kVKTextWrapApplyToMasterPageOnly) != 0, major == 5);
    // Version 4.0 leaves the side at 0 although a 3 is stored, and 5.0 takes the 3.
    EXPECT_EQ(wrap.TextWrapSide, major == 5 ? 3 : 0);
  }
}

// Frames in documents before 12.0 take their footnote spacing from the document's text frame
// preference. The same bytes are read by an 11.0 and a 12.0 document to show both sources.
TEST(InDesignOptionGroups, TextFrameFootnotesFromTheDocumentBeforeVersion12) {
  for (uint32_t major : {11u, 12u}) {
    SettingsFixture f(major);
    auto opened = f.open({});
    // These two stand for the document's own spacing and have to be set before the group is read,
    // since the reader copies them from here in the 11.0 run.
    opened->dataRec->textFramePreference.MinimumSpacingOption = 12;
    opened->dataRec->textFramePreference.SpaceBetweenFootnotes = 6;
    IDBytes b =
        f.bytes().real(100).real(12).real(0).real(0).u16(1).real(1).real(2).real(3).real(4).u32(2);
    b.u16(1).u16(0).u16(1).u16(2).u32(0);
    b.u16(0).real(0).u16(0).real(12).u32(0);                              // baseline frame grid
    b.u16(0).real(0).u16(0).u16(4).u16(0).real(0).u16(0).real(0).u16(0);  // auto-sizing
    // In the 11.0 document the 30 and 40 stored here are not used and the result is 12 and 6. The
    // 12.0 document takes them.
    b.u16(1).u16(1).real(30).real(40);                                    // footnotes of 12.0
    auto data = VKRef<VKData>::adopt(new VKData(b.bytes().data(), b.size()));
    VKTextFramePreferenceRec group;
    opened->optionGroups().readTextFrameOptions(data.get(), &group);
    EXPECT_EQ(group.TextColumnCount, 2);
    EXPECT_DOUBLE_EQ(group.InsetSpacing.right, 2);
    // The insets are stored as left, right, top and bottom, so the 2 is the right inset and the 3
    // the top one.
    EXPECT_DOUBLE_EQ(group.InsetSpacing.top, 3);
    EXPECT_NE(group.flags & kVKTextFrameUseFixedColumnWidth, 0u);
    EXPECT_EQ(group.FirstBaselineOffset, 2);
    EXPECT_EQ(group.AutoSizingReferencePoint, 4);
    EXPECT_DOUBLE_EQ(group.MinimumSpacingOption, major == 12 ? 30 : 12);
    EXPECT_DOUBLE_EQ(group.SpaceBetweenFootnotes, major == 12 ? 40 : 6);
  }
}

// One setting with key frames, a motion path and two tracks is built once. It is then read whole,
// read in its absent form, and read again at each shorter length.
TEST(InDesignOptionGroups, AnimationWithAnEmptyTrack) {
  SettingsFixture f;
  auto opened = f.open({});
  IDBytes b =
      f.bytes().u16(1).u16(1).u32(900).real(2).u32(5).u32(6).u32(1).u16(0).u16(1).u32(3).u16(0).u32(
          2);
  b.real(0).real(0);
  // A count of 1, frame 12 and type 1, then three pairs of reals. The middle pair, 3 and 4, is the
  // anchor and the outer pairs are the handles.
  b.u32(1).u32(12).u32(1).real(1).real(2).real(3).real(4).real(5).real(6);  // a curved key frame
  // The count is 2. Type 2 is a corner point and stores a single pair, while the next point stores
  // three, so the type decides how many reals are read. Taking three pairs for the corner would
  // run into the second point.
  b.u32(2).u32(2).real(7).real(8);  // a corner path point, then one that leaves the path open
  b.u32(0).real(1).real(2).real(3).real(4).real(5).real(6);
  // The leading 2 counts the tracks. This first one ends with a count of 0, so the next track's
  // name follows at once.
  b.u32(2).string8("OpacityArray").u16(0).u16(0).u32(0);  // a track without data
  b.string8("RotationArray").u16(0).u16(0).u32(1).u32(10).u32(0).real(90);
  auto data = VKRef<VKData>::adopt(new VKData(b.bytes().data(), b.size()));
  auto setting =
      VKRef<VKAnimationSetting>::adopt(opened->optionGroups().readAnimationSetting(data.get()));
  ASSERT_TRUE(setting);
  EXPECT_EQ(setting->record.Preset, 900);
  EXPECT_DOUBLE_EQ(setting->record.Duration, 2);
  EXPECT_EQ(setting->record.EaseType, 2);
  auto *keyFrames = static_cast<VKArray *>(setting->record.members[0].get());
  ASSERT_EQ(keyFrames->count(), 1);
  EXPECT_DOUBLE_EQ(
      static_cast<VKAnimationDataPath *>(keyFrames->objectAtIndex(0))->record.anchor[0], 3);
  EXPECT_EQ(static_cast<VKAnimationDataPath *>(keyFrames->objectAtIndex(0))->record.keyFrame, 12);
  EXPECT_EQ(setting->record.storedValues[0], 5);
  EXPECT_EQ(setting->record.storedValues[1], 6);
  // Returns a copy of the point's record, so the checks can name a field without casting the list
  // and the element each time.
  const auto pointOf = [](VKObject *list, int64_t index) {
    return static_cast<VKAnimationDataPath *>(static_cast<VKArray *>(list)->objectAtIndex(index))
        ->record;
  };
  EXPECT_EQ(pointOf(keyFrames, 0).pointType, 1);
  EXPECT_EQ(pointOf(keyFrames, 0).curved, 1);
  // members holds the key frames at 0, the motion path at 1 and the tracks at 2, each as an array.
  // The checks below depend on that order.
  EXPECT_EQ(static_cast<VKArray *>(setting->record.members[1].get())->count(), 2);
  EXPECT_EQ(pointOf(setting->record.members[1].get(), 0).pointType, 2);
  EXPECT_EQ(pointOf(setting->record.members[1].get(), 0).curved, 0);  // a corner point
  EXPECT_EQ(pointOf(setting->record.members[1].get(), 1).curved, 1);  // its handles differ
  EXPECT_EQ(setting->record.PathOpen, 1);
  auto *tracks = static_cast<VKArray *>(setting->record.members[2].get());
  ASSERT_EQ(tracks->count(), 2);
  const auto *first = static_cast<VKAnimationType *>(tracks->objectAtIndex(0));
  EXPECT_EQ(stringText(static_cast<VKString *>(first->record.members[0].get())), "OpacityArray");
  // A track without data still has an array, just an empty one, so code that walks the tracks need
  // not expect a null list here.
  EXPECT_EQ(static_cast<VKArray *>(first->record.members[2].get())->count(), 0);
  const auto *second = static_cast<VKAnimationType *>(tracks->objectAtIndex(1));
  const auto *rotation = static_cast<VKArray *>(second->record.members[2].get());
  ASSERT_EQ(rotation->count(), 1);
  // The stored entry is 10, 0 and 90, and the rotation lands in the second of the values.
  EXPECT_DOUBLE_EQ(static_cast<VKAnimationData *>(rotation->objectAtIndex(0))->record.values[1],
                   90);

  // A first word of 0 means that there is no setting, and the reader returns null. The four bytes
  // hold just that word and one more.
  auto none = VKRef<VKData>::adopt(new VKData(f.bytes().u16(0).u16(1).bytes().data(), 4));
  EXPECT_EQ(opened->optionGroups().readAnimationSetting(none.get()), nullptr);

  // Cut anywhere, the setting keeps what its data held.
  const std::vector<uint8_t> whole = b.bytes();
  // The cuts start at 2 because the first word alone already says that a setting is present. From
  // there the loop tries each length up to one byte short of the whole, so it also cuts inside
  // counts, reals and names. Each cut must still give a setting and not null.
  for (size_t cut = 2; cut < whole.size(); ++cut) {
    auto part = VKRef<VKData>::adopt(new VKData(whole.data(), static_cast<int64_t>(cut)));
    auto cutSetting =
        VKRef<VKAnimationSetting>::adopt(opened->optionGroups().readAnimationSetting(part.get()));
    EXPECT_TRUE(cutSetting);
  }
}

// Stops after four of the closing numbers, without the character count location. A named grid made
// from it is therefore expected to get the location 3. The 9 is a fixed filler of the same layout,
// and the point size alone varies.
std::vector<uint8_t> gridData(const SettingsFixture &f, double pointSize) {
  return f.bytes()
      .u32(7)
      .string8("Regular")
      .real(pointSize)
      .real(0)
      .real(9)
      .real(1)
      .real(1)
      .u32(0)
      .u32(0)
      .u32(0)
      .u32(0)
      .bytes();
}

// Puts objects and the lists that refer to them into one document, then reads all of it with a
// single readDocumentOptions(). The ids used for the objects must match those in the lists of
// open(), as the readers find the objects through them.
TEST(InDesignDocumentOptions, NamedGridsStrokeStylesAndDocumentValues) {
  SettingsFixture f;
  // The two words before the name are kept as signed numbers: 1 and 2 here, while the 0xFFFE of
  // the next grid becomes -2.
  f.object(10, {{52520, f.bytes().u16(1).u16(2).string8("Page Grid").bytes()},
                {52482, gridData(f, 12)}});
  f.object(11, {{52520, f.bytes().u16(0xFFFE).u16(7).string8("Small").bytes()},
                {52585, f.bytes().raw(std::vector<uint8_t>(6)).string8("k").string8("v").bytes()}});
  // The dash stores the count 2, the lengths 4 and 2, then a corner word and an end cap. The
  // corner word is translated: 7 gives 3, while 1 in the next style gives 1 and 0xFFFF in the
  // third gives 0.
  f.object(20, {{23112, f.bytes().string8("Dash").bytes()},
                {23119, f.bytes().u32(2).real(4).real(2).u16(7).u16(1).bytes()}});
  // For dots every second value is kept, so 9, 1, 9, 3 becomes 1, 3. That depends on the kind
  // packet standing before the values, as it does here.
  f.object(21, {{23147, f.bytes().string8("Dots").bytes()},
                {23119, f.bytes().u32(4).real(9).real(1).real(9).real(3).u16(1).u16(0).bytes()}});
  // Stripes are stored as fractions in pairs, and the count 1 stands for one pair. The result is
  // the running sum in percent: 0.25 gives 25, and 0.25 + 0.5 gives 75.
  f.object(22, {{45091, f.bytes().string8("Stripes").bytes()},
                {23119, f.bytes().u32(0).u16(0xFFFF).u16(0).bytes()},
                {45058, f.bytes().u32(1).real(0.25).real(0.5).bytes()}});
  // Dot values before the kind packet are kept whole.
  f.object(23, {{23119, f.bytes().u32(2).real(9).real(1).u16(1).u16(0).bytes()},
                {23147, f.bytes().string8("Late dots").bytes()}});
  // Three objects with an option record each, the values made from the id. The record of object
  // 32, for example, is 32 and 320, so the result shows which object it came from.
  for (int32_t id : {30, 31, 32})
    f.object(id, {{31752, f.bytes().u16(static_cast<uint16_t>(id)).u32(id * 10).bytes()}});
  // The list formats differ. Packet 23108 begins with a count of 4, while packet 281 has no count
  // and runs to the end of its data. Packet 52517 puts a word between its two ids. All of them go
  // to the resources object.
  auto opened =
      f.open({{52517, f.bytes().u32(10).u16(1).u32(11).bytes()},
              {23108, f.bytes().u32(4).u32(20).u32(21).u32(22).u32(23).bytes()},
              {45845, f.bytes().u16(0).u16(0).u16(0).u16(7).u16(8).bytes()},
              {281, f.bytes().u32(30).u32(99).u32(31).u32(32).bytes()},
              {1354, f.bytes().real(10).real(20).u16(3).bytes()},
              {31812, f.bytes().u32(1).u32(0x52474220).u32(0x434D594B).bytes()},
              {26246, f.bytes().real(11).real(0.1).real(0.2).real(0.3).real(50).bytes()}});
  opened->settings().readDocumentOptions();
  const VKDocumentDataRec &r = *opened->dataRec;

  ASSERT_NE(r.namedGrids, nullptr);
  ASSERT_EQ(r.namedGrids->count(), 2);
  // The grids are kept under their object ids, not by their place in the list.
  const auto *pageGrid = static_cast<VKNamedGrid *>(r.namedGrids->objectForKey(10));
  const auto *small = static_cast<VKNamedGrid *>(r.namedGrids->objectForKey(11));
  ASSERT_TRUE(pageGrid && small);
  EXPECT_EQ(stringText(pageGrid->record.Name.get()), "Page Grid");
  ASSERT_TRUE(pageGrid->record.gridDataInformation);
  EXPECT_DOUBLE_EQ(pageGrid->record.gridDataInformation->record.PointSize, 12);
  EXPECT_EQ(pageGrid->record.gridDataInformation->record.CharacterCountLocation, 3);
  EXPECT_TRUE(small->record.attachment);
  // The two values before the name are kept, sign-extended.
  EXPECT_EQ(pageGrid->record.values[0], 1);
  EXPECT_EQ(pageGrid->record.values[1], 2);
  EXPECT_EQ(small->record.values[0], -2);
  EXPECT_EQ(small->record.values[1], 7);

  VKBinaryDict *strokes = opened->strokeStyles();
  ASSERT_NE(strokes, nullptr);
  // The document keeps them for its writers.
  EXPECT_EQ(opened->dataRec->customStrokeStyles, strokes);
  ASSERT_EQ(strokes->count(), 4);
  const auto values = [&](int32_t id) {
    const auto *data = static_cast<VKData *>(
        static_cast<VKCustomStroke *>(strokes->objectForKey(id))->record.members[1].get());
    const auto *doubles = reinterpret_cast<const double *>(data->bytes());
    // count() of this data is used as the number of doubles and not of bytes, which makes it the
    // right end of the range.
    return std::vector<double>(doubles, doubles + data->count());
  };
  const auto stroke = [&](int32_t id) {
    return static_cast<VKCustomStroke *>(strokes->objectForKey(id))->record;
  };
  EXPECT_EQ(stroke(20).kind, 23112);
  EXPECT_EQ(stringText(static_cast<VKString *>(stroke(20).members[0].get())), "Dash");
  EXPECT_EQ(values(20), (std::vector<double>{4, 2}));
  EXPECT_EQ(stroke(20).StrokeCornerAdjustment, 3);
  EXPECT_EQ(stroke(20).EndCap, 1);
  EXPECT_EQ(values(21), (std::vector<double>{1, 3}));
  EXPECT_EQ(stroke(21).StrokeCornerAdjustment, 1);
  EXPECT_EQ(values(22), (std::vector<double>{25, 75}));
  EXPECT_EQ(stroke(22).StrokeCornerAdjustment, 0);
  EXPECT_EQ(values(23), (std::vector<double>{9, 1}));
  EXPECT_EQ(stroke(23).kind, 23147);

  const IDDocumentSettingsExtras &extras = opened->settingsExtras();
  // The last two words are kept as stored, 7 and 8. A 0 in the first three is replaced by 0, 3 and
  // 2 in turn.
  EXPECT_EQ(std::vector<int32_t>(extras.textDefaults, extras.textDefaults + 5),
            (std::vector<int32_t>{0, 3, 2, 7, 8}));
  // Object 99 does not exist; the last object with an option record wins.
  EXPECT_EQ(std::vector<int32_t>(extras.optionRecord, extras.optionRecord + 3),
            (std::vector<int32_t>{1, 32, 320}));
  EXPECT_DOUBLE_EQ(r.ZeroPoint[1], 20);
  EXPECT_EQ(r.RGBPolicy, 0x52474220u);
  EXPECT_EQ(r.CMYKPolicy, 0x434D594Bu);
  EXPECT_DOUBLE_EQ(r.AppliedMathMLRgbColor[2], 0.3);
  EXPECT_DOUBLE_EQ(r.TintValue, 50);
}

// The option record can come from an object in the list of packet 281 or straight from the
// resources object. Both are present here, and the order of the two reads decides which one stays.
TEST(InDesignDocumentOptions, TextDefaultsAndTheLaterOptionRecord) {
  SettingsFixture f;
  f.object(30, {{31752, f.bytes().u16(1).u32(10).bytes()}});
  auto opened = f.open({{45845, f.bytes().u16(2).u16(5).u16(4).u16(0).u16(0).bytes()},
                        {281, f.bytes().u32(30).bytes()},
                        {31752, f.bytes().u16(2).u32(20).bytes()}});
  opened->settings().readDocumentOptions();
  const IDDocumentSettingsExtras &extras = opened->settingsExtras();
  // Values other than 0 in the first three places are stored one higher than they are kept: 2, 5
  // and 4 give 1, 4 and 3.
  EXPECT_EQ(std::vector<int32_t>(extras.textDefaults, extras.textDefaults + 3),
            (std::vector<int32_t>{1, 4, 3}));
  EXPECT_EQ(extras.optionRecord[2], 10);
  // extras is a reference, so it shows the change: the record read from object 30 held 10, and
  // this call replaces it with the 2 and 20 of the resources object.
  opened->settings().readResourcesOption();
  EXPECT_EQ(extras.optionRecord[1], 2);
  EXPECT_EQ(extras.optionRecord[2], 20);
}

// The footnote and endnote options store style ids; once the style groups
// exist they are named after those styles, and an id no style has leaves
// the option's name alone.
TEST(InDesignTextPreferences, NoteStylesAreNamedFromTheirIds) {
  SettingsFixture f;
  auto opened = f.open({{10272, f.bytes().u32(7).u32(8).u32(1).u32(1).bytes()},
                        {140830, f.bytes()
                                     .string8("Notes")
                                     .u32(9)
                                     .u32(0)
                                     .u32(1)
                                     .u16(0)
                                     .u16(0)
                                     .u16(0)
                                     .u16(0)
                                     .u32(7)
                                     .u32(42)
                                     .bytes()}});
  // Both options are read before the style groups exist, so at this point they have ids and no
  // names. The ids are 7 and 8 for the footnotes, and 9, 7 and 42 for the endnotes.
  opened->settings().readFootnoteOption();
  opened->settings().readEndnoteOption();
  // Builds a style group with one named style for each pair. The pointer returned is owned by
  // whoever receives it, here the document's record.
  const auto group = [](std::vector<std::pair<int32_t, const char *>> styles) {
    auto *made = new VKStylesGroup();
    made->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict(4, 4));
    for (const auto &[id, name] : styles) {
      auto style = VKRef<VKStyle>::adopt(new VKStyle());
      style->record.Self = id;
      style->record.Name = VKRef<VKString>::adopt(new VKString(name));
      // The key has to be the same id as the style's Self, because the note options look a style
      // up by its id.
      made->record.styles->setObjectForKey(style.get(), id, 0, 0);
    }
    return made;
  };
  VKDocumentDataRec *data = opened->dataRec;
  // The groups the document may already hold are released before their pointers are overwritten,
  // otherwise they would leak.
  VKReleaseAndNull(&data->characterStyleGroup);
  VKReleaseAndNull(&data->paragraphStyleGroup);
  data->characterStyleGroup = group({{7, "Note Number"}});
  data->paragraphStyleGroup = group({{8, "Note Text"}, {9, "Note Title"}});
  // Has to run after both groups are in place. Marker styles are looked up among the character
  // styles, text and title styles among the paragraph styles. Id 7 serves the footnote and the
  // endnote marker alike.
  opened->settings().resolveNoteStyles();
  EXPECT_EQ(stringText(data->footnoteOption.FootnoteMarkerStyle), "Note Number");
  EXPECT_EQ(stringText(data->footnoteOption.FootnoteTextStyle), "Note Text");
  EXPECT_EQ(stringText(data->endnoteOption.EndnoteTitleStyle), "Note Title");
  EXPECT_EQ(stringText(data->endnoteOption.EndnoteMarkerStyle), "Note Number");
  EXPECT_EQ(data->endnoteOption.EndnoteTextStyle, nullptr);  // no style 42
}

// Five pairs of a name and a colour, numbered 1 to 5. Since name and colour rise together, a check
// on either one tells which pair was taken.
std::vector<uint8_t> defaultTags(const SettingsFixture &f) {
  IDBytes b = f.bytes();
  const char *names[] = {"Root", "Table", "Cell", "Row", "Image"};
  for (uint32_t index = 0; index < 5; ++index) b.string8(names[index]).u32(index + 1);
  return b.bytes();
}

// The same five pairs are read by a 6.0 and a 4.0 document. The first two pairs mean the same in
// both, and from the third on the version decides which tag a pair belongs to.
TEST(InDesignXMLPreferences, DefaultTagsByVersion) {
  for (uint32_t major : {6u, 4u}) {
    SettingsFixture f(major);
    auto opened = f.open({{48975, defaultTags(f)}});
    opened->settings().readXMLPreferences();
    const VKXMLPreference &xml = opened->dataRec->xmlPreference;
    EXPECT_EQ(stringText(xml.DefaultStoryTagName), "Root");
    EXPECT_EQ(xml.DefaultTableTagColor, 2);
    if (major == 6) {
      // In 6.0 the cell tag is the fourth pair and the image tag the fifth, so the third pair,
      // named "Cell", is not the cell tag.
      EXPECT_EQ(stringText(xml.DefaultCellTagName), "Row");
      EXPECT_EQ(xml.DefaultCellTagColor, 4);
      EXPECT_EQ(stringText(xml.DefaultImageTagName), "Image");
      EXPECT_EQ(xml.DefaultImageTagColor, 5);
    } else {
      // In 4.0 the third pair is the cell tag, and no image tag is set although a fifth pair is
      // stored.
      EXPECT_EQ(stringText(xml.DefaultCellTagName), "Cell");
      EXPECT_EQ(xml.DefaultImageTagName, nullptr);
    }
  }
}

// The first loop covers the import options, which are named strings with optional entries. The
// second covers tags, maps and the export packet in versions 7.0 and 7.5.
TEST(InDesignXMLPreferences, ImportOptionsMapsTagsAndExportResolution) {
  struct Case {
    bool withMatchOption;
    uint16_t importStylePacket;
  };
  for (const Case &c : {Case{false, 0}, Case{true, 1}}) {
    SettingsFixture f;
    // The count must match the pairs appended below, 2 without the match option and 3 with it,
    // since the reader goes by this number.
    IDBytes options = f.bytes().u32(c.withMatchOption ? 3 : 2);
    options.string8("XMediaUI_CreateLink").string8("1");
    options.string8("XMediaUI_RunXSLTScriptFileName").string8("t.xsl");
    if (c.withMatchOption) options.string8("XMediaUI_MatchTextToTable").string8("0");
    IDPackets packets = {{113675, options.bytes()}};
    if (c.importStylePacket) packets.push_back({49003, f.bytes().u16(1).u32(1).bytes()});
    auto opened = f.open(packets);
    opened->settings().readXMLImportPreference();
    const VKXMLImportPreference &import = opened->dataRec->xmlImportPreference;
    EXPECT_EQ(import.ImportStyle, c.importStylePacket ? 1 : 2);
    // Bit 3 is the match option. It is on when the option is not in the list and goes off when the
    // list gives it as "0", so a missing entry does not count as a 0.
    EXPECT_EQ((import.flags & (1u << 3)) != 0, !c.withMatchOption);
    EXPECT_NE(import.flags & (1u << 0), 0u);
    EXPECT_NE(import.flags & (1u << 8), 0u);
    EXPECT_EQ((import.flags & VKXMLImportPreference::kImportToSelected) != 0,
              c.importStylePacket != 0);
    EXPECT_EQ(stringText(import.TransformFilename), "t.xsl");
  }

  // The export image resolution is stored from version 7.5 on.
  for (uint32_t minor : {0u, 5u}) {
    SettingsFixture f(7, minor);
    // The export resolution, 150, is the last value of the packet. The 7.0 document stores it as
    // well, yet gets 72, so the version and not the length of the packet decides.
    IDBytes b =
        f.bytes().u16(1).u32(1).u32(2).u32(3).u32(4).u32(5).u8(1).u8(0).u8(2).u8(1).u16(0).u16(1);
    b.u16(1).u16(6).u16(7).u16(8).u32(0).real(150);
    // Tag 40 has a name and the colour 24. The tag list in open() also names 41, for which no
    // object is added.
    f.object(40,
             {{48943, f.bytes().string8("Root").u32(0).bytes()}, {279, f.bytes().u32(24).bytes()}});
    auto opened = f.open({{49000, b.bytes()},
                          {48929, f.bytes().u32(2).u32(40).u32(41).bytes()},
                          {48957, f.bytes().u32(1).u32(500).u32(40).u16(1).u16(0).u16(1).bytes()}});
    opened->settings().readXMLExportPreference();
    opened->settings().readXMLTags();
    opened->settings().readXMLPreferences();
    const VKDocumentDataRec &r = *opened->dataRec;
    EXPECT_DOUBLE_EQ(r.xmlExportPreference.resolution, minor == 5 ? 150 : 72);
    EXPECT_EQ(r.xmlExportPreference.CopyOptimizedImages, 2);
    EXPECT_EQ(r.xmlExportPreference.ExportUntaggedTablesFormat, 7);
    // Both flag words are compared whole, so a flag set by mistake fails the test as well as a
    // missing one.
    EXPECT_EQ(r.xmlExportPreference.flags, (1u << 1) | (1u << 3));
    EXPECT_EQ(r.xmlExportPreference.moreFlags, (1u << 0) | (1u << 1) | (1u << 2));
    ASSERT_NE(r.xmlTags, nullptr);
    ASSERT_EQ(r.xmlTags->count(), 2);
    const auto *root = static_cast<VKXMLTag *>(r.xmlTags->objectAtIndex(0));
    EXPECT_EQ(stringText(root->record.Name.get()), "Root");
    EXPECT_EQ(root->record.TagColor, 24);
    // A tag whose object is missing stays, without a name.
    EXPECT_EQ(static_cast<VKXMLTag *>(r.xmlTags->objectAtIndex(1))->record.Name.get(), nullptr);
    ASSERT_NE(r.exportMaps, nullptr);
    const auto *map = static_cast<VKXMLMap *>(r.exportMaps->objectAtIndex(0));
    EXPECT_EQ(map->record.mappedID, 500);
    EXPECT_EQ(map->record.tagID, 40);
    // The three words behind the map are 1, 0 and 1 and become the bits 0 and 2, which is 0x05.
    EXPECT_EQ(r.xmlMapOptions, 0x05);
    // Reading the tags a second time must replace the list. Appending to it would give 4 entries.
    opened->settings().readXMLTags();
    EXPECT_EQ(r.xmlTags->count(), 2);
  }
}

// The HTML export packet of a version-8.0 or version-9.0 document.
std::vector<uint8_t> htmlPacket(const SettingsFixture &f, uint32_t selection, bool version9) {
  // The two versions share the first part and the lists at the end, and differ in the style sheet
  // fields between them. 8.0 stores the export option 7 there with two words, 9.0 just two words.
  // The version given here must match the fixture's, or the lists are read from the wrong place.
  IDBytes b = f.bytes().u32(selection).u32(1).u32(2).u32(3).real(1).real(2).real(3).real(4).u16(1);
  b.u16(1).u16(2).u16(0).u32(150).u32(1).u32(2).real(5).real(6).u16(0);
  b.u32(3).u16(4).u16(1).u8(1).u32(2).u32(3).u32(5);
  b.u16(0).string8("srv").string8(".jpg");
  if (!version9) b.u32(7).u16(1).u16(0);
  if (version9) b.u16(0).u16(1);
  return b.u32(2).string8("a.css").string8("b.css").u32(1).string8("s.js").bytes();
}

// A null list gives no texts and so compares equal to an empty one. The callers always expect at
// least one entry, so a list that was not read still fails.
std::vector<std::string> listTexts(const VKArray *list) {
  std::vector<std::string> texts;
  if (list == nullptr) return texts;
  for (int64_t index = 0; index < list->count(); ++index)
    texts.push_back(stringText(static_cast<VKString *>(list->objectAtIndex(index))));
  return texts;
}

// Runs the three selections against both versions, six documents in all.
TEST(InDesignExportPreferences, HTMLSelectionAndStyleSheetByVersion) {
  const uint32_t stored[] = {0, 1, 3};
  const uint16_t selection[] = {1, 2, 0};
  for (int index = 0; index < 3; ++index) {
    for (uint32_t major : {8u, 9u}) {
      SettingsFixture f(major);
      auto opened = f.open({{137753, htmlPacket(f, stored[index], major == 9)}});
      opened->settings().readHTMLExportPreference();
      const VKHTMLExportPreference &html = opened->dataRec->htmlExportPreference;
      // The selection sits in the two low flag bits under other numbers than in the file: a stored
      // 0 becomes 1, 1 becomes 2 and 3 becomes 0.
      EXPECT_EQ(html.flags & 3u, selection[index]);
      EXPECT_EQ(html.ImageExportResolution, 150);
      EXPECT_EQ(html.GIFOptionsPalette, 4);
      EXPECT_EQ(html.Level, 5);
      // 9.0 includes the style sheet without reading it and derives the
      // export option from the generate flag.
      EXPECT_EQ((html.flags & VKHTMLExportPreference::kIncludeCSSDefinition) != 0, major == 9);
      EXPECT_EQ(html.CSSExportOption, major == 9 ? 1 : 7);
      EXPECT_NE(html.flags & VKHTMLExportPreference::kPreserveLocalOverride, 0);
      // The paths and lists reach the model for the package.
      EXPECT_EQ(stringText(html.ServerPath), "srv");
      EXPECT_EQ(stringText(html.ImageExtension), ".jpg");
      EXPECT_EQ(listTexts(html.ExternalStyleSheets), (std::vector<std::string>{"a.css", "b.css"}));
      EXPECT_EQ(listTexts(html.Javascripts), (std::vector<std::string>{"s.js"}));
    }
  }
}

// The nine accessibility strings as the file orders them.
const char *const kAccessibilityInFileOrder[] = {"feature",     "hazard",      "mode",
                                                 "sufficient",  "summary",     "conformsTo",
                                                 "certifiedBy", "credentials", "report"};

// Checks each text by its slot name, apart from the order in the file. The prefix tells which
// packet the strings came from: "in-" and "fx-" mark different sources.
void expectAccessibility(const VKEpubAccessibility &group, const std::string &prefix) {
  const std::pair<int32_t, const char *> byName[] = {
      {VKEpubAccessibility::kFeature, "feature"},
      {VKEpubAccessibility::kHazard, "hazard"},
      {VKEpubAccessibility::kMode, "mode"},
      {VKEpubAccessibility::kModeSufficient, "sufficient"},
      {VKEpubAccessibility::kSummary, "summary"},
      {VKEpubAccessibility::kConformsTo, "conformsTo"},
      {VKEpubAccessibility::kCertifiedBy, "certifiedBy"},
      {VKEpubAccessibility::kCredentials, "credentials"},
      {VKEpubAccessibility::kReportLink, "report"}};
  for (const auto &[slot, name] : byName)
    EXPECT_EQ(stringText(group.texts[slot]), prefix + name) << name;
  // Page navigation is expected to be 1 wherever the strings were read. A packet that ends before
  // them leaves it at 0.
  EXPECT_EQ(group.EpubCreatePageNavigation, 1);
}

// Appends to the buffer it is given and returns that same buffer for chaining. It takes a plain
// reference, so the caller needs a named buffer and finds it longer afterwards.
IDBytes &appendAccessibility(IDBytes &b, const std::string &prefix) {
  for (const char *name : kAccessibilityInFileOrder) b.string8(prefix + name);
  return b;
}

// The reflowable EPUB packet of a version-19.0 document ending after the
// subject.
std::vector<uint8_t> epubPacket(const SettingsFixture &f, const std::string &tocStyle) {
  // Everything after the table of contents style depends on where that string ends. An empty style
  // is written as two zero words, and the reader must step over exactly those to find the margins,
  // lists and strings behind it.
  IDBytes b = f.bytes().u32(3).u32(1).u32(2).string8("cover.jpg").u16(0);
  if (tocStyle.empty())
    b.u16(0).u16(0);
  else
    b.string8(tocStyle);
  b.u16(1);
  b.string8("Body")
      .real(1)
      .real(2)
      .real(3)
      .real(4)
      .u16(0)
      .u16(1)
      .u32(5)
      .u32(6)
      .u16(1)
      .string8("Pub")
      .string8("id1");
  b.u16(1).u32(150).u32(1).u32(2).real(0).real(0).u16(1).u32(3).u16(0).u32(4).u16(5).u16(6).u8(1);
  b.u32(1).u32(2).u32(3).u16(0).u16(2).u16(1).u16(0).u16(1).u16(1).u32(1).string8("e.css");
  b.u32(1).string8("e.js").u16(0);
  for (const char *name : {"Title", "Creator", "Date", "Description", "Rights", "Subject"})
    b.string8(name);
  return b.bytes();
}

// The first loop reads the packet with and without a table of contents style. The two blocks after
// it place the accessibility strings inside the packet and in a packet of their own.
TEST(InDesignExportPreferences, EPubTocStyleAndAccessibilityOfVersion19) {
  for (const std::string &toc : {std::string("TOC"), std::string()}) {
    SettingsFixture f(19);
    IDPackets packets = {{137754, epubPacket(f, toc)}};
    auto opened = f.open(packets);
    opened->settings().readEPubExportPreferences();
    const VKEPubExportPreference &epub = opened->dataRec->ePubExportPreference;
    EXPECT_EQ(epub.Version, 3);
    EXPECT_EQ(stringText(epub.CoverImageFile), "cover.jpg");
    // The flag is not a stored switch of its own in this packet: it follows from the style name
    // being there or not.
    EXPECT_EQ((epub.flags & VKEPubExportPreference::kUseTocStyle) != 0, !toc.empty());
    EXPECT_EQ(stringText(epub.EpubPublisher), "Pub");
    EXPECT_DOUBLE_EQ(epub.ImageExportResolution, 150);
    EXPECT_EQ(epub.SpaceUnit, 6);
    EXPECT_EQ(epub.Level, 3);
    EXPECT_NE(epub.flags & VKEPubExportPreference::kViewDocumentAfterExport, 0u);
    EXPECT_EQ(epub.UseSVGAs, 2);
    EXPECT_EQ(listTexts(epub.ExternalCSSPath), (std::vector<std::string>{"e.css"}));
    EXPECT_EQ(listTexts(epub.Javascripts), (std::vector<std::string>{"e.js"}));
    const std::pair<VKString *, const char *> metadata[] = {
        {epub.EpubTitle, "Title"},   {epub.EpubCreator, "Creator"},
        {epub.EpubDate, "Date"},     {epub.EpubDescription, "Description"},
        {epub.EpubRights, "Rights"}, {epub.EpubSubject, "Subject"}};
    for (const auto &[text, expected] : metadata) EXPECT_EQ(stringText(text), expected);
    // The packet ends after the subject: no accessibility strings.
    for (VKString *text : epub.accessibility.texts) EXPECT_EQ(text, nullptr);
    EXPECT_EQ(epub.accessibility.EpubCreatePageNavigation, 0);
  }
  {
    // Accessibility strings inside the packet, then replaced by the
    // separate metadata packet.
    SettingsFixture f(19);
    std::vector<uint8_t> packet = epubPacket(f, "TOC");
    IDBytes inside = f.bytes();
    std::vector<uint8_t> tail = appendAccessibility(inside, "in-").bytes();
    // The strings are joined straight to the end of the packet, behind the subject, where the
    // reader looks for more data. They come from the same fixture, so the byte order fits.
    packet.insert(packet.end(), tail.begin(), tail.end());
    auto opened = f.open({{137754, packet}});
    opened->settings().readEPubExportPreferences();
    expectAccessibility(opened->dataRec->ePubExportPreference.accessibility, "in-");
  }
  SettingsFixture f(19);
  IDBytes metadata = f.bytes();
  auto opened =
      f.open({{137754, epubPacket(f, "TOC")}, {137793, appendAccessibility(metadata, "").bytes()}});
  opened->settings().readEPubExportPreferences();
  expectAccessibility(opened->dataRec->ePubExportPreference.accessibility, "");
  // Packet 137793 belongs to the reflowable export alone, so the fixed-layout group must stay
  // empty.
  for (VKString *text : opened->dataRec->ePubFixedLayoutExportPreference.accessibility.texts)
    EXPECT_EQ(text, nullptr);
}

// The fixed-layout packet of a version-19.0 document: its strings, the
// 16-bit export order and space unit, and both ways of reading its
// accessibility strings.
TEST(InDesignExportPreferences, FixedLayoutStringsValuesAndAccessibility) {
  for (bool separatePacket : {false, true}) {
    SettingsFixture f(19);
    // The 9 between the cover and the style name is not part of the model's preference but is kept
    // in the settings extras. The 2 behind the style name is the export order.
    IDBytes b = f.bytes().u32(1).string8("fcover.png").u16(9).string8("FTOC").u16(2);
    b.string8("FPub").string8("fid").u32(300).u32(1).u16(3).u16(4).u8(1).u32(2).u32(3).u32(1);
    b.u32(1).string8("f.css").u32(1).string8("f.js");
    // Seven strings, one more than in the reflowable packet: the page range "1-2" follows the
    // subject.
    for (const char *name : {"T", "C", "D", "Desc", "R", "S", "1-2"}) b.string8(name);
    b.u32(1).u32(2).u32(3);
    IDPackets packets;
    if (separatePacket) {
      IDBytes metadata = f.bytes();
      packets = {{137765, b.bytes()}, {137794, appendAccessibility(metadata, "fx-").bytes()}};
    } else {
      // Inside the packet the accessibility strings come after the three closing numbers. This
      // call extends b itself, which is why the other branch uses a buffer of its own.
      packets = {{137765, appendAccessibility(b, "fx-").bytes()}};
    }
    auto opened = f.open(packets);
    opened->settings().readEPubExportPreferences();
    const VKEPubFixedLayoutExportPreference &fixed =
        opened->dataRec->ePubFixedLayoutExportPreference;
    const std::pair<VKString *, const char *> texts[] = {{fixed.CoverImageFile, "fcover.png"},
                                                         {fixed.TocStyleName, "FTOC"},
                                                         {fixed.EpubPublisher, "FPub"},
                                                         {fixed.Id, "fid"},
                                                         {fixed.EpubSubject, "S"},
                                                         {fixed.EpubPageRange, "1-2"}};
    for (const auto &[text, expected] : texts) EXPECT_EQ(stringText(text), expected);
    EXPECT_EQ(fixed.ExportOrder, 2);
    EXPECT_EQ(fixed.SpaceUnit, 4);
    EXPECT_EQ(fixed.GIFOptionsPalette, 3);
    EXPECT_EQ(fixed.Level, 1);
    EXPECT_EQ(fixed.EpubNavigationStyles, 3);
    EXPECT_EQ(listTexts(fixed.ExternalStyleSheets), (std::vector<std::string>{"f.css"}));
    EXPECT_EQ(listTexts(fixed.Javascripts), (std::vector<std::string>{"f.js"}));
    EXPECT_EQ(opened->settingsExtras().fixedLayoutValue, 9);
    expectAccessibility(fixed.accessibility, "fx-");
    // The counterpart of the check in the reflowable test: strings of the fixed layout must not
    // reach the other group.
    for (VKString *text : opened->dataRec->ePubExportPreference.accessibility.texts)
      EXPECT_EQ(text, nullptr);
  }
}

// The publishing packet keeps its names, range and image choices for the
// package's PublishExportPreference.
TEST(InDesignExportPreferences, PublishPacketKeepsNamesRangeAndImageChoices) {
  SettingsFixture f(16);
  // The three strings are the file name, the description and the page range in that order. A
  // differing text for each shows a swap at once.
  IDBytes b = f.bytes().u32(2).u32(0).string8("Book").string8("About").string8("1-3");
  b.u32(1).u32(0).u32(150).u32(1).string8("cover.png").u32(0).u32(0).u32(2).u8(1);
  auto opened = f.open({{137760, b.u32(0).string8("").bytes()}});
  opened->settings().readEPubExportPreferences();
  const VKPublishExportPreference &publish = opened->dataRec->publishExportPreference;
  EXPECT_EQ(publish.set, 1);
  EXPECT_EQ(publish.ImageConversion, 2);
  EXPECT_EQ(stringText(publish.PublishFileName), "Book");
  EXPECT_EQ(stringText(publish.PublishDescription), "About");
  EXPECT_EQ(stringText(publish.PublishPageRange), "1-3");
  EXPECT_EQ(publish.PublishPageRangeFormat, 1);
  EXPECT_EQ(publish.ImageExportResolution, 150);
  EXPECT_EQ(publish.PublishCover, 1);
  EXPECT_EQ(stringText(publish.CoverImageFile), "cover.png");
  EXPECT_EQ(publish.JPEGOptionsQuality, 2);
  EXPECT_EQ(publish.GIFOptionsPalette, 1);
}

// A portal that asks to stop from its nth question on.
class StopAfter : public VKProgressPortal {
 public:
  explicit StopAfter(int64_t answers) : answers_(answers) {}
  void announceSteps(int64_t, int64_t) override {}
  bool stepDone() override { return false; }
  // The question is counted before the comparison, so StopAfter(1) answers no once and yes from
  // the second question on, and StopAfter(1000) lets 1000 questions pass.
  bool cancelRequested() override { return ++asked > answers_; }
  void receiveData(void *) override {}
  // Public so that a test can read how often it was asked.
  int64_t asked = 0;

 private:
  int64_t answers_;
};

// Runs readDocumentParts() twice on the same content, first with a portal that lets it finish and
// then with one that stops it after the first step.
TEST(InDesignDocumentParts, StepsPollCancellationInOrder) {
  SettingsFixture f(7);
  // Step 1 sets the line unit from its version-7.0 packet; step 3 does not
  // hold one, so the value stays; step 2 reads the page.
  auto opened = f.open({{13341, f.bytes().u32(9).bytes()}, {1331, pageSetup(f, 300, 400, 2, 0)}});
  auto *portal = new StopAfter(1000);
  opened->progressPortal = portal;
  EXPECT_EQ(opened->readDocumentParts(), 0);
  // The exact number of questions in a full run of this document. A part that is added, dropped or
  // asks more often changes it, and this number then has to follow.
  EXPECT_EQ(portal->asked, 46);
  EXPECT_EQ(opened->dataRec->viewPreference.LineMeasurementUnits, 9);
  EXPECT_DOUBLE_EQ(opened->dataRec->documentPreference.PageWidth, 300);

  SettingsFixture g(7);
  auto stopped = g.open({{13341, g.bytes().u32(9).bytes()}, {1331, pageSetup(g, 300, 400, 2, 0)}});
  // One question is let through, so the first step runs, and the second question ends the reading
  // before the page is read.
  stopped->progressPortal = new StopAfter(1);
  EXPECT_EQ(stopped->readDocumentParts(), kVKStatusCancelled);
  // The first step ran, the second did not.
  EXPECT_EQ(stopped->dataRec->viewPreference.LineMeasurementUnits, 9);
  EXPECT_DOUBLE_EQ(stopped->dataRec->documentPreference.PageWidth, 0);
}

// Packets whose counts run past their data, and every packet cut short:
// each read ends with a status and never reads past the data.
TEST(InDesignDocumentParts, CountsPastTheDataAndCutPackets) {
  // Adds objects to the fixture it is given and returns the packets that go with them. It must
  // therefore run once for each fixture that is opened, before open().
  const auto build = [](SettingsFixture &f) {
    // The largest int32, 2147483647. Multiplied by the 8 bytes of a real it no longer fits in 32
    // bits, so a reader that works out a size from the count before comparing it with the data
    // would go wrong.
    const uint32_t huge = 0x7FFFFFFF;
    f.object(10,
             {{52520, f.bytes().u16(1).u16(2).string8("Grid").bytes()}, {52482, gridData(f, 12)}});
    f.object(20, {{23147, f.bytes().string8("Dots").bytes()},
                  {23119, f.bytes().u32(huge).real(1).bytes()}});
    f.object(21, {{45091, f.bytes().string8("S").bytes()},
                  {45058, f.bytes().u32(huge).real(0.5).bytes()}});
    IDBytes options = f.bytes().u32(huge).string8("XMediaUI_CreateLink").string8("1");
    IDPackets packets = {
        {52517, f.bytes().u32(10).u16(0xFFFF).u32(10).bytes()},
        {23108, f.bytes().u32(huge).u32(20).u32(21).bytes()},
        {48957, f.bytes().u32(huge).u32(1).u32(2).bytes()},
        {48965, f.bytes().u32(huge).u32(1).bytes()},
        {48929, f.bytes().u32(huge).u32(10).bytes()},
        {113675, options.bytes()},
        {48975, defaultTags(f)},
        {137753, htmlPacket(f, 0, false)},
        {137754, epubPacket(f, "TOC")},
        {640, textPacket(f, 1, 1).bytes()},
        {1331, pageSetup(f, 612, 792, 2, 1)},
        {10272, f.bytes().u32(1).u32(2).u32(3).u32(4).u16(0).u16(1).bytes()},
        {140830, f.bytes().string8("E").u32(1).bytes()},
        {281, f.bytes().u32(10).u32(20).u8(1).bytes()},
        {137765, f.bytes()
                     .u32(1)
                     .string8("c")
                     .u16(0)
                     .string8("t")
                     .u16(0)
                     .string8("p")
                     .string8("i")
                     .u32(150)
                     .u32(0)
                     .u16(0)
                     .u16(0)
                     .u8(0)
                     .u32(0)
                     .u32(0)
                     .u32(0)
                     .u32(huge)
                     .string8("a.css")
                     .bytes()},
    };
    return packets;
  };
  {
    SettingsFixture f;
    auto opened = f.open(build(f));
    EXPECT_EQ(opened->read(), 0);
    ASSERT_NE(opened->dataRec->namedGrids, nullptr);
    // The list names id 10 twice, and the grids are kept by id, so one grid remains.
    EXPECT_EQ(opened->dataRec->namedGrids->count(), 1);
    // The count promises far more styles than the two ids that follow. Both are still read, though
    // each has a count too large for its own values.
    EXPECT_EQ(opened->strokeStyles()->count(), 2);
  }
  // This fixture is never opened. It serves to get the packets once, for their number and their
  // lengths, which set the limits of the loops.
  SettingsFixture sizes;
  const IDPackets full = build(sizes);
  for (size_t which = 0; which < full.size(); ++which) {
    // A step of 3 makes the cuts fall inside the 2, 4 and 8 byte values as well as between them: a
    // cut at 3, for example, splits a leading 32-bit count. A cut at 0 leaves the packet there but
    // empty.
    for (size_t cut = 0; cut < full[which].second.size(); cut += 3) {
      SCOPED_TRACE(std::to_string(full[which].first) + " cut at " + std::to_string(cut));
      SettingsFixture f;
      IDPackets packets = build(f);
      // One packet at a time is shortened and the others stay whole, so the trace names the packet
      // at fault. The document is built anew for each cut, as the packets and objects belong to
      // one fixture.
      packets[which].second.resize(cut);
      auto opened = f.open(packets);
      EXPECT_EQ(opened->readDocumentParts(), 0);
    }
  }
}

// The writer is used directly here because addRootObjects() also adds the resources object, which
// this document must lack.
TEST(InDesignDocumentParts, WithoutResourcesObjectOnlyDocumentParts) {
  IDContainerWriter writer(true, 8, 0);
  const IDPackets packets = {{1, {0, 0, 0, 0}},
                             {1380, writer.bytesInOrder().real(1).real(2).real(3).real(4).bytes()}};
  writer.addObjectInPages(1, vkInDesignClass::kDocument, objectData(writer, packets), {});
  auto opened = openInDesign(writer.build());
  ASSERT_EQ(opened->objects().resourcesObject(), nullptr);
  // The defaults give the page a width to compare with. The steps that need the resources object
  // have to leave it as it is and still end with status 0.
  VKInitDocumentDefaults(opened->dataRec);
  const double width = opened->dataRec->documentPreference.PageWidth;
  EXPECT_EQ(opened->readDocumentParts(), 0);
  EXPECT_DOUBLE_EQ(opened->dataRec->documentPreference.PageWidth, width);
  const double *margins = opened->settingsExtras().pasteboardExtraMargins;
  // The four stored margins are swapped within each pair: 1, 2, 3, 4 is kept as 2, 1, 4, 3. They
  // come from the document object, so they are read even without resources.
  EXPECT_EQ(std::vector<double>(margins, margins + 4), (std::vector<double>{2, 1, 4, 3}));
}

}  // namespace
