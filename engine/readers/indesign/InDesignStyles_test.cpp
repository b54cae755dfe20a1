// Style lists of InDesign documents made by the test container writer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/styles/VKTOCStyle.h"
#include "engine/readers/indesign/testing/InDesignTestDocuments.h"

namespace {

using ardix::testing::addRootObjects;
using ardix::testing::errorsOf;
using ardix::testing::IDBytes;
using ardix::testing::IDContainerWriter;
using ardix::testing::IDErrorEntry;
using ardix::testing::IDPackets;
using ardix::testing::objectData;
using ardix::testing::OpenedInDesign;
using ardix::testing::openInDesign;

// Builds a small container in memory for one test. Packet bytes come from the helpers, object adds
// each style, and open adds the root objects, builds the container and opens it, so open has to
// come last. Nothing is read at that point: each test calls the style readers itself. The major
// version given here decides which packet layouts the readers expect, and header and objectHeader
// fit only the newer ones.
struct StylesFixture {
  explicit StylesFixture(uint32_t major) : writer(true, major, 0) {}

  // Packets start from the writer's own buffer type so that their numbers follow the byte order of
  // the container around them.
  IDBytes bytes() const { return writer.bytesInOrder(); }
  void object(int32_t id, const IDPackets &packets) {
    writer.addObjectInPages(id, 77, objectData(writer, packets), {});
  }
  // A plain run of 32-bit words without a count of its own. Where a packet needs one, as nested
  // lists and category lists do, the caller writes it among the values.
  std::vector<uint8_t> ids(const std::vector<uint32_t> &values) const {
    IDBytes list = bytes();
    for (uint32_t value : values) list.u32(value);
    return list.bytes();
  }
  // The header of a text, table or cell style from version 11 on.
  std::vector<uint8_t> header(const std::string &name, uint32_t basedOn = 0,
                              uint32_t next = 0) const {
    // Follows the order in readStyleHeader: next style, based-on, a skipped word, preview colour,
    // shortcut 3 and 4, two skipped 16-bit words, imported flag, name, eight bytes, unique id. The
    // shortcut, the flag and the "u-" prefix are fixed, so tests can check them for any style.
    return bytes()
        .u32(next)
        .u32(basedOn)
        .u32(0)
        .u32(0x00FF00)
        .u16(3)
        .u16(4)
        .u16(0)
        .u16(0)
        .u16(1)
        .string8(name)
        .u32(0)
        .u32(0)
        .string8("u-" + name)
        .bytes();
  }
  std::vector<uint8_t> objectHeader(const std::string &name, uint32_t basedOn = 0) const {
    // The object layout starts with based-on and the name. Two shortcut words, the imported word
    // that exists from version 9 on, and eight bytes follow.
    return bytes().u32(basedOn).string8(name).u16(0).u16(0).u16(0).u32(0).u32(0).bytes();
  }
  // The list packets go into the document object, where readStyleList looks when the resources
  // object has none.
  OpenedInDesign open(const IDPackets &documentPackets) {
    addRootObjects(writer, documentPackets, {});
    return openInDesign(writer.build());
  }

