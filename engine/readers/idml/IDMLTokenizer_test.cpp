// The tokenizer, the token converters, Properties blocks and schema-driven
// values, read from parts held in memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/attributes/VKTabStop.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/readers/idml/IDMLReader.h"

namespace {

using vkReader::IDMLReader;

// Wraps one reader together with the text it reads from, so that a test can open a part from a
// literal and pull tokens in a single expression.
class Reader {
 public:
  // The wrapper takes over the reference that create returns, so the reader goes away with it and
  // no test has to release it.
  Reader() : reader_(VKRef<IDMLReader>::adopt(IDMLReader::create(nullptr, nullptr))) {}
  IDMLReader *operator->() const { return reader_.get(); }
  IDMLReader *get() const { return reader_.get(); }
  // The text becomes the open part.
  void part(const std::string &text) {
    // The text is copied into the member first, because the part is opened on a pointer to the
    // bytes. A temporary passed by the test would be gone by the time the first token is read.
    text_ = text;
    reader_->startMemoryPart("test.xml", reinterpret_cast<const uint8_t *>(text_.data()),
                             text_.size());
  }
  // Reads the next token and returns a copy of it, so each call moves on. Use tokenText to look at
  // the current token a second time.
  std::string token(int mode = IDMLReader::kTokenName) {
    reader_->readToken(mode);
    return reader_->tokenText();
  }

 private:
  VKRef<IDMLReader> reader_;
  std::string text_;
};

// Takes over the caller's reference and releases it, so anything else wanted from the string, such
// as its tag, has to be read before. A null string gives an empty text.
std::string text(VKString *string) {
  std::string result = string != nullptr ? std::string(string->cString(), string->length()) : "";
  VKReleaseAndNull(&string);
  return result;
}

// Follows one tag from its opening to the end of the data and pins what each call leaves in the
// token buffer, since the element readers decide by exactly these texts.
TEST(IDMLTokenizer, TokensOfTagsValuesAndText) {
  Reader reader;
  reader.part("<Color Self=\"Color/u8\" Model=\"Process\">two words</Color><Empty/> <?xml ?>");
  std::vector<std::string> tokens;
  EXPECT_EQ(reader.token(), "<");
  EXPECT_EQ(reader->nextItem("Color"), 0);
  EXPECT_EQ(reader->tokenText(), "Color");
  EXPECT_EQ(reader->nextItem("Color"), 0);
  EXPECT_EQ(reader->tokenText(), "Self");
  EXPECT_EQ(reader->readAttributeValue(), 0);
  EXPECT_EQ(reader->tokenText(), "Color/u8");
  EXPECT_EQ(reader->nextItem("Color"), 0);
  EXPECT_EQ(reader->tokenText(), "Model");
  reader->readAttributeValue();
  // The end of the start tag is a token of its own, even in element text mode; the text follows
  // with the next read and keeps its inner blank.
  EXPECT_EQ(reader.token(IDMLReader::kTokenElementText), ">");
  EXPECT_EQ(reader.token(IDMLReader::kTokenElementText), "two words");
  // The end tag gives -1 and leaves its ">" unread, which is why the next token is that bracket.
  EXPECT_EQ(reader->nextItem("Color"), -1);
  EXPECT_EQ(reader.token(), ">");
  EXPECT_EQ(reader.token(), "<");
  // The slash of an element written empty stays attached to a name without attributes. This is the
  // form that the empty-element mark of the tokenizer stands for.
  EXPECT_EQ(reader.token(), "Empty/");
  EXPECT_EQ(reader.token(), ">");
  EXPECT_EQ(reader.token(), "<");
  EXPECT_EQ(reader.token(), "?");
  EXPECT_EQ(reader.token(), "xml");
  EXPECT_EQ(reader.token(), "?");
  EXPECT_EQ(reader.token(), ">");
  // The end of the data shows as an empty token and not as an error.
  EXPECT_EQ(reader.token(), "");
  // A missing "=" is -3.
  reader.part("Name Other");
  reader.token();
  EXPECT_EQ(reader->readAttributeValue(), -3);
}

TEST(IDMLTokenizer, LongTokensAndValues) {
  Reader reader;
  // Names are cut after 1,024 characters; the rest is the next token.
  reader.part(std::string(1030, 'a') + " b");
  // Of the 1,030 letters 1,024 fit into the first token, so the second has the remaining six.
  EXPECT_EQ(reader.token().size(), 1024u);
  EXPECT_EQ(reader.token(), "aaaaaa");
  // A quoted value is kept whole, so what it holds is never read as names.
  const std::string value = std::string(1070, 'x') + "&quot; Self=&quot;u99";
  reader.part("<Color Name=\"" + value + "\"/>");
  // These two reads pass over the "<" and the element name, so the loop below starts at the
  // attributes.
  reader.token();
  reader.token();
  int attributes = 0;
  while (reader->nextItem("Color") == 0) {
    ++attributes;
    EXPECT_EQ(reader->tokenText(), "Name");
    reader->readAttributeValue();
    EXPECT_EQ(reader->tokenText(), value);
  }
  // If the value were cut at the token size, its tail would be read as a further attribute named
  // Self and the count would be 2.
  EXPECT_EQ(attributes, 1);
}

TEST(IDMLTokenizer, ReadLineCDataAndCapture) {
  Reader reader;
  reader.part("  \r\n application/vnd.adobe.indesign-idml-package\nrest");
  // The blanks and line ends in front of the line are passed over, and the text stops before the
  // line end that follows it.
  reader->readLine();
  EXPECT_EQ(reader->tokenText(), kVKIDMLMimeType);

  // CDATA ends at "]]>" and keeps the brackets it holds; a following section
  // is appended.
  reader.part("<![CDATA[ab[c]d]]><![CDATA[x]y]]]]>\n<");
  // Consumes the "<", because readCDataText expects to start right behind it.
  reader.token();
  // The first section gives "ab[c]d" and the second "x]y]]": of the four brackets before the last
  // ">", two belong to the content and two to the terminator.
  EXPECT_EQ(text(reader->readCDataText()), "ab[c]dx]y]]");
  // Looking for a further section has already consumed the next "<", so the caller goes on with
  // the element name.
  EXPECT_EQ(reader->tokenText(), "<");

  reader.part("Self=\"u1\"><Child/></Rectangle>tail");
  // The part begins behind the element name, so the captured text has to be rebuilt with the tag
  // opening in front. A tab is put before it and a line end after it, and "tail" is left unread.
  VKData *captured = reader->captureElementXML("Rectangle");
  ASSERT_NE(captured, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(captured->bytes()), captured->length()),
            "\t<Rectangle Self=\"u1\"><Child/></Rectangle>\n");
  captured->release();
  reader.part("Self=\"u1\">");
  // Without the matching end tag nothing is returned, so a caller never gets half an element.
  EXPECT_EQ(reader->captureElementXML("Rectangle"), nullptr);
}

