// The Quill side of the Publisher parser on small made-up streams: fonts,
// the palette and colours, style sheets, text runs, stories and table text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/PubTextBox.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKInk.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"
#include "engine/readers/publisher/model/MSP_VKTable.h"
#include "engine/readers/publisher/model/MSP_VKTextStory.h"
#include "engine/readers/publisher/testing/ContentsBuilder.h"

namespace {

using ardix::testing::Bytes;
using ardix::testing::QuillChunkSpec;

// A null text gives an empty string, so it compares like an empty one. Units are cut to their low
// byte, which suits expectations written in ASCII.
std::string narrow(const PubText *text) {
  std::string out;
  for (int64_t i = 0; text != nullptr && i < text->length(); ++i)
    out.push_back(static_cast<char>(text->units()[i]));
  return out;
}

// Writes the bare units, without a length or a closing zero. Callers put the length in front
// themselves, because the chunks here count it differently: fonts in units, string fields in
// bytes.
Bytes utf16(const std::u16string &text) {
  Bytes out;
  for (char16_t unit : text) out.u16(unit);
  return out;
}

// A run table chunk: ends (byte offsets into the Quill stream) and one block
// per run; paragraph blocks count their length field, character blocks not.
Bytes runChunk(const std::vector<uint32_t> &ends, const std::vector<Bytes> &fields,
               bool paragraph) {
  Bytes out;
  out.u16(static_cast<uint16_t>(ends.size())).u16(0).u32(0);
  for (uint32_t end : ends) out.u32(end);
  // Block offsets count from the start of the chunk. The header takes 8 bytes, then each run needs
  // a 4-byte end and a 2-byte offset, so with five runs the first block stands at 8 + 30 = 38.
  size_t at = 8 + 6 * ends.size();
  std::vector<size_t> offsets;
  for (const Bytes &block : fields) {
    offsets.push_back(at);
    // The 4 bytes of the length field take up room in both kinds of block, whether or not the
    // stored length counts them.
    at += 4 + block.size();
  }
  for (size_t offset : offsets) out.u16(static_cast<uint16_t>(offset));
  for (const Bytes &block : fields) {
    // Ten bytes of fields are stored as length 14 in a paragraph block and as 10 in a character
    // block.
    out.u32(static_cast<uint32_t>(block.size() + (paragraph ? 4 : 0)));
    out.append(block);
  }
  return out;
}

// A parser with a delegate over a Quill stream of the chunks.
struct Parser {
  // The struct owns one reference to each of these three objects and gives it up in the
  // destructor. A copied Parser would release them twice, so build it in place and don't pass it
  // by value.
  MSPubReader *reader = new MSPubReader();
  MSP_ReaderDelegate *delegate = new MSP_ReaderDelegate(nullptr);
  VKData *quill = nullptr;