  IDContainerWriter writer;
};

// Gives text for a missing style or name too, so a failed lookup shows up as a mismatch instead of
// a null access.
std::string nameOf(const VKStyle *style) {
  return style != nullptr && style->record.Name ? style->record.Name->cString() : "<none>";
}

// The cast is unchecked and lets null through, so each test asserts the pointer before it uses the
// group.
VKStylesGroup *group(VKObject *field) { return static_cast<VKStylesGroup *>(field); }

// Five styles come from the list itself and a sixth is reached only through the nested list of
// style 20.
TEST(InDesignStyles, ParagraphListHeadersBasicAndNestedLists) {
  StylesFixture f(12);
  f.object(10, {{560, f.header("[No paragraph style]")}});
  f.object(11, {{560, f.header("NormalParagraphStyle", 10)}});
  // The second packet has no bytes and must be passed over without disturbing the header's values.
  f.object(12, {{560, f.header("Heading", 11, 13)}, {575, {}}});
  f.object(13, {{560, f.header("Body", 11)}});
  f.object(14, {{560, f.header("TOC title", 11)}});
  // The root group names itself (an ancestor, not read again), a stored
  // style (read again) and one not in the list.
  f.object(20, {{10460, f.ids({0, 7, 4, 20, 12, 14, 99})}});
  OpenedInDesign opened = f.open({{10452, f.ids({10, 11, 12, 13, 20, 11})}});
  opened->styles().readParagraphStyles();

  auto *paragraphs = group(opened->dataRec->paragraphStyleGroup);
  ASSERT_NE(paragraphs, nullptr);
  EXPECT_EQ(paragraphs->record.kind, kVKStyleParagraph);
  EXPECT_EQ(paragraphs->record.noStyleID, 10);
  EXPECT_EQ(paragraphs->record.normalStyleID, 11);   // the first basic name read
  EXPECT_EQ(paragraphs->record.defaultStyleID, 11);  // the id after the list
  EXPECT_EQ(paragraphs->record.rootGroupID, 20);
  const VKBinaryDict *styles = paragraphs->record.styles.get();
  ASSERT_TRUE(styles != nullptr);
  // The list gives 10, 11, 12, 13 and 20, and the nested list adds 14. Reading 12 twice adds
  // nothing, 20 is skipped as its own ancestor, and 99 has no object.
  EXPECT_EQ(styles->count(), 6);
  const VKStyle *heading = VKStyleByID(styles, 12);
  EXPECT_EQ(nameOf(heading), "Heading");
  EXPECT_EQ(heading->record.BasedOn, 11);
  EXPECT_EQ(heading->record.NextStyle, 13);
  // 3 and 4 are the fixed shortcut words from header; a field read at the wrong width or place
  // would shift them.
  EXPECT_EQ(heading->record.KeyboardShortcut[0], 3);
  EXPECT_EQ(heading->record.KeyboardShortcut[1], 4);
  EXPECT_EQ(heading->record.Imported, 1);
  EXPECT_EQ(std::string(heading->record.StyleUniqueId->cString()), "u-Heading");
  EXPECT_EQ(nameOf(VKStyleByID(styles, 14)), "TOC title");
  // isNormal belongs to each style, so it is set here although the group's normalStyleID stays
  // with 11.
  EXPECT_EQ(VKStyleByID(styles, 14)->record.isNormal, 1);
  EXPECT_EQ(VKStyleByID(styles, 10)->record.isRoot, 1);
  // All four ids are kept in the list, including 20 and 99, which were not read through it.
  EXPECT_EQ(VKStyleByID(styles, 20)->record.childList.count, 4);
  // A nested id without an object is not treated as damage.
  EXPECT_TRUE(errorsOf(opened.document.get()).empty());
}

// Checks how an object list is divided into styles and applied ids, and how category ids become
// flags.
TEST(InDesignStyles, ObjectListOfFortyBytesAndEnabledCategories) {
  StylesFixture f(12);
  for (int32_t id : {30, 32, 33, 34, 35, 36})
    f.object(id, {{112903, f.objectHeader("O" + std::to_string(id))}});
  f.object(31, {{112903, f.objectHeader("[Normal Text Frame]")},
                {112942, f.ids({3, 112947, 28323, 5})}});
  // Ten words: seven styles, then 31 as the applied style, 32 for text frames and 33 for grids.
  // Counting only one applied id would make the list look like nine styles.
  OpenedInDesign opened = f.open({{112985, f.ids({30, 31, 32, 33, 34, 35, 36, 31, 32, 33})}});
  opened->styles().readObjectStyles();

  auto *objects = group(opened->dataRec->objectStyleGroup);
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(objects->record.styles->count(), 7);
  EXPECT_EQ(objects->record.normalStyleID, 31);
  EXPECT_EQ(objects->record.defaultStyleID, 31);
  EXPECT_EQ(opened->listExtras().appliedTextObjectStyle, 32);
  EXPECT_EQ(opened->listExtras().appliedGridObjectStyle, 33);
  const auto &flags = VKStyleByID(objects->record.styles.get(), 31)->record.objectStyle.enableFlags;
  // The packet names three categories. 112947 gives bit 45 and 28323 gives bit 71 together with
  // bit 68, while 5 is unknown and gives none.
  EXPECT_EQ(flags.count(), 3u);
  EXPECT_TRUE(flags.test(45));      // EnableFill
  EXPECT_TRUE(flags.test(64 + 7));  // 28323
  EXPECT_TRUE(flags.test(64 + 4));  // EnableTransformAttributes
}

// Each packet is given values that differ from field to field where possible, so a swapped or
// shifted read shows up in the expectations.
TEST(InDesignStyles, ObjectStylesKeepTheirGridWrapTransformAndExportTags) {
  StylesFixture f(12);
  const std::vector<uint8_t> grid = f.bytes().u16(1).real(6).u16(2).real(14).u32(24).bytes();
  const std::vector<uint8_t> wrap =
      f.bytes().u16(3).u16(1).u32(0).real(1).real(2).real(3).real(4).u16(1).u16(2).bytes();
  const std::vector<uint8_t> contour = f.bytes().u32(4).real(0.5).u8(0).u16(0).u16(0).u8(1).bytes();
  // Two reference words, then four flags and four numbers in the order x, y, height, width, then
  // the anchor point. Only x and width are set.
  const std::vector<uint8_t> transform = f.bytes()
                                             .u32(1)
                                             .u32(0)
                                             .u16(1)
                                             .u16(0)
                                             .u16(0)
                                             .u16(1)
                                             .real(36)
                                             .real(0)
                                             .real(0)
                                             .real(200)
                                             .u32(4)
                                             .bytes();
  // A count of one tag, its four texts, then the 16-bit word for splitting the document.
  const std::vector<uint8_t> tags =
      f.bytes().u32(1).string8("0").string8("figure").string8("wide").string8("id").u16(1).bytes();
  f.object(40, {{112903, f.objectHeader("Framed")},
                {10292, grid},
                {14198, wrap},
                {14199, contour},
                {123444, transform},
                {10480, tags}});
  f.object(41, {{112903, f.objectHeader("[None]")}});
  // Five words less the three applied ids leave two styles, 40 and 41.
  OpenedInDesign opened = f.open({{112985, f.ids({40, 41, 41, 41, 41})}});
  opened->styles().readObjectStyles();

  auto *objects = group(opened->dataRec->objectStyleGroup);
  ASSERT_NE(objects, nullptr);
  const VKStyle *framed = VKStyleByID(objects->record.styles.get(), 40);
  ASSERT_NE(framed, nullptr);
  const VKObjectStyleSettings &settings = framed->record.objectStyle;
  // This value is not in the packet: readStyle sets it to show that the style has a grid of its
  // own.
  EXPECT_EQ(settings.baselineGrid.value, 1);
  EXPECT_EQ(settings.baselineGrid.UseCustomBaselineFrameGrid, 1);
  EXPECT_DOUBLE_EQ(settings.baselineGrid.StartingOffsetForBaselineFrameGrid, 6);
  EXPECT_EQ(settings.baselineGrid.BaselineFrameGridRelativeOption, 2);
  EXPECT_DOUBLE_EQ(settings.baselineGrid.BaselineFrameGridIncrement, 14);
  EXPECT_EQ(settings.baselineGrid.BaselineFrameGridColor, 24);
  EXPECT_EQ(settings.textWrap.value, 1);
  EXPECT_EQ(settings.textWrap.TextWrapMode, 3);
  EXPECT_DOUBLE_EQ(settings.textWrap.TextWrapOffset.left, 1);
  EXPECT_DOUBLE_EQ(settings.textWrap.TextWrapOffset.bottom, 4);
  EXPECT_EQ(settings.textWrap.TextWrapSide, 2);
  EXPECT_EQ(settings.contour.value, 1);
  EXPECT_EQ(settings.contour.ContourType, 4);
  EXPECT_EQ(settings.contour.IncludeInsideEdges, 1);
  EXPECT_EQ(settings.transformOption.leftReference, 1);
  EXPECT_EQ(settings.transformOption.xSet, 1);
  EXPECT_EQ(settings.transformOption.widthSet, 1);
  EXPECT_DOUBLE_EQ(settings.transformOption.x, 36);
  // 200 is the last of the four numbers; reading width before height would put it in the other
  // field.
  EXPECT_DOUBLE_EQ(settings.transformOption.width, 200);
  EXPECT_EQ(settings.transformOption.anchorPoint, 4);
  const VKArray *kept = framed->record.list.get();
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->count(), 1);
  const auto *tag = static_cast<const VKExportTag *>(kept->objectAtIndex(0));
  // The members keep the packet's order: type, tag, class and attributes, so index 1 is the tag
  // and index 2 the class.
  EXPECT_EQ(std::string(tag->record.members[1]->cString()), "figure");
  EXPECT_EQ(std::string(tag->record.members[2]->cString()), "wide");
  // A packet with at least one tag makes listValue the style's own id.
  EXPECT_EQ(framed->record.listValue, 40);
  EXPECT_NE(framed->record.exportFlags & kVKStyleSplitDocument, 0);
  // A style without those packets keeps the empty records.
  const VKStyle *none = VKStyleByID(objects->record.styles.get(), 41);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->record.objectStyle.baselineGrid.value, 0);
  EXPECT_EQ(none->record.objectStyle.textWrap.value, 0);
  // The tag array is made only with the first tag, so it stays null here.
  EXPECT_EQ(none->record.list.get(), nullptr);
}