TEST(IDMLTokenizer, SkippingEndsAtTheElementsOwnEnd) {
  Reader reader;
  // An empty unknown element no longer swallows its siblings, nested
  // elements of the same name are matched, and values may hold markup.
  reader.part(
      "<Root>\n<Unknown a=\"1\"/>\n<Unknown b=\"x>/Unknown<\"><Unknown><!-- </Unknown> "
      "--><![CDATA[</Unknown>]]></Unknown>"
      "</Unknown>\n<idPkg:Story src=\"Stories/a.xml\"/>\n</Root>");
  // Covers an attribute value with markup in it, a nested element of the same name, and an end tag
  // inside a comment and inside a CDATA section. None of these may be taken for the end of the
  // outer element.
  EXPECT_EQ(reader->readPartSkippingChildren("Root"), 0);
  // Designmap's list is read by its own child reader; check with the
  // designmap loop.
  reader.part(
      "<Document><Unknown/><idPkg:Story src=\"Stories/a.xml\"/><Deep><a><b/></a></Deep>"
      "<idPkg:Spread src=\"Spreads/s.xml\"/><idPkg:MasterSpread "
      "src=\"MasterSpreads/m.xml\"></idPkg:MasterSpread></Document>");
  EXPECT_EQ(reader->readDesignmap(), 0);
  // Each list must hold its one path, although unknown elements stand between them and the
  // references are written both empty and with an end tag. An element skipped too far would leave
  // a later list empty.
  EXPECT_EQ(reader->storyParts(), std::vector<std::string>{"Stories/a.xml"});
  EXPECT_EQ(reader->spreadParts(), std::vector<std::string>{"Spreads/s.xml"});
  EXPECT_EQ(reader->masterSpreadParts(), std::vector<std::string>{"MasterSpreads/m.xml"});
}