  explicit Parser(const std::vector<QuillChunkSpec> &chunks) {
    quill = ardix::testing::memoryData(ardix::testing::quillBytes(chunks));
    reader->setDelegate(delegate);
    reader->setQuillStream(quill);
  }
  // The reader goes first, so that the delegate and the stream it was given are still held while
  // it is torn down.
  ~Parser() {
    reader->release();
    delegate->release();
    quill->release();
  }
  // The result is borrowed from the array. An object of another class comes back as null.
  MSP_VKStyle *run(VKArray *runs, int64_t i) const {
    return dynamic_cast<MSP_VKStyle *>(runs->objectAtIndex(i));
  }
};

// Where the first chunk of a Quill stream of n chunks begins.
uint32_t firstChunkAt(size_t n) { return static_cast<uint32_t>(24 + 8 + 24 * n); }

// The header is five 32-bit words with the count in the second, followed by one zero word per font
// and then the entries. An entry is a unit count, the units and the font's number: "Tahoma" stores
// 6, twelve bytes of text and 4 bytes of number.
Bytes fontChunk(const std::vector<std::pair<std::u16string, int32_t>> &fonts) {
  Bytes out;
  out.u32(0).u32(static_cast<uint32_t>(fonts.size())).u32(0).u32(0).u32(0);
  for (size_t i = 0; i < fonts.size(); ++i) out.u32(0);
  for (const auto &[name, number] : fonts) {
    out.u16(static_cast<uint16_t>(name.size()))
        .append(utf16(name))
        .u32(static_cast<uint32_t>(number));
  }
  return out;
}

// The third unit of the first two names is 0x0100, whose low byte is zero; the expected name "Ar"
// ends just before it. Both entries then have the same name but different numbers, and both must
// stay in the delegate's list.
TEST(MSPubReaderText, FontChunkNamesStopAtAZeroUnitAndDuplicatesStay) {
  Parser parser(
      {{"FONT", 0, fontChunk({{u"Ar\u0100ial", 3}, {u"Ar\u0100ial", 4}, {u"Tahoma", 5}})}});
  parser.reader->textReader().readFontChunk();
  ASSERT_EQ(parser.delegate->fontCount(), 3);
  auto *first = dynamic_cast<MSP_VKFont *>(parser.delegate->fontAt(0));
  EXPECT_STREQ(first->name(), "Ar");
  EXPECT_EQ(first->number(), 3);
  EXPECT_EQ(dynamic_cast<MSP_VKFont *>(parser.delegate->fontAt(1))->number(), 4);
  EXPECT_STREQ(dynamic_cast<MSP_VKFont *>(parser.delegate->fontAt(2))->name(), "Tahoma");
}

TEST(MSPubReaderText, FontEntryFlagsAndName) {
  Bytes name;
  // A type-16 length counts its own 4 bytes: 4 + 2 * 5 = 14 for "Arial".
  name.u32(4 + 2 * 5).append(utf16(u"Arial"));
  Bytes entry;
  // Field 3 holds 3, the two lowest bits, from which both flags are expected. Field 12 has no
  // payload, so its presence alone sets the mark.
  entry.tag(17, 0).block(Bytes().tag(3, 3).u16(3).tag(16, 4).append(name).tag(1, 12));
  VKData *stream = ardix::testing::memoryData(entry.data);
  auto *reader = new MSPubReader();
  reader->setStream(stream, VKByteOrder::littleEndian);
  // The stream stands at the type-17 tag of the entry when this is called. The caller owns the
  // returned font and releases it below.
  MSP_VKFont *font = reader->textReader().readFontEntry();
  EXPECT_TRUE(font->flag1());
  EXPECT_TRUE(font->flag2());
  EXPECT_TRUE(font->hasField12Mark());
  EXPECT_STREQ(font->name(), "Arial");
  font->release();
  reader->release();
  stream->release();
}

// The value goes into field 513, the next two arguments into 516 and 517, and the name into 518.
// An empty name leaves field 518 out altogether instead of writing an empty string.
Bytes paletteEntry(int32_t value, int32_t a, int32_t b, const std::u16string &name) {
  Bytes fields;
  fields.tag(4, 513).u32(static_cast<uint32_t>(value)).tag(4, 516).u32(static_cast<uint32_t>(a));
  fields.tag(4, 517).u32(static_cast<uint32_t>(b));
  if (!name.empty())
    fields.tag(16, 518).u32(static_cast<uint32_t>(4 + 2 * name.size())).append(utf16(name));
  return Bytes().block(fields);
}

TEST(MSPubReaderText, PaletteColoursInksTintsAndSharedColours) {
  Bytes palette;
  // The header is the entry count and two more words; the entries follow directly, without an
  // offset table.
  palette.u32(4).u32(0).u32(0);
  palette.append(paletteEntry(0xFF0000, 0, 0, u""));              // blue 1
  palette.append(paletteEntry(0x0000FF, 0, 0, u"x,Second,Red"));  // named by its names
  palette.append(paletteEntry(0x123456, 3, 0, u""));              // ink 3's value
  palette.append(paletteEntry(0xFF0000, 0, 0, u""));              // equal to the first
  Parser parser({{"PL  ", 0, palette}});
  auto *inks = new VKArray();
  // Four inks are made so that the ink numbered 3 also stands at index 3 of the array.
  for (int16_t i = 0; i < 4; ++i) {
    auto *ink = new MSPubInk(i, nullptr);
    if (i == 3) {
      ink->setNames("Spot");
      ink->setValue(2, 0x123456);
    }
    inks->addObject(ink);
    ink->release();
  }
  // The inks have to be set before the palette is read, because the third entry takes its name and
  // number from ink 3.
  parser.reader->colourReader().setInks(inks);
  inks->release();
  parser.reader->colourReader().readPaletteChunk();
  VKArray *colours = parser.reader->colourReader().colours();
  ASSERT_EQ(colours->count(), 4);
  auto *blue = dynamic_cast<MSP_VKColor *>(colours->objectAtIndex(0));
  // The lowest byte of a value is red and the third one blue, so 0xFF0000 is pure blue here, not
  // red.
  EXPECT_DOUBLE_EQ(blue->blue(), 1);
  EXPECT_DOUBLE_EQ(blue->red(), 0);
  EXPECT_DOUBLE_EQ(blue->green(), 0);
  EXPECT_STREQ(dynamic_cast<MSP_VKColor *>(colours->objectAtIndex(1))->name()->cString(), "Red");
  auto *spot = dynamic_cast<MSP_VKColor *>(colours->objectAtIndex(2));
  EXPECT_TRUE(spot->isInkColour());
  EXPECT_EQ(spot->inkNumber(), 3);
  EXPECT_STREQ(spot->name()->cString(), "Spot");
  // An entry equal to an earlier one yields the same object. The reader's list still has a place
  // for it, so colour numbers keep matching palette positions, while the delegate receives three
  // distinct colours for the four entries.
  EXPECT_EQ(colours->objectAtIndex(3), blue);
  EXPECT_EQ(parser.delegate->colourCount(), 3);
}

// With three names in the list the third is the name and the second the second name. A list
// without commas is the name itself, and an empty middle part gives an empty name, not "two".
TEST(MSPubReaderText, InkNamesFromTheirList) {
  struct Case {
    const char *list;
    const char *name;
    const char *second;
  };
  const Case cases[] = {{"first,second,third", "third", "second"},
                        {"one,,two", "", nullptr},
                        {"single", "single", nullptr}};
  for (const Case &c : cases) {
    auto *ink = new MSPubInk(0, nullptr);
    ink->setNames(c.list);
    EXPECT_STREQ(ink->name(), c.name) << c.list;
    // A null in the table means that the second name is not checked for that list, not that it
    // must be null.
    if (c.second != nullptr) {
      ASSERT_NE(ink->secondName(), nullptr);
      EXPECT_STREQ(ink->secondName()->cString(), c.second);
    }
    ink->release();
  }
  // The same names from a string object or a data block's bytes.
  auto *text = new VKString("first,second,third");
  // The length 6 leaves out the closing zero of the literal, so the name has to be taken from the
  // block's size and not from a terminator.
  auto *block = new VKData("single", 6);
  for (const VKObject *name : std::initializer_list<const VKObject *>{text, block}) {
    auto *ink = new MSPubInk(0, nullptr);
    ink->setNamesFromString(name);
    EXPECT_STREQ(ink->name(), name == text ? "third" : "single");
    ink->release();
  }
  text->release();
  block->release();
}

TEST(MSPubReaderText, TintOfANamedColourAndCmykChannels) {
  auto *reader = new MSPubReader();
  auto *delegate = new MSP_ReaderDelegate(nullptr);
  reader->setDelegate(delegate);
  // Half of a CMYK Blue: cyan and magenta present after bit 9 of B:A, and A
  // the ink number of Blue.
  const int32_t a = 8 | 1 << 8 | 1 << 7 | 0x80 << 9 | 0x80 << 17;
  auto *blue = new MSP_VKColor(MSP_VKColor::kCMYK, 1, 1, 0, 0, 1);
  blue->setName("Blue");
  // The full colour carries the same number that is passed to makeColour below. That match, found
  // through the delegate, makes the new colour a tint of this one, so the colour has to be added
  // first.
  blue->setInkNumber(a);
  delegate->addColour(blue, false);
  MSP_VKColor *half = reader->colourReader().makeColour(0, nullptr, a, 0);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->model(), MSP_VKColor::kCMYK);
  EXPECT_NEAR(half->cyan(), 128.0 / 255.0, 1e-9);
  // The channel byte 0x80 gives 128 / 255 = 0.502 against a full cyan of 1. Hence the tolerance
  // here, and the rounded "50%" in the name.
  EXPECT_NEAR(half->tint(), 0.5, 0.01);
  EXPECT_STREQ(half->name()->cString(), "Blue 50%");
  EXPECT_EQ(half->baseColour(), blue);
  // Black alone, its byte right after bit 9.
  MSP_VKColor *cmyk = reader->colourReader().makeColour(0, nullptr, 8 | 1 << 5 | 0xFF << 9, 0);
  ASSERT_NE(cmyk, nullptr);
  EXPECT_EQ(cmyk->model(), MSP_VKColor::kCMYK);
  // Channel bytes are packed: those not marked as present take no room and read as 0. With only
  // bit 5 set, the byte at bit 9 is black's, and 0xFF / 255 = 1. In the value above the same place
  // belonged to one of the two colour channels.
  EXPECT_DOUBLE_EQ(cmyk->cyan(), 0);
  EXPECT_DOUBLE_EQ(cmyk->black(), 1);
  half->release();
  cmyk->release();
  blue->release();
  reader->release();
  delegate->release();
}

