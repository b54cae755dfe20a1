/*
 * Drives the style writer over a seeded document and checks the XML text it produces, attribute by
 * attribute. The cell and table tests build a document with default styles, add styles of their
 * own, write the whole styles part once, and then pick single start tags out of the text by their
 * Self value. Because the part is written from the record as it stands, styles must be added
 * before the write. The export option tests skip the document defaults and call the option writer
 * directly, setting the depth and target version by hand. Schema checks and comparisons with
 * sample packages run where the tools or samples are present.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleSupport.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/StyleTestSupport.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKObjectExportOptions.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::addStyle;
using ardix::testing::attributeNames;
using ardix::testing::startTag;
using ardix::testing::WriterWithStream;

// Stores one value of the given storage type under the id.
VKAttributeValue &put(VKStyle *style, int32_t id, int16_t type) {
  // The dictionary is made on the first value, so a style that gets no value keeps a null one. The
  // table test relies on that for its two plain styles.
  if (!style->record.attributes)
    style->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto attribute = VKRef<VKAttribute>::adopt(new VKAttribute());
  // The id goes into the value as well as into the dictionary key below, so the two agree.
  attribute->attributeValue.attributeId = id;
  attribute->attributeValue.type = type;
  style->record.attributes->setObjectForKey(attribute.get(), id, 0, 0);
  // The entry is looked up again after the insertion, so the caller fills in the value the
  // dictionary holds rather than the local object.
  return static_cast<VKAttribute *>(style->record.attributes->objectForKey(id))->attributeValue;
}
void putNumber(VKStyle *s, int32_t id, double v) {
  // The storage type and the member written go together in these helpers: a double goes in real,
  // an int32 in int32, a boolean in byte and a pair in pair.
  put(s, id, kVKAttributeTypeDouble).value.real = v;
}
void putInt(VKStyle *s, int32_t id, int32_t v) {
  put(s, id, kVKAttributeTypeInt32).value.int32 = v;
}
void putBool(VKStyle *s, int32_t id, bool v) { put(s, id, kVKAttributeTypeBoolean).value.byte = v; }
void putPair(VKStyle *s, int32_t id, int32_t a, int32_t b) {
  // The reference from put is held so that both halves land in the same stored value.
  VKAttributeValue &value = put(s, id, kVKAttributeTypeIntPair);
  value.value.pair[0] = a;
  value.value.pair[1] = b;
}

// A writer on a captured stream, with a document already filled with its defaults. The defaults
// come first because the tests take the style families, their root group ids and the None swatch
// id from the record.
struct Fixture {
  explicit Fixture(int32_t target) : subject(target) {
    VKInitDocumentDefaults(subject.record());
    VKCreateDefaultStylesAndSwatches(subject.record(), 0);
  }
  // Writes the complete styles part and hands back the captured text. Styles added after this call
  // are not in the returned string.
  std::string write() {
    subject.writer->styleWriter->writeStylesXML();
    return subject.output();
  }
  VKDocumentDataRec *record() { return subject.record(); }
  // The id of the family's root group, which the tests pass as the parent of a style that sits in
  // no subgroup.
  int32_t rootOf(VKObject *family) { return VKStyleFamily(family)->record.rootGroupID; }
  WriterWithStream subject;
};

using Names = std::vector<std::string>;

// Sets the same values at three target versions and compares the complete attribute list of the
// tag, so an extra, missing or misplaced name fails. The targets lie on both sides of the change
// at 2816.
TEST(CellTableStylesTest, CellStyleWritesItsAttributesInSchemaOrderByVersion) {
  struct Case {
    int32_t target;
    Names names;
  };
  // The tail shared by both orders. AppliedParagraphStyle is in it although the test never sets
  // one, since the writer supplies it.
  const Names common = {"AppliedParagraphStyle",
                        "TopInset",
                        "FillColor",
                        "ClipContentToCell",
                        "VerticalJustification",
                        "LeftEdgeStrokeWeight",
                        "LeftEdgeStrokeType",
                        "BottomEdgeStrokeTint",
                        "KeyboardShortcut",
                        "Name"};
  // From 2816 on, three more names stand between Self and the common tail. TopInset and
  // ClipContentToCell stay in the tail, so the single inset of 4.5 is expected under both
  // TextTopInset and TopInset.
  Names late = {"Self", "GraphicLeftInset", "TextTopInset", "ClipContentToTextCell"};
  late.insert(late.end(), common.begin(), common.end());
  Names early = {"Self"};
  early.insert(early.end(), common.begin(), common.end());
  for (const Case &test : {Case{2560, early}, Case{2816, late}, Case{3840, late}}) {
    SCOPED_TRACE(test.target);
    // A new document for each target, so that styles and output from the previous round cannot
    // leak into this one.
    Fixture fixture(test.target);
    VKObject *cells = fixture.record()->cellStyleGroup;
    VKStyle *style = addStyle(cells, 0x600, "Head cell", fixture.rootOf(cells));
    // The two halves are stored as 7 then 2 and expected as "2 7": the second one is written
    // first.
    style->record.KeyboardShortcut[0] = 7;
    style->record.KeyboardShortcut[1] = 2;
    // Added out of order: the writer orders them.
    putNumber(style, 46763, 50);                           // BottomEdgeStrokeTint
    putPair(style, 46669, kVKSolidStrokeType, 0);          // LeftEdgeStrokeType
    putNumber(style, 46661, 0.5);                          // LeftEdgeStrokeWeight
    putInt(style, 46711, 1);                               // VerticalJustification
    putBool(style, 46814, true);                           // ClipContentToCell
    putInt(style, 46653, fixture.record()->noneSwatchID);  // FillColor
    putNumber(style, 46636, 4.5);                          // TopInset
    // Set for all three targets, though the list for 2560 does not hold the name. That shows the
    // version decides, not whether the value is present.
    putNumber(style, 66672, 1);                            // GraphicLeftInset

    const std::string part = fixture.write();
    ASSERT_TRUE(ardix::testing::isWellFormed(part));
    const std::string tag = startTag(part, "Self=\"CellStyle/Head cell\"");
    EXPECT_EQ(attributeNames(tag), test.names) << tag;
    EXPECT_NE(tag.find("AppliedParagraphStyle=\"ParagraphStyle/$ID/[No paragraph style]\""),
              std::string::npos);
    EXPECT_NE(tag.find("TopInset=\"4.5\""), std::string::npos);
    // Comparing the two truths checks presence from 2816 on and absence below it in one statement.
    EXPECT_EQ(tag.find("TextTopInset=\"4.5\"") != std::string::npos, test.target >= 2816);
    EXPECT_NE(tag.find("FillColor=\"Swatch/None\""), std::string::npos);
    EXPECT_NE(tag.find("VerticalJustification=\"CenterAlign\""), std::string::npos);
    EXPECT_NE(tag.find("ClipContentToCell=\"true\""), std::string::npos);
    EXPECT_NE(tag.find("LeftEdgeStrokeType=\"StrokeStyle/$ID/Solid\""), std::string::npos);
    EXPECT_NE(tag.find("KeyboardShortcut=\"2 7\""), std::string::npos);
    // The built-in style is matched as a whole tag, closed at once, so an attribute added to it by
    // mistake would break the match.
    EXPECT_NE(
        part.find("<CellStyle Self=\"CellStyle/$ID/[None]\" AppliedParagraphStyle=\"ParagraphStyle/"
                  "$ID/[No paragraph style]\" Name=\"$ID/[None]\" />"),
        std::string::npos);
    // The schema comparison runs for the newest target alone, and just where a validator can be
    // used. An empty error text means the part conforms.
    if (test.target == 3840 && ardix::testing::canValidateSchemas()) {
      EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Styles.rnc"), "");
    }
  }
}

// Covers a style inside a group, names that need escaping, the references to region cell styles,
// and styles that set nothing. The values are put in a different order from the one expected in
// the tag.
TEST(CellTableStylesTest, TableStyleWritesNamesStrokesAndRegionCellStyles) {
  Fixture fixture(3840);
  VKDocumentDataRec *record = fixture.record();
  VKObject *cells = record->cellStyleGroup;
  addStyle(cells, 0x610, "Header", fixture.rootOf(cells));
  addStyle(cells, 0x611, "R&D <1>", fixture.rootOf(cells));  // escaped like any model text
  VKObject *tables = record->tableStyleGroup;
  // The id 0x620 is the parent given to the next style, so "Grids" becomes the first part of that
  // style's path.
  addStyle(tables, 0x620, "Grids", fixture.rootOf(tables), true);
  // The name holds a colon of its own, which must stay distinct from the colon that joins group
  // and style.
  VKStyle *style = addStyle(tables, 0x621, "Grid:Main", 0x620);
  // Two regions get 0 here and are expected to differ: the right column gives "n", the body gives
  // the built-in None cell style.
  putInt(style, 66644, 0);       // RightColumnRegionCellStyle
  putInt(style, 66642, 0);       // BodyRegionCellStyle
  putInt(style, 66640, 0x610);   // HeaderRegionCellStyle
  putInt(style, 46717, 2);       // StartRowFillCount
  putNumber(style, 46681, 1.5);  // TopBorderStrokeWeight
  putInt(style, 66574, 2);       // StrokeOrder
  putNumber(style, 46636, 3);    // TopInset (text cell)
  // Two styles without a dictionary keep their own names.
  addStyle(tables, 0x630, "Plain A", fixture.rootOf(tables));
  addStyle(tables, 0x631, "Plain B", fixture.rootOf(tables));

  const std::string part = fixture.write();
  ASSERT_TRUE(ardix::testing::isWellFormed(part));
  // In Self both colons turn into %3a, the one after the group as well as the one in the name.
  const std::string tag = startTag(part, "Self=\"TableStyle/Grids%3aGrid%3aMain\"");
  ASSERT_FALSE(tag.empty()) << part;
  // TextTopInset comes right after Self although its value was put last, and both keyboard
  // shortcuts appear without having been set.
  EXPECT_EQ(attributeNames(tag),
            (Names{"Self", "TextTopInset", "ExtendedKeyboardShortcut", "Name", "StrokeOrder",
                   "TopBorderStrokeWeight", "StartRowFillCount", "HeaderRegionCellStyle",
                   "RightColumnRegionCellStyle", "BodyRegionCellStyle", "KeyboardShortcut"}))
      << tag;
  // In Name the joining colon is %3a while the style's own colon is escaped with a backslash, so
  // the path can still be split.
  EXPECT_NE(tag.find("Name=\"Grids%3aGrid\\:Main\""), std::string::npos) << tag;
  EXPECT_NE(tag.find("StrokeOrder=\"ColumnOnTop\""), std::string::npos);
  EXPECT_NE(tag.find("HeaderRegionCellStyle=\"CellStyle/Header\""), std::string::npos);
  EXPECT_NE(tag.find("RightColumnRegionCellStyle=\"n\""), std::string::npos);
  EXPECT_NE(tag.find("BodyRegionCellStyle=\"CellStyle/$ID/[None]\""), std::string::npos);
  EXPECT_NE(
      part.find(
          "<TableStyle Self=\"TableStyle/$ID/[Basic Table]\" ExtendedKeyboardShortcut=\"0 0 0\" "
          "Name=\"$ID/[Basic Table]\""),
      std::string::npos);
  // Without a dictionary there is nothing between Name and KeyboardShortcut, and both shortcuts
  // are written as zeros.
  EXPECT_NE(
      part.find("Self=\"TableStyle/Plain A\" ExtendedKeyboardShortcut=\"0 0 0\" Name=\"Plain A\" "
                "KeyboardShortcut=\"0 0\">"),
      std::string::npos);
  EXPECT_NE(part.find("Self=\"TableStyle/Plain B\""), std::string::npos);
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Styles.rnc"), "");
  }
}

// The default cell and table styles of a new document carry the attribute
// names, in order, of the same styles in packages written by InDesign at
// each package's version.
TEST(CellTableStylesTest, DefaultStylesMatchPackagesWrittenByInDesign) {
  const auto packages = ardix::testing::inDesignStylesPackages();
  if (packages.empty()) GTEST_SKIP() << "the sample folder is absent";
  for (const auto &package : packages) {
    SCOPED_TRACE(package.name);
    // The document is written at the package's own version, since the attribute lists differ
    // between versions.
    Fixture fixture(package.target);
    const std::string part = fixture.write();
    for (const char *marker :
         {"Self=\"CellStyle/$ID/[None]\"", "Self=\"TableStyle/$ID/[No table style]\"",
          "Self=\"TableStyle/$ID/[Basic Table]\""}) {
      SCOPED_TRACE(marker);
      const std::string expected = startTag(package.styles, marker);
      // A package without this style ends the test here, as there would be no list to compare
      // with.
      ASSERT_FALSE(expected.empty());
      // Every attribute written is the package's, in its order; attributes
      // the new document's defaults lack are printed.
      std::string missing;
      EXPECT_EQ(ardix::testing::firstNameOutOfOrder(attributeNames(startTag(part, marker)),
                                                    attributeNames(expected), &missing),
                "")
          << "out of order or not in the package";
      if (!missing.empty())
        std::cout << package.name << " " << marker << " lacks:" << missing << "\n";
    }
  }
}

}  // namespace

namespace {

// Export options by target version: the attributes of 9.0 only, the EPUB
// group from 10.0, and the defaults of a record that was never set.
TEST(ObjectExportOptionTest, WritesVersionListsAndDefaults) {
  struct Case {
    int32_t target;
    bool nineOnly;
    bool epub;
  };
  // One target below 9.0, 9.0 itself (2304 is 9 * 256), 10.0 and 15.0, so that each boundary in
  // the list is crossed.
  for (const Case &test : {Case{2048, false, false}, Case{2304, true, false},
                           Case{2560, false, true}, Case{3840, false, true}}) {
    SCOPED_TRACE(test.target);
    WriterWithStream subject(test.target);
    auto unset = VKRef<VKObjectExportOptions>::adopt(new VKObjectExportOptions());
    unset->record.resolution = 72;  // ignored: the record was never set
    subject.writer->depth = 0;
    subject.writer->styleWriter->writeObjectExportOption(unset.get());
    const std::string part = subject.output();
    ASSERT_TRUE(ardix::testing::isWellFormed(part)) << part;
    const std::string tag = startTag(part, "<ObjectExportOption");
    const Names names = attributeNames(tag);
    EXPECT_NE(tag.find("ImageExportResolution=\"Ppi300\""), std::string::npos) << tag;
    EXPECT_NE(tag.find("JPEGOptionsQuality=\"High\""), std::string::npos);
    EXPECT_NE(tag.find("AltTextSourceType=\"SourceXMLStructure\""), std::string::npos);
    // The two older image attributes are expected up to 9.0 and must be gone from 10.0 on.
    EXPECT_EQ(tag.find("CustomImageConversion=\"false\"") != std::string::npos,
              test.target <= 2304);
    EXPECT_EQ(tag.find("CustomImageSizeOption") != std::string::npos, test.target <= 2304);
    // A value the schemas know (they have no "SizeRelativeToPageWidth").
    if (test.target <= 2304) {
      EXPECT_NE(tag.find("CustomImageSizeOption=\"SizeRelativeToTextFlow\""), std::string::npos);
    }
    // At 9.0 UseOriginalImage ends the tag, because the EPUB group that could follow it starts at
    // 10.0.
    EXPECT_EQ(!names.empty() && names.back() == "UseOriginalImage", test.nineOnly);
    EXPECT_EQ(tag.find("EpubType=\"$ID/\"") != std::string::npos, test.epub);
    // The EPUB group changes place between versions: it leads the tag at 2560 and ends it at 3840.
    if (test.target == 2560) EXPECT_EQ(names.front(), "EpubType");
    if (test.target == 3840) EXPECT_EQ(names.back(), "PreserveAppearanceFromLayout");
    // Empty texts are expected as the bare "$ID/" prefix, not as empty attributes.
    EXPECT_NE(part.find("<AltMetadataProperty NamespacePrefix=\"$ID/\" PropertyPath=\"$ID/\" />"),
              std::string::npos);
  }
}

// Items without options share the bytes made for the first at the same depth
// and target version; each matches the element written afresh.
TEST(ObjectExportOptionTest, ItemsWithoutOptionsWriteTheElementOfTheirDepthAndVersion) {
  // One writer serves all rounds, so the bytes it keeps for one depth and version are still there
  // when the next asks.
  WriterWithStream subject;
  auto written = [&](bool kept, int32_t depth, int32_t target) {
    // The output is taken before the capture is cleared, so the text returned below belongs to
    // this call alone.
    subject.output();
    subject.stream->captured.clear();
    subject.writer->targetVersion = target;
    subject.writer->depth = depth;
    if (kept) {
      subject.writer->styleWriter->writeObjectExportOption(nullptr);
    } else {
      subject.writer->styleWriter->writeObjectExportOptionElement(nullptr);
    }
    // The depth after the call is part of the result, so a kept write that leaves the depth
    // different from a fresh one also fails.
    return subject.output() + "|" + std::to_string(subject.writer->depth);
  };
  // Depth and version each change while the other stays, and the pair 1 and 3840 comes back later,
  // when its bytes have already been kept.
  for (const auto &[depth, target] : {std::pair{1, 3840}, std::pair{3, 3840}, std::pair{1, 2304},
                                      std::pair{1, 3840}, std::pair{3, 2304}}) {
    SCOPED_TRACE(std::to_string(depth) + " " + std::to_string(target));
    EXPECT_EQ(written(true, depth, target), written(false, depth, target));
  }
  // Guards against a key that ignores the version: the same depth at two versions must give
  // different text.
  EXPECT_NE(written(true, 1, 3840), written(true, 1, 2304));
}

}  // namespace