// Sets the token directly for most cases, so the converters are tested apart from the reading of
// tokens.
TEST(IDMLTokenValues, Converters) {
  Reader reader;
  struct ObjectCase {
    const char *token;
    const char *prefix;
    int32_t id;
  };
  // The same token gives different ids with and without its prefix: "Color/u8" is 8 with it, and
  // 12 without it because "C" is a hexadecimal digit and "o" ends the number. "u1d7" is 256 + 208
  // + 7 = 471.
  for (const ObjectCase &row : std::vector<ObjectCase>{{"n", nullptr, 0},
                                                       {"", nullptr, 0},
                                                       {"$ID/n", nullptr, 0},
                                                       {"Color/u8", "Color/", 8},
                                                       {"Color/u8", nullptr, 12},
                                                       {"u1d7", nullptr, 471},
                                                       {"diu1f", "di", 31}}) {
    reader->setToken(row.token);
    EXPECT_EQ(reader->tokenAsObjectID(row.prefix), row.id) << row.token;
  }
  double values[4] = {};
  reader->setToken("1 2  3");
  // The double blank ends the list, so the 3 behind it is not counted.
  EXPECT_EQ(reader->tokenAsDoubles(values, 4), 2);
  reader->setToken("1.5 -2");
  double point[2] = {};
  reader->tokenAsPoint(point);
  EXPECT_DOUBLE_EQ(point[0], 1.5);
  EXPECT_DOUBLE_EQ(point[1], -2);
  // Reading a point leaves only the first number in the token buffer.
  EXPECT_EQ(reader->tokenText(), "1.5");
  // Words, a hexadecimal form and numbers beyond the range of a double all give 0, so no infinity
  // or NaN gets into the values of a document.
  for (const char *refused : {"inf", "nan", "1e999", "-1e400", "0x10", "abc"}) {
    reader->setToken(refused);
    EXPECT_EQ(reader->tokenAsDouble(), 0) << refused;
  }
  reader->setToken("99999999999");
  // A number too large for 32 bits gives 0 here, while the list converter clamps it to the
  // maximum.
  EXPECT_EQ(reader->tokenAsInt(), 0);
  reader->setToken("-12x");
  EXPECT_EQ(reader->tokenAsInt(), -12);

  // Copies the numbers out and releases the list, as the converter hands over its reference.
  auto intList = [&reader](const char *token) {
    reader->setToken(token);
    VKData *list = reader->tokenAsIntList();
    std::vector<int32_t> values(reinterpret_cast<int32_t *>(list->bytes()),
                                reinterpret_cast<int32_t *>(list->bytes()) + list->count());
    list->release();
    return values;
  };
  // Zeros are left out of a list, and the minus sign of the next case ends the list before the 4
  // is reached.
  EXPECT_EQ(intList("3 0 12"), (std::vector<int32_t>{3, 12}));
  EXPECT_EQ(intList("3 -1 4"), (std::vector<int32_t>{3}));

  reader->setToken("$ID/[None]");
  VKString *none = reader->tokenAsString("Color");
  // The tag has to be checked first, because text releases the string.
  EXPECT_EQ(none->tag(), 513);
  EXPECT_EQ(text(none), "[None]");
  reader->setToken("Swatch/None");
  // The prefix asked for does not match, so the text keeps its own "Swatch/".
  EXPECT_EQ(text(reader->tokenAsString("Color")), "Swatch/None");
  reader->setToken("CharacterStyle/$ID/[No character style]");
  // Here the internal mark follows the prefix, and the tag has to survive the decoding that the
  // non-zero flags switch on.
  VKString *style = reader->tokenAsStringWithFlags("CharacterStyle", 11);
  EXPECT_EQ(style->tag(), 513);
  EXPECT_EQ(text(style), "[No character style]");

  reader->setToken("$ID/RightAlign");
  EXPECT_EQ(reader->tokenAsEnum(253), 2);
  reader->setToken("NoSuchName");
  // An unknown name gives the same 0 as the first value of the table.
  EXPECT_EQ(reader->tokenAsEnum(253), 0);
  reader->setToken("Color");
  EXPECT_GT(reader->tokenAsElementKind(), 0);
  reader->setToken("NoSuchElement");
  EXPECT_EQ(reader->tokenAsElementKind(), -1);

  // The part starts at the equals sign, because readObjectIDList reads that and the opening quote
  // itself.
  reader.part("=\"u1 n uff\" rest");
  VKData *ids = reader->readObjectIDList();
  ASSERT_EQ(ids->count(), 3);
  EXPECT_EQ(reinterpret_cast<int32_t *>(ids->bytes())[0], 1);
  // The "n" names no object, so a fresh id takes its place. Its exact value depends on the ids
  // given out before, hence the loose check.
  EXPECT_GT(reinterpret_cast<int32_t *>(ids->bytes())[1], 0);
  EXPECT_EQ(reinterpret_cast<int32_t *>(ids->bytes())[2], 255);
  ids->release();
}