// Builds five header words with the count in the second, a table of offsets, and the entries, each
// after the given number of zero bytes.
Bytes sheetChunk(const std::vector<Bytes> &entries, int skip) {
  Bytes out;
  out.u32(0).u32(static_cast<uint32_t>(entries.size())).u32(0).u32(0).u32(0);
  // Offsets count from the end of the 20-byte header, so the first equals the size of the table:
  // with five entries it is 20, which is byte 40 of the chunk. An offset points at the skipped
  // bytes, not at the block behind them.
  uint32_t at = static_cast<uint32_t>(4 * entries.size());
  for (const Bytes &entry : entries) {
    out.u32(at);
    at += static_cast<uint32_t>(skip + entry.size());
  }
  for (const Bytes &entry : entries) {
    for (int i = 0; i < skip; ++i) out.data.push_back(0);
    out.append(entry);
  }
  return out;
}

// The sheet's first entry is the base style, and after it come pairs of a character and a
// paragraph block: five entries make (5 - 1) / 2 = 2 styles. Their names come from the other
// "STSH" chunk, in the same order.
TEST(MSPubReaderText, StyleSheetBaseStylePairsAndNames) {
  // Sizes are stored in units of 12700 to the point, so this is 12 points.
  const Bytes base = Bytes().block(Bytes().tag(4, 524).u32(12 * 12700));
  const Bytes character0 = Bytes().block(Bytes().tag(1, 515));
  // The alignment is expected to come from the low byte: 0x0106 maps like 6, to 3.
  const Bytes paragraph0 = Bytes().block(Bytes().tag(3, 516).u16(0x0106));
  const Bytes character1 = Bytes().block(Bytes());
  // Line spacing 1.5 lines as Publisher stores it: 1219200 units a line,
  // the low bit 2 marking a spacing in lines.
  const Bytes paragraph1 =
      Bytes().block(Bytes().tag(4, 530).u32(6 * 12700).tag(4, 564).u32(1219200 * 3 / 2 + 2));
  // A name of length 0 is followed by a number that stands for a built-in name, here -67 for "Body
  // Text". Otherwise the length counts the units that follow.
  const Bytes names = sheetChunk(
      {Bytes().u16(0).u32(static_cast<uint32_t>(-67)), Bytes().u16(2).u16('H').u16('1')}, 0);
  Parser parser(
      {{"FONT", 0, fontChunk({{u"Georgia", 0}})},
       {"STSH", 0, names},
       {"STSH", 1, sheetChunk({base, character0, paragraph0, character1, paragraph1}, 2)}});
  // The fonts are read first, so that font number 0 can be turned into "Georgia" when the styles
  // are built.
  parser.reader->textReader().readFontChunk();
  parser.reader->textReader().readStyleSheets();
  VKArray *styles = parser.reader->textReader().sheetStyles();
  ASSERT_EQ(styles->count(), 2);
  ASSERT_EQ(parser.delegate->styleCount(), 2);
  MSP_VKStyle *first = parser.run(styles, 0);
  MSP_VKStyle *second = parser.run(styles, 1);
  EXPECT_STREQ(first->name(), "Body Text");
  EXPECT_STREQ(second->name(), "H1");
  EXPECT_TRUE(first->flagAttribute(207, false));
  EXPECT_EQ(first->integerAttribute(1, -1), 3);
  // Without fonts of their own both keep the base's font, number and size.
  EXPECT_STREQ(second->fontName(), "Georgia");
  EXPECT_EQ(second->integerAttribute(200, -1), 0);
  EXPECT_DOUBLE_EQ(second->numberAttribute(202, 0), 12);
  EXPECT_DOUBLE_EQ(second->numberAttribute(2, 0), 6);
  // The marker bit stays in the value: 1828802 / 1219200 is about 1.5000016, so the comparison
  // needs a tolerance.
  EXPECT_NEAR(second->numberAttribute(13, 0), 1.5, 1e-5);
  // Styles inherit from the base and not from one another: the first style's italic must not reach
  // the second.
  EXPECT_FALSE(second->flagAttribute(207, false));
}

