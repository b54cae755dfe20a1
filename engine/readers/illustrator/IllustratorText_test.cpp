// The Illustrator text readers on small texts: the tokenizer, the header's
// comments and lists, the document data, data blocks and the thumbnail.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/readers/illustrator/IllustratorReader.h"

namespace {

// A reader without a file whose current text is the given text.
struct TextReader {
  // Creates the reader with null arguments and then gives it the text directly, so each test can
  // call a single reading method.
  explicit TextReader(const std::string &text) {
    reader = vkReader::IllustratorReader::create(nullptr, nullptr, nullptr);
    setText(text);
  }
  // Gives up the one reference taken in the constructor. The struct must not be copied, since each
  // copy would release the same reader.
  ~TextReader() { reader->release(); }
  void setText(const std::string &text) {
    VKReleaseAndNull(&reader->bodyText);
    reader->bodyText = new VKData(text.data(), static_cast<int64_t>(text.size()));
    // The tokenizer reads through its own pointer to the same data, so it has to be set again
    // whenever bodyText is replaced. Otherwise it would still point at the released text.
    reader->tokens.currentText = reader->bodyText;
  }
  std::string token() const { return reader->tokens.tokenBuffer; }
  // The unread text from the current position to the end, which shows exactly how far a reading
  // method went.
  std::string rest() const {
    const VKData *text = reader->tokens.currentText;
    return std::string(reinterpret_cast<const char *>(text->bytes()) + text->position(),
                       text->length() - text->position());
  }
  std::vector<VKAIColorRec> colors() const {
    const VKData *list = reader->colorList;
    if (list == nullptr) return {};
    const auto *first = reinterpret_cast<const VKAIColorRec *>(list->bytes());
    // count() is the number of colour records here, not of bytes, so it can be added to the typed
    // pointer.
    return std::vector<VKAIColorRec>(first, first + list->count());
  }

  vkReader::IllustratorReader *reader;
};

// Reads a fixed number of tokens instead of stopping at the end, so a case can ask for one more
// and see that the end of the text gives an empty token.
std::vector<std::string> Tokens(const std::string &text, size_t count) {
  TextReader text_(text);
  std::vector<std::string> tokens;
  for (size_t index = 0; index < count; ++index) {
    text_.reader->tokens.readToken(false);
    tokens.push_back(text_.token());
  }
  return tokens;
}

TEST(IllustratorTokenizer, Tokens) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  };
  // The cases cover where a token ends: after a colon even without a space, and on both sides of a
  // bracket. The "%_" mark is dropped before "%AI5_BeginLayer" but stays part of "%_0".
  const std::vector<Case> cases = {
      {"%%BoundingBox:0 0 612 792", {"%%BoundingBox:", "0", "0", "612", "792", ""}},
      {"%_%AI5_BeginLayer\n%_0 /Int", {"%AI5_BeginLayer", "%_0", "/Int"}},
      {"[0 1]", {"[", "0", "1", "]"}},
      {"a[b \t c", {"a", "[", "b", "c", ""}},
  };
  for (const Case &test : cases)
    EXPECT_EQ(Tokens(test.text, test.tokens.size()), test.tokens) << test.text;

  // A 2,000-byte token gives its first 1024 bytes, then the rest.
  const std::string longToken = std::string(1024, 'a') + std::string(976, 'b');
  EXPECT_EQ(Tokens(longToken + " x", 3),
            (std::vector<std::string>{std::string(1024, 'a'), std::string(976, 'b'), "x"}));

  // Keep-spaces takes the rest of the line, colons and brackets included.
  TextReader line("  /Docs/My File: [1].ai\n%%+ next");
  // With true, leading spaces are dropped but inner ones are kept, and reading stops at the line
  // end, before the "%%+" line.
  line.reader->tokens.readToken(true);
  EXPECT_EQ(line.token(), "/Docs/My File: [1].ai");
}