// The text-frame options hold a baseline grid of their own: a style
// without the baseline-grid packet takes that one, a style with it keeps
// the packet's.
TEST(InDesignStyles, TextFrameOptionsGiveTheGridOfAStyleWithoutItsOwn) {
  StylesFixture f(12);
  // Writes a complete options packet in which only the grid's increment varies, so that number
  // shows which grid a style ended up with.
  auto frameOptions = [&](double increment) {
    IDBytes bytes = f.bytes();
    bytes.real(0).real(12).real(0).real(0).u16(0);             // widths, offset, balance
    bytes.real(1).real(2).real(3).real(4);                     // inset
    bytes.u32(2).u16(0).u16(0).u16(0).u16(0).u32(0);           // columns ... skipped word
    bytes.u16(1).real(3).u16(1).real(increment).u32(7);        // the frame's grid
    bytes.u16(0).real(0).u16(0).u16(0).u16(0).real(0).u16(0);  // auto-sizing
    bytes.real(0).u16(0).u16(0).u16(0).real(12).real(6);       // footnotes
    return bytes.bytes();
  };
  const std::vector<uint8_t> grid = f.bytes().u16(1).real(6).u16(2).real(14).u32(24).bytes();
  // The options come before the grid packet here, and the grid packet must still win.
  f.object(40, {{112903, f.objectHeader("Both")}, {112932, frameOptions(9)}, {10292, grid}});
  f.object(42, {{112903, f.objectHeader("Options only")}, {112932, frameOptions(9)}});
  f.object(41, {{112903, f.objectHeader("[None]")}});
  // Six words less the three applied ids give the styles 40, 42 and 41.
  OpenedInDesign opened = f.open({{112985, f.ids({40, 42, 41, 41, 41, 41})}});
  opened->styles().readObjectStyles();

  auto *objects = group(opened->dataRec->objectStyleGroup);
  ASSERT_NE(objects, nullptr);
  const VKStyle *both = VKStyleByID(objects->record.styles.get(), 40);
  const VKStyle *optionsOnly = VKStyleByID(objects->record.styles.get(), 42);
  ASSERT_NE(both, nullptr);
  ASSERT_NE(optionsOnly, nullptr);
  // 14 comes from the style's own grid packet; the 9 in its frame options is not used.
  EXPECT_DOUBLE_EQ(both->record.objectStyle.baselineGrid.BaselineFrameGridIncrement, 14);
  const VKBaselineFrameGridRec &taken = optionsOnly->record.objectStyle.baselineGrid;
  EXPECT_EQ(taken.value, 1);
  EXPECT_EQ(taken.UseCustomBaselineFrameGrid, 1);
  EXPECT_DOUBLE_EQ(taken.StartingOffsetForBaselineFrameGrid, 3);
  // Without a grid packet the increment of 9 from the frame options is taken over, along with the
  // grid's other fields.
  EXPECT_DOUBLE_EQ(taken.BaselineFrameGridIncrement, 9);
  EXPECT_EQ(taken.BaselineFrameGridColor, 7);
  EXPECT_EQ(VKStyleByID(objects->record.styles.get(), 41)->record.objectStyle.baselineGrid.value,
            0);
}