// A style sheet's character and paragraph blocks share property ids that mean
// different things in each; the character properties count in both.
TEST(MSPubReaderText, StyleSheetBlocksReadTheirOwnProperties) {
  // Italic (515) and underline (542) flags, 525 (a paragraph's left indent)
  // of an inch and 539 (a character's kerning) of 2 points.
  const Bytes fields =
      Bytes().tag(1, 515).tag(1, 542).tag(4, 525).u32(914400).tag(4, 539).u32(2 * 12700);
  // The same fields go into the character block of the first style and the paragraph block of the
  // second. The other blocks are empty, so whatever a style shows came from that one block.
  const Bytes empty = Bytes().block(Bytes());
  Parser parser(
      {{"STSH", 1,
        sheetChunk({empty, Bytes().block(fields), empty, empty, Bytes().block(fields)}, 2)}});
  parser.reader->textReader().readStyleSheets();
  VKArray *styles = parser.reader->textReader().sheetStyles();
  ASSERT_EQ(styles->count(), 2);
  const MSP_VKStyle *character = parser.run(styles, 0);
  const MSP_VKStyle *paragraph = parser.run(styles, 1);
  EXPECT_TRUE(character->flagAttribute(207, false));
  EXPECT_TRUE(character->flagAttribute(209, false));
  // hasAttribute tells a property that was not read from one stored as zero or false, which a
  // default value could hide.
  EXPECT_FALSE(character->hasAttribute(5));
  EXPECT_DOUBLE_EQ(character->numberAttribute(230, 0), 2);
  EXPECT_FALSE(paragraph->hasAttribute(207));
  EXPECT_TRUE(paragraph->flagAttribute(209, false));
  // Indents are in inches, 914400 units each, while the kerning above is in points.
  EXPECT_DOUBLE_EQ(paragraph->numberAttribute(5, 0), 1);
  EXPECT_FALSE(paragraph->hasAttribute(230));
}

