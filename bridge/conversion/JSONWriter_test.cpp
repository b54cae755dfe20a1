/*
 * Builds small documents in memory, writes them with JSONWriter and searches the text for exact
 * pieces, which works because its layout is fixed. The fixture gives a test a document with one
 * spread and an empty folder; the test adds items, then calls write once and checks what comes
 * back. Where jq and identify are installed, they also read some of the files; without them those
 * checks are passed over. Failures are covered too: a document without spreads, a write cut off by
 * a file size limit in a child process, and the single callback the controller sends for success
 * or error.
 */
#include "bridge/conversion/JSONWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/fonts_colours/usage/VKTextUsage.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySegment.h"
#include "platform/imageio/BitmapImage.h"
#include "platform/imageio/ImageDestination.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ToolOutput.h"
#include "views/display/VKDisplayText.h"
#include "views/testing/ViewTestDocument.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::RecordingConversionDelegate;
using ardix::testing::TemporaryDirectory;
using ardix::testing::TerminalCallback;

// Reads in binary mode, so the comparisons see the bytes as they were written. A file that cannot
// be opened gives an empty string.
std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Moves on by one byte after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa". The part must not be empty.
size_t countOf(const std::string &text, const std::string &part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Makes an evenly coloured picture: every fourth byte, the alpha, is 255 and the others are 90.
// The tests care about its format and pixel size, not about what it shows.
VKRef<VKData> encodedImage(ardix::platform::ImageFileFormat format, int32_t width, int32_t height) {
  ardix::platform::BitmapImage image;
  EXPECT_TRUE(ardix::platform::AllocateImage(&image, width, height));
  for (size_t index = 0; index < image.pixels.size(); ++index)
    image.pixels[index] = index % 4 == 3 ? 255 : 90;
  ardix::platform::ImageEncodeOptions options;
  options.format = format;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ardix::platform::EncodeImage(image, options, &bytes));
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

// The document is made anew for each test and released in TearDown, so items and styles added by
// one test do not reach another.
class JSONWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = new view_test::Document();
    spread_ = document_->addSpread();
  }
  void TearDown() override { document_->release(); }

  // Turns a plain rectangle of 100 by 50 into a text frame and gives it a story. The added
  // carriage return ends the last paragraph, which is why a text shows up in the JSON with a line
  // break at its end. The length is in bytes: "Hello" and its return are 6 units, so 12 bytes.
  VKPageItem *addTextFrame(const std::u16string &units, double x, double y) {
    VKPageItem *frame = document_->addRect(spread_, x, y, 100, 50);
    frame->record.itemKind = kVKPageItemTextFrame;
    std::u16string text = units + u"\r";
    auto *data = new VKData(text.data(), static_cast<int64_t>(text.size() * 2));
    VKAddFrameStory(document_->dataRec, frame, data);  // the story takes the text
    return frame;
  }

  // Writes the document; the status, and the file's text in *text.
  int32_t write(std::string *text) {
    // The path is the same for each call, and the writer does not replace an existing file but
    // takes the next free name. A second call in one test would therefore return the text of the
    // first file.
    const fs::path path = folder_.path() / "out.json";
    VKRef<VKFilePath> file = VKRef<VKFilePath>::adopt(new VKFilePath(path.string(), false, false));
    // The writer borrows the path, so the path is declared first and destroyed last.
    VKRef<JSONWriter> writer = VKRef<JSONWriter>::adopt(new JSONWriter(document_, file.get()));
    const int32_t status = writer->write();
    *text = fs::exists(path) ? readFile(path) : std::string("(no file)");
    // The status is returned rather than checked, as some tests expect a failure and still look at
    // the file.
    return status;
  }

  view_test::Document *document_ = nullptr;
  VKSpread *spread_ = nullptr;
  TemporaryDirectory folder_;
};

