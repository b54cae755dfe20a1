/*
 * Checks the XML that the swatch writer puts out for colours, tints, gradients, inks, stroke
 * styles, colour groups and colour settings. Apart from one, the tests work on a document record
 * set up by hand: they fill its dictionaries, call a writing method and search the text caught by
 * the stream behind the writer. The other one reads an InDesign document and compares the result
 * with its IDML twin. Text gathers in the stream from call to call, so a test that writes twice
 * has to cut off what the first call gave. Names from colorReferenceName are held against the Self
 * attributes, since a reference that matches no element would point nowhere.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/indesign/testing/InDesignTestDocuments.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::attributeAfter;
using ardix::testing::countOf;
using ardix::testing::isWellFormed;
using ardix::testing::WriterWithStream;

// Every value of the attribute name in the text, in order.
std::vector<std::string> attributeValues(const std::string &text, const char *name) {
  std::vector<std::string> values;
  // The leading space and the closing =" make the whole attribute name match: a search for Name
  // skips SomeName="x". Values come back as they stand in the text, with entities such as &amp;
  // still escaped.
  const std::string key = std::string(" ") + name + "=\"";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const size_t start = at + key.size();
    values.push_back(text.substr(start, text.find('"', start) - start));
  }
  return values;
}

// The unnamed colours of Graphic.xml, in order.
std::vector<std::string> unnamedColours(const std::string &part) {
  std::vector<std::string> colours;
  // Only the prefix tells an unnamed colour, whose Self is u and its id in hexadecimal, from a
  // named one. A colour called "umber" would be counted too, so names in these tests must not
  // begin with a small u.
  for (const std::string &self : attributeValues(part, "Self"))
    if (self.rfind("Color/u", 0) == 0) colours.push_back(self);
  return colours;
}

// Gives each test a writer on a fresh document record that has no swatches yet. A test adds what
// it needs to the record first and calls graphic() after that.
class GraphicTest : public ::testing::Test {
 protected:
  VKDocumentDataRec *record() { return fixture.record(); }

  // Makes the swatch dictionary at the first call and files the colour under its id. A null name
  // leaves Name unset, which is what makes a colour unnamed here. The returned pointer is not
  // owned by the caller: it lives as long as the dictionary holds the colour, and tests use it to
  // turn the plain colour into a tint, gradient or mixed ink before writing.
  VKColorData *addColor(int32_t colorID, const char *name) {
    if (record()->swatches == nullptr) record()->swatches = new VKBinaryDict();
    VKRef<VKColorData> color = VKRef<VKColorData>::adopt(new VKColorData());
    color->record.colorID = colorID;
    color->record.Model = 1;
    color->record.Space = 1;
    color->record.AlternateSpace = 4;
    // With this creator an unnamed colour is written as a colour. Tests that want a pasted smooth
    // shade set the field to 0 afterwards.
    color->record.SwatchCreatorID = 7937;
    if (name) color->record.Name = VKRef<VKString>::adopt(new VKString(name));
    record()->swatches->setObjectForKey(color.get(), colorID, 0, 0);
    return color.get();
  }

  std::string graphic() {
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a string. On failure the test goes on with whatever text
    // was written.
    EXPECT_EQ(fixture.writer->swatchWriter->writeGraphicXML(), 0);
    return fixture.output();
  }

  WriterWithStream fixture;
};

TEST_F(GraphicTest, WithoutDictionariesWritesTheFixedInksShadeStrokeStylesAndNone) {
  const std::string part = graphic();
  EXPECT_TRUE(isWellFormed(part));
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Graphic.rnc"), "");
  }
  EXPECT_EQ(countOf(part, "<Ink "), 4u);
  EXPECT_NE(
      part.find("<Ink Self=\"Ink/$ID/Process Black\" Name=\"$ID/Process Black\" Angle=\"45\""),
      std::string::npos);
  // The cut runs from the first stroke style to the end of the part, so the count of 18 also shows
  // that no other element with a Self follows them. Without any stroke style, substr would throw.
  const std::vector<std::string> strokes =
      attributeValues(part.substr(part.find("<StrokeStyle")), "Self");
  // Fatal, because front() and back() on an empty vector are undefined.
  ASSERT_EQ(strokes.size(), 18u);
  EXPECT_EQ(strokes.front(), "StrokeStyle/$ID/Triple_Stroke");
  EXPECT_EQ(strokes.back(), "StrokeStyle/$ID/Solid");
  EXPECT_EQ(countOf(part, "<PastedSmoothShade "), 1u);
  EXPECT_NE(part.find("AAAAAUBv4AAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="), std::string::npos);
  // Styles refer to the None swatch whether or not the document has colours.
  EXPECT_EQ(countOf(part, "<Swatch Self=\"Swatch/None\""), 1u);
  // The process black that styles name stands in for the missing colours.
  EXPECT_EQ(countOf(part, "<Color "), 1u);
  EXPECT_EQ(countOf(part, "<Color Self=\"Color/Black\""), 1u);
  // The end tag is exactly 16 characters long, so nothing, not even a line break, may follow it.
  EXPECT_EQ(part.substr(part.size() - 16), "</idPkg:Graphic>");
}

// A colour and a tint get the same label, since they are written as different elements and both
// must turn from an empty element into one with content. The ampersand in the value shows that
// label texts are escaped.
TEST_F(GraphicTest, SwatchesWithALabelHoldItInTheirProperties) {
  VKColorData *orange = addColor(12, "Orange");
  VKColorData *tint = addColor(20, nullptr);
  // A base colour id is what makes this swatch a tint; it is then written as a Tint element that
  // refers to Orange.
  tint->record.baseColorID = 12;
  tint->record.tint = 40;
  for (VKColorData *swatch : {orange, tint}) {
    auto pair = VKRef<VKKeyValue>::adopt(new VKKeyValue());
    pair->record.Key = VKRef<VKString>::adopt(new VKString("use"));
    pair->record.Value = VKRef<VKString>::adopt(new VKString("brand & print"));
    // Each swatch gets an array of its own, so the two labels counted below come from two separate
    // lists.
    swatch->record.label = VKRef<VKArray>::adopt(new VKArray());
    swatch->record.label->addObject(pair.get());
  }
  addColor(13, "Plain");

  const std::string part = graphic();
  ASSERT_TRUE(isWellFormed(part)) << part;
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Graphic.rnc"), "") << part;
  }
  // Begins with the end of the start tag and stops right before the end tag. Finding it joined to
  // </Color> or </Tint> therefore proves that the properties are the element's whole content.
  const std::string label =
      ">\n\t\t<Properties>\n\t\t\t<Label>\n\t\t\t\t<KeyValuePair Key=\"use\" "
      "Value=\"brand &amp; print\" />\n\t\t\t</Label>\n\t\t</Properties>\n\t";
  EXPECT_NE(part.find(label + "</Color>"), std::string::npos) << part;
  EXPECT_NE(part.find(label + "</Tint>"), std::string::npos) << part;
  EXPECT_EQ(countOf(part, "<Label>"), 2u);
  // A swatch without a label stays an empty element.
  const size_t plain = part.find("Self=\"Color/Plain\"");
  ASSERT_NE(plain, std::string::npos);
  // Takes the three characters that end at the first > after the Self. A swatch with content would
  // give a quote before the > instead of the space and slash.
  EXPECT_EQ(part.substr(part.find('>', plain) - 2, 3), " />");
}

TEST_F(GraphicTest, CustomStrokeStylesAreWrittenAndReferencedByName) {
  record()->customStrokeStyles = new VKBinaryDict();
  // Stores a style the way the writer reads it: the name in the first member and the lengths in
  // the second, as raw doubles. {4, 2} becomes 16 bytes, so the number of values follows from the
  // byte length alone.
  auto addStyle = [&](int32_t id, int32_t kind, const char *name, std::vector<double> values) {
    auto style = VKRef<VKCustomStroke>::adopt(new VKCustomStroke());
    style->record.Self = id;
    style->record.kind = kind;
    style->record.members[0] = VKRef<VKObject>::adopt(new VKString(name));
    style->record.members[1] = VKRef<VKObject>::adopt(
        new VKData(values.data(), static_cast<int64_t>(values.size() * sizeof(double))));
    // Set on every style, though not every kind writes them: the dashed style shows both this and
    // the end cap, the dotted one only the corner adjustment and the striped one neither.
    style->record.StrokeCornerAdjustment = 3;
    style->record.EndCap = 1;
    record()->customStrokeStyles->setObjectForKey(style.get(), id, 0, 0);
  };
  addStyle(20, kVKDashedStrokeStyle, "Dash: 4/2", {4, 2});
  addStyle(21, kVKDottedStrokeStyle, "Dots", {1, 3});
  addStyle(22, kVKStripedStrokeStyle, "Bands", {0, 25, 75, 100});
  // A kind the writer has no element for; the whole style must be left out rather than written
  // under a wrong element name.
  addStyle(23, 12345, "Unknown kind", {1});
  const std::string part = graphic();
  EXPECT_TRUE(isWellFormed(part));
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Graphic.rnc"), "");
  }
  // The colon of the name becomes %3a in Self, while Name keeps the text as it is. References have
  // to use the escaped form to find the element.
  EXPECT_NE(part.find("<DashedStrokeStyle Self=\"DashedStrokeStyle/Dash%3a 4/2\" DashArray=\"4 2\" "
                      "StrokeCornerAdjustment=\"DashesAndGaps\" EndCap=\"RoundEndCap\" "
                      "Name=\"Dash: 4/2\" />"),
            std::string::npos)
      << part;
  EXPECT_NE(part.find("<DottedStrokeStyle Self=\"DottedStrokeStyle/Dots\" DotArray=\"1 3\" "
                      "StrokeCornerAdjustment=\"DashesAndGaps\" Name=\"Dots\" />"),
            std::string::npos);
  EXPECT_NE(part.find("<StripedStrokeStyle Self=\"StripedStrokeStyle/Bands\" "
                      "StripeArray=\"0 25 75 100\" Name=\"Bands\" />"),
            std::string::npos);
  EXPECT_EQ(part.find("Unknown kind"), std::string::npos);

  // The value writer builds its references apart from the elements above, so both must give the
  // same prefix for the kind and the same escaping.
  IDMLValueWriter &values = *fixture.writer->valueWriter;
  EXPECT_EQ(values.strokeStyleName(kVKCustomStrokeTypeID, 20), "DashedStrokeStyle/Dash%3a 4/2");
  EXPECT_EQ(values.strokeStyleName(kVKCustomStrokeTypeID, 22), "StripedStrokeStyle/Bands");
  // A style the document does not hold stands as solid.
  EXPECT_EQ(values.strokeStyleName(kVKCustomStrokeTypeID, 99), "StrokeStyle/$ID/Solid");
}

// Puts together the cases in which two swatches could end up with the same Self, or a reference
// could differ from the element: a repeated name, no name, tints of one base and a gradient.
TEST_F(GraphicTest, EveryReferencedSwatchHasOneElementWithTheSameSelf) {
  addColor(10, "Spot");
  addColor(11, "Spot");  // the same name again
  addColor(0x1234, nullptr);
  addColor(13, "Undocumented")->record.SwatchCreatorID = 0;
  addColor(12, "Orange")->record.alternateColorValueCount = 0;
  VKColorData *lightTint = addColor(20, nullptr);
  lightTint->record.baseColorID = 12;
  // 37.2 and 37.9 on the same base share the whole part 37. If the Self were made from the base
  // and the truncated percentage, the two tints would collide.
  lightTint->record.tint = 37.2;
  VKColorData *darkTint = addColor(21, nullptr);
  darkTint->record.baseColorID = 12;
  darkTint->record.tint = 37.9;
  VKColorData *gradient = addColor(26, nullptr);
  // The flag makes this swatch a gradient, and type 2 comes out as Radial below.
  gradient->record.flags = kVKColorRecordGradient;
  gradient->record.Type = 2;
  gradient->record.gradientStops = VKRef<VKArray>::adopt(new VKArray());
  // 0.05 and 0.95 lie outside the range a midpoint may have, to show that the writer limits them
  // at both ends.
  const double midpoints[] = {0.5, 0.05, 0.95};
  for (double midpoint : midpoints) {
    VKRef<VKGradientStop> stop = VKRef<VKGradientStop>::adopt(new VKGradientStop());
    // The stops use a tint, not a plain colour, so StopColor must carry the tint's reference.
    stop->record.colorID = 21;
    stop->record.Midpoint = midpoint;
    gradient->record.gradientStops->addObject(stop.get());
  }

  const std::string part = graphic();
  ASSERT_TRUE(isWellFormed(part));
  const std::vector<std::string> selves = attributeValues(part, "Self");
  // A set drops repeated values, so equal sizes mean that no Self occurs twice anywhere in the
  // part.
  EXPECT_EQ(std::set<std::string>(selves.begin(), selves.end()).size(), selves.size());
  IDMLWriter &writer = *fixture.writer;
  for (int32_t colorID : {10, 11, 0x1234, 13, 12, 20, 21, 26}) {
    SCOPED_TRACE(colorID);
    const std::string reference = writer.swatchWriter->colorReferenceName(colorID);
    // The closing quote is part of the search, so a longer Self that merely begins with the
    // reference does not count.
    EXPECT_EQ(countOf(part, "Self=\"" + reference + "\""), 1u);
  }
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(10), "Color/Spot");
  // The first colour with a name keeps it; the second has to take another Self. Which one is left
  // open here, as the loop above has already shown that it matches its element.
  EXPECT_NE(writer.swatchWriter->colorReferenceName(11), "Color/Spot");
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(0x1234), "Color/u1234");
  EXPECT_EQ(attributeAfter(part, "Self=\"Color/u1234\"", "Name"), "$ID/");
  EXPECT_NE(writer.swatchWriter->colorReferenceName(20),
            writer.swatchWriter->colorReferenceName(21));
  EXPECT_EQ(attributeAfter(part, "<Tint ", "BaseColor"), "Color/Orange");
  // Id 26 is 1a in hexadecimal.
  EXPECT_EQ(writer.swatchWriter->colorReferenceName(26), "Gradient/u1a");
  EXPECT_EQ(attributeAfter(part, "<Gradient ", "Type"), "Radial");

  // Cutting out the stops keeps the attributes of the gradient and its neighbours from mixing with
  // those of the stops.
  const size_t stopsStart = part.find("<GradientStop");
  const std::string stops = part.substr(stopsStart, part.find("</Gradient>") - stopsStart);
  EXPECT_EQ(attributeValues(stops, "Self"),
            (std::vector<std::string>{"u1aGradientStop0", "u1aGradientStop1", "u1aGradientStop2"}));
  // Three stops give only two midpoints: the one with 0.5, the first stop, writes none. 0.05 is 5
  // percent and is raised to 13; 0.95 is 95 percent and is lowered to 87.
  EXPECT_EQ(attributeValues(stops, "Midpoint"), (std::vector<std::string>{"13", "87"}));
  EXPECT_EQ(attributeAfter(stops, "", "StopColor"), writer.swatchWriter->colorReferenceName(21));

  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Graphic.rnc"), "");
  }
}

// InDesign and IDML sources keep their pasted smooth shades as nameless
// swatches; each is written once, as the shade it is, never as an unnamed
// colour beside it.
TEST_F(GraphicTest, PastedSmoothShadesAreNoColours) {
  record()->documentType = kVKDocumentTypeInDesign;
  // Keeps its creator and so stays a colour. It is the single unnamed Color expected below, and
  // shows that a missing name alone does not make a shade.
  addColor(0x7f, nullptr);
  VKColorData *withContents = addColor(0x82, nullptr);
  withContents->record.SwatchCreatorID = 0;
  withContents->record.nativeData = VKRef<VKData>::adopt(new VKData("ABC", 3));
  VKColorData *bare = addColor(0x83, nullptr);
  bare->record.SwatchCreatorID = 0;
  // Both shades are also listed as reference values, and must still come out once each.
  record()->swatchReferenceValues[0] = 0x82;
  record()->swatchReferenceValues[1] = 0x83;

  const std::string part = graphic();
  ASSERT_TRUE(isWellFormed(part));
  EXPECT_EQ(countOf(part, "<Color Self=\"Color/u"), 1u);
  // Two in all, so the fixed shade that a document without dictionaries gets is not added to the
  // document's own.
  EXPECT_EQ(countOf(part, "<PastedSmoothShade "), 2u);
  EXPECT_EQ(attributeAfter(part, "Self=\"PastedSmoothShade/u82\"", "ContentsType"),
            "ConstantShade");
  EXPECT_EQ(countOf(part, "Self=\"PastedSmoothShade/u83\""), 1u);
  EXPECT_EQ(fixture.writer->swatchWriter->colorReferenceName(0x83), "PastedSmoothShade/u83");
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Graphic.rnc"), "");
  }
}

// With the reader's list of swatches in use, a colour without a name that
// nothing uses is left out, as InDesign's own export does; one that is used,
// that a tint, gradient stop, colour group or text default builds on, or
// that has a name stays. Without the list every colour is written.
TEST_F(GraphicTest, UnnamedColoursNothingUsesAreLeftOut) {
  record()->documentType = kVKDocumentTypeInDesign;
  addColor(0x70, nullptr);                              // listed as used
  addColor(0x71, nullptr);                              // unused
  addColor(0x72, nullptr)->record.SwatchCreatorID = 0;  // an unused shade
  addColor(0x73, nullptr);                              // a tint's base
  addColor(0x74, nullptr);                              // a gradient stop
  addColor(0x75, nullptr);                              // in a colour group
  addColor(0x76, nullptr);                              // a text default's fill
  addColor(0x77, "Named");                              // unused, but named
  // The tint itself is not listed as used, and still its base 0x73 has to stay, or its BaseColor
  // would refer to nothing.
  addColor(0x80, nullptr)->record.baseColorID = 0x73;
  VKColorData *gradient = addColor(0x81, nullptr);
  gradient->record.flags = kVKColorRecordGradient;
  gradient->record.gradientStops = VKRef<VKArray>::adopt(new VKArray());
  auto stop = VKRef<VKGradientStop>::adopt(new VKGradientStop());
  stop->record.colorID = 0x74;
  gradient->record.gradientStops->addObject(stop.get());
  record()->colorGroups = new VKBinaryDict();
  auto group = VKRef<VKColorGroup>::adopt(new VKColorGroup());
  group->record.Self = 0x90;
  group->record.swatchItems = VKRef<VKArray>::adopt(new VKArray());
  // The group holds the swatch object itself, not its id, so this must be the very object in the
  // dictionary.
  group->record.swatchItems->addObject(record()->swatches->objectForKey(0x75));
  record()->colorGroups->setObjectForKey(group.get(), 0x90, 0, 0);
  record()->textDefaults = new VKBinaryDict();
  auto fill = VKRef<VKAttribute>::adopt(new VKAttribute());
  fill->attributeValue.attributeId = 1;
  fill->attributeValue.type = kVKAttributeTypeInt32;
  // A default keeps its swatch as a plain integer value, here with attribute id 1. The writer has
  // to know which attributes mean a swatch to see that 0x76 is needed.
  fill->attributeValue.value.int32 = 0x76;
  record()->textDefaults->setObjectForKey(fill.get(), 1, 0, 0);
  // One entry is enough to put the list in use; without it the unused 0x71 would be written as
  // well, as the next test shows.
  VKAddUniqueID(record(), &record()->usedSwatchIDs, 0x70);

  const std::string part = graphic();
  ASSERT_TRUE(isWellFormed(part));
  // The order is that of the dictionary. The unused 0x71 and the shade 0x72 are gone, and the tint
  // 0x80 and the gradient 0x81 do not show up because they are no Color elements.
  EXPECT_EQ(unnamedColours(part), (std::vector<std::string>{"Color/u70", "Color/u73", "Color/u74",
                                                            "Color/u75", "Color/u76"}));
  EXPECT_EQ(countOf(part, "Self=\"Color/Named\""), 1u);
}

// Uses the same id 0x71 that is dropped above. Here nothing has been added to the list of used
// swatches, so nobody can tell that the colour is unused, and it must stay.
TEST(UnnamedColoursTest, WithoutAUsedListEveryColourIsWritten) {
  WriterWithStream fixture;
  VKDocumentDataRec *record = fixture.record();
  record->documentType = kVKDocumentTypeInDesign;
  record->swatches = new VKBinaryDict();
  auto color = VKRef<VKColorData>::adopt(new VKColorData());
  color->record.colorID = 0x71;
  color->record.SwatchCreatorID = 7937;
  record->swatches->setObjectForKey(color.get(), 0x71, 0, 0);
  ASSERT_EQ(fixture.writer->swatchWriter->writeGraphicXML(), 0);
  EXPECT_EQ(countOf(fixture.output(), "Self=\"Color/u71\""), 1u);
}

// InDesign's export of simpleidml-article-1photo.indd (its IDML twin) keeps
// three unnamed colours; the document holds four more that nothing uses.
TEST(UnnamedColoursTest, AnInDesignDocumentKeepsTheUnnamedColoursOfItsTwin) {
  const std::filesystem::path indd =
      ardix::testing::corpusFile("indd/simpleidml-article-1photo.indd");
  const std::filesystem::path idml =
      ardix::testing::corpusFile("idml/simpleidml-article-1photo.idml");
  ARDIX_REQUIRE_SHARED(indd);
  if (ardix::testing::toolOutput("command -v unzip").empty())
    GTEST_SKIP() << "unzip is not installed";
  // With -p, unzip sends the part to standard output and leaves no file behind.
  const std::string twin =
      ardix::testing::toolOutput("unzip -p '" + idml.string() + "' Resources/Graphic.xml");
  // Should unzip give nothing, both lists could be empty and the comparison at the end would pass
  // without having compared anything.
  ASSERT_FALSE(unnamedColours(twin).empty());

  std::ifstream file(indd, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being read as the
  // declaration of a function.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  ardix::testing::OpenedInDesign opened = ardix::testing::openInDesign(bytes);
  ASSERT_EQ(opened->read(), 0);
  auto writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(opened.document.get(), 0, nullptr));
  // The writer's output takes over the reference; the bare pointer is kept only to read the
  // captured text and is valid as long as the writer holds the stream.
  auto *stream = new ardix::testing::CapturingOutputStream();
  writer->output.open(VKRef<VKOutputStream>::adopt(stream));
  ASSERT_EQ(writer->swatchWriter->writeGraphicXML(), 0);
  // Output may still be waiting in the writer's buffer, so it must be flushed before captured is
  // read.
  writer->flush();
  EXPECT_EQ(unnamedColours(stream->captured), unnamedColours(twin));
}

// Runs the same document twice, with only the document type changed. A swatch named "Cyan" is in
// the way of the process swatch a converted document gets, but is an ordinary colour in an
// InDesign one.
TEST(ProcessSwatchesTest, AConvertedDocumentGetsThemAnInDesignOneKeepsItsColours) {
  for (uint32_t documentType : {kVKDocumentTypePDF, kVKDocumentTypeInDesign}) {
    SCOPED_TRACE(documentType);
    WriterWithStream subject;
    VKDocumentDataRec *data = subject.record();
    data->documentType = documentType;
    data->swatches = new VKBinaryDict();
    VKRef<VKColorData> cyan = VKRef<VKColorData>::adopt(new VKColorData());
    cyan->record.colorID = 30;
    cyan->record.Name = VKRef<VKString>::adopt(new VKString("Cyan"));
    cyan->record.SwatchCreatorID = 7937;
    auto label = VKRef<VKArray>::adopt(new VKArray());
    auto pair = VKRef<VKKeyValue>::adopt(new VKKeyValue());
    pair->record.Key = VKRef<VKString>::adopt(new VKString("ink"));
    pair->record.Value = VKRef<VKString>::adopt(new VKString("spot"));
    label->addObject(pair.get());
    cyan->record.label = label;
    data->swatches->setObjectForKey(cyan.get(), 30, 0, 0);

    ASSERT_EQ(subject.writer->swatchWriter->writeGraphicXML(), 0);
    const std::string part = subject.output();
    if (documentType == kVKDocumentTypePDF) {
      // Fatal, because index 1 is read below. The swatch under id 30 has become process cyan, so
      // whatever refers to 30 now gets that, and the old colour has moved to a new second entry.
      ASSERT_EQ(data->swatches->count(), 2);
      EXPECT_EQ(subject.writer->swatchWriter->colorReferenceName(30), "Color/C=100 M=0 Y=0 K=0");
      const auto *moved = static_cast<VKColorData *>(data->swatches->objectAtIndex(1));
      EXPECT_TRUE(moved->record.Name->isEqualToCString("Cyan"));
      EXPECT_EQ(countOf(part, "Self=\"Color/Cyan\""), 1u);
      // The label goes with the old name; the process swatch has none.
      EXPECT_EQ(moved->record.label.get(), label.get());
      // The object made above still stands for id 30, so its label must be gone, or both swatches
      // would carry it.
      EXPECT_EQ(cyan->record.label.get(), nullptr);
      EXPECT_EQ(countOf(part, "<Label>"), 1u);
    } else {
      EXPECT_EQ(data->swatches->count(), 1);
      EXPECT_EQ(subject.writer->swatchWriter->colorReferenceName(30), "Color/Cyan");
    }
  }
}

TEST_F(GraphicTest, InksAndMixedInksNameTheirInks) {
  record()->inks = new VKBinaryDict();
  // A built-in ink gets $ID/ before its name in Self, as in Ink/$ID/Process Cyan, while the other
  // is written as Ink/PANTONE 300 C.
  auto addInk = [&](int32_t inkID, const char *name, bool process) {
    VKRef<VKInk> ink = VKRef<VKInk>::adopt(new VKInk());
    ink->record.Self = inkID;
    ink->record.Name = VKRef<VKString>::adopt(new VKString(name));
    ink->record.builtIn = process ? 1 : 0;
    ink->record.Frequency = 150;
    ink->record.NeutralDensity = 0.5;
    record()->inks->setObjectForKey(ink.get(), inkID, 0, 0);
  };
  addInk(1, "Process Cyan", true);
  addInk(2, "PANTONE 300 C", false);
  // A labelled ink keeps its label in its properties.
  auto label = VKRef<VKArray>::adopt(new VKArray());
  auto pair = VKRef<VKKeyValue>::adopt(new VKKeyValue());
  pair->record.Key = VKRef<VKString>::adopt(new VKString("use"));
  pair->record.Value = VKRef<VKString>::adopt(new VKString("logo"));
  label->addObject(pair.get());
  // Retained rather than adopted, since the local variable keeps a reference of its own to the
  // same array.
  static_cast<VKInk *>(record()->inks->objectForKey(2))->record.attachment =
      VKRef<VKObject>::retain(label.get());
  VKColorData *mixed = addColor(40, "Mix");
  mixed->record.Space = 3;
  mixed->record.mixedInks = VKRef<VKArray>::adopt(new VKArray());
  // The tints are fractions that come out as percentages. Ink 99 is not in the dictionary, to show
  // what an unknown ink turns into.
  const struct {
    int32_t inkID;
    double tint;
  } components[] = {{1, 0.5}, {2, 0.25}, {99, 0.1}};
  for (const auto &component : components) {
    VKRef<VKMixedInkInfo> info = VKRef<VKMixedInkInfo>::adopt(new VKMixedInkInfo());
    info->record.inkID = component.inkID;
    info->record.tint = component.tint;
    mixed->record.mixedInks->addObject(info.get());
  }

  const std::string part = graphic();
  ASSERT_TRUE(isWellFormed(part));
  EXPECT_EQ(attributeAfter(part, "<Ink ", "Self"), "Ink/$ID/Process Cyan");
  EXPECT_EQ(countOf(part, "<Ink Self=\"Ink/PANTONE 300 C\" Name=\"PANTONE 300 C\""), 1u);
  const size_t spot = part.find("<Ink Self=\"Ink/PANTONE 300 C\"");
  const std::string labelled = part.substr(spot, part.find("</Ink>", spot) - spot);
  EXPECT_NE(labelled.find("\"Normal\">"), std::string::npos) << labelled;
  EXPECT_NE(labelled.find("<Properties>"), std::string::npos) << labelled;
  EXPECT_NE(labelled.find("<KeyValuePair Key=\"use\" Value=\"logo\""), std::string::npos)
      << labelled;
  // Only the labelled ink has an end tag; the other is an empty element.
  EXPECT_EQ(countOf(part, "</Ink>"), 1u);
  const std::string element = part.substr(part.find("<MixedInk "));
  EXPECT_EQ(attributeAfter(element, "", "Self"), "MixedInk/Mix");
  // The unknown ink 99 is replaced by process black instead of being dropped, so the list keeps
  // three entries and stays in step with the three percentages below.
  EXPECT_EQ(attributeAfter(element, "", "InkList"),
            "Ink/$ID/Process%20Cyan Ink/PANTONE%20300%20C Ink/$ID/Process Black");
  EXPECT_EQ(attributeAfter(element, "", "InkPercentages"), "50 25 10");
  // The spot lists name only the ink that is not built in.
  EXPECT_EQ(attributeAfter(element, "", "MixedInkSpotColorNameList"), "PANTONE%20300%20C");
  EXPECT_EQ(attributeAfter(element, "", "MixedInkSpotColorList"), "Color/PANTONE%20300%20C");
  // A mixed ink has its own element and must not be written as a colour as well.
  EXPECT_EQ(countOf(part, "<Color Self=\"MixedInk"), 0u);
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Graphic.rnc"), "");
  }
}

TEST_F(GraphicTest, AColourGroupSwatchAndItsReferenceAgree) {
  VKColorData *member = addColor(12, "Orange");
  // The colour names its group by id, and both sides build the Self of the group's swatch on their
  // own: 0x50 and 12 give u50ColorGroupSwatchc, with both numbers in hexadecimal.
  member->record.SwatchColorGroupReference = 0x50;
  member->record.auxID = 12;
  record()->colorGroups = new VKBinaryDict();
  VKRef<VKColorGroup> group = VKRef<VKColorGroup>::adopt(new VKColorGroup());
  group->record.Self = 0x50;
  group->record.Name = VKRef<VKString>::adopt(new VKString("Brand"));
  group->record.swatchItems = VKRef<VKArray>::adopt(new VKArray());
  group->record.swatchItems->addObject(member);
  record()->colorGroups->setObjectForKey(group.get(), 0x50, 0, 0);

  const std::string part = graphic();
  ASSERT_EQ(fixture.writer->swatchWriter->writeColorGroups(), 0);
  // The stream still holds Graphic.xml, so the groups are what comes after its length.
  const std::string groups = fixture.output().substr(part.size());
  const std::string reference = attributeAfter(part, "<Color ", "SwatchColorGroupReference");
  EXPECT_EQ(reference, "u50ColorGroupSwatchc");
  EXPECT_EQ(attributeAfter(groups, "<ColorGroupSwatch", "Self"), reference);
  EXPECT_EQ(attributeAfter(groups, "<ColorGroupSwatch", "SwatchItemRef"), "Color/Orange");
  // The space after ColorGroup keeps the search from stopping at ColorGroupSwatch.
  EXPECT_EQ(attributeAfter(groups, "<ColorGroup ", "Self"), "ColorGroup/Brand");
}

// The same root group is written for three target versions: not at all for 2048, under its id for
// 2304 and under a name for 2816. The fixed name in Self does not appear in Name, which stays
// empty since the group has none.
TEST(ColorGroupsTest, TheGroupSelfFollowsTheTargetVersion) {
  const struct {
    int32_t targetVersion;
    const char *self;  // null: no group at all
  } cases[] = {{2048, nullptr}, {2304, "u50"}, {2816, "ColorGroup/[Root Color Group]"}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.targetVersion);
    WriterWithStream subject(test.targetVersion);
    subject.record()->colorGroups = new VKBinaryDict();
    VKRef<VKColorGroup> group = VKRef<VKColorGroup>::adopt(new VKColorGroup());
    group->record.Self = 0x50;
    group->record.IsRootColorGroup = 1;
    subject.record()->colorGroups->setObjectForKey(group.get(), 0x50, 0, 0);
    subject.writer->swatchWriter->writeColorGroups();
    const std::string text = subject.output();
    if (test.self == nullptr) {
      EXPECT_EQ(text, "");
    } else {
      EXPECT_EQ(text, std::string("\t<ColorGroup Self=\"") + test.self +
                          "\" Name=\"\" IsRootColorGroup=\"true\" />\n");
    }
  }
}

TEST(ColorSettingsTest, IntentsAndPoliciesByTheSourcesNumbering) {
  // The same number can mean different intents depending on the source: 0 is Perceptual for an
  // IDML source but UseColorSettings for a PDF one. The PDF case also has a policy that is no
  // known code and falls back to PreserveEmbeddedProfiles. Only the case with target 5120 gets the
  // MathML attributes and TintValue.
  const struct {
    uint32_t documentType;
    int32_t targetVersion;
    int32_t solid, afterBlending, defaultImage;
    uint32_t rgbPolicy;
    const char *expected;
  } cases[] = {
      {kVKDocumentTypeIDML, 5120, 1, 0, 9, 0x636F6E76 /* conv */,
       " CMYKProfile=\"$ID/\" RGBProfile=\"$ID/\" SolidColorIntent=\"Saturation\" "
       "AfterBlendingIntent=\"Perceptual\" DefaultImageIntent=\"UseColorSettings\" "
       "RGBPolicy=\"ConvertToWorkingSpace\" CMYKPolicy=\"ColorPolicyOff\" "
       "AccurateLABSpots=\"true\" "
       "AppliedMathMLFontSize=\"0\" AppliedMathMLRgbColor=\"0 0 0\" TintValue=\"0\""},
      {kVKDocumentTypePDF, 4096, 9, 4, 0, 0x78797A21 /* unknown */,
       " CMYKProfile=\"$ID/\" RGBProfile=\"$ID/\" SolidColorIntent=\"UseColorSettings\" "
       "AfterBlendingIntent=\"AbsoluteColorimetric\" DefaultImageIntent=\"UseColorSettings\" "
       "RGBPolicy=\"PreserveEmbeddedProfiles\" CMYKPolicy=\"ColorPolicyOff\" "
       "AccurateLABSpots=\"true\""},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.documentType);
    WriterWithStream subject(test.targetVersion);
    VKDocumentDataRec *data = subject.record();
    data->documentType = test.documentType;
    data->SolidColorIntent = test.solid;
    data->AfterBlendingIntent = test.afterBlending;
    data->DefaultImageIntent = test.defaultImage;
    data->RGBPolicy = test.rgbPolicy;
    data->CMYKPolicy = 0;
    subject.writer->swatchWriter->writeColorSettingsAttributes();
    // The text begins with a space because the method writes attributes only, to be placed inside
    // a start tag that is already open.
    EXPECT_EQ(subject.output(), test.expected);
  }
}

}  // namespace