// "TEXT" first, so that its bytes begin at firstChunkAt(count).
struct TextFixture {
  // The texts of the stories one after another, without separators; storyLengths divides them,
  // counted in units.
  std::u16string text;
  std::vector<uint32_t> storyLengths;
  std::vector<QuillChunkSpec> runs;  // FDPP and FDPC chunks
  std::vector<QuillChunkSpec> extra;

  std::vector<QuillChunkSpec> chunks() const {
    Bytes lengths;
    lengths.u32(static_cast<uint32_t>(storyLengths.size())).u32(0).u32(0);
    Bytes keys;
    keys.u32(0).u32(0);
    for (size_t i = 0; i < storyLengths.size(); ++i) {
      lengths.u32(storyLengths[i]);
      // Story keys run from 1, so the story at index 1 has key 2. Text boxes refer to a story by
      // this key.
      keys.u32(static_cast<uint32_t>(i + 1));
    }
    std::vector<QuillChunkSpec> all = {
        {"TEXT", 0, utf16(text)}, {"STRS", 0, lengths}, {"SYID", 0, keys}};
    all.insert(all.end(), runs.begin(), runs.end());
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  }
  // The 3 stands for "TEXT", "STRS" and "SYID" and has to match what chunks() builds. Since at()
  // depends on this count, runs and extra must have their final number of entries before an offset
  // is taken.
  size_t count() const { return 3 + runs.size() + extra.size(); }
  // The byte offset of a code unit of the text within the Quill stream.
  uint32_t at(size_t unit) const { return firstChunkAt(count()) + static_cast<uint32_t>(2 * unit); }
};

TEST(MSPubReaderText, ParagraphRunsKeepTheBulletSizeAndMapAlignments) {
  TextFixture f;
  f.text = u"a\rb\rc\rd\re\r";
  f.storyLengths = {10};
  // The chunks are listed empty first and filled below, because the offsets depend on how many
  // there are. Six chunks put the text at 24 + 8 + 24 * 6 = 176, so f.at(2) is 180.
  f.runs = {{"FDPP", 0, {}}, {"FDPP", 1, {}}, {"FDPC", 0, {}}};
  const size_t n = f.count();
  (void)n;
  // Chunk 0 has no entries: chunk 1 is opened at once.
  f.runs[0].bytes = runChunk({}, {}, true);
  auto bullet = [](int code) { return Bytes().tag(17, 599).block(Bytes().tag(4, 513).u32(code)); };
  f.runs[1].bytes =
      runChunk({f.at(2), f.at(4), f.at(6), f.at(8), f.at(10)},
               {Bytes().tag(4, 514).u32(20 * 12700).tag(3, 516).u16(6).append(bullet(65)),
                Bytes().tag(3, 516).u16(4).append(bullet(167)), Bytes().tag(3, 516).u16(1),
                Bytes().tag(3, 516).u16(2), Bytes().tag(3, 516).u16(9)},
               true);
  // A type-0 tag stores the property as false, which is not the same as leaving it out.
  f.runs[2].bytes = runChunk({f.at(10)}, {Bytes().tag(0, 514)}, false);
  Parser parser(f.chunks());
  parser.reader->textReader().readTextChunks();
  VKArray *paragraphs = parser.reader->textReader().paragraphRuns();
  ASSERT_EQ(paragraphs->count(), 5);
  // The stored values 6, 4, 1, 2 and 9 in turn; 9 is outside the known alignments and falls back
  // to 0.
  const int32_t alignments[] = {3, 0, 2, 1, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(parser.run(paragraphs, i)->integerAttribute(1, -1), alignments[i]) << i;
    // Ranges are in units from the start of the text, although the chunk stores byte ends: the
    // first run covers bytes 176 to 180, which is units 0 and 1.
    EXPECT_EQ(parser.run(paragraphs, i)->range().start, 2 * i);
    EXPECT_EQ(parser.run(paragraphs, i)->range().length, 2);
  }
  EXPECT_EQ(parser.run(paragraphs, 0)->integerAttribute(70, 0), 0x2022);
  EXPECT_DOUBLE_EQ(parser.run(paragraphs, 0)->numberAttribute(71, 0), 20);
  EXPECT_EQ(parser.run(paragraphs, 1)->integerAttribute(70, 0), 0x2663);
  // The next run keeps the bullet size set before it.
  EXPECT_DOUBLE_EQ(parser.run(paragraphs, 1)->numberAttribute(71, 0), 20);

  VKArray *characters = parser.reader->textReader().characterRuns();
  ASSERT_EQ(characters->count(), 1);
  MSP_VKStyle *character = parser.run(characters, 0);
  ASSERT_TRUE(character->hasAttribute(208));
  // The default passed is true, so false can only come from the stored attribute.
  EXPECT_FALSE(character->flagAttribute(208, true));
  // The stream has no "FONT" chunk, so the run gets the default font name.
  EXPECT_STREQ(character->fontName(), "Times New Roman");
  EXPECT_EQ(MSPubTextReader::bulletCharacter(65), 0x2022);
}