// Version-4 lists: the first id, a count of further ids, the ids and a
// position T naming the applied style.
TEST(InDesignStyles, OldListPositionNamesTheAppliedStyle) {
  struct Case {
    uint32_t position;
    int32_t applied;
  };
  // Position 1 is the second id after the count, 42. Position 5 lies beyond the two further ids
  // and gives 0. 0xFFFFFFFF is read as -1 and gives the first id, 40.
  for (const Case &c : {Case{1, 42}, Case{5, 0}, Case{0xFFFFFFFF, 40}}) {
    SCOPED_TRACE(static_cast<int32_t>(c.position));
    StylesFixture f(4);
    for (int32_t id : {40, 41, 42}) {
      // The version 4 header is shorter than the one from header: it has no preview colour, no
      // extra two bytes before the imported flag and no unique id.
      f.object(id, {{560, f.bytes()
                              .u32(0)
                              .u32(0)
                              .u32(0)
                              .u16(0)
                              .u16(0)
                              .u16(0)
                              .u16(0)
                              .string8("C" + std::to_string(id))
                              .u32(0)
                              .u32(0)
                              .bytes()}});
    }
    OpenedInDesign opened =
        f.open({{559, f.bytes().u32(40).u16(2).u32(41).u32(42).u32(c.position).bytes()}});
    opened->styles().readCharacterStyles();
    auto *characters = group(opened->dataRec->characterStyleGroup);
    ASSERT_NE(characters, nullptr);
    ASSERT_TRUE(characters->record.styles);
    // One first id and two further ones. The position word must not be read as a fourth style.
    EXPECT_EQ(characters->record.styles->count(), 3);
    EXPECT_EQ(nameOf(VKStyleByID(characters->record.styles.get(), 42)), "C42");
    EXPECT_EQ(characters->record.defaultStyleID, c.applied);
  }
}