TEST(IllustratorTokenizer, ParenthesisedStrings) {
  struct Case {
    std::string text;
    std::string value;
    std::string rest;  // what is left after the string
  };
  // In the third case octal 101 is 65, the letter A. In the seventh the digits 10 and 1 are joined
  // across the line continuation to give the same 101. An unknown escape such as \q loses only its
  // backslash, and a string without a closing parenthesis ends at the line end.
  const std::vector<Case> cases = {
      {"(a(b)c) x", "a(b)c", "x"},
      {"(a\\)b) x", "a)b", "x"},
      {"(\\101\\tB) x", "A\tB", "x"},
      {"(a\\qb) x", "ab", "x"},
      {"(abc\nnext", "abc", "next"},
      {"(abc)\nnext", "abc", "\nnext"},  // the line end after the string stays
      {"(\\10\\\n1z) x", "Az", "x"},     // a line continuation inside an octal escape
      {"no string", "", "no string"},
  };
  for (const Case &test : cases) {
    TextReader text(test.text);
    // Room for the 1024 bytes a string may keep and its terminator.
    char buffer[1026];
    text.reader->tokens.readParenString(buffer);
    EXPECT_EQ(std::string(buffer), test.value) << test.text;
    EXPECT_EQ(text.rest(), test.rest) << test.text;
  }
  // Long strings keep 1024 bytes.
  TextReader longText("(" + std::string(1500, 'x') + ") y");
  char buffer[1026];
  longText.reader->tokens.readParenString(buffer);
  EXPECT_EQ(std::strlen(buffer), 1024u);
  // The bytes past the limit are still consumed up to the closing parenthesis, so the next reading
  // starts after the string.
  EXPECT_EQ(longText.rest(), "y");
}

TEST(IllustratorTokenizer, NumbersBoxesAndHexBytes) {
  TextReader text("%4f G1 12.5(3) -2 0 0 612 792 1 0 0 1 10 20");
  // The leading "%" is passed over, and 4f is 4 x 16 + 15 = 79.
  EXPECT_EQ(text.reader->tokens.readHexByte(), 79);
  // G is not a hex digit and counts with its character code: 71 x 16 + 1 = 1137, which leaves 113
  // in one byte.
  EXPECT_EQ(text.reader->tokens.readHexByte(), static_cast<uint8_t>(('G' * 16) + 1));
  EXPECT_EQ(text.reader->tokens.readNumber(), 12.5);
  // The number stopped at the parenthesis, so the literal has to be skipped before -2 can be read.
  text.reader->tokens.skipLiteral("(3)");
  VKRect box;
  EXPECT_EQ(text.reader->tokens.readNumber(), -2);
  text.setText("0 100 612 792");
  text.reader->tokens.readBoundingBox(&box);
  EXPECT_EQ(box.left, 0);
  // The four numbers are taken in the order left, top, right, bottom.
  EXPECT_EQ(box.top, 100);  // the lower y
  EXPECT_EQ(box.right, 612);
  EXPECT_EQ(box.bottom, 792);
  text.setText("1 0 0 1 10 20");
  VKMatrix matrix;
  text.reader->tokens.readMatrix(&matrix);
  EXPECT_EQ(matrix.tx, 10);
  EXPECT_EQ(matrix.ty, 20);
  text.setText("  %_rest");
  text.reader->tokens.skipPrefixMark();
  EXPECT_EQ(text.rest(), "rest");
  text.setText("abc def\r\n\n  next");
  text.reader->tokens.skipLine();
  // One call passes the rest of the line, its CR LF, the empty line after it and the leading
  // spaces of the next.
  EXPECT_EQ(text.rest(), "next");
}

// Reads a header text through readHeaderComments.
TextReader *ReadHeader(TextReader *text) {
  // setText does not touch totalBytes, so it is brought into line with the current text before
  // every header reading.
  text->reader->totalBytes = text->reader->tokens.currentText->length();
  EXPECT_EQ(text->reader->readHeaderComments(), 0);
  return text;
}

