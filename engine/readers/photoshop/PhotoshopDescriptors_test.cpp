// Descriptors, linked-file entries, generative-fill values and the text
// engine data, on bytes built in the tests.

#include <gtest/gtest.h>

#include "engine/images/PhotoshopText.h"
#include "engine/readers/photoshop/testing/PhotoshopBytes.h"
#include "engine/readers/photoshop/testing/PhotoshopTestSupport.h"

namespace {

using namespace ardix::testing;

// A reader whose stream holds bytes, positioned at 0.
VKRef<vkReader::PhotoshopReader> readerOver(const Bytes &bytes) {
  // The reader is created with two null arguments, so the tests run it on its own. The position
  // stays at 0 after openFile, which is where parseDescriptor and the other calls start reading.
  auto reader =
      VKRef<vkReader::PhotoshopReader>::adopt(vkReader::PhotoshopReader::create(nullptr, nullptr));
  auto stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
  reader->openFile(stream.get());
  return reader;
}

// An item is its key, a four-letter type and a value laid out for that type. These helpers join
// the three parts with no padding, so one wrong length shifts every later item of the descriptor.
Bytes textItem(const Bytes &key, const std::string &text) { return key + "TEXT" + unicode(text); }
Bytes longItem(const Bytes &key, uint32_t value) { return key + "long" + be32(value); }
Bytes doubleItem(const char *code, double value) {
  return keyCode(code) + "doub" + beDouble(value);
}

// Eight zero bytes follow the descriptor and are counted in the length passed on. The walk
// therefore has to stop by its item count, because the data goes on a little after the last item.
PhotoshopLayerRec parse(const Bytes &descriptorBytes) {
  auto reader = readerOver(descriptorBytes + Bytes(8, '\0'));
  PhotoshopLayerRec layer;
  reader->parseDescriptor(&layer, static_cast<int64_t>(descriptorBytes.size()) + 8);
  return layer;
}

TEST(PhotoshopDescriptorTest, PathsNamesAndIdentifiers) {
  // The number given to descriptor is the item count written into the bytes, and nothing derives
  // it from the items. It must be changed by hand when an item is added: here three paths, a name,
  // an identifier and a text make six.
  const PhotoshopLayerRec layer = parse(
      descriptor("", 6,
                 textItem(keyText("fullPath"), "file:////Users/a/b.png") +
                     textItem(keyText("originalPath"), "/Volumes/Disk/b.png") +
                     textItem(keyText("relPath"), "../b.png") + textItem(keyCode("Nm  "), "b.png") +
                     textItem(keyCode("Idnt"), "abc-123") + keyCode("Txt ") + "TEXT" + be32(3) +
                     be16('H') + be16(0) + be16('i')));
  // The four slashes after "file:" come back as one. The original path below had no scheme and
  // gains "file:", while the full path "/tmp/b.png" at the end of the test stays as it was
  // written.
  EXPECT_EQ(PhotoshopUTF8(layer.linkedFile.fullPath), "file:/Users/a/b.png");
  EXPECT_EQ(PhotoshopUTF8(layer.linkedFile.originalPath), "file:/Volumes/Disk/b.png");
  EXPECT_EQ(PhotoshopUTF8(layer.linkedFile.relPath), "../b.png");
  EXPECT_EQ(PhotoshopUTF8(layer.linkedFile.fileName), "b.png");
  EXPECT_EQ(layer.placedID, "abc-123");
  ASSERT_TRUE(layer.text);
  // The string was written as three units, H, zero and i, and two are expected back. A zero unit
  // is thus dropped even in the middle of a text and does not cut it short.
  EXPECT_EQ(*layer.text, u"Hi");
  const PhotoshopLayerRec plain =
      parse(descriptor("", 1, textItem(keyText("fullPath"), "/tmp/b.png")));
  EXPECT_EQ(PhotoshopUTF8(plain.linkedFile.fullPath), "/tmp/b.png");
}

TEST(PhotoshopDescriptorTest, NumbersBoundsAndGenerativeValues) {
  // This inner descriptor becomes the value of an "Objc" item below. Its "Vrsn" has to reach
  // generativeVersion, so the test also covers the step down into a nested object and back out to
  // the items behind it.
  const Bytes generative = descriptor("generativeDocInfo", 1, longItem(keyCode("Vrsn"), 2));
  const PhotoshopLayerRec layer = parse(descriptor(
      "", 13,
      doubleItem("Top ", 1) + doubleItem("Left", 2) + doubleItem("Btom", 3) +
          doubleItem("Rght", 4) + doubleItem("Wdth", 5) + doubleItem("Hght", 6) +
          longItem(keyCode("PgNm"), 3) + longItem(keyText("totalPages"), 9) +
          longItem(keyText("isUsingGenTech"), 1) + keyText("generativeDocInfo") + "Objc" +
          generative + keyCode("Type") + "enum" + keyCode("Type") + keyCode("plcd") +
          keyCode("Rslt") + "UntF" + "#Rsl" + beDouble(300) + keyCode("Trnf") + "VlLs" + be32(9) +
          [] {
            // The list holds nine doubles, 0.5 to 8.5, each with its own type code in front.
            // Adding a half makes each value differ from its index, so a value stored in the wrong
            // place shows up.
            Bytes values;
            for (int index = 0; index < 9; ++index) values += "doub" + beDouble(index + 0.5);
            return values;
          }()));
  EXPECT_EQ(layer.Top, 1);
  EXPECT_EQ(layer.Left, 2);
  EXPECT_EQ(layer.Btom, 3);
  EXPECT_EQ(layer.Rght, 4);
  EXPECT_EQ(layer.Wdth, 5);
  EXPECT_EQ(layer.Hght, 6);
  EXPECT_EQ(layer.pageNumber, 3);
  EXPECT_EQ(layer.totalPages, 9);
  EXPECT_EQ(layer.isUsingGenTech, 1);
  // The value 1 is not in the bytes as a number: the presence of the object sets it. The 2 checked
  // next comes from the "Vrsn" item inside that object.
  EXPECT_EQ(layer.generativeDocInfo, 1);
  EXPECT_EQ(layer.generativeVersion, 2);
  EXPECT_EQ(layer.textResolution, 300);
  EXPECT_EQ(layer.transform[0], 0.5);
  EXPECT_EQ(layer.transform[7], 7.5);

  // The second list has its own key and its own target array. Its values equal their indices, so
  // entry 7 must be 7.
  Bytes nonAffine = keyText("nonAffineTransform") + "VlLs" + be32(8);
  for (int index = 0; index < 8; ++index) nonAffine += "doub" + beDouble(index);
  EXPECT_EQ(parse(descriptor("", 1, nonAffine)).nonAffineTransform[7], 7);
}

// Each item after an enumeration, a class, an object, a reference or an empty
// string is read under its own key, neither dropped nor stored under another.
TEST(PhotoshopDescriptorTest, EachItemIsReadUnderItsOwnKey) {
  // An enumeration carries two keys, its type and its value, and neither is stored. If the reader
  // skipped only one of them, the "PgNm" item behind it would be read out of step and the page
  // number would stay 0.
  const Bytes orientation = keyCode("Ornt") + "enum" + keyCode("Ornt") + keyCode("Hrzn");
  EXPECT_EQ(parse(descriptor("", 2, orientation + longItem(keyCode("PgNm"), 4))).pageNumber, 4);

  // A run of enumerations, the first under "PgNm": the long after them is
  // the page count, not the page number.
  const PhotoshopLayerRec run =
      parse(descriptor("", 4,
                       keyCode("PgNm") + "enum" + keyText("warpStyle") + keyText("warpNone") +
                           orientation + keyText("warpRotate") + "enum" + keyCode("Ornt") +
                           keyCode("Vrtc") + longItem(keyText("totalPages"), 9)));
  EXPECT_EQ(run.totalPages, 9);
  EXPECT_EQ(run.pageNumber, 0);

  // Both class types have the same layout, a Unicode name and then a key. The type code is
  // streamed into the failure message because the loop runs the same check twice.
  for (const char *classType : {"type", "GlbC"}) {
    const Bytes item = keyText("shape") + classType + unicode("Rectangle") + keyCode("Rctn");
    EXPECT_EQ(parse(descriptor("", 2, item + longItem(keyCode("PgNm"), 5))).pageNumber, 5)
        << classType;
  }

  // "GlbO" must be read just like "Objc": the object sets its flag, its inner version is taken,
  // and the page number behind it shows that the walk left the object at the right byte.
  const PhotoshopLayerRec global =
      parse(descriptor("", 2,
                       keyText("generativeDocInfo") + "GlbO" +
                           descriptor("generativeDocInfo", 1, longItem(keyCode("Vrsn"), 2)) +
                           longItem(keyCode("PgNm"), 6)));
  EXPECT_EQ(global.generativeDocInfo, 1);
  EXPECT_EQ(global.generativeVersion, 2);
  EXPECT_EQ(global.pageNumber, 6);

  // An empty string (as other programs than Photoshop write it, with no
  // closing zero unit) is its count alone.
  const PhotoshopLayerRec empty =
      parse(descriptor("", 3,
                       keyText("relPath") + "TEXT" + be32(0) + keyCode("PgNm") + "long" + be32(2) +
                           textItem(keyText("relPath"), "b.png")));
  EXPECT_EQ(empty.pageNumber, 2);
  EXPECT_EQ(PhotoshopUTF8(empty.linkedFile.relPath), "b.png");

  // A reference is a list of forms, not a descriptor.
  const Bytes reference = keyText("target") + "obj " + be32(7) + "prop" + unicode("") +
                          keyCode("Lyr ") + keyCode("Txt ") + "Clss" + unicode("Layer") +
                          keyCode("Lyr ") + "Enmr" + unicode("") + keyCode("Dcmn") +
                          keyCode("Ordn") + keyCode("Trgt") + "rele" + unicode("") +
                          keyCode("Lyr ") + be32(2) + "Idnt" + be32(3) + "indx" + be32(4) + "name" +
                          unicode("") + keyCode("Lyr ") + unicode("Title");
  EXPECT_EQ(parse(descriptor("", 2, reference + longItem(keyCode("PgNm"), 3))).pageNumber, 3);

  // A list mixing types stays in step up to its doubles.
  Bytes mixed = keyCode("Trnf") + "VlLs" + be32(6) + "obj " + be32(1) + "indx" + be32(1) + "comp" +
                be64(1) + "type" + unicode("Point") + keyCode("Pnt ") + "enum" + keyCode("Ornt") +
                keyCode("Hrzn") + "GlbO" + descriptor("", 1, longItem(keyCode("PgNm"), 8)) +
                "doub" + beDouble(2.5);
  const PhotoshopLayerRec list = parse(descriptor("", 1, mixed));
  EXPECT_EQ(list.pageNumber, 8);
  // The double is the sixth entry of the list and lands at index 5. Values are stored by their
  // place in the list, not by how many doubles came before, so it is not found at index 0.
  EXPECT_EQ(list.transform[5], 2.5);

  // No item has type 0: the walk ends there.
  EXPECT_EQ(
      parse(
          descriptor("", 3, orientation + keyCode("Zero") + be32(0) + longItem(keyCode("PgNm"), 7)))
          .pageNumber,
      0);
}

TEST(PhotoshopDescriptorTest, GenerationalGuidFollowsTheLastBoolean) {
  // The string "x" plays no part in the result: the field takes the value of the boolean read just
  // before it. Swapping the two items would therefore change what is tested.
  const auto guid = [](uint8_t flag) {
    return parse(descriptor("", 2,
                            keyText("flag") + "bool" + Bytes(1, static_cast<char>(flag)) +
                                textItem(keyText("generationalGuid"), "x")))
        .generationalGuid;
  };
  EXPECT_EQ(guid(1), 1);
  EXPECT_EQ(guid(0), 0);
}

TEST(PhotoshopDescriptorTest, DeepNestingStops) {
  // Each round wraps the descriptor in one more object, so the page number lies 40 objects deep
  // here and 10 deep below. The first must not be reached and the second must, which places the
  // reader's depth limit between the two.
  Bytes nested = descriptor("", 1, longItem(keyCode("PgNm"), 7));
  for (int level = 0; level < 40; ++level)
    nested = descriptor("", 1, keyCode("obj ") + "Objc" + nested);
  EXPECT_EQ(parse(nested).pageNumber, 0);
  Bytes shallow = descriptor("", 1, longItem(keyCode("PgNm"), 7));
  for (int level = 0; level < 10; ++level)
    shallow = descriptor("", 1, keyCode("obj ") + "Objc" + shallow);
  EXPECT_EQ(parse(shallow).pageNumber, 7);
}

// Huge counts and lengths over a few bytes end the walk at the data's end.
TEST(PhotoshopDescriptorTest, HugeCountsAndLengthsStopAtTheEnd) {
  // The same value serves as a count of forms or entries and as a length of names or keys. Each
  // item below puts it at a different point of the layout, the last one in the length of the key
  // itself.
  const Bytes huge = be32(0xFFFFFFFF);
  const Bytes items[] = {
      keyText("t") + "obj " + huge + "prop" + huge,
      keyText("t") + "obj " + huge + "Idnt" + be32(1) + "indx",
      keyText("t") + "type" + huge,
      keyText("t") + "enum" + huge,
      keyCode("Trnf") + "VlLs" + huge + "type" + huge,
      keyCode("Trnf") + "VlLs" + huge + "obj " + huge + "name" + huge,
      keyText("t") + "GlbO" + huge,
      huge + "long",
  };
  for (const Bytes &item : items) {
    // The item count is huge as well, so the count cannot end the walk. A valid "PgNm" of 1
    // follows each broken item and must stay unread: a reader that cut the length down and carried
    // on could find it and report 1.
    const Bytes bytes = descriptor("", 0x7FFFFFFF, item + longItem(keyCode("PgNm"), 1));
    EXPECT_EQ(parse(bytes).pageNumber, 0);
  }
}

// One "liFD" entry of version 7 for the layer placed under uniqueID; a large
// entry has the "8B64" head (value 5, a 64-bit version 99) in front.
Bytes embeddedEntry(const std::string &uniqueID, const Bytes &data, bool large = false) {
  // The order is fixed: kind, version, unique ID, file name, file type, creator, 64-bit data
  // length, one flag byte, the data, then the fields that follow it. The reader finds the data
  // only by walking through all that stands before it.
  Bytes body = Bytes("liFD") + be32(7) + pascal(uniqueID) + unicode("x.png") + "png " + "8BIM" +
               be64(data.size()) + Bytes(1, '\0') + data + unicode("") + beDouble(0) +
               Bytes(1, '\0');
  // The size inside the head is taken before the head is put in front, so it counts the inner
  // entry alone.
  if (large) body = Bytes("8B64") + be32(5) + be64(body.size()) + be64(99) + body;
  while (body.size() % 4 != 0) body.push_back('\0');
  // The leading length is taken after padding to a multiple of four and so includes the zero
  // bytes. The next entry then starts right behind it, which lets two entries simply be joined in
  // one block.
  return be64(body.size()) + body;
}

TEST(PhotoshopDescriptorTest, LinkedFilesAttachByUniqueID) {
  Header h;
  Layer first;
  first.name = "A";
  first.blocks = block("PlLd", Bytes("plcL") + be32(0) + pascal("id-one") + Bytes(3, '\0'));
  Layer second;
  second.name = "B";
  second.blocks = block("PlLd", Bytes("plcL") + be32(0) + pascal("id-two") + Bytes(3, '\0'));
  // Both blocks hold an entry for "id-one", with the data "zzz" and "first". The test expects
  // "first", the one that stands later in the file. The entry for "id-two" has to pass the first
  // layer by and attach to the second.
  const Bytes global =
      block("lnk3", embeddedEntry("id-one", "zzz")) +
      block("lnk2", embeddedEntry("id-one", "first") + embeddedEntry("id-two", "second!"));
  const Bytes file = photoshopFile(h, "", "", layerSection({first, second}, false, 2, global), "");
  const auto read = readPhotoshopBytes(toVector(file), true);
  ASSERT_EQ(read.status, 0);
  ASSERT_EQ(read.info().layers.size(), 2u);
  const PhotoshopLinkedFileRec &one = read.info().layers[0]->linkedFile;
  const PhotoshopLinkedFileRec &two = read.info().layers[1]->linkedFile;
  EXPECT_EQ(one.kind, PhotoshopKey("liFD"));
  // The entry was written with "png " and is reported as "PNGf", the code used for that file type
  // elsewhere.
  EXPECT_EQ(one.fileType, PhotoshopKey("PNGf"));
  EXPECT_EQ(one.version, 7u);
  // The position counts from the start of the file, not of the block or the entry. Cutting the
  // same range out of the whole file must therefore give the embedded data back.
  EXPECT_EQ(file.substr(static_cast<size_t>(one.dataPosition), static_cast<size_t>(one.dataLength)),
            "first");
  EXPECT_EQ(file.substr(static_cast<size_t>(two.dataPosition), static_cast<size_t>(two.dataLength)),
            "second!");
}

TEST(PhotoshopDescriptorTest, LargeLinkedFileEntriesReadTheEntrysOwnVersion) {
  Header h;
  Layer layer;
  layer.name = "A";
  layer.blocks = block("PlLd", Bytes("plcL") + be32(0) + pascal("id-one") + Bytes(3, '\0'));
  const Bytes global = block("lnk2", embeddedEntry("id-one", "first", true));
  const Bytes file = photoshopFile(h, "", "", layerSection({layer}, false, 1, global), "");
  const auto read = readPhotoshopBytes(toVector(file), true);
  ASSERT_EQ(read.status, 0);
  ASSERT_EQ(read.info().layers.size(), 1u);
  const PhotoshopLinkedFileRec &linked = read.info().layers[0]->linkedFile;
  EXPECT_EQ(linked.is8B64, 1u);
  EXPECT_EQ(linked.largeValue, 5u);
  EXPECT_EQ(linked.kind, PhotoshopKey("liFD"));
  // The head in front carries 99 as its version and the entry itself 7. Keeping the 99 would be
  // wrong, because the entry's own version belongs to the fields that follow it.
  EXPECT_EQ(linked.version, 7u);
  EXPECT_EQ(linked.openDescriptorFlag, 1);
  EXPECT_EQ(
      file.substr(static_cast<size_t>(linked.dataPosition), static_cast<size_t>(linked.dataLength)),
      "first");
}

TEST(PhotoshopDescriptorTest, GenerativePromptAfterTheExtension) {
  // The two filler letters put the extension marker at offset 770, and five zero bytes part it
  // from the prompt marker. The search may thus rely neither on a fixed offset nor on the markers
  // touching. Letter case differs from the "promptTEXT" used further down.
  const Bytes data = Bytes(768, '\0') + "xx8bimEXTN" + Bytes(5, '\0') + "PROMPTtext" +
                     unicode("a red fox") + "tail";
  auto reader = readerOver(data);
  const auto prompt = reader->readGenerativePrompt(static_cast<int64_t>(data.size()));
  ASSERT_TRUE(prompt);
  EXPECT_EQ(*prompt, u"a red fox");
  // Without the extension first the prompt is not taken.
  auto without = readerOver(Bytes(768, '\0') + "promptTEXT" + unicode("no"));
  EXPECT_FALSE(without->readGenerativePrompt(100));
}

// Engine data parsed for one layer.
PhotoshopTextRec engine(const std::string &text) {
  // The stream is empty because the text engine data is taken from the layer, not from the stream.
  auto reader = readerOver("");
  PhotoshopLayerRec layer;
  layer.engineData =
      VKRef<VKData>::adopt(new VKData(text.data(), static_cast<int64_t>(text.size())));
  reader->parseTextEngineData(&layer);
  // A member of a local object is not moved on return by itself, so the move is spelled out to
  // avoid copying the runs and fonts.
  return std::move(layer.textRec);
}

// Strings in the engine data are raw bytes between brackets: a mark of FE FF, then two bytes per
// unit, high byte first. A byte equal to a bracket or a backslash needs a backslash in front,
// whichever half of the unit it is. The character "(" thus becomes 00 5C 28, and U+2841 becomes 5C
// 28 41.
std::string utf16be(const std::u16string &text) {
  std::string bytes = "\xFE\xFF";
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    if (high == '(' || high == ')' || high == '\\') bytes.push_back('\\');
    bytes.push_back(high);
    if (low == '(' || low == ')' || low == '\\') bytes.push_back('\\');
    bytes.push_back(low);
  }
  return bytes;
}