TEST(JSONWriterFormatTest, NumbersEscapesAndColours) {
  // Sixteen decimals show the stored double, not the literal: 595.2755905511811 gains the digits
  // 534. 1.2 is stored slightly below its value, rounds to 1.2000000000000000 and loses its zeros.
  // JSON has no form for NaN or infinity, hence the "0".
  const std::pair<double, const char *> numbers[] = {
      {612, "612"},    {595.2755905511811, "595.2755905511811534"},
      {0.5, "0.5"},    {-1, "-1"},
      {1.2, "1.2"},    {std::nan(""), "0"},
      {INFINITY, "0"}, {-INFINITY, "0"},
  };
  for (const auto &[value, text] : numbers)
    EXPECT_EQ(JSONWriter::formatNumber(value), text) << value;

  // Break bytes are taken in pairs whatever their mix: two returns give one \n, and the three
  // bytes in "A\n\r\nB" give two, one for a pair and one for the byte left over. The UTF-8 text is
  // split before its "e" because the compiler would read that letter as another digit of the \x
  // escape.
  const std::pair<std::string, std::string> escapes[] = {
      {"say \"hi\"", "say \\\"hi\\\""},
      {"a\\b", "a\\\\b"},
      {"A\r\nB", "A\\nB"},
      {"A\r\rB", "A\\nB"},  // the empty paragraph is not kept
      {"A\n\r\nB", "A\\n\\nB"},
      {"tab\there", "tab\\there"},
      {"bell\x07", "bell\\u0007"},
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       "Gr\xC3\xB6\xC3\x9F"
       "e"},
  };
  for (const auto &[text, escaped] : escapes)
    EXPECT_EQ(JSONWriter::escapeText(text), escaped) << text;

  EXPECT_EQ(JSONWriter::rgbaValue(nullptr), "rgba(255,255,255,0)");
  // Inks through the CMYK table; a tint scales the inks before it, alpha
  // is kept as it is.
  auto cmyk = VKRef<VKColor>::adopt(VKColor::createCMYK(0, 1, 1, 0, 0.25, 0));
  // Inks run from 0 to 65535, so these are the colour's 0, 1, 1, 0 at full strength.
  uint16_t full[4] = {0, 65535, 65535, 0};
  uint16_t rgb[3] = {};
  VKCMYK16ToRGB16(full, rgb);
  // Dividing by 257 brings 16 bits down to 8, as 65535 / 257 is 255. The expected values come from
  // the conversion function itself, so the test holds for whatever its table contains.
  const std::string expected = "rgba(" + std::to_string(rgb[0] / 257) + "," +
                               std::to_string(rgb[1] / 257) + "," + std::to_string(rgb[2] / 257) +
                               ",0.25)";
  EXPECT_EQ(JSONWriter::rgbaValue(cmyk.get()), expected);
  cmyk->colorData.tint = 0.5;
  // Half of 65535 is cut to 32767. The tint has to be applied to the inks before the conversion;
  // scaling the finished RGB values would give another colour.
  uint16_t half[4] = {0, 65535 / 2, 65535 / 2, 0};
  VKCMYK16ToRGB16(half, rgb);
  const std::string tinted = "rgba(" + std::to_string(rgb[0] / 257) + "," +
                             std::to_string(rgb[1] / 257) + "," + std::to_string(rgb[2] / 257) +
                             ",0.25)";
  EXPECT_EQ(JSONWriter::rgbaValue(cmyk.get()), tinted);
}