TEST(IllustratorHeader, ColourLists) {
  TextReader text(
      "%%CMYKCustomColor: 0 1 1 0 (Red)\n%%+ 0 0 0 1 (Black)\n%%CMYKProcessColor: 1 1 1 1 (Red)\n"
      "%%RGBProcessColor: 1 0 0 (Pure Red)\n%%DocumentProcessColors: Cyan Magenta\n"
      "%%DocumentCustomColors: (Spot A)\n%%+ (Spot B)\n%%EndComments\n");
  ReadHeader(&text);
  const std::vector<VKAIColorRec> colors = text.colors();
  // Five entries come from the lists: the second "Red" adds none because that name is already
  // there, and the plain names Cyan and Magenta add none either.
  ASSERT_EQ(colors.size(), 5u);
  EXPECT_STREQ(colors[0].name, "Red");
  // The tag is compared as exactly four characters, without relying on a terminator.
  EXPECT_EQ(std::string(colors[0].modelTag, 4), "CMYK");
  EXPECT_EQ(colors[0].flags & kVKAIColorCustom, kVKAIColorCustom);
  EXPECT_EQ(colors[0].components[1], 1);
  EXPECT_STREQ(colors[1].name, "Black");
  // A "%%+" line continues the list before it, so Black is a custom colour as Red is.
  EXPECT_EQ(colors[1].flags & kVKAIColorCustom, kVKAIColorCustom);
  EXPECT_EQ(colors[1].components[3], 1);
  EXPECT_STREQ(colors[2].name, "Pure Red");
  EXPECT_EQ(std::string(colors[2].modelTag, 4), "RGBC");
  EXPECT_EQ(colors[2].componentCount, 3);
  EXPECT_EQ(colors[2].flags & kVKAIColorCustom, 0);
  EXPECT_STREQ(colors[3].name, "Spot A");
  EXPECT_STREQ(colors[4].name, "Spot B");
  // The list handed "%%EndComments" on, which ended the header.
  EXPECT_EQ(text.rest(), "\n");
}