// The rules above and below a paragraph: their switches, line styles,
// indents, weights, offsets and colours, each from its own properties.
TEST(MSPubReaderText, ParagraphRulesAboveAndBelow) {
  TextFixture f;
  f.text = u"a\rb\r";
  f.storyLengths = {4};
  // A colour is a nested block whose field 512 holds a zero-based position in the palette; a
  // negative number stands for none.
  auto colour = [](uint16_t id, int32_t number) {
    return Bytes().tag(17, id).block(Bytes().tag(4, 512).u32(static_cast<uint32_t>(number)));
  };
  const Bytes above = Bytes()
                          .tag(1, 575)
                          .tag(3, 577)
                          .u16(4)
                          .tag(4, 578)
                          .u32(914400)
                          .tag(4, 579)
                          .u32(914400 / 2)
                          .tag(4, 580)
                          .u32(2 * 12700)
                          .tag(4, 581)
                          .u32(3 * 12700)
                          .append(colour(593, 1));
  const Bytes below = Bytes()
                          .tag(1, 582)
                          .tag(3, 584)
                          .u16(7)
                          .tag(4, 585)
                          .u32(914400 / 4)
                          .tag(4, 587)
                          .u32(4 * 12700)
                          .tag(4, 588)
                          .u32(5 * 12700)
                          .append(colour(594, -2));
  // Both lists get their entries before f.at() is used, since the palette chunk also moves the
  // start of the text.
  f.runs = {{"FDPP", 0, {}}};
  f.extra = {{"PL  ", 0, {}}};
  f.runs[0].bytes = runChunk({f.at(2), f.at(4)}, {above, below}, true);
  Bytes palette;
  palette.u32(2).u32(0).u32(0);
  palette.append(paletteEntry(0xFF0000, 0, 0, u""));
  palette.append(paletteEntry(0x00FF00, 0, 0, u""));
  f.extra[0].bytes = palette;
  Parser parser(f.chunks());
  // The palette comes first, because the paragraph runs look their colours up in the list it
  // fills.
  parser.reader->colourReader().readPaletteChunk();
  parser.reader->textReader().readTextChunks();
  VKArray *paragraphs = parser.reader->textReader().paragraphRuns();
  ASSERT_EQ(paragraphs->count(), 2);
  const MSP_VKStyle *first = parser.run(paragraphs, 0);
  EXPECT_TRUE(first->flagAttribute(23, false));
  EXPECT_EQ(first->integerAttribute(27, 0), 3);
  EXPECT_DOUBLE_EQ(first->numberAttribute(28, 0), 1);
  EXPECT_DOUBLE_EQ(first->numberAttribute(29, 0), 0.5);
  EXPECT_DOUBLE_EQ(first->numberAttribute(26, 0), 2);
  EXPECT_DOUBLE_EQ(first->numberAttribute(30, 0), 3);
  EXPECT_EQ(first->lineGroup1Colour(), parser.reader->colourReader().colours()->objectAtIndex(1));
  EXPECT_FALSE(first->hasAttribute(42));
  const MSP_VKStyle *second = parser.run(paragraphs, 1);
  // The first paragraph's rule is not carried over to the next run, unlike the bullet size.
  EXPECT_FALSE(second->hasAttribute(23));
  EXPECT_TRUE(second->flagAttribute(42, false));
  EXPECT_EQ(second->integerAttribute(46, 0), 4);
  EXPECT_DOUBLE_EQ(second->numberAttribute(47, 0), 0.25);
  // Field 586 is left out of this rule, yet the attribute is set: the result is 0, not the default
  // of -1.
  EXPECT_DOUBLE_EQ(second->numberAttribute(48, -1), 0);
  EXPECT_DOUBLE_EQ(second->numberAttribute(49, 0), 4);
  EXPECT_DOUBLE_EQ(second->numberAttribute(45, 0), 5);
  // Colour number -2 is no colour.
  EXPECT_EQ(second->lineGroup2Colour(), nullptr);
}