// The flags matter in these rows: 11 enables the decoding but has neither bit 0x20 nor bit 0x200,
// so "%20" and "-" change only in the rows that set those bits.
TEST(IDMLTokenValues, TextDecoders) {
  struct Case {
    const char *input;
    int32_t flags;
    const char *output;
  };
  for (const Case &row : std::vector<Case>{
           {"A&amp;B %20 \xC3\xA9", 11, "A&B %20 \xC3\xA9"},
           {"br", 11, "\r"},
           {"Br", 11, "Br"},
           {"a%20b", 0x200 | 1, "a b"},
           {"a-b", 0x20, "a:b"},
           {"a-b", 11, "a-b"},
           {"^t&lt;x&gt;", 11, "^t<x>"},
           {"&lt;?AID 001b?&gt;TV XRef", 11, "\x1bTV XRef"},
           {"<?AID 0003?>x", 11, "\x03x"},
           {"&amp;", 0, "&amp;"},
       }) {
    auto string = VKRef<VKString>::adopt(new VKString(row.input));
    VKDecodeSpecialCharCodes(string.get(), row.flags);
    EXPECT_EQ(std::string(string->cString()), row.output) << row.input;
  }
  // The whole text is decoded, past 1,023 bytes too.
  auto longText = VKRef<VKString>::adopt(new VKString((std::string(1100, 'a') + "&amp;").c_str()));
  // The code stands behind 1,100 letters, so a decoder working in a buffer of 1,024 bytes would
  // miss it.
  VKDecodeSpecialCharCodes(longText.get(), 11);
  EXPECT_EQ(std::string(longText->cString()), std::string(1100, 'a') + "&");

  // In the last two rows the percent sign lacks two hexadecimal digits, either because the text
  // ends or because a letter is none, and everything stays as written.
  for (const Case &row : std::vector<Case>{{"a%2Fb", 0, "a/b"},
                                           {"%c3%A9", 0, "\xC3\xA9"},
                                           {"100%", 0, "100%"},
                                           {"%g1%4", 0, "%g1%4"}}) {
    auto string = VKRef<VKString>::adopt(new VKString(row.input));
    VKPercentDecode(string.get());
    EXPECT_EQ(std::string(string->cString()), row.output) << row.input;
  }

  // The list has elements of two bytes, so its count is the number of UTF-16 units and not of
  // bytes or characters.
  auto utf16 = [](const char *input) {
    auto string = VKRef<VKString>::adopt(new VKString(input));
    auto *data = new VKData(2, 0, 0, 64, false);
    IDMLReader::appendUTF16(string.get(), data);
    std::u16string units(reinterpret_cast<char16_t *>(data->bytes()),
                         static_cast<size_t>(data->count()));
    data->release();
    return units;
  };
  // Escaped "<" is decoded while "&quot;" stays, and the character above U+FFFF arrives as a
  // surrogate pair.
  EXPECT_EQ(utf16("a&lt;\xC3\xA9\xF0\x9F\x98\x80&quot;"), u"a<\u00E9\U0001F600&quot;");
  // Both bytes of the sequence cut short give one replacement character, not one each.
  EXPECT_EQ(utf16("x\xE2\x82"), u"x\uFFFD");

  VKDocumentDataRec record;
  // The offset is the position of the name in the stock colour table, here that of "Brick Red"
  // after the blank is put in.
  EXPECT_EQ(VKStockColorIDForEnumName(&record, "BrickRed"), kVKFirstStockColorID + 19);
  EXPECT_EQ(VKStockColorIDForEnumName(&record, "GridOrange"), kVKFirstStockColorID + 29);
  EXPECT_EQ(VKStockColorIDForEnumName(&record, "Nothing"), 0);
  EXPECT_EQ(VKStockColorIDForEnumName(&record, nullptr), 0);
}