TEST(IllustratorHeader, FontsFilesAndValues) {
  // The language is global state and decides what ruler unit 0 means. It is set here and put back
  // at the end so that other tests do not depend on the order of running.
  VKSetLanguageType(0);
  TextReader text(
      "%%Creator: Adobe Illustrator(R) 24.0\n%%AI8_CreatorVersion: 24.1\n"
      "%%DocumentNeededFonts: MyriadPro-Regular\n%%+ MyriadPro-Bold\n%%DocumentFonts: "
      "MyriadPro-Regular\n"
      "%%DocumentFiles: /Docs/a b.tif\n%%+/Docs/c.psd\n%AI5_ArtSize: 14400 14400\n"
      "%AI3_Cropmarks: 0 -841.89 595.28 10\n%AI5_RulerUnits: 0\n%%BoundingBox: 1 2 3 4\n%%EOF\n");
  vkReader::IllustratorReader *reader = text.reader;
  // The page height must be set before the header is read, because the origin expected from the
  // crop marks uses half of it.
  reader->pageHeight = 100;
  ReadHeader(&text);
  EXPECT_STREQ(reader->privateData->creatorText->cString(), "Adobe Illustrator(R) 24.0");
  // The major version is held in steps of 256 and the minor in steps of 16: 24.1 gives 24 x 256 =
  // 6144 and 1 x 16 = 16.
  EXPECT_EQ(reader->fileVersion, 6144);
  EXPECT_EQ(reader->fileMinorVersion, 16);
  ASSERT_NE(reader->fontList, nullptr);
  // MyriadPro-Regular is named by both font comments but listed once.
  EXPECT_EQ(reader->fontList->count(), 2);
  // One family with two styles, both used (no PDF compatibility declared).
  const VKBinaryDict *families = reader->dataRec->fontFamilies;
  ASSERT_NE(families, nullptr);
  ASSERT_EQ(families->count(), 1);
  const auto *family = dynamic_cast<const VKFontFamily *>(families->objectAtIndex(0));
  ASSERT_NE(family, nullptr);
  EXPECT_STREQ(family->record.Name->cString(), "Myriad Pro");
  ASSERT_TRUE(family->record.fonts);
  EXPECT_EQ(family->record.fonts->count(), 2);
  ASSERT_NE(reader->dataRec->usedFonts, nullptr);
  // The used fonts hold one entry for the two styles, as they share a family.
  EXPECT_EQ(reader->dataRec->usedFonts->count(), 1);
  ASSERT_NE(reader->documentFileList, nullptr);
  ASSERT_EQ(reader->documentFileList->count(), 2);
  // The file list is a packed array of fixed-size strings, so the second path is found by indexing
  // the typed pointer.
  const auto *paths = reinterpret_cast<const VKUniStr1024 *>(reader->documentFileList->bytes());
  // The space inside the file name is kept, since a path takes the rest of its line.
  EXPECT_EQ(std::u16string(paths[0].units, VKUniStrLength(&paths[0])), u"/Docs/a b.tif");
  EXPECT_EQ(std::u16string(paths[1].units, VKUniStrLength(&paths[1])), u"/Docs/c.psd");
  EXPECT_EQ(reader->artWidth, 14400);
  // The last crop mark value, 10, less half of the page height of 100, which gives -40.
  EXPECT_EQ(reader->pageOriginY, 10 - 50);
  EXPECT_EQ(reader->dataRec->viewPreference.HorizontalMeasurementUnits, 2);  // inches

  // Ruler units 0 in another language are millimetres; crop marks move the
  // origin; version digits.
  VKSetLanguageType(2);
  text.setText("%AI5_RulerUnits: 0\n%%AI8_CreatorVersion: 17.7\n%%EndComments\n");
  // The same reader takes a second header, so the values checked below replace those left by the
  // first.
  ReadHeader(&text);
  EXPECT_EQ(reader->dataRec->viewPreference.VerticalMeasurementUnits, 4);
  EXPECT_EQ(reader->fileMinorVersion, 7 * 16);

  // A parenthesised creator leaves the next line to be read.
  text.setText("%%Creator: (Test)\n%AI5_RulerUnits: 3\n%%EndComments\n");
  ReadHeader(&text);
  EXPECT_STREQ(reader->privateData->creatorText->cString(), "Test");
  EXPECT_EQ(reader->dataRec->viewPreference.VerticalMeasurementUnits, 1);  // picas
  VKSetLanguageType(0);
}

TEST(IllustratorHeader, FontsOfAPDFCompatibleFileAreNotUsed) {
  TextReader text("%%DocumentNeededFonts: Helvetica-Bold\n%%EOF\n");
  // The option has to be set before the header is read, as the fonts are entered during that
  // reading.
  text.reader->context()->readingOptions |= kVKPDFReadingPDFCompatible;
  ReadHeader(&text);
  // The family is still recorded; only the list of used fonts stays empty.
  EXPECT_EQ(text.reader->dataRec->fontFamilies->count(), 1);
  const VKBinaryDict *used = text.reader->dataRec->usedFonts;
  EXPECT_TRUE(used == nullptr || used->count() == 0);
}

TEST(IllustratorSections, SectionsAreSkippedToTheirEnds) {
  // The gradient and the art styles each hold the start of another section, which must not be
  // taken for a real one. The document data after "%%EOF" carries a 0 that would overwrite the
  // expected 1 if reading went on past the end.
  TextReader text(
      "%%BeginSetup\n%AI5_BeginGradient: (G)\n%AI5_BeginLayer\n%AI5_EndGradient\n"
      "%AI9_BeginArtStyles\n%AI9_BeginDocumentData\n%AI9_EndArtStyles\n"
      "%AI9_BeginDocumentData\n%_1 /Bool (kAIParametersPDFCompatibility) ,\n%AI9_EndDocumentData\n"
      "%%EOF\n%AI9_BeginDocumentData\n%_0 /Bool (kAIParametersPDFCompatibility) ,\n");
  text.reader->totalBytes = text.reader->tokens.currentText->length();
  EXPECT_EQ(text.reader->readSections(), 0);
  // Only the document data outside the skipped sections was read.
  EXPECT_EQ(text.reader->pdfCompatibility, 1);
  EXPECT_NE(text.reader->context()->readingOptions & kVKPDFReadingPDFCompatible, 0u);
}