// Writes one item of each kind the test knows and checks the members and their order. The oval is
// there to show that such an item gives no element at all.
TEST_F(JSONWriterTest, PagesLayersAndTheirElements) {
  // A width that is not a whole number shows that the page size goes through the same number
  // format as the elements.
  document_->dataRec->documentPreference.PageWidth = 595.2755905511811;
  // Covers quotation marks, a backslash and an empty paragraph in one text. The two returns in the
  // middle become one \n, and the return added by addTextFrame becomes the last one.
  addTextFrame(u"Hi \"you\"\r\rB\\", 20, 60);
  VKPageItem *rect = document_->addRect(spread_, 200, 300, 40, 30);
  // A line is a box without height, turned into a line by its item kind.
  VKPageItem *line = document_->addRect(spread_, 10, 500, 100, 0);
  line->record.itemKind = kVKPageItemGraphicLine;
  view_test::Document::setColor(line, kStrokeColorID, view_test::Document::kRed);
  view_test::Document::setNumber(line, kStrokeWeightID, 1);
  VKPageItem *oval = document_->addRect(spread_, 10, 600, 10, 10);
  oval->record.itemKind = kVKPageItemOval;

  std::string json;
  ASSERT_EQ(write(&json), 0) << json;
  // A reverse search limited to position 0 succeeds just when the file begins with this text.
  EXPECT_EQ(json.rfind("{\"width\":595.2755905511811534,\n\"height\":792,\n\"fonts\":[],"
                       "\n\n\"pages\":[{\"id\":\"",
                       0),
            0u)
      << json;
  EXPECT_EQ(countOf(json, "\"children\":"), 1u);
  EXPECT_NE(json.find("\"type\":\"text\",\n"), std::string::npos);
  EXPECT_NE(json.find("\"text\":\"Hi \\\"you\\\"\\nB\\\\\\n\",\n"), std::string::npos) << json;
  EXPECT_NE(json.find("\"x\":20,\n\"y\":60,\n\"width\":100,\n\"height\":50,\n\"rotation\":0,\n"),
            std::string::npos)
      << json;
  // A rectangle without picture is a figure; the line takes its stroke.
  EXPECT_NE(json.find("\"id\":\"" + std::to_string(rect->record.Self) + "\",\n\"type\":\"figure\""),
            std::string::npos);
  EXPECT_NE(json.find("\"subType\":\"rect\",\n\"fill\":\"rgba(255,255,255,0)\",\n\"dash\":[],\n"
                      "\"strokeWidth\":0,\n\"stroke\":\"black\",\n\"cornerRadius\":0}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"type\":\"line\""), std::string::npos);
  // The line has a stroke and no fill of its own. Had the writer taken the fill, the transparent
  // colour would stand here.
  EXPECT_EQ(json.find("\"color\":\"rgba(255,255,255,0)\""), std::string::npos)
      << "the stroke colour is used";
  EXPECT_NE(json.find("\"startHead\":\"\",\n\"endHead\":\"\"}"), std::string::npos);
  EXPECT_EQ(json.find("\"id\":\"" + std::to_string(oval->record.Self) + "\""), std::string::npos);
  EXPECT_NE(json.find("\"fontFamily\":\"Minion Pro\""), std::string::npos);
  EXPECT_TRUE(json.ends_with("\"duration\":5000}],\n\n\"unit\":\"px\",\n\"dpi\":72}\n")) << json;
  // A second check by a real parser, which also proves the order of the elements and that the oval
  // is missing.
  if (!ardix::testing::toolOutput("command -v jq").empty()) {
    EXPECT_EQ(ardix::testing::toolOutput("jq -c '[.pages[0].children[].type]' " +
                                         (folder_.path() / "out.json").string()),
              "[\"text\",\"figure\",\"line\"]\n");
  }
}

