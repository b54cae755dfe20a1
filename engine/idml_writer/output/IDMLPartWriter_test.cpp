/*
 * Drives IDMLWriter through a WriterWithStream and compares the text that reached the stream, byte
 * for byte, with what is expected. The writer carries state from call to call: the depth set by
 * indent, the Self values already used and the next free object reference. The order of calls in a
 * test is therefore part of what it checks. Two of the tests also hand the text to an XML parser,
 * since a text can match the expectation and still not be well formed.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/model/swatches/VKStockColor.h"

namespace {

using ardix::testing::parseXML;
using ardix::testing::WriterWithStream;

// The byte-level calls report kIDMLStatusCannotCreate once the output has let go of its stream,
// and they leave the buffer's fill at 0, so nothing waits there for a later flush.
TEST(IDMLWriterOutput, WithoutStreamNothingIsWritten) {
  WriterWithStream fixture;
  // This reference is taken before the release so that the stream outlives it and its writeCount
  // can still be read at the end.
  VKRef<VKOutputStream> kept = VKRef<VKOutputStream>::retain(fixture.stream);
  fixture.writer->output.release();
  EXPECT_EQ(fixture.writer->writeChar('a'), kIDMLStatusCannotCreate);
  EXPECT_EQ(fixture.writer->writeString("abc"), kIDMLStatusCannotCreate);
  EXPECT_EQ(fixture.writer->writeBlock("abc", 3), kIDMLStatusCannotCreate);
  EXPECT_EQ(fixture.writer->flush(), kIDMLStatusCannotCreate);
  EXPECT_EQ(fixture.writer->indent(2), kIDMLStatusCannotCreate);
  EXPECT_EQ(fixture.writer->output.fill(), 0);
  // An attribute write answers 0 even here, so a caller can't learn from it that the stream is
  // gone.
  EXPECT_EQ(fixture.writer->writeAttribute("Name", "x"), 0);
  EXPECT_EQ(fixture.stream->writeCount, 0);
}

// A Self given twice in one package is noted and the later element gets a
// Self of its own, in every build; a third and fourth copy take the next
// free numbers, past one the package already wrote. XML structure elements
// keep theirs apart.
TEST(IDMLWriterOutput, ASelfWrittenTwiceIsMadeUnique) {
  WriterWithStream fixture;
  IDMLWriter &writer = *fixture.writer;
  writer.beginElement("Color");
  writer.writeAttribute("Self", "u1");
  writer.beginElement("XMLElement");
  writer.writeAttribute("Self", "u1");
  EXPECT_TRUE(writer.context.duplicateSelf.empty());
  writer.beginElement("Color");
  // Taking u1_3 in advance makes the numbering step over it: the repeats of u1 become u1_2, u1_4
  // and u1_5.
  writer.writeAttribute("Self", "u1_3");
  writer.beginElement("ColorGroupSwatch");
  writer.writeAttribute("Self", "u1");
  // The value noted is the one that was asked for, not the u1_2 written in its place.
  EXPECT_EQ(writer.context.duplicateSelf, "u1");
  writer.beginElement("TextFrame");
  writer.writeAttribute("Self", "u1");
  writer.beginElement("TextFrame");
  writer.writeAttribute("Self", "u1");
  // beginElement writes just "<" and the name, so without closeTag the start tags run into each
  // other.
  EXPECT_EQ(fixture.output(),
            "<Color Self=\"u1\"<XMLElement Self=\"u1\"<Color Self=\"u1_3\"<ColorGroupSwatch "
            "Self=\"u1_2\"<TextFrame Self=\"u1_4\"<TextFrame Self=\"u1_5\"");
}

// Every named attribute brings its own leading space. With a null name the value goes out alone,
// with neither space nor quotes, which is why the text starts with "bare".
TEST(IDMLWriterOutput, Attributes) {
  WriterWithStream fixture;
  IDMLWriter &writer = *fixture.writer;
  writer.writeAttribute(nullptr, "bare");
  writer.writeAttribute("Empty", static_cast<const char *>(nullptr));
  writer.writeBuiltinNameAttribute("Font", "Regular");
  // The 2 shows that a value other than 1 also counts as true.
  writer.writeBoolAttribute("On", 2);
  writer.writeBoolAttribute("Off", 0);
  writer.writeIntAttribute("Count", -12);
  // A null list writes no attribute at all, while a list with a count of 0 writes an empty one:
  // "Missing" is absent from the text and "None" is there.
  writer.writeNumberListAttribute("Missing", nullptr, 3);
  // Negative zero has to come out as "0", without its sign.
  const double numbers[] = {1.0, -0.0, 0.25};
  writer.writeNumberListAttribute("None", numbers, 0);
  writer.writeNumberListAttribute("List", numbers, 3);
  writer.writeNumberAttribute("One", 1.0);
  writer.writePointAttribute("Point", 2.5, -3);
  VKRect bounds{1, 2, 3, 4};
  writer.writeBoundsAttribute("Bounds", &bounds);
  // A matrix of zeros is written as the identity. The writer makes that change in the caller's
  // matrix, as the check of zero.a at the end shows.
  VKMatrix zero{0, 0, 0, 0, 0, 0};
  writer.writeTransformAttribute("Transform", &zero);
  writer.writeEnumAttribute("Arrow", 12, 3);
  // A value without a name still writes its attribute, with nothing between the quotes.
  writer.writeEnumAttribute("Unknown", 12, 99);
  EXPECT_EQ(
      fixture.output(),
      "bare Empty=\"\" Font=\"$ID/Regular\" On=\"true\" Off=\"false\" Count=\"-12\" None=\"\""
      " List=\"1 0 0.25\" One=\"1\" Point=\"2.5 -3\" Bounds=\"1 2 3 4\" Transform=\"1 0 0 1 0 0\""
      " Arrow=\"TriangleArrowHead\" Unknown=\"\"");
  EXPECT_EQ(zero.a, 1);
}

TEST(IDMLWriterOutput, EscapedAttributes) {
  WriterWithStream fixture;
  VKRef<VKString> value = VKRef<VKString>::adopt(new VKString("a&b\"c"));
  VKRef<VKString> bare = VKRef<VKString>::adopt(new VKString("<x>"));
  fixture.writer->writeEscapedAttribute("Name", value.get(), kVKEscapeSet11);
  // With a null name the text is still escaped, but stands without quotes; a null string, as in
  // the next call, gives an empty value.
  fixture.writer->writeEscapedAttribute(nullptr, bare.get(), kVKEscapeSet11);
  fixture.writer->writeEscapedAttribute("Empty", nullptr, kVKEscapeSet11);
  EXPECT_EQ(fixture.output(), " Name=\"a&amp;b&quot;c\"&lt;x&gt; Empty=\"\"");
}

// Ids are written in lower-case hexadecimal: 499 is 1*256 + 15*16 + 3, so "u1f3", and -1 is taken
// as 32 unsigned bits. Id 0 with a prefix asks for a fresh reference, a different one at each
// call, whereas with a null prefix it is simply "0".
TEST(IDMLWriterOutput, ObjectReferences) {
  WriterWithStream fixture;
  EXPECT_EQ(fixture.writer->makeObjectRef(499, "u"), "u1f3");
  EXPECT_EQ(fixture.writer->makeObjectRef(-1, "u"), "uffffffff");
  EXPECT_EQ(fixture.writer->makeObjectRef(0, nullptr), "0");
  std::string first = fixture.writer->makeObjectRef(0, "u");
  std::string second = fixture.writer->makeObjectRef(0, "u");
  EXPECT_EQ(first, "u1000");
  EXPECT_NE(first, second);
  fixture.writer->writeObjectRefAttribute("Self", 26);
  EXPECT_EQ(fixture.output(), " Self=\"u1a\"");
}

// Deep levels are written a run of tabs at a time: every tab arrives.
TEST(IDMLWriterOutput, DeepIndentation) {
  WriterWithStream fixture;
  // The levels 15, 16 and 17 lie around 16, and 40 is well beyond it. The bar in front of each run
  // keeps the runs apart, so a lost tab shows at its own level.
  for (const int32_t level : {0, 1, 15, 16, 17, 40}) {
    fixture.writer->writeChar('|');
    EXPECT_EQ(fixture.writer->indent(level), 0);
    // indent also stores its level as the depth, which the list properties go by when they indent
    // their own lines.
    EXPECT_EQ(fixture.writer->depth, level);
  }
  EXPECT_EQ(fixture.output(), "||\t|" + std::string(15, '\t') + "|" + std::string(16, '\t') + "|" +
                                  std::string(17, '\t') + "|" + std::string(40, '\t'));
}

TEST(IDMLWriterOutput, ElementsAndIndentation) {
  WriterWithStream fixture;
  IDMLWriter &writer = *fixture.writer;
  writer.indent(0);
  writer.beginElement("Root");
  writer.closeTag(false);
  writer.indent(1);
  writer.beginElement("Leaf");
  writer.writeAttribute("Name", "x");
  writer.closeTag(true);
  writer.indent(1);
  writer.beginProperties();
  writer.indent(2);
  writer.writeLongProperty("Count", 7);
  writer.indent(2);
  // The last argument marks the text as a built-in name, which adds "$ID/".
  writer.writeStringProperty("Label", "Regular", true);
  // The list property indents itself to the current depth.
  VKRect bounds{0, 1, 2, 3.5};
  // The last indent was 2, so the list's tags stand at two tabs and its items at three. The caller
  // writes no tabs for it.
  writer.writeUnitListProperty("Margins", &bounds);
  writer.indent(1);
  writer.endProperties();
  writer.indent(1);
  // An instruction ends without a line break, so the test writes one after the third. The number
  // isn't always written as given: 24 comes out as 18, while 7 and 15 stay.
  writer.writeACEInstruction(7);
  writer.writeACEInstruction(15);
  writer.writeACEInstruction(24);
  writer.writeChar('\n');
  writer.indent(0);
  writer.endElement("Root");
  const std::string &text = fixture.output();
  EXPECT_EQ(text,
            "<Root>\n"
            "\t<Leaf Name=\"x\" />\n"
            "\t<Properties>\n"
            "\t\t<Count type=\"long\">7</Count>\n"
            "\t\t<Label type=\"string\">$ID/Regular</Label>\n"
            "\t\t<Margins type=\"list\">\n"
            "\t\t\t<ListItem type=\"unit\">0</ListItem>\n"
            "\t\t\t<ListItem type=\"unit\">1</ListItem>\n"
            "\t\t\t<ListItem type=\"unit\">2</ListItem>\n"
            "\t\t\t<ListItem type=\"unit\">3.5</ListItem>\n"
            "\t\t</Margins>\n"
            "\t</Properties>\n"
            "\t<?ACE 7?><?ACE 15?><?ACE 18?>\n"
            "</Root>\n");
  // EXPECT_NE doesn't stop the test on a null document; xmlFreeDoc accepts null, so the call below
  // holds in that case too.
  xmlDocPtr document = parseXML(text);
  EXPECT_NE(document, nullptr);
  xmlFreeDoc(document);
}

// The start tag declares the namespace of its own prefix and ends its line. The end tag, unlike
// the one endElement writes, is the last thing in the text.
TEST(IDMLWriterOutput, PackageElementsEndWithoutLineBreak) {
  WriterWithStream fixture;
  fixture.writer->writeXMLDeclaration();
  fixture.writer->beginPackageElement("Tags");
  fixture.writer->endPackageElement("Tags");
  EXPECT_EQ(fixture.output(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<idPkg:Tags xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
            "DOMVersion=\"8.1\">\n"
            "</idPkg:Tags>");
}

TEST(IDMLWriterOutput, UserInterfaceColours) {
  WriterWithStream fixture;
  VKDocumentDataRec *record = fixture.record();
  // With the base at 24, id 24 writes LightBlue and 60 writes White. Id 5, below the base, still
  // has a name, 999 gives LightBlue again and -1 gives Nothing.
  record->uiColorBase = 24;
  VKBuildStockColors(&record->stockColors);
  const uint16_t rgb[3] = {65535, 32768, 0};
  // A colour added by its components is written as a list of three numbers instead of a name. The
  // 16-bit components are scaled to 0 to 255, a division by 257: 65535 gives 255 and 32768 gives
  // 127.50.
  int32_t addedID = VKAddStockColor(&record->stockColors, rgb);

  IDMLWriter &writer = *fixture.writer;
  writer.writeColorProperty("A", -1);
  writer.writeColorProperty("B", 24);
  writer.writeColorProperty("C", 60);
  writer.writeColorProperty("D", 5);
  writer.writeColorProperty("E", 999);
  // The list spans several lines and takes their tabs from this depth, so indent has to come
  // before it.
  writer.indent(1);
  writer.writeColorProperty("F", addedID);
  EXPECT_EQ(fixture.output(),
            "<A type=\"enumeration\">Nothing</A>\n"
            "<B type=\"enumeration\">LightBlue</B>\n"
            "<C type=\"enumeration\">White</C>\n"
            "<D type=\"enumeration\">Magenta</D>\n"
            "<E type=\"enumeration\">LightBlue</E>\n"
            "\t<F type=\"list\">\n"
            "\t\t<ListItem type=\"double\">255</ListItem>\n"
            "\t\t<ListItem type=\"double\">127.5019455252918</ListItem>\n"
            "\t\t<ListItem type=\"double\">0</ListItem>\n"
            "\t</F>\n");
}

TEST(IDMLWriterOutput, Base64Data) {
  const std::string bytes(200, 'a');
  std::string line;
  // 57 bytes are 19 groups of three, and "aaa" encodes to "YWFh", so one full line has 76
  // characters.
  for (int group = 0; group < 19; ++group) line += "YWFh";
  {
    WriterWithStream fixture;
    // As an attribute the data gets the "$ID/" prefix, and the break after a full line is written
    // as a character reference, even when no more data follows.
    fixture.writer->writeBase64Data("Data", bytes.data(), 57, false);
    EXPECT_EQ(fixture.output(), "Data=\"$ID/" + line + "&#xa;\"");
  }
  {
    WriterWithStream fixture;
    // The 58th byte starts a second line and is padded to "YQ==". Inside CDATA the line break is a
    // plain one, since a reference would not be decoded there.
    fixture.writer->writeBase64Data("Data", bytes.data(), 58, true);
    EXPECT_EQ(fixture.output(), "<Data><![CDATA[" + line + "\nYQ==]]></Data>\n");
    xmlDocPtr document = parseXML(fixture.output());
    EXPECT_NE(document, nullptr);
    xmlFreeDoc(document);
  }
  {
    WriterWithStream fixture;
    // Without bytes not even an empty element is written.
    fixture.writer->writeBase64Data("Data", bytes.data(), 0, true);
    EXPECT_EQ(fixture.output(), "");
  }
}

}  // namespace