TEST(IllustratorDocumentData, BleedsPositionsAndCompatibility) {
  struct Case {
    const char *name;
    std::string bleeds;
    bool uniform;
  };
  // The values stand in the order top, bottom, left, right. The second case makes only the left
  // one 0, so the top offset is 9 in both cases and only the uniform flag and the left offset
  // differ.
  for (const Case &test : {Case{"all 9", "9 9 9 9", true}, Case{"one 0", "9 9 0 9", false}}) {
    double values[4] = {};
    sscanf(test.bleeds.c_str(), "%lf %lf %lf %lf", &values[0], &values[1], &values[2], &values[3]);
    char text[512];
    // The doubled percent signs print as one, so a value of 9 gives the line "%_9 /Real
    // (BleedTopValue) ,".
    snprintf(
        text, sizeof text,
        "%%_%g /Real (BleedTopValue) ,\n%%_%g /Real (BleedBottomValue) ,\n"
        "%%_%g /Real (BleedLeftValue) ,\n%%_%g /Real (BleedRightValue) ,\n%%AI9_EndDocumentData\n",
        values[0], values[1], values[2], values[3]);
    TextReader reader(text);
    reader.reader->readDocumentData();
    const VKDocumentPreference &setup = reader.reader->dataRec->documentPreference;
    EXPECT_EQ(setup.DocumentBleedTopOffset, 9) << test.name;
    EXPECT_EQ(setup.DocumentBleedInsideOrLeftOffset, values[2]) << test.name;
    EXPECT_EQ((setup.flags & VKDocumentPreference::kDocumentBleedUniformSize) != 0, test.uniform)
        << test.name;
  }

  TextReader text(
      "%_/Dictionary :\n%_(Artboard 1) /UnicodeString (Name) ,\n%_0 0 /RealPoint\n%_ (RulerOrigin) "
      ",\n"
      "%_0 0 /RealPointRelToROrigin\n%_ (PositionPoint1) ,\n%_612 792 /RealPointRelToROrigin\n"
      "%_ (PositionPoint2) ,\n%_, ignored 5 /Real (BleedTopValue)\n%_3 4 /Real (BleedTopValue) ,\n"
      "%_0 /Bool (kAIParametersPDFCompatibility) ,\n%AI9_EndDocumentData\n");
  vkReader::IllustratorReader *reader = text.reader;
  // Compatibility is switched on beforehand so that the 0 in the text can be seen to clear the
  // option as well as to set the value.
  reader->context()->readingOptions |= kVKPDFReadingPDFCompatible;
  reader->readDocumentData();
  ASSERT_NE(reader->positionList, nullptr);
  ASSERT_EQ(reader->positionList->count(), 1);
  const auto *position = reinterpret_cast<const VKAIPositionRec *>(reader->positionList->bytes());
  EXPECT_EQ(position->index, 1);
  EXPECT_STREQ(position->name, "Artboard 1");
  EXPECT_EQ(position->bounds.left, 0);
  EXPECT_EQ(position->bounds.top, 0);
  EXPECT_EQ(position->bounds.right, 612);
  // The y coordinate changes sign: the second point (612, 792) gives a right side of 612 and a
  // bottom of -792.
  EXPECT_EQ(position->bounds.bottom, -792);
  EXPECT_EQ(position->flags, 3);
  // "," lines and a /Real with two values change nothing.
  EXPECT_EQ(reader->dataRec->documentPreference.DocumentBleedTopOffset, 0);
  EXPECT_EQ(reader->pdfCompatibility, 0);
  EXPECT_EQ(reader->context()->readingOptions & kVKPDFReadingPDFCompatible, 0u);

  // Without position points the art size gives the one area.
  TextReader art("%AI9_EndDocumentData\n");
  art.reader->artWidth = 14400;
  art.reader->artHeight = 14400;
  // Reading just the end mark is enough to make the area, so the fallback is applied when the
  // document data closes.
  art.reader->readDocumentData();
  const auto *area = reinterpret_cast<const VKAIPositionRec *>(art.reader->positionList->bytes());
  EXPECT_EQ(area->index, 1);
  EXPECT_EQ(area->bounds.right, 14400);
  EXPECT_EQ(area->bounds.bottom, -14400);
}