// Checks the choice between the two colours of a line, since its JSON element has a single colour.
// The writer takes the stroke when the line has one, otherwise the fill, and the transparent value
// when neither is set.
TEST_F(JSONWriterTest, LineColourIsTheStrokeWhenStrokedElseTheFill) {
  struct Case {
    int32_t fill;    // 0: none set
    int32_t stroke;  // 0: none set
    double weight;
    bool strokeColour;  // else the fill colour's value, or transparent
  };
  const Case cases[] = {
      {view_test::Document::kRed, 0, 0, false},
      {view_test::Document::kRed, view_test::Document::kBlue, 1, true},
      {0, 0, 0, false},
  };
  std::vector<VKPageItem *> lines;
  for (const Case &entry : cases) {
    VKPageItem *line =
        document_->addRect(spread_, 10, 100 + 20 * static_cast<double>(lines.size()), 100, 0);
    line->record.itemKind = kVKPageItemGraphicLine;
    if (entry.fill != 0) view_test::Document::setColor(line, kFillColorID, entry.fill);
    if (entry.stroke != 0) view_test::Document::setColor(line, kStrokeColorID, entry.stroke);
    view_test::Document::setNumber(line, kStrokeWeightID, entry.weight);
    lines.push_back(line);
  }
  std::string json;
  ASSERT_EQ(write(&json), 0);
  for (size_t index = 0; index < lines.size(); ++index) {
    VKPageItem *line = lines[index];
    // Takes the colour object the item itself resolved instead of a fixed value. For the case
    // without colours the cast gives null, which rgbaValue turns into transparent white.
    const VKObject *colour = cases[index].strokeColour ? line->drawCache().strokeColor.get()
                                                       : line->drawCache().fillColor.get();
    const std::string expected =
        "\"color\":\"" + JSONWriter::rgbaValue(dynamic_cast<const VKColor *>(colour)) + "\"";
    const size_t at = json.find("{\"id\":\"" + std::to_string(line->record.Self) + "\"");
    ASSERT_NE(at, std::string::npos) << index;
    // Compares the place of the first colour after this line's id with the place of the expected
    // one. Merely finding the expected text would not do, because it could belong to a later line.
    EXPECT_EQ(json.find("\"color\":", at), json.find(expected, at)) << index << " " << expected;
    if (cases[index].fill == 0) EXPECT_EQ(expected, "\"color\":\"rgba(255,255,255,0)\"");
  }
  // Makes sure that the red and the blue give different values; if they were equal, the second
  // case could not tell stroke from fill.
  EXPECT_NE(
      JSONWriter::rgbaValue(dynamic_cast<const VKColor *>(lines[1]->drawCache().strokeColor.get())),
      JSONWriter::rgbaValue(dynamic_cast<const VKColor *>(lines[1]->drawCache().fillColor.get())));
}

// The pages array holds one object per page and layer, so a single page with two layers appears
// twice, and a layer without items still gets a complete object.
TEST_F(JSONWriterTest, TwoLayersGiveTwoPageObjectsPerPageAndEmptyPagesKeepTheirMembers) {
  document_->addRect(spread_, 10, 10, 20, 20);
  // The layer is added after the rectangle, which therefore stays on the first one.
  ASSERT_NE(VKAddLayerToAllSpreads(document_), nullptr);
  std::string json;
  ASSERT_EQ(write(&json), 0);
  EXPECT_EQ(countOf(json, "\"children\":"), 2u);
  EXPECT_EQ(countOf(json, "\"type\":\"figure\""), 1u);
  // The second layer's page holds nothing.
  EXPECT_NE(json.find("\"children\":[],\n\n\"width\":\"auto\",\n\"height\":\"auto\","
                      "\n\"background\":\"white\",\n"
                      "\"bleed\":0,\n\"duration\":5000}"),
            std::string::npos)
      << json;
  // Both page objects carry the spread's id.
  const std::string id = "{\"id\":\"" + std::to_string(spread_->record.pageLayer->record.spreadID) +
                         "\",\n\"children\"";
  EXPECT_EQ(countOf(json, id), 2u) << json;
}