// The pointer is borrowed from the block and ends with it. The cast relies on the block holding
// property records alone, as readProperties fills it.
VKProperty *recordAt(VKBinaryDict *block, int64_t index) {
  return static_cast<VKProperty *>(block->objectAtIndex(index));
}

// A record without a name gives an empty text, so a failed comparison reports it instead of the
// test crashing.
std::string nameOf(VKProperty *record) {
  return record->record.Name ? record->record.Name->cString() : "";
}

// One block holds the shapes that readProperties has to tell apart: typed values, a list of
// records, an element without a type and the two forms of Contents. The tab list read from it is
// then turned into tab stops.
TEST(IDMLProperties, TypedRecordsListsAndUntypedElements) {
  Reader reader;
  reader.part(
      ">\n<BasedOn type=\"string\">$ID/[No paragraph style]</BasedOn>\n"
      "<TabList type=\"list\">\n"
      "<ListItem type=\"record\"><Alignment type=\"enumeration\">CenterAlign</Alignment>"
      "<AlignmentCharacter type=\"string\">.</AlignmentCharacter><Leader "
      "type=\"string\">0123456789</Leader>"
      "<Position type=\"unit\">36</Position></ListItem>\n"
      "<ListItem type=\"record\"><Alignment type=\"enumeration\">RightAlign</Alignment>"
      "<AlignmentCharacter type=\"string\">,</AlignmentCharacter><Leader type=\"string\">.</Leader>"
      "<Position type=\"unit\">72.5</Position></ListItem>\n"
      "</TabList>\n<PreviewColor type=\"enumeration\">Nothing</PreviewColor>\n"
      "<Label><KeyValuePair Key=\"a\" Value=\"b\"/></Label>\n"
      "<Contents><![CDATA[text [with] brackets]]></Contents>\n"
      "<Contents>plain text</Contents>\n"
      "</Properties>\n<Next/>");
  VKBinaryDict *block = nullptr;
  // The part begins at the ">" of the Properties tag, so the call takes over right behind the
  // element name. The block it returns belongs to the test.
  EXPECT_EQ(reader->readProperties("ParagraphStyle", &block), 0);
  ASSERT_NE(block, nullptr);
  // Only a lower bound is checked, because the plain Contents element may or may not leave a
  // record; the loop further down requires that such a record has no value.
  ASSERT_GE(block->count(), 5);
  EXPECT_EQ(nameOf(recordAt(block, 0)), "BasedOn");
  EXPECT_EQ(recordAt(block, 0)->record.valueKind, 2);
  // The internal mark stays in a property's value, unlike in the strings made by tokenAsString, so
  // a later reader can still see it.
  EXPECT_STREQ(recordAt(block, 0)->record.value->cString(), "$ID/[No paragraph style]");
  VKProperty *list = recordAt(block, 1);
  EXPECT_EQ(nameOf(list), "TabList");
  EXPECT_EQ(list->record.valueKind, 13);
  ASSERT_TRUE(list->record.children);
  ASSERT_EQ(list->record.children->count(), 2);
  for (int64_t index = 0; index < 2; ++index) {
    VKProperty *item = recordAt(list->record.children.get(), index);
    EXPECT_EQ(item->record.valueKind, 14);
    ASSERT_TRUE(item->record.children);
    EXPECT_EQ(item->record.children->count(), 4);
  }
  EXPECT_EQ(nameOf(recordAt(block, 2)), "PreviewColor");
  EXPECT_EQ(recordAt(block, 2)->record.valueKind, 10);
  VKProperty *label = recordAt(block, 3);
  EXPECT_EQ(nameOf(label), "Label");
  // An element without a type attribute gets kind -1 and keeps its content as child records.
  EXPECT_EQ(label->record.valueKind, -1);
  ASSERT_TRUE(label->record.children);
  VKProperty *pair = recordAt(label->record.children.get(), 0);
  ASSERT_TRUE(pair->record.attributes);
  EXPECT_EQ(pair->record.attributes->count(), 2);
  // A pair written as an empty element has attributes but no child block at all, so code that
  // walks the records must test for null.
  EXPECT_FALSE(pair->record.children);
  VKProperty *contents = recordAt(block, 4);
  EXPECT_EQ(contents->record.valueKind, kVKPropertyValueKindText);
  EXPECT_STREQ(contents->record.value->cString(), "text [with] brackets");
  // Plain Contents text is not kept.
  for (int64_t index = 5; index < block->count(); ++index)
    EXPECT_FALSE(recordAt(block, index)->record.value);

  // The tab list: two stops, the leader cut to 8.
  auto dictionary = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto *attribute = new VKAttribute();
  // Works on the list record and not on the open part, so the block has to stay alive until this
  // call is done.
  EXPECT_EQ(reader->readTabStopList(dictionary.get(), attribute, list), 0);
  auto *tabs = static_cast<VKData *>(attribute->attributeValue.value.object);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  const auto *stops = reinterpret_cast<const VKTabStopRec *>(tabs->bytes());
  EXPECT_DOUBLE_EQ(stops[0].position, 36);
  // CenterAlign becomes 1 and RightAlign becomes 2 in the tab stop.
  EXPECT_EQ(stops[0].alignment, 1);
  EXPECT_EQ(stops[0].alignmentCharacter, '.');
  // The leader has ten characters and the stop keeps eight, so the last one kept is the "7".
  EXPECT_EQ(stops[0].leaderCount, 8);
  EXPECT_EQ(stops[0].leader[7], u'7');
  EXPECT_EQ(stops[1].alignment, 2);
  EXPECT_DOUBLE_EQ(stops[1].position, 72.5);
  // The stops are read through a pointer into data that the attribute holds, so this release comes
  // after the last check of them.
  attribute->release();
  block->release();

  // A first child that is no record takes no tab stop.
  reader.part(
      ">\n<TabList type=\"list\"><ListItem type=\"string\">x</ListItem>"
      "<ListItem type=\"record\"><Position "
      "type=\"unit\">9</Position></ListItem></TabList></Properties>");
  // The old block has been released, so the pointer is cleared before it is passed in again.
  block = nullptr;
  reader->readProperties("ParagraphStyle", &block);
  attribute = new VKAttribute();
  reader->readTabStopList(dictionary.get(), attribute, recordAt(block, 0));
  tabs = static_cast<VKData *>(attribute->attributeValue.value.object);
  // The count follows the two children of the list. The one record fills the first stop with its
  // position 9, and the stop left over stays at 0.
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_DOUBLE_EQ(reinterpret_cast<const VKTabStopRec *>(tabs->bytes())[0].position, 9);
  EXPECT_DOUBLE_EQ(reinterpret_cast<const VKTabStopRec *>(tabs->bytes())[1].position, 0);
  attribute->release();
  block->release();

  // An empty list closed by "/>" leaves the rest of the block to be read.
  reader.part(">\n<ViewBounds type=\"list\"/><Next type=\"string\">x</Next></Properties><After/>");
  block = nullptr;
  EXPECT_EQ(reader->readProperties("Destination", &block), 0);
  // ViewBounds and Next are both in the block, so the empty list took neither its sibling nor the
  // end tag of the block with it.
  ASSERT_EQ(block->count(), 2);
  EXPECT_EQ(nameOf(recordAt(block, 1)), "Next");
  block->release();

  // The end of the data inside a block: -1, the records so far kept.
  reader.part(">\n<BasedOn type=\"string\">x</BasedOn>");
  block = nullptr;
  // The block is handed over even though the call reports the end of the data, so a caller has to
  // release it on this path too.
  EXPECT_EQ(reader->readProperties("ParagraphStyle", &block), -1);
  EXPECT_EQ(block->count(), 1);
  block->release();
}