// Takes over the caller's reference: the bytes are copied into the string and the data is
// released. Null gives the text "(null)", so that a missing block differs from an empty one.
std::string Decoded(VKData *data) {
  if (data == nullptr) return "(null)";
  std::string text(reinterpret_cast<const char *>(data->bytes()), data->length());
  data->release();
  return text;
}

TEST(IllustratorDataBlocks, ASCII85Blocks) {
  // "Hello World!" in ASCII85 is 87cURD]i,"Ebo80.
  TextReader lf("/Data : /ASCII85Decode ,\n%87cURD]\n%i,\"Ebo80~>\nafter");
  // Five characters make four bytes, so the 15 characters on the two lines give the 12 bytes of
  // the text. The "%" that opens each line is not part of the data.
  EXPECT_EQ(Decoded(lf.reader->readDataBlock("%_;")), "Hello World!");
  EXPECT_EQ(lf.rest(), "after");
  TextReader crlf("/Data : /ASCII85Decode ,\r\n%87cURD]\r\n%i,\"Ebo80~>\r\nafter");
  // Both characters of each CR LF are skipped, inside the block and after its end.
  EXPECT_EQ(Decoded(crlf.reader->readDataBlock("%_;")), "Hello World!");
  // A ";" line ends the block.
  TextReader semicolon("/ASCII85Decode\n%87cURD]\n;\nafter");
  // The seven characters make one full group for "Hell" and a remainder of two, which gives the
  // single byte "o".
  EXPECT_EQ(Decoded(semicolon.reader->readDataBlock("%_;")), "Hello");
  // The end literal first: null, the text after it is left.
  TextReader end("x %_; y /ASCII85Decode\n%87cURD]~>");
  // The end literal is met before the decode filter is named, so the block behind it must not be
  // read.
  EXPECT_EQ(Decoded(end.reader->readDataBlock("%_;")), "(null)");
  EXPECT_EQ(end.rest(), " y /ASCII85Decode\n%87cURD]~>");
  TextReader none("no block here");
  EXPECT_EQ(Decoded(none.reader->readDataBlock("%_;")), "(null)");
}

// A thumbnail text: the palette gives entry i the colour (i, 2i, 3i), then
// the pixel bytes.
std::string Thumbnail(int width, int height, const std::string &pixels, bool runLength) {
  std::string palette = "%";
  char hex[8];
  for (int entry = 0; entry < 256; ++entry) {
    // The doubled and tripled values wrap to one byte: entry 200 gives 200, 400 - 256 = 144 and
    // 600 - 512 = 88, written "C89058".
    snprintf(hex, sizeof hex, "%02X%02X%02X", entry & 0xFF, (2 * entry) & 0xFF, (3 * entry) & 0xFF);
    palette += hex;
    // After each 16 entries a new line is started with its own "%". The last entry does so too,
    // and the pixels then follow that mark.
    if (entry % 16 == 15) palette += "\n%";
  }
  // The count reaches "%%EndData"; the reading jumps to the block's end
  // within its last three bytes, so the pixels end with line ends.
  const std::string data = palette + (runLength ? "524C45" : "") + pixels + "\n\n\n\n";
  return std::to_string(width) + " " + std::to_string(height) +
         " 8\n%%BeginData: " + std::to_string(data.size()) + " Hex Bytes\n" + data +
         "%%EndData\nnext";
}