// Covers the box of a turned item and the three ways a picture's format is handled.
TEST_F(JSONWriterTest, TurnedItemGetsTheUprightBoxAndPicturesBecomeDataURIs) {
  VKPageItem *turned = document_->addRect(spread_, 0, 0, 100, 50);
  // A quarter turn, which swaps the sides: the box of 100 by 50 must be written as 50 by 100. The
  // rotation member stays 0, since the box already allows for the turn.
  turned->record.ItemTransform = VKMatrix{0, 1, -1, 0, 0, 0};
  // PNG and JPEG data keep their type, while a TIFF picture is written as PNG.
  const std::pair<ardix::platform::ImageFileFormat, const char *> pictures[] = {
      {ardix::platform::ImageFileFormat::PNG, "data:image/png;base64,"},
      {ardix::platform::ImageFileFormat::JPEG, "data:image/jpeg;base64,"},
      {ardix::platform::ImageFileFormat::TIFF, "data:image/png;base64,"},
  };
  std::vector<VKPageItem *> frames;
  for (const auto &[format, prefix] : pictures) {
    VKPageItem *frame = document_->addRect(spread_, 0, 100, 30, 20);
    auto picture = VKRef<VKPicBox>::adopt(new VKPicBox());
    // The picture's 7 by 5 pixels differ from the frame's 30 by 20 points, so a decoded size of 7
    // by 5 can come just from the picture.
    picture->record.imageData = encodedImage(format, 7, 5);
    frame->record.graphicContent = picture;
    frames.push_back(frame);
  }
  std::string json;
  ASSERT_EQ(write(&json), 0);
  EXPECT_NE(json.find("\"width\":50,\n\"height\":100,\n\"rotation\":0,"), std::string::npos)
      << json;
  for (size_t index = 0; index < frames.size(); ++index) {
    const size_t at = json.find("{\"id\":\"" + std::to_string(frames[index]->record.Self) +
                                "\",\n\"type\":\"image\"");
    ASSERT_NE(at, std::string::npos) << index;
    // Both searches start at this frame's id, so equal places mean that its own src has the
    // expected prefix and not that of a later picture.
    EXPECT_EQ(json.find(std::string("\"src\":\"") + pictures[index].second, at),
              json.find("\"src\":\"", at))
        << index;
  }
  EXPECT_EQ(countOf(json, "\"keepRatio\":false}"), 3u);
  if (!ardix::testing::toolOutput("command -v jq").empty() &&
      !ardix::testing::toolOutput("command -v identify").empty()) {
    // Takes the last src, which is the converted TIFF, strips the header and decodes the rest.
    // This shows that the conversion gives a real PNG of the same size and not TIFF data under
    // another label.
    const std::string size =
        ardix::testing::toolOutput("jq -r '.pages[0].children[] | select(.src) | .src' " +
                                   (folder_.path() / "out.json").string() +
                                   " | tail -1 | sed 's/^data:image\\/png;base64,//' | base64 -d | "
                                   "identify -format '%w %h' -");
    EXPECT_EQ(size, "7 5");
  }
}