// Plain story texts: each story's units of "TEXT" (up to its 0 unit), with
// control units other than tabs and paragraph ends made spaces.
TEST(MSPubReaderText, PlainStoryTextsFollowOneAnother) {
  const struct {
    const char *name;
    std::vector<uint32_t> lengths;
    uint32_t declaredCount;  // the count "STRS" claims
    std::vector<std::string> stories;
  } cases[] = {
      {"two stories", {4, 4}, 2, {"ab \r", "c\td "}},
      // The 0 unit ends the text; a story past it is cut there.
      {"past the end", {6, 99}, 2, {"ab \rc\t", "d "}},
      // A count beyond the lengths the chunk holds stops at its end.
      {"short chunk", {3}, 1000, {"ab "}},
      // A negative length takes nothing.
      {"negative", {0xFFFFFFFF, 2}, 2, {"", "ab"}},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    Bytes lengths;
    // The count is written apart from the real number of lengths, so that a row can make the two
    // disagree.
    lengths.u32(row.declaredCount).u32(0).u32(0);
    for (uint32_t n : row.lengths) lengths.u32(n);
    Parser parser(
        {{"TEXT", 0, utf16(std::u16string(u"ab\x01\rc\td\x02\0zz", 11))}, {"STRS", 0, lengths}});
    parser.reader->textReader().readStoryTexts();
    // Counts the stories actually made: one for the row that claims 1000, and two for the row with
    // a negative length, whose empty story still keeps its place.
    ASSERT_EQ(parser.delegate->plainStoryCount(), static_cast<int32_t>(row.stories.size()));
    for (size_t i = 0; i < row.stories.size(); ++i) {
      auto *text = dynamic_cast<PubText *>(parser.delegate->plainStoryAt(static_cast<int32_t>(i)));
      EXPECT_EQ(narrow(text), row.stories[i]) << i;
    }
    // Of the 11 units in "TEXT", the 8 before the 0 unit are kept; the "zz" after it is dropped
    // whatever the lengths say.
    EXPECT_EQ(parser.reader->textReader().text()->length(), 8);
    // Reading plain texts makes no full stories with runs; that is left to readTextChunks().
    EXPECT_EQ(parser.delegate->textStoryCount(), 0);
  }

  // Without "TEXT" nothing is read; without "STRS" only the text.
  Parser noText({{"STRS", 0, Bytes().u32(1).u32(0).u32(0).u32(2)}});
  noText.reader->textReader().readStoryTexts();
  EXPECT_EQ(noText.reader->textReader().text(), nullptr);
  EXPECT_EQ(noText.delegate->plainStoryCount(), 0);
  Parser noLengths({{"TEXT", 0, utf16(u"ab")}});
  noLengths.reader->textReader().readStoryTexts();
  EXPECT_EQ(narrow(noLengths.reader->textReader().text()), "ab");
  EXPECT_EQ(noLengths.delegate->plainStoryCount(), 0);
}

TEST(MSPubReaderText, StoriesTakeTheirRunsAndTextBoxes) {
  TextFixture f;
  f.text = u"ab\rcd\x01\r";
  f.storyLengths = {3, 40};  // the second runs past the text and is cut
  // A character run that begins in the first story and ends in the second.
  f.runs = {{"FDPC", 0, {}}};
  // The runs cover units 0 to 2 and 2 to 6, and the second story begins at unit 3. Its part of the
  // second run is units 3 to 6, expected below as start 0, length 3.
  f.runs[0].bytes = runChunk({f.at(2), f.at(6)}, {Bytes().tag(1, 542), Bytes()}, false);
  Parser parser(f.chunks());
  auto *boxes = new VKArray();
  auto *frame = new MSP_VKBox(nullptr, 0);
  auto *copy = new MSP_VKBox(nullptr, 0);
  for (MSP_VKBox *component : {frame, copy}) {
    auto *box = new PubTextBox();
    // Both boxes name the second story, to show what happens when several boxes share one.
    box->setStoryKey(2);
    box->setComponent(component);
    boxes->addObject(box);
    box->release();
  }
  // The boxes must be set before the text is read, since the stories are tied to their components
  // during that call.
  parser.reader->setTextBoxes(boxes);
  boxes->release();
  parser.reader->textReader().readTextChunks();

  ASSERT_EQ(parser.delegate->textStoryCount(), 2);
  auto *second = dynamic_cast<MSP_VKTextStory *>(parser.delegate->textStoryAt(1));
  // Control units other than tabs and paragraph ends become spaces.
  EXPECT_EQ(narrow(second->text16()), "cd \r");
  ASSERT_GE(second->characterRuns()->count(), 1);
  const MSP_Range first = parser.run(second->characterRuns(), 0)->range();
  EXPECT_EQ(first.start, 0);
  EXPECT_EQ(first.length, 3);
  // Without paragraph runs the character runs serve alone.
  EXPECT_EQ(second->paragraphRuns()->count(), 0);
  EXPECT_EQ(frame->story(), second);
  EXPECT_EQ(copy->story(), second);
  // The first box shows the story and the further one gets an empty range. Its start of 8 is twice
  // the story's four units.
  EXPECT_EQ(copy->textRangeStart(), 8);
  EXPECT_EQ(copy->textRangeLength(), 0);
  EXPECT_EQ(second->componentCount(), 2);
  frame->release();
  copy->release();
}