const uint8_t *PixelAt(const VKData *bitmap, int width, int height, int x, int y) {
  // Bitmap rows are padded to a multiple of 4 bytes and stored from the bottom up after 54 header
  // bytes. For a 5 x 2 image a row is 16 bytes, and the top left pixel lies at 54 + 16 = 70.
  const int64_t row = (width * 3 + 3) / 4 * 4;
  return bitmap->bytes() + 54 + (height - 1 - y) * row + x * 3;
}

TEST(IllustratorDataBlocks, Thumbnails) {
  {
    // In run-length mode FD is followed by a count and an entry: FD0307 is three pixels of 7 and
    // FD0207 two more. With the five single pixels that fills the ten of a 5 x 2 image.
    TextReader text(Thumbnail(5, 2, "0102030405\n%FD0307FD0207", true));
    text.reader->readAIThumbnail = 1;
    text.reader->readThumbnail();
    const VKData *bitmap = text.reader->privateData->thumbnailBitmap.get();
    ASSERT_NE(bitmap, nullptr);
    // Rows of 16 bytes: 54 + 2 x 16, rounded up to a multiple of 4.
    EXPECT_EQ(bitmap->length(), 88);
    // The low byte of the file size in the bitmap header, which matches the length checked above.
    EXPECT_EQ(bitmap->bytes()[2], 88);
    EXPECT_EQ(bitmap->bytes()[0], 'B');
    // The bits per pixel, three bytes for each.
    EXPECT_EQ(bitmap->bytes()[28], 24);
    // Top row: entries 1 to 5; bottom row: three pixels of 7, then two.
    const uint8_t *first = PixelAt(bitmap, 5, 2, 0, 0);
    EXPECT_EQ(first[0], 3);  // the third palette byte first
    EXPECT_EQ(first[2], 1);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(bitmap, 5, 2, x, 1)[2], 7) << x;
    // A thumbnail that was read leaves the end comment for the next reading, while skipping one
    // passes over it, as the third case shows.
    EXPECT_EQ(text.rest(), "%%EndData\nnext");
  }
  {
    // FD outside run-length mode is a pixel of entry 253.
    TextReader text(Thumbnail(1, 1, "FD", false));
    text.reader->readAIThumbnail = 1;
    text.reader->readThumbnail();
    const VKData *bitmap = text.reader->privateData->thumbnailBitmap.get();
    ASSERT_NE(bitmap, nullptr);
    // The first palette byte is stored last in the pixel, and for entry 253 it is 253 itself.
    EXPECT_EQ(PixelAt(bitmap, 1, 1, 0, 0)[2], 253);
  }
  {
    // Off: the data is skipped to "%%EndData" and no bitmap is made.
    TextReader text(Thumbnail(5, 2, "0102030405", false));
    // readAIThumbnail is left as the new reader has it, which is what turns the thumbnail off
    // here.
    text.reader->readThumbnail();
    EXPECT_FALSE(text.reader->privateData->thumbnailBitmap);
    EXPECT_EQ(text.rest(), "\nnext");
  }
  {
    // Sizes past the pixel limit, and a zero size, make no bitmap.
    for (const char *size : {"100000 100000 8\n", "0 4 8\n"}) {
      // The size is refused before the pixels matter: 100000 x 100000 would be ten thousand
      // million of them, and a width of 0 leaves none. The data is therefore only a token few
      // bytes.
      TextReader text(std::string(size) + "%%BeginData: 10 Hex Bytes\n%0102\n%%EndData\n");
      text.reader->readAIThumbnail = 1;
      text.reader->readThumbnail();
      EXPECT_FALSE(text.reader->privateData->thumbnailBitmap) << size;
    }
  }
}

}  // namespace