// Builds the style chain and the story's segments by hand, then follows the point size through
// them: 10 from the root style, 12 from the style based on it, 14 from the character run. The last
// one applied wins.
TEST_F(JSONWriterTest, FirstParagraphStylesApplyRootFirstAndLocalSizeWins) {
  VKPageItem *frame = addTextFrame(u"Body text", 20, 20);
  VKDocumentDataRec *data = document_->dataRec;
  auto *group = new VKStylesGroup();
  group->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  // A negative justification leaves the attribute out, which differs from setting it to 0: a
  // missing attribute lets the parent style's value through. The returned pointer is borrowed;
  // after the release the dictionary's reference keeps the style alive.
  auto addStyle = [&](int32_t id, int32_t basedOn, double size, int32_t justification) {
    auto *style = new VKStyle();
    style->record.Self = id;
    style->record.BasedOn = basedOn;
    style->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    view_test::Document::setNumber(style->record.attributes.get(), kTextPointSizeID, size);
    if (justification >= 0)
      view_test::Document::setNumber(style->record.attributes.get(), kTextJustificationID,
                                     justification);
    group->record.styles->setObjectForKey(style, id, kVKValueTypeObject, 0);
    style->release();
    return style;
  };
  // Style 71 is the root with size 10 and alignment 1. Style 72 is based on it and sets size 12
  // but no alignment, so the result needs values from both.
  VKStyle *base = addStyle(71, 0, 10, 1);
  VKStyle *body = addStyle(72, 71, 12, -1);
  // The old group is released before its pointer is overwritten; the document then holds the new
  // one. The same is done for the character styles below.
  VKReleaseAndNull(&data->paragraphStyleGroup);
  data->paragraphStyleGroup = group;
  auto *characterGroup = new VKStylesGroup();
  // Left empty, so that the character style 80 used further down cannot be found.
  characterGroup->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  VKReleaseAndNull(&data->characterStyleGroup);
  data->characterStyleGroup = characterGroup;

  VKStoryRec *story = frame->record.storyLink->story;
  auto local = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  view_test::Document::setNumber(local.get(), kTextPointSizeID, 14);
  // Room for three segments: the paragraph's opening and two character runs.
  auto segments = VKRef<VKData>::adopt(new VKData(sizeof(VKStorySegment), 3, 0, 0, true));
  auto *records = reinterpret_cast<VKStorySegment *>(segments->bytes());
  records[0].type = kVKSegmentParagraphOpen;
  records[0].run.appliedStyle = 72;
  // A styled run; its style is missing, its local size still applies.
  records[1].type = kVKSegmentCharacterOpen;
  records[1].run.appliedStyle = 80;
  records[1].run.attributes = local.get();
  records[2].type = kVKSegmentCharacterOpen;  // after the first run: not read
  records[2].run.attributes = nullptr;
  records[2].run.appliedStyle = 99;
  story->segments = segments;

  // The test calls itemTextAttributes without a writer, whose constructor would otherwise build
  // the display text, so it does this step itself once the segments are in place.
  VKBuildStoriesDisplayText(document_, data->spreads);
  VKParaAttribs paragraph;
  VKCharAttribs character;
  JSONWriter::itemTextAttributes(data, frame, &paragraph, &character);
  EXPECT_EQ(character.pointSize, 14);
  EXPECT_EQ(paragraph.justification, 1) << "Base's alignment, not overridden by Body";
  // Both styles of the chain must be marked as used, not just the one the paragraph names.
  EXPECT_TRUE(base->record.usageFlags & kVKStyleUsed);
  EXPECT_TRUE(body->record.usageFlags & kVKStyleUsed);

  // Without the local size Body (applied after Base) decides.
  records[1].run.attributes = nullptr;
  JSONWriter::itemTextAttributes(data, frame, &paragraph, &character);
  EXPECT_EQ(character.pointSize, 12);

  // A later frame of the story shows its own text with the story's first
  // attributes.
  VKPageItem *next = document_->addRect(spread_, 20, 200, 100, 50);
  // This frame is linked to the first frame's story, and its display text is put into its slot by
  // hand. Text and attributes thus come from different places: the text from the frame's own slot,
  // the attributes from the start of the shared story.
  next->record.itemKind = kVKPageItemTextFrame;
  next->record.storyLink->story = story;
  auto *shown = new DVDisplayTextObject();
  shown->text = std::make_shared<ardix::platform::AttributedString>(u"second part");
  next->record.storyLink->platformText.reset(shown);
  std::string nextText;
  ASSERT_TRUE(JSONWriter::itemTextUTF8(next, &nextText));
  EXPECT_EQ(nextText, "second part");
  VKParaAttribs nextParagraph;
  VKCharAttribs nextCharacter;
  JSONWriter::itemTextAttributes(data, next, &nextParagraph, &nextCharacter);
  // The run's local size was removed above, so Body's 12 is expected here and in the written file
  // too.
  EXPECT_EQ(nextCharacter.pointSize, 12);
  EXPECT_EQ(nextParagraph.justification, 1);

  std::string json;
  ASSERT_EQ(write(&json), 0);
  EXPECT_NE(json.find("\"fontSize\":12,\n"), std::string::npos) << json;
  // The alignment value 1 from the root style is written as "center".
  EXPECT_NE(json.find("\"align\":\"center\",\n"), std::string::npos);
}