TEST(MSPubReaderText, SlicesStartAtTheStoryAndEndWithIt) {
  auto *runs = new VKArray();
  for (MSP_Range range : {MSP_Range{0, 5}, MSP_Range{5, 10}, MSP_Range{15, 2}}) {
    auto *style = new MSP_VKStyle();
    style->setRange(range);
    runs->addObject(style);
    style->release();
  }
  // The arguments are a start and a length, so the slice covers units 3 to 11. The run 0 to 5
  // gives 2 units, the run 5 to 15 gives 6 starting at 2, and the run at 15 lies outside and is
  // left out. Ranges are rebased to the slice, and the caller releases the new array.
  VKArray *slice = MSPubTextReader::sliceStyleRuns(runs, 3, 8);
  ASSERT_EQ(slice->count(), 2);
  auto range = [&](int64_t i) {
    return dynamic_cast<MSP_VKStyle *>(slice->objectAtIndex(i))->range();
  };
  EXPECT_EQ(range(0).start, 0);
  EXPECT_EQ(range(0).length, 2);
  EXPECT_EQ(range(1).start, 2);
  EXPECT_EQ(range(1).length, 6);
  slice->release();
  runs->release();

  // Paragraph runs without character runs serve as both.
  auto *story = new MSP_VKTextStory();
  const char16_t text[] = {u'a', 13};
  story->appendText16Units(text, 2);
  auto *paragraphs = new VKArray();
  auto *paragraph = new MSP_VKStyle();
  paragraph->setRange({0, 2});
  paragraphs->addObject(paragraph);
  story->setParagraphRuns(paragraphs);
  auto *reader = new MSPubReader();
  reader->textReader().mergeStoryRuns(story);
  // Both lists are then the same array object, not a copy, so a change to one shows in the other.
  EXPECT_EQ(story->characterRuns(), paragraphs);
  for (VKObject *object : std::initializer_list<VKObject *>{paragraph, paragraphs, story, reader})
    object->release();
}

// A table component of the given grid with a story of the text.
struct TableFixture {
  MSP_VKBox *box = new MSP_VKBox(nullptr, 0);
  MSP_VKTable *table;
  MSP_VKTextStory *story = new MSP_VKTextStory();

  TableFixture(int rows, int columns, const std::u16string &text)
      : table(new MSP_VKTable(rows, columns)) {
    box->setTable(table);
    story->appendText16Units(text.data(), static_cast<int64_t>(text.size()));
    // One run over the whole text gives the cells a style run to take their part from.
    auto *run = new MSP_VKStyle();
    run->setRange({0, static_cast<int64_t>(text.size())});
    story->addCharacterRun(run);
    run->release();
  }
  ~TableFixture() {
    box->release();
    table->release();
    story->release();
  }
  // Gives the cell's text as plain characters; a cell without text reads as an empty string.
  std::string cell(int place) const { return narrow(table->cellAtPlace(place)->text()); }
};

TEST(MSPubReaderText, TableTextByCellEnds) {
  {
    Parser parser({});
    TableFixture one(1, 1, u"only\r");
    parser.reader->textReader().readTableText(one.box, one.story, 0);
    EXPECT_EQ(one.cell(0), "only\r");
    // A single cell takes the story over whole: its text keeps the final paragraph end, and it
    // shares the story's run array instead of slicing it.
    EXPECT_EQ(one.table->cellAtPlace(0)->characterRuns(), one.story->characterRuns());
  }
  {
    // No "TCD ": cells follow the paragraph ends.
    Parser parser({});
    TableFixture two(1, 2, u"A\rB\r");
    parser.reader->textReader().readTableText(two.box, two.story, 0);
    EXPECT_EQ(two.cell(0), "A");
    EXPECT_EQ(two.cell(1), "B");
  }
  {
    // "TCD " ends for two of three cells; the third is found by scanning.
    Bytes ends;
    // Three header words, then the cell ends in units. Ends 3 and 6 give "ab" and "cd" without
    // their paragraph ends; the scan for the third cell starts at 6, finds a paragraph end right
    // there and leaves the cell empty.
    ends.u32(0).u32(0).u32(0).u32(3).u32(6);
    Parser parser({{"TCD ", 0, ends}});
    TableFixture three(1, 3, u"ab\rcd\r\ref\r");
    parser.reader->textReader().readTableText(three.box, three.story, 0);
    EXPECT_EQ(three.cell(0), "ab");
    EXPECT_EQ(three.cell(1), "cd");
    EXPECT_EQ(three.cell(2), "");
  }
  {
    // Cell ends before the text index or past the story stay within it.
    Bytes ends;
    // End 4 gives "abc". End 2 lies before that, so the second cell is empty and the position
    // stays at 4. End 900 is cut to the story's 7 units, which leaves "de" for the last cell.
    ends.u32(0).u32(0).u32(0).u32(4).u32(2).u32(900);
    Parser parser({{"TCD ", 0, ends}});
    TableFixture bad(1, 3, u"abc\rde\r");
    parser.reader->textReader().readTableText(bad.box, bad.story, 0);
    EXPECT_EQ(bad.cell(0), "abc");
    EXPECT_EQ(bad.cell(1), "");
    EXPECT_EQ(bad.cell(2), "de");
  }
}

}  // namespace