// Three outcomes are kept apart: default groups in an old version, a missing list, which is an
// error, and an empty list, which is not.
TEST(InDesignStyles, VersionThreeGetsDefaultGroupsAndMissingListsAreReported) {
  StylesFixture f(3);
  // No list packets are given at all, yet no error is expected, because version 3 never looks for
  // these three lists.
  OpenedInDesign opened = f.open({});
  opened->styles().readTableStyles();
  opened->styles().readCellStyles();
  opened->styles().readObjectStyles();
  EXPECT_NE(opened->dataRec->tableStyleGroup, nullptr);
  EXPECT_NE(opened->dataRec->cellStyleGroup, nullptr);
  EXPECT_NE(opened->dataRec->objectStyleGroup, nullptr);
  EXPECT_TRUE(errorsOf(opened.document.get()).empty());

  // A paragraph list holding only its applied id is an empty list, not a
  // missing one.
  StylesFixture g(12);
  // One word gives 4 / 4 - 1 = 0 styles, so the reader returns an empty dictionary before it looks
  // up id 5.
  OpenedInDesign missing = g.open({{10452, g.ids({5})}});
  missing->styles().readCharacterStyles();
  missing->styles().readCellStyles();
  missing->styles().readParagraphStyles();
  auto *paragraphs = group(missing->dataRec->paragraphStyleGroup);
  ASSERT_NE(paragraphs, nullptr);
  ASSERT_TRUE(paragraphs->record.styles);
  EXPECT_EQ(paragraphs->record.styles->count(), 0);
  auto *characters = group(missing->dataRec->characterStyleGroup);
  ASSERT_NE(characters, nullptr);
  // The group exists but its dictionary is null, unlike the empty dictionary of the paragraph
  // styles above.
  EXPECT_FALSE(characters->record.styles);
  // The errors stand in the order of the calls. The paragraph list is read last and adds none; 13
  // is the number shared by all style lists.
  const std::vector<IDErrorEntry> expected = {{3, 13, "Corrupt Character Styles List"},
                                              {3, 13, "Corrupt Cell Styles List"}};
  EXPECT_EQ(errorsOf(missing.document.get()), expected);
}