TEST(PhotoshopTextEngineTest, StringsRunsAndColours) {
  // A dictionary without the expected keys is not an error: the text stays unset, which differs
  // from an empty text, and there are no runs.
  EXPECT_FALSE(engine("<< >>").engineText);
  EXPECT_TRUE(engine("<< >>").paragraphRuns.empty());

  const std::string data =
      "<<\n\t/EngineDict\n\t<<\n\t\t/Editor\n\t\t<<\n\t\t\t/Text (" + utf16be(u"Hi (there)\r") +
      ")\n\t\t>>\n\t\t/ParagraphRun\n\t\t<<\n\t\t\t/RunArray "
      "[\n\t\t\t<<\n\t\t\t\t/ParagraphSheet\n\t\t\t\t<<\n"
      "\t\t\t\t\t/DefaultStyleSheet "
      "0\n\t\t\t\t\t/Properties\n\t\t\t\t\t<<\n\t\t\t\t\t\t/Justification 2\n"
      "\t\t\t\t\t\t/WordSpacing [ .8 1.0 1.33 2.0 "
      "]\n\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t\t/Adjustments\n\t\t\t\t<<\n"
      "\t\t\t\t\t/Axis [ 1.0 0.0 1.0 ]\n\t\t\t\t>>\n\t\t\t>>\n\t\t\t]\n\t\t\t/RunLengthArray [ 11 "
      "4 5 ]\n"
      "\t\t\t/IsJoinable 1\n\t\t>>\n\t\t/StyleRun\n\t\t<<\n\t\t\t/RunArray "
      "[\n\t\t\t<<\n\t\t\t\t/StyleSheet\n"
      "\t\t\t\t<<\n\t\t\t\t\t/StyleSheetData\n\t\t\t\t\t<<\n\t\t\t\t\t\t/Font "
      "1\n\t\t\t\t\t\t/FontSize 30.0\n"
      "\t\t\t\t\t\t/FauxBold true\n\t\t\t\t\t\t/FillColor\n\t\t\t\t\t\t<<\n\t\t\t\t\t\t\t/Type 1\n"
      "\t\t\t\t\t\t\t/Values [ 1.0 -0.2 0.5 0.5 "
      "]\n\t\t\t\t\t\t>>\n\t\t\t\t\t\t/StrokeColor\n\t\t\t\t\t\t<<\n"
      "\t\t\t\t\t\t\t/Type 3\n\t\t\t\t\t\t\t/Values [ 1.0 -0.2 0.5 0.5 "
      "]\n\t\t\t\t\t\t>>\n\t\t\t\t\t>>\n"
      "\t\t\t\t>>\n\t\t\t>>\n\t\t\t]\n\t\t\t/RunLengthArray [ 11 ]\n\t\t>>\n\t>>\n"
      "\t/ResourceDict\n\t<<\n\t\t/KinsokuSet [ << /Name (" +
      utf16be(u"x))(") +
      ") >> ]\n"
      "\t\t/FontSet [\n\t\t<<\n\t\t\t/Name (" +
      utf16be(u"ArialMT") +
      ")\n\t\t\t/Script 0\n\t\t\t/FontType 1\n"
      "\t\t>>\n\t\t<<\n\t\t\t/Name (" +
      utf16be(std::u16string(1500, u'n')) + ")\n\t\t\t/Synthetic 2\n\t\t>>\n\t\t]\n\t>>\n>>";
  const PhotoshopTextRec text = engine(data);
  ASSERT_TRUE(text.engineText);
  EXPECT_EQ(*text.engineText, u"Hi (there)\r");
  // Three run lengths are listed but the run array has one element. The elements decide the number
  // of runs, and the 4 and 5 left over create none. The 11 matches the eleven units of the text
  // with its closing return.
  ASSERT_EQ(text.paragraphRuns.size(), 1u);
  EXPECT_EQ(text.paragraphRuns[0].runLength, 11);
  EXPECT_EQ(text.paragraphRuns[0].properties.justification, 2);
  // The list has four numbers, .8, 1.0, 1.33 and 2.0. Slot 0 takes the first, also without a
  // leading zero, and slot 2 ends with the fourth number, not with 1.33.
  EXPECT_DOUBLE_EQ(text.paragraphRuns[0].properties.wordSpacing[0], 0.8);
  EXPECT_DOUBLE_EQ(text.paragraphRuns[0].properties.wordSpacing[2], 2.0);
  EXPECT_EQ(text.paragraphRunsJoinable, 1);
  ASSERT_EQ(text.styleRuns.size(), 1u);
  const PhotoshopCharProps &style = text.styleRuns[0].properties;
  EXPECT_EQ(style.font, 1);
  EXPECT_EQ(style.fontSize, 30.0);
  EXPECT_EQ(style.flags[0] & kPhotoshopFauxBold, kPhotoshopFauxBold);
  EXPECT_EQ(style.fillColor.type, 1);
  // Fill and stroke are written with the same four numbers but with Type 1 and Type 3. The -0.2 is
  // raised to 0 in the fill and kept in the stroke. The last value index is 3 because four values
  // were read.
  EXPECT_EQ(style.fillColor.values[1], 0.0);
  EXPECT_EQ(style.fillColor.lastValueIndex, 3);
  EXPECT_EQ(style.strokeColor.values[1], -0.2);
  // The name in "KinsokuSet" uses the same "/Name" key but must not count as a font. Its text
  // "x))(" also has to be read with its escapes, or the string would end early and the font set
  // behind it would be misread.
  ASSERT_EQ(text.fontSet.size(), 2u);
  EXPECT_EQ(PhotoshopUTF8(text.fontSet[0].postScriptName), "ArialMT");
  EXPECT_EQ(text.fontSet[0].fontType, 1);
  // The name was written with 1,500 letters and is cut to 1,024. The "/Synthetic" value after it
  // must still be read, so the rest of the long name is passed over.
  EXPECT_EQ(text.fontSet[1].postScriptName.count, 1024u);
  EXPECT_EQ(text.fontSet[1].synthetic, 2);
}

TEST(PhotoshopTextEngineTest, LongTokensAndTruncatedData) {
  // A token longer than 1,024 bytes is cut into pieces; none of them is a key.
  const std::string longKey = "/" + std::string(1030, 'x') + "/EngineDict";
  // Cut after 1,024 bytes, this token leaves a second piece of seven x followed by "/EngineDict".
  // That piece only ends in the key, so the text inside must not be found.
  EXPECT_FALSE(
      engine("<< " + longKey + " << /Editor << /Text (" + utf16be(u"A") + ") >> >> >>").engineText);
  // Data that ends anywhere leaves what was read.
  const std::string whole = "<< /EngineDict << /Editor << /Text (" + utf16be(u"AB") + ") >> >> >>";
  // Each shorter length is parsed in turn, so the data breaks off inside keys, brackets, the
  // string and its two-byte units. The results are not compared: the loop only asks that every
  // call returns.
  for (size_t size = 0; size < whole.size(); ++size) engine(whole.substr(0, size));
  EXPECT_EQ(*engine(whole).engineText, u"AB");
}

}  // namespace