// Without spreads the status is -7, yet the file stays and holds the head. This differs from a
// failed write, after which no file is left.
TEST_F(JSONWriterTest, WithoutSpreadsOnlyTheHeadIsWritten) {
  // The pointer is set to null as well as released, so the writer can see that there are no
  // spreads.
  VKReleaseAndNull(&document_->dataRec->spreads);
  std::string json;
  EXPECT_EQ(write(&json), -7);
  EXPECT_EQ(json, "{\"width\":612,\n\"height\":792,\n\"fonts\":[],\n\n");
}

TEST_F(JSONWriterTest, AFailedWriteLeavesNoFile) {
  // Forty text frames give far more than the 2000 bytes allowed below, so the limit is met in the
  // middle of the elements.
  for (int index = 0; index < 40; ++index)
    addTextFrame(u"Some words that fill the file", 10, 10 + index);
  const fs::path path = folder_.path() / "cut.json";
  // The file size limit makes writes fail part way; only the child has it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process. Ignored, it lets the write call return an error,
    // which is what the writer has to handle.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {2000, 2000};
    setrlimit(RLIMIT_FSIZE, &limit);
    VKRef<VKFilePath> file = VKRef<VKFilePath>::adopt(new VKFilePath(path.string(), false, false));
    VKRef<JSONWriter> writer = VKRef<JSONWriter>::adopt(new JSONWriter(document_, file.get()));
    // Passes the result to the parent as an exit code. _exit leaves at once, so the child neither
    // runs the rest of the test program nor prints output buffered before the fork a second time.
    _exit(writer->write() == -7 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Fails when a signal ended the child, in which case there is no exit code to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 0)
      << "neither the file nor its temporary is left";
}

// Runs the writer through the conversion controller and checks that exactly one final callback
// arrives, with the path on success or the status on failure.
TEST_F(JSONWriterTest, ControllerReportsTheFileOnceOrTheFailure) {
  addTextFrame(u"Hello", 10, 10);
  TemporaryDirectory folder;
  // A plain file named "file", so that the folder "file/sub" in the last case cannot be made.
  std::ofstream(folder.path() / "file") << "x";
  // A missing folder is made; one under a file cannot be.
  const std::pair<std::string, TerminalCallback::Kind> cases[] = {
      {folder.path().string(), TerminalCallback::Finished},
      {(folder.path() / "missing").string(), TerminalCallback::Finished},
      {(folder.path() / "file" / "sub").string(), TerminalCallback::FinishedWithError},
  };
  for (const auto &[destination, kind] : cases) {
    // The controller gets a pointer to the delegate, so the delegate is declared first and
    // outlives it.
    RecordingConversionDelegate delegate;
    auto controller = VKRef<DSConversionController>::adopt(
        new DSConversionController(document_, destination, ConversionTypeJSON, {}, &delegate));
    // No such document is read; the path supplies the name, so Brochure.indd becomes Brochure.json
    // in the destination folder.
    controller->setDocumentPath("/in/Brochure.indd");
    controller->prepareConversion();
    ASSERT_EQ(delegate.terminals.size(), 1u) << destination;
    EXPECT_EQ(delegate.terminals[0].kind, kind) << destination;
    if (kind == TerminalCallback::Finished) {
      const fs::path written = fs::path(destination) / "Brochure.json";
      EXPECT_EQ(delegate.terminals[0].destination, written.string());
      EXPECT_TRUE(fs::exists(written));
    } else {
      EXPECT_EQ(delegate.terminals[0].status, kDSStatusCannotCreate);
      // The system's text for a path that runs through a plain file, which shows that the cause of
      // the failure reaches the controller along with the status.
      EXPECT_EQ(controller->failureText().value_or(""), "Not a directory");
    }
  }
}

}  // namespace