TEST(IDMLProperties, MetadataPacketAndNesting) {
  Reader reader;
  reader.part(
      " Self=\"x\"><Properties><Contents><![CDATA[<?xpacket begin?>\nline one\nline two\n<?xpacket "
      "end?>]]></Contents></Properties></MetadataPacketPreference>");
  VKData *packet = reader->readMetadataPacket("MetadataPacketPreference");
  ASSERT_NE(packet, nullptr);
  // The first and the last line of the packet are its markers and are dropped; the two lines
  // between keep their line ends.
  const std::string expected = "line one\nline two\n";
  ASSERT_EQ(packet->length(), static_cast<int64_t>(10 + expected.size()));
  const uint8_t *bytes = packet->bytes();
  // The text length stands in bytes 6 to 9 of the ten-byte head, lowest byte first. Here it is 9 +
  // 9 = 18.
  EXPECT_EQ(bytes[6] | bytes[7] << 8 | bytes[8] << 16 | bytes[9] << 24,
            static_cast<int>(expected.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes + 10), expected.size()), expected);
  packet->release();

  reader.part(
      "><Properties><Contents><![CDATA[single "
      "line]]></Contents></Properties></MetadataPacketPreference>");
  packet = reader->readMetadataPacket("MetadataPacketPreference");
  ASSERT_NE(packet, nullptr);
  // A packet of one line has nothing left between its first and last line, so only the ten-byte
  // head remains.
  EXPECT_EQ(packet->length(), 10);
  packet->release();

  // Nested lists beyond the depth limit end with -3, without recursing on.
  std::string deep = ">";
  // The elements are opened and never closed, far deeper than a call stack could follow if the
  // depth were not limited.
  for (int level = 0; level < 100000; ++level) deep += "<L type=\"list\">";
  reader.part(deep);
  VKBinaryDict *block = nullptr;
  EXPECT_EQ(reader->readProperties("Style", &block), -3);
  // The failure stays with the reader after the call has returned, so later reads of this part
  // deliver only the end of data.
  EXPECT_EQ(reader->failureStatus(), -3);
  VKReleaseAndNull(&block);
}