// TOC styles: options by version, entries naming styles read before, the
// generated text stories and the default style after the list.
TEST(InDesignStyles, TOCStylesWithEntriesAndTextStories) {
  StylesFixture f(12);
  f.object(10, {{560, f.header("[No paragraph style]")}});
  f.object(12, {{560, f.header("Heading", 10)}});
  f.object(14, {{560, f.header("TOC title", 10)}});
  // The first packet is a count of two followed by the story ids 700 and 701, which later serve as
  // keys.
  f.object(50, {{35866, f.ids({2, 700, 701})},
                {71173, f.bytes()
                            .string8("Chapters")
                            .u16(1)
                            .u16(0)
                            .u16(1)
                            .u16(0)
                            .u32(14)
                            .string8("Contents")
                            .string8("x")
                            .u16(0)
                            .u16(1)
                            .u16(1)
                            .u16(1)
                            .string8("Heading")
                            .string8("x")
                            .u32(12)
                            .u16(2)
                            .u16(1)
                            .u16(1)
                            .u32(0)
                            .string8("\t")
                            .u32(0)
                            .u16(3)
                            .string8("y")
                            .u16(4)
                            .bytes()}});
  f.object(51, {{35866, f.ids({1, 800})}, {71191, f.ids({900})}});
  IDBytes list = f.bytes();
  // A 16-bit count of three, the three ids, then the default style. 50 appears twice because it is
  // both a listed style and the default.
  list.u16(3).u32(50).u32(51).u32(52).u32(50);
  OpenedInDesign opened = f.open({{10452, f.ids({10, 12, 14, 12})}, {71174, list.bytes()}});
  // This must come first: the TOC entries hold paragraph style ids, and the names expected below
  // come from the styles read here.
  opened->styles().readParagraphStyles();
  opened->styles().readTOCStyles();

  const VKBinaryDict *tocStyles = opened->dataRec->tocStyles;
  ASSERT_NE(tocStyles, nullptr);
  EXPECT_EQ(tocStyles->count(), 2);  // 52 has no object
  const auto *style = static_cast<const VKTOCStyle *>(tocStyles->objectForKey(50));
  ASSERT_NE(style, nullptr);
  const VKTOCStyleRec &record = style->record;
  ASSERT_NE(opened->dataRec->paragraphStyleGroup, nullptr);
  EXPECT_EQ(
      nameOf(VKStyleByID(group(opened->dataRec->paragraphStyleGroup)->record.styles.get(), 14)),
      "TOC title");
  EXPECT_EQ(std::string(record.Name->cString()), "Chapters");
  EXPECT_EQ(std::string(record.Title->cString()), "Contents");
  // The packet holds the id 14, while the record keeps the name of that style.
  EXPECT_EQ(std::string(record.TitleStyle->cString()), "TOC title");
  EXPECT_EQ(record.switches, kVKTOCIncludeHidden | kVKTOCCreateBookmarks |
                                 kVKTOCNumberedParagraphs | kVKTOCMakeAnchor);
  EXPECT_EQ(record.StoryDirection, 1);
  ASSERT_TRUE(record.entries);
  ASSERT_EQ(record.entries->count(), 1);
  const auto &entry =
      static_cast<const VKTOCStyleEntry *>(record.entries->objectAtIndex(0))->record;
  EXPECT_EQ(std::string(entry.Name->cString()), "Heading");
  EXPECT_EQ(std::string(entry.FormatStyle->cString()), "Heading");
  EXPECT_EQ(entry.Level, 2);
  EXPECT_EQ(entry.PageNumberPosition, 1);
  // The style id in the packet is 0, so no name is expected here.
  EXPECT_FALSE(entry.PageNumberStyle);
  EXPECT_EQ(std::string(entry.Separator->cString()), "\t");
  // The entry's closing fields are kept as read.
  EXPECT_EQ(entry.readerValues[0], 3);
  EXPECT_EQ(stringText(entry.readerText.get()), "y");
  EXPECT_EQ(entry.readerValues[1], 4);
  EXPECT_EQ(record.readerValue, 2);
  // The field is held as a general object, so the cast is checked and a different type fails the
  // next assertion instead of being misread.
  const auto *stories = dynamic_cast<const VKBinaryDict *>(record.readerObjects[1].get());
  ASSERT_NE(stories, nullptr);
  EXPECT_EQ(stories->count(), 2);
  // Looking up 701 shows that the stories are keyed by their own ids and not by their place in the
  // list.
  EXPECT_NE(stories->objectForKey(701), nullptr);
  // Packet 71191 replaces the stories with one entry under key 0.
  const auto *second = static_cast<const VKTOCStyle *>(tocStyles->objectForKey(51));
  ASSERT_NE(second, nullptr);
  const auto *replaced = dynamic_cast<const VKBinaryDict *>(second->record.readerObjects[1].get());
  ASSERT_NE(replaced, nullptr);
  ASSERT_EQ(replaced->count(), 1);
  // The single entry is stored under key 0, and the word from the packet becomes its second value.
  EXPECT_EQ(static_cast<const VKTOCTextStory *>(replaced->objectForKey(0))->record.values[1], 900);
  // The word after the three listed ids.
  EXPECT_EQ(opened->listExtras().defaultTOCStyle, 50);
}

}  // namespace