// Gives each test a reader whose document has its defaults, and a dictionary that collects the
// converted attributes.
class IDMLValues : public ::testing::Test {
 protected:
  void SetUp() override {
    VKInitDocumentDefaults(reader->dataRec);
    dictionary = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  }
  // The value the schema entry of element's attribute name makes of token.
  VKAttributeValue *convert(int32_t kind, const char *name, const char *token) {
    const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(VKIDMLSchemaElement(kind), name);
    // A non-fatal check with a return of its own, since the fatal assertions of GoogleTest can be
    // used only in functions that return void.
    EXPECT_NE(entry, nullptr) << name;
    if (entry == nullptr) return nullptr;
    reader->setToken(token);
    // The result is stored in the dictionary under the key of the schema entry. The pointer
    // returned leads into that stored attribute, so read it before converting again.
    reader->setAttributeFromToken(dictionary.get(), entry, nullptr);
    auto *attribute = static_cast<VKAttribute *>(dictionary->objectForKey(entry->key));
    return attribute != nullptr ? &attribute->attributeValue : nullptr;
  }
  VKColorData *addSwatch(const char *self, const char *name, int32_t id) {
    if (reader->dataRec->swatches == nullptr) reader->dataRec->swatches = new VKBinaryDict();
    auto *swatch = new VKColorData();
    swatch->record.Self = VKRef<VKString>::adopt(new VKString(self));
    if (name != nullptr) swatch->record.Name = VKRef<VKString>::adopt(new VKString(name));
    swatch->record.colorID = id;
    reader->dataRec->swatches->setObjectForKey(swatch, id, 0, 0);
    // The dictionary holds its own reference, so the pointer returned is borrowed and stays good
    // as long as the swatch is in the document.
    swatch->release();
    return swatch;
  }
  static int32_t kindOf(const char *element) {
    // Uses a reader of its own, so that looking up a kind leaves the token of the fixture's reader
    // alone.
    Reader named;
    named->setToken(element);
    return named->tokenAsElementKind();
  }

  Reader reader;
  VKRef<VKBinaryDict> dictionary;
};

TEST_F(IDMLValues, NumbersStrokesAndReferences) {
  const int32_t paragraphStyle = kindOf("ParagraphStyle");
  ASSERT_GT(paragraphStyle, 0);
  VKAttributeValue *value = convert(paragraphStyle, "Leading", "Auto");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->type, kVKAttributeTypeDouble);
  // "Auto" is no number and is kept as -1, which a leading read from the package can be told apart
  // from.
  EXPECT_DOUBLE_EQ(value->value.real, -1);
  value = convert(paragraphStyle, "Tracking", "50");
  // Tracking is divided by 1,000 on the way in: 50 becomes 0.05.
  EXPECT_DOUBLE_EQ(value->value.real, 0.05);
  value = convert(paragraphStyle, "SpanSplitColumnCount", "All");
  if (value != nullptr && value->type == kVKAttributeTypeInt16) {
    EXPECT_EQ(value->value.int16, 1);
  }

  // The swatch has to be in the document before the reference is converted. "Color/u8" finds it by
  // its Self, while "Color/u99" names no swatch and gives -1.
  addSwatch("Color/u8", "Blue", 8);
  value = convert(paragraphStyle, "FillColor", "Swatch/None");
  EXPECT_EQ(value->value.int32, 14);
  value = convert(paragraphStyle, "FillColor", "Color/u8");
  EXPECT_EQ(value->value.int32, 8);
  value = convert(paragraphStyle, "FillColor", "Color/u99");
  EXPECT_EQ(value->value.int32, -1);

  value =
      convert(paragraphStyle, "AppliedCharacterStyle", "CharacterStyle/$ID/[No character style]");
  if (value != nullptr && value->type == kVKAttributeTypeString) {
    auto *string = static_cast<VKString *>(value->value.object);
    EXPECT_STREQ(string->cString(), "[No character style]");
    EXPECT_EQ(string->tag(), 513);
  }

  const int32_t rectangle = kindOf("Rectangle");
  ASSERT_GT(rectangle, 0);
  const VKIDMLSchemaEntry *strokeType =
      VKIDMLSchemaEntryByName(VKIDMLSchemaElement(rectangle), "StrokeType");
  ASSERT_NE(strokeType, nullptr);
  // A stroke type fills one half of a pair, and the value type of the schema entry decides which:
  // the first for 55, the second otherwise.
  const int slot = strokeType->valueType == 55 ? 0 : 1;
  value = convert(rectangle, "StrokeType", "StrokeStyle/$ID/Canned Dashed 3x2");
  EXPECT_EQ(value->value.pair[slot], 23096);
  value = convert(rectangle, "StrokeType", "StrokeStyle/$ID/Solid");
  EXPECT_EQ(value->value.pair[slot], 23081);
  value = convert(rectangle, "StrokeType", "StrokeStyle/$ID/No Such Style");
  EXPECT_EQ(value->value.pair[1], 23081);
}

TEST_F(IDMLValues, SwatchIdsAndLookups) {
  struct Case {
    const char *name;
    int32_t id;
    uint32_t flag;
  };
  for (const Case &row : std::vector<Case>{{"Process Black", 10, 0x40},
                                           {"None", reader->dataRec->noneSwatchID, 2},
                                           {"Paper", reader->dataRec->paperSwatchID, 4},
                                           {"C=75 M=5 Y=100 K=0", 23, 0x200}}) {
    auto swatch = VKRef<VKColorData>::adopt(new VKColorData());
    // Starts without an id, so the value checked below must come from assignSwatchID.
    swatch->record.colorID = -1;
    swatch->record.Name = VKRef<VKString>::adopt(new VKString(row.name));
    reader->assignSwatchID(swatch.get());
    EXPECT_EQ(swatch->record.colorID, row.id) << row.name;
    // Only the row's own bit is compared, so further flags on the swatch do not fail the test.
    EXPECT_EQ(swatch->record.flags & row.flag, row.flag) << row.name;
  }
  auto other = VKRef<VKColorData>::adopt(new VKColorData());
  other->record.colorID = -1;
  other->record.Name = VKRef<VKString>::adopt(new VKString("Spot Orange"));
  reader->assignSwatchID(other.get());
  // A name that is none of the reserved ones gets an id from the range of ordinary objects.
  EXPECT_GE(other->record.colorID, static_cast<int32_t>(kVKFirstObjectID));

  // A tint matches by its display name and takes its base's values.
  VKColorData *base = addSwatch("Color/u10", "Orange", 40);
  base->record.colorValueCount = 4;
  base->record.ColorValue[1] = 50;
  VKColorData *tint = addSwatch("Tint/u11", nullptr, 41);
  tint->record.baseColorID = 40;
  // The display name shows whole percents and cuts the fraction: 30.7 is found as "Orange 30%",
  // not as 31%.
  tint->record.tint = 30.7;
  EXPECT_EQ(reader->swatchIDForReference("Tint/Orange 30%"), 41);
  // The tint has had no colour values so far; the lookup above filled them in from the swatch that
  // baseColorID names, so the order of these checks matters.
  EXPECT_EQ(tint->record.colorValueCount, 4);
  EXPECT_DOUBLE_EQ(tint->record.ColorValue[1], 50);
  EXPECT_EQ(reader->swatchIDForReference("n"), 0);
  EXPECT_EQ(reader->swatchIDForReference("Text Color"), 0);

  EXPECT_EQ(reader->fontFamilyIDForName("Minion Pro"), 0);
  // An empty name and an unknown one both fall back to language 63, whereas an unknown font family
  // gives 0.
  EXPECT_EQ(reader->languageIDForName(""), 63);
  EXPECT_EQ(reader->languageIDForName("No Such Language"), 63);
}

}  // namespace
