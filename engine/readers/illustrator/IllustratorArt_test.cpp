// The Illustrator art: palettes and gradients, art layers with the vector
// switch on and off, colours and swatches, path shapes, placed files and
// rasters, and the images of PDF-compatible files matched with their
// placed-file records.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKValueType.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/pdf/reconstruct/VKPDFPlacedArt.h"
#include "engine/readers/illustrator/IllustratorReader.h"
#include "engine/readers/illustrator/testing/IllustratorFixtures.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::IllustratorPDF;
using ardix::testing::ReadFile;
namespace fs = std::filesystem;

// A reader without a file whose current text is the given text.
struct TextReader {
  // Sets up just enough state to call one parsing method directly, without read(). The body text
  // and the tokenizer must point at the same VKData, so that a test can follow the reading
  // position through tokens.currentText.
  explicit TextReader(const std::string &text) {
    reader = vkReader::IllustratorReader::create(nullptr, nullptr, nullptr);
    reader->bodyText = new VKData(text.data(), static_cast<int64_t>(text.size()));
    reader->tokens.currentText = reader->bodyText;
  }
  ~TextReader() { reader->release(); }
  // The list is a flat buffer of records, and count() gives records, not bytes. The result is a
  // copy, empty while the reader has no list yet.
  std::vector<VKAIColorRec> colors() const {
    const VKData *list = reader->colorList;
    if (list == nullptr) return {};
    const auto *first = reinterpret_cast<const VKAIColorRec *>(list->bytes());
    return std::vector<VKAIColorRec>(first, first + list->count());
  }
  vkReader::IllustratorReader *reader;
};

// The three parts are joined without separators, so each non-empty one must end with its own
// newline; otherwise the comment line after it would be glued to its last line.
std::string Body(const std::string &setup, const std::string &layers,
                 const std::string &header = "") {
  return "%!PS-Adobe-3.0\n%%Creator: (Test)\n" + header +
         "%%EndComments\n%%BeginProlog\n%%EndProlog\n" + "%%BeginSetup\n" + setup + "%%EndSetup\n" +
         layers + "%%EOF\n";
}

// The art must end with a newline because LB follows at once. The layer is named Art, which is the
// name the tests look for in layerName.
std::string Layer(const std::string &art) {
  return "%AI5_BeginLayer\n1 1 1 1 0 0 1 0 79 128 255 0 50 Lb\n(Art) Ln\n" + art +
         "LB\n%AI5_EndLayer--\n";
}

// Wraps the body as a private data stream of a PDF and reads it through the whole reader. A read
// that fails marks the test as failed but still returns the file, so the caller's own checks run
// as well.
std::unique_ptr<ReadFile> ReadBody(const std::string &body, bool vectorArt = true,
                                   const ardix::testing::PageContent &page = {}) {
  auto file = std::make_unique<ReadFile>(IllustratorPDF({{"/AIPrivateData1", body, ""}}, {}, page),
                                         "art.ai", vectorArt);
  EXPECT_EQ(file->read(), 0);
  return file;
}

// The page items of every spread layer but the pages.
std::vector<VKPageItem *> Frames(const vkReader::IllustratorReader *reader) {
  // Frames come in the order of spreads, then layers, then items, and the tests index them by it.
  // The pointers belong to the document, so they must not outlive the ReadFile they came from.
  std::vector<VKPageItem *> frames;
  const VKBinaryDict *spreads = reader->dataRec->spreads;
  for (int64_t index = 0; spreads != nullptr && index < spreads->count(); ++index) {
    auto *spread = dynamic_cast<VKSpread *>(spreads->objectAtIndex(index));
    const VKArray *layers = spread != nullptr ? spread->record.itemLayers.get() : nullptr;
    for (int64_t layer = 0; layers != nullptr && layer < layers->count(); ++layer) {
      const auto *items =
          static_cast<VKSpreadLayer *>(layers->objectAtIndex(layer))->record.items.get();
      for (int64_t item = 0; items != nullptr && item < items->count(); ++item)
        frames.push_back(static_cast<VKPageItem *>(items->objectAtIndex(item)));
    }
  }
  return frames;
}

std::vector<VKPathPoint> Points(const VKPageItem *frame, int64_t path = 0) {
  const VKShape *shape = frame->record.pathShape.get();
  // A missing shape, a shape without paths and a path index past the end all give an empty list,
  // so callers should assert the size before they index.
  if (shape == nullptr || !shape->record.paths || shape->record.paths->count() <= path) return {};
  const auto *each = static_cast<VKPath *>(shape->record.paths->objectAtIndex(path));
  const VKData *points = each->record.points.get();
  const auto *first = reinterpret_cast<const VKPathPoint *>(points->bytes());
  return std::vector<VKPathPoint>(first, first + points->count());
}

// An unknown id, an object that is no colour and a colour without a name all give "(none)", so a
// wrong id shows up as a readable mismatch and not as a crash.
std::string SwatchName(const vkReader::IllustratorReader *reader, int32_t id) {
  const auto *swatch =
      dynamic_cast<const VKColorData *>(reader->dataRec->swatches->objectForKey(id));
  return swatch != nullptr && swatch->record.Name ? swatch->record.Name->cString()
                                                  : std::string("(none)");
}

// Counts equal names rather than stopping at the first, so a test can show that two frames of one
// colour did not create two swatches.
int SwatchesNamed(const vkReader::IllustratorReader *reader, const std::string &name) {
  int count = 0;
  const VKBinaryDict *swatches = reader->dataRec->swatches;
  for (int64_t index = 0; index < swatches->count(); ++index) {
    const auto *swatch = dynamic_cast<const VKColorData *>(swatches->objectAtIndex(index));
    if (swatch != nullptr && swatch->record.Name && name == swatch->record.Name->cString()) ++count;
  }
  return count;
}

std::vector<VKAIPlacedRec> Placed(const vkReader::IllustratorReader *reader) {
  const VKData *list = reader->placedRecords.get();
  if (list == nullptr) return {};
  const auto *first = reinterpret_cast<const VKAIPlacedRec *>(list->bytes());
  return std::vector<VKAIPlacedRec>(first, first + list->count());
}

std::string Utf8(const VKUniStr1024 &text) {
  // Room for four UTF-8 bytes for each of 1024 characters, and the closing zero.
  char buffer[4 * 1024 + 1];
  VKUniStrToUTF8(&text, buffer);
  return buffer;
}

// A width x height RGB PNG, every pixel grey.
std::string PNGBytes(uint32_t width, uint32_t height) {
  // A PNG chunk's length counts the data alone, while its CRC covers type and data together. For
  // the 13-byte IHDR the length bytes are 00 00 00 0D.
  auto chunk = [](const std::string &type, const std::string &data) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
      out += static_cast<char>((data.size() >> shift) & 0xFF);
    const std::string body = type + data;
    out += body;
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((crc >> shift) & 0xFF);
    return out;
  };
  std::string header;
  for (uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8)
      header += static_cast<char>((value >> shift) & 0xFF);
  // Eight bits per sample, colour type 2 (RGB), then zero for compression, filter and interlace.
  // The explicit length 5 is needed because a plain C string would end at the first zero byte.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string rows;
  // Each row starts with filter byte 0, meaning unfiltered. A picture 120 pixels wide has rows of
  // 1 + 360 = 361 bytes.
  for (uint32_t row = 0; row < height; ++row) rows += '\0' + std::string(width * 3, '\x80');
  // size goes into compress as the room available and comes back as the bytes written, hence the
  // resize afterwards.
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef *>(packed.data()), &size,
           reinterpret_cast<const Bytef *>(rows.data()), static_cast<uLong>(rows.size()));
  packed.resize(size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

// ---------------------------------------------------------------------------

TEST(IllustratorPalette, SwatchesAndGradients) {
  TextReader palette(
      "2 3 Pb\n(Blue) 1 0.5 0 0 k Pc\n0 1 0 0 k Pc\n(Green) 0.5 0 1 0 k Pc\n%AI5_EndPalette\nrest");
  EXPECT_EQ(palette.reader->readPalette(), 0);
  const std::vector<VKAIColorRec> colors = palette.colors();
  ASSERT_EQ(colors.size(), 3u);
  // An unnamed swatch after a named one carries that name.
  EXPECT_STREQ(colors[0].name, "Blue");
  EXPECT_STREQ(colors[1].name, "Blue");
  EXPECT_STREQ(colors[2].name, "Green");
  EXPECT_EQ(colors[0].componentCount, 4);
  // "Pb" cleared its two numbers: the first swatch's operands are its own.
  EXPECT_EQ(colors[0].components[0], 1);
  EXPECT_EQ(colors[0].components[1], 0.5);
  EXPECT_EQ(colors[1].components[1], 1);
  // The tag is compared as exactly four characters, so the check does not depend on a closing
  // zero.
  EXPECT_EQ(std::string(colors[2].modelTag, 4), "CMYK");

  // A gradient is read to its end and leaves the document as it was.
  TextReader gradient("(Stripes) 0 2 Bd\n%_0 0 0 1 1 0 1 BS\n%AI5_EndGradient\nafter");
  // The dictionary may not exist yet, which counts as zero swatches here and in the comparison
  // after the call.
  const int64_t swatches = gradient.reader->dataRec->swatches != nullptr
                               ? gradient.reader->dataRec->swatches->count()
                               : 0;
  gradient.reader->readGradient();
  // The six characters left are the newline and "after", so reading stops directly behind the end
  // marker and the following text stays for the next reader.
  EXPECT_EQ(gradient.reader->tokens.currentText->position(),
            gradient.reader->tokens.currentText->length() - 6);
  EXPECT_EQ(gradient.colors().size(), 0u);
  EXPECT_EQ(gradient.reader->dataRec->swatches != nullptr
                ? gradient.reader->dataRec->swatches->count()
                : 0,
            swatches);
  // The token after the name is dropped even when it is the end marker.
  TextReader early("(G) %AI5_EndGradient\n1 2 BS\n%AI5_EndGradient\nafter");
  // The first marker is swallowed as the token after the name, so the gradient runs on to the
  // second marker. Stopping at the first one would leave far more than six characters.
  early.reader->readGradient();
  EXPECT_EQ(
      early.reader->tokens.currentText->length() - early.reader->tokens.currentText->position(), 6);
}

TEST(IllustratorArt, PaintedPathsBecomeFrames) {
  // Four drawing points go in, one of them a repeat, and the last carries a bracketed pair before
  // its operator. Three points must come out.
  auto file = ReadBody(Body("", Layer("0.5 0.2 0 0 k\n0 0 m\n10 0 l\n10 0 l\n10 10 [7 7] l\nf\n")));
  const std::vector<VKPageItem *> frames = Frames(file->reader);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_STREQ(file->reader->layerName, "Art");
  // Native art that replaces the page content marks the document data so.
  ASSERT_TRUE(file->nativeContentRead());
  // Whether native art replaces the page content depends on the reading options, so the expected
  // flag is derived from them and not fixed to one value.
  const bool replaces = (file->reader->context()->readingOptions & kVKPDFReadingNativePages) != 0;
  EXPECT_EQ(file->reader->dataRec->nativeContent, replaces ? 1 : 0);
  // (x, -y) plus the page origin offsets (0, -150 on a 300-point page); the
  // repeated point is dropped and the bracketed numbers are no operands.
  const std::vector<VKPathPoint> points = Points(frames[0]);
  ASSERT_EQ(points.size(), 3u);
  // The third point traced: (10, 10) becomes (10, -10), and the offset of -150 makes it (10,
  // -160).
  const double expected[3][2] = {{0, -150}, {10, -150}, {10, -160}};
  for (int index = 0; index < 3; ++index) {
    EXPECT_DOUBLE_EQ(points[index].anchor.x, expected[index][0]) << index;
    EXPECT_DOUBLE_EQ(points[index].anchor.y, expected[index][1]) << index;
  }
  const VKRect &bounds = frames[0]->record.geometricBounds;
  // Since y is negated, the upper edge has the smaller number: top is -160 and bottom -150.
  EXPECT_EQ(bounds.top, -160);
  EXPECT_EQ(bounds.bottom, -150);
  EXPECT_EQ(bounds.right, 10);
  EXPECT_EQ(SwatchName(file->reader, frames[0]->record.FillColor), "C=50 M=20 Y=0 K=0");
  // The operator f paints the fill alone, so the stroke must refer to the document's "none"
  // swatch.
  EXPECT_EQ(frames[0]->record.StrokeColor, file->reader->dataRec->noneSwatchID);
}

TEST(IllustratorArt, LayerOperators) {
  struct Case {
    const char *name;
    std::string art;
    size_t frames;
    const char *layerName;
  };
  // Three points in spite of the name: the fill closes the outline without a fourth one. That is
  // why the loop below expects three points in each frame.
  const std::string square = "0 0 m\n10 0 l\n10 10 l\nf\n";
  const std::vector<Case> cases = {
      // "Lb" (name) "Q" consumes "Q" and keeps the name before.
      {"Lb and Q", "1 1 1 Lb\n(Other) Q\n" + square, 1, "Art"},
      // The end marker in lower case ends the layer: the path after it is
      // outside any layer.
      {"lower-case end", square + "%ai5_endlayer--\n0 0 m\n5 0 l\n5 5 l\nf\n", 1, "Art"},
      // A path ended by "n" is dropped, not joined to the next frame.
      {"unpainted path", "0 0 m\n50 0 l\n50 50 l\nn\n" + square, 1, "Art"},
      {"clip path", "0 0 m\n50 0 l\n50 50 l\nh W n\n" + square, 1, "Art"},
      {"two frames", square + square, 2, "Art"},
  };
  for (const Case &test : cases) {
    // Each case gets a reader of its own, so no layer name, colour or open path carries over from
    // the case before.
    auto file = ReadBody(Body("", Layer(test.art)));
    const std::vector<VKPageItem *> frames = Frames(file->reader);
    ASSERT_EQ(frames.size(), test.frames) << test.name;
    EXPECT_STREQ(file->reader->layerName, test.layerName) << test.name;
    // The number of points tells a dropped path from a joined one: had the unpainted path been
    // kept, the frame would have six points, not three.
    for (VKPageItem *frame : frames) EXPECT_EQ(Points(frame).size(), 3u) << test.name;
  }

  // Xw 1 hides the next frames until "N"; a move starts a sub-path of its
  // own, so a compound path keeps both.
  auto file = ReadBody(Body(
      "", Layer("1 Xw\n" + square + "N\n0 0 m\n10 0 l\n10 10 l\n20 20 m\n30 20 l\n30 30 l\nf\n")));
  const std::vector<VKPageItem *> frames = Frames(file->reader);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]->record.itemFlags & kVKPageItemVisible, 0u);
  EXPECT_NE(frames[1]->record.itemFlags & kVKPageItemVisible, 0u);
  const VKShape *compound = frames[1]->record.pathShape.get();
  ASSERT_NE(compound, nullptr);
  // Two moves before one paint operator give one frame with two paths, not two frames.
  EXPECT_EQ(compound->record.pathCount, 2);
  // The flag is expected although both sub-paths consist of straight lines only.
  EXPECT_NE(compound->record.flags & kVKShapeHasDirectionHandles, 0);
}

TEST(IllustratorArt, WithoutTheSwitchOnlyPicturesAreRead) {
  // A painted path and a raster in one layer, so that the single frame left shows which of the two
  // was read. The raster has a header but no pixel data, and still gives a picture.
  const std::string art =
      "0 0 m\n10 0 l\n10 10 l\nf\n%AI5_BeginRaster\n[1 0 0 1 0 0] 2 2 8 3 0 0 0 0\n"
      "%AI5_EndRaster\n";
  auto file = ReadBody(Body("", Layer(art)), false);
  const std::vector<VKPageItem *> frames = Frames(file->reader);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]->record.pathShape.get(), nullptr);
  EXPECT_TRUE(frames[0]->record.graphicContent);
  // The layer name stays empty although the art sits inside a layer named Art: the naming operator
  // has no effect with the switch off.
  EXPECT_STREQ(file->reader->layerName, "");
}

TEST(IllustratorColors, FrameColoursBecomeSwatches) {
  const std::string square = "0 0 m\n10 0 l\n10 10 l\n";
  // The six frames in order: two with the same CMYK fill, one RGB fill, one fill of full black,
  // one custom colour named Black whose values are not black, and one stroke of weight 0. The
  // checks below rely on this order.
  auto file = ReadBody(Body("", Layer("0.5 0.2 0 0 k\n" + square + "f\n0.5 0.2 0 0 k\n" + square +
                                      "f\n" + "1 0.5 0 Xa\n" + square + "f\n0 0 0 1 k\n" + square +
                                      "f\n" + "(Black) 0.2 0 0 0.5 1 x\n" + square + "f\n" +
                                      "0 w 0 0 0 1 K\n" + square + "S\n")));
  const std::vector<VKPageItem *> frames = Frames(file->reader);
  ASSERT_EQ(frames.size(), 6u);
  const VKDocumentDataRec *rec = file->reader->dataRec;
  EXPECT_EQ(frames[0]->record.FillColor, frames[1]->record.FillColor);
  EXPECT_EQ(SwatchesNamed(file->reader, "C=50 M=20 Y=0 K=0"), 1);
  // RGB parts are scaled to 255 and rounded: 0.5 gives 127.5, shown as 128.
  EXPECT_EQ(SwatchName(file->reader, frames[2]->record.FillColor), "R=255 G=128 B=0");
  // A value equal to a standard swatch, and the name Black, give Black.
  EXPECT_EQ(frames[3]->record.FillColor, rec->blackSwatchID);
  EXPECT_EQ(frames[4]->record.FillColor, rec->blackSwatchID);
  // A stroke of weight 0 has no stroke swatch; the fill was used before.
  EXPECT_EQ(frames[5]->record.StrokeColor, rec->noneSwatchID);
  EXPECT_EQ(frames[5]->record.StrokeWeight, 0);
  // S paints the stroke alone, so the fill must be "none" even though the colour set for the frame
  // before is still current.
  EXPECT_EQ(frames[5]->record.FillColor, rec->noneSwatchID);
}

TEST(IllustratorColors, ListMatchingAndStockIds) {
  TextReader text("");
  vkReader::IllustratorReader *reader = text.reader;
  // A custom list colour and a process fill of equal value stay apart.
  reader->colorList = new VKData(sizeof(VKAIColorRec), 0, 8, 64, true);
  VKAIColorRec spot;
  std::strcpy(spot.name, "Spot");
  spot.componentCount = 4;
  spot.components[0] = 0.3;
  // This flag is what separates the list colour from the process fill below; both have 0.3 as
  // their first component.
  spot.flags = kVKAIColorCustom;
  *static_cast<VKAIColorRec *>(reader->colorList->appendElements(1, false)) = spot;
  VKAIDrawState state;
  state.paintFlags = kVKArtFill;
  state.fillColor.componentCount = 4;
  state.fillColor.components[0] = 0.3;
  // The fill has no custom flag, so it must not match the list entry of equal value. It gets a
  // name built from its numbers: 0.3 becomes C=30.
  const int32_t process = reader->swatchForColor(&state, 0);
  EXPECT_EQ(SwatchName(reader, process), "C=30 M=0 Y=0 K=0");
  // Only the flag changes. The same numbers now match the list entry, and the swatch takes its
  // name from there, as the fill colour was given none.
  state.fillColor.flags = kVKAIColorCustom;
  const int32_t custom = reader->swatchForColor(&state, 0);
  EXPECT_EQ(SwatchName(reader, custom), "Spot");
  EXPECT_NE(process, custom);

  // "Process Black" gets id 10; a stock id that holds another swatch is
  // not taken over.
  VKAIColorRec black;
  std::strcpy(black.name, "Process Black");
  black.componentCount = 4;
  black.components[3] = 0.9;
  // The black part is 0.9, so being equal to full black cannot be what gives this id; the name is.
  EXPECT_EQ(reader->createSwatch(&black), 10);
  auto mine = VKRef<VKColorData>::adopt(new VKColorData());
  mine->record.Name = VKRef<VKString>::adopt(new VKString("Mine"));
  mine->record.colorID = 22;
  // Id 22 has to be occupied before the red swatch is created, because that name would otherwise
  // be given this id.
  reader->dataRec->swatches->setObjectForKey(mine.get(), 22, kVKValueTypeObject, 0);
  VKAIColorRec red;
  std::strcpy(red.name, "C=15 M=100 Y=100 K=0");
  red.componentCount = 4;
  red.components[0] = 0.15;
  red.components[1] = red.components[2] = 1;
  const int32_t id = reader->createSwatch(&red);
  EXPECT_NE(id, 22);
  EXPECT_EQ(SwatchName(reader, 22), "Mine");
  EXPECT_EQ(SwatchName(reader, id), "C=15 M=100 Y=100 K=0");
}

// ---------------------------------------------------------------------------

VKPath *MakePath(const std::vector<VKPathPoint> &points) {
  // The caller receives the one reference that new gives. Tests add the path to an array and then
  // release it, which leaves the array as its holder.
  auto *path = new VKPath();
  path->record.points = VKRef<VKData>::adopt(new VKData(sizeof(VKPathPoint), 0, 8, 64, true));
  for (const VKPathPoint &point : points)
    *static_cast<VKPathPoint *>(path->record.points->appendElements(1, false)) = point;
  return path;
}

VKPathPoint Line(double x, double y) {
  VKPathPoint point;
  // Both direction points lie on the anchor, which makes the segments at this point straight.
  point.anchor = point.leftDirection = point.rightDirection = {x, y};
  return point;
}

// In the order of travel, left is the handle towards the previous point and right the one towards
// the next.
VKPathPoint Curve(VKPoint anchor, VKPoint left, VKPoint right) {
  VKPathPoint point;
  point.kind = 1;
  point.anchor = anchor;
  point.leftDirection = left;
  point.rightDirection = right;
  return point;
}

// measurePaths stores its result in the path itself, so the value is read while the array still
// keeps the path alive. The tests below expect 2 for a rectangle, 3 for an ellipse and 1 for an
// outline taken as neither.
int32_t KindOf(const std::vector<VKPathPoint> &points) {
  TextReader text("");
  auto paths = VKRef<VKArray>::adopt(new VKArray());
  VKPath *path = MakePath(points);
  paths->addObject(path);
  path->release();
  vkReader::IllustratorShapeBuilder::measurePaths(paths.get());
  return path->record.value;
}

TEST(IllustratorShapes, RectanglesEllipsesAndBounds) {
  const VKPoint corners[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (int start = 0; start < 4; ++start) {
    // A step of 3 modulo 4 walks the corners backwards: from corner 1 it gives 1, 0, 3, 2. With
    // four starts, two directions, and closed or not, sixteen rectangles are tried.
    for (int direction : {1, 3}) {
      for (bool closing : {false, true}) {
        std::vector<VKPathPoint> points;
        for (int index = 0; index < 4; ++index) {
          const VKPoint &corner = corners[(start + direction * index) % 4];
          points.push_back(Line(corner.x, corner.y));
        }
        // Repeats the first corner as a fifth point, so an outline closed by hand must be
        // recognised just like one with four points.
        if (closing) points.push_back(points[0]);
        EXPECT_EQ(KindOf(points), 2) << start << " " << direction << " " << closing;
      }
    }
  }
  // A circle of radius 5 around (5, 5). The usual handle length for a quarter circle is about
  // 0.552 of the radius, here 2.76, which puts the handles at 5 - 2.76 = 2.24 and 5 + 2.76 = 7.76.
  const VKPathPoint left = Curve({0, 5}, {0, 5}, {0, 2.24});
  const VKPathPoint top = Curve({5, 0}, {2.24, 0}, {7.76, 0});
  const VKPathPoint right = Curve({10, 5}, {10, 2.24}, {10, 7.76});
  const VKPathPoint bottom = Curve({5, 10}, {7.76, 10}, {2.24, 10});
  // The closing point returns to the start anchor and brings the handle of the last quarter, so
  // the four curves need five points.
  VKPathPoint back = Curve({0, 5}, {0, 7.76}, {0, 5});
  VKPathPoint first = left;
  first.kind = 0;
  EXPECT_EQ(KindOf({first, top, right, bottom, back}), 3);
  // From the top point, points 1 and 3 have no level directions.
  VKPathPoint fromTop = top;
  fromTop.kind = 0;
  fromTop.leftDirection = top.anchor;
  VKPathPoint topAgain = Curve(top.anchor, top.leftDirection, top.anchor);
  // The outline is the same circle, but starting at the top it is expected to stay a plain path.
  // Recognition depends on the starting point.
  EXPECT_EQ(KindOf({fromTop, right, bottom, left, topAgain}), 1);

  // A one-point path keeps its start bounds and is measured again.
  {
    auto paths = VKRef<VKArray>::adopt(new VKArray());
    VKPath *single = MakePath({Line(3, 4)});
    paths->addObject(single);
    single->release();
    vkReader::IllustratorShapeBuilder::measurePaths(paths.get());
    // 2147483647 is the largest signed 32-bit number, the starting value for a minimum. One point
    // does not replace it, and the flag bit with value 2 stays clear.
    EXPECT_EQ(single->record.bounds.top, 2147483647.0);
    EXPECT_EQ(single->record.flags & 2, 0);
    // Alone it gives no shape.
    VKArray *list = paths.get();
    // buildShape takes over a reference to the array when it returns a shape and leaves it with
    // the caller when it returns null. The extra retain keeps the array valid for the scoped owner
    // in both outcomes.
    list->retain();
    VKShape *shape = vkReader::IllustratorShapeBuilder::buildShape(list, 0, 0);
    if (shape == nullptr)
      list->release();
    else
      shape->release();
    EXPECT_EQ(shape, nullptr);
  }
  // Offsets that bring the bounds to all zero give no shape.
  {
    auto *paths = new VKArray();
    // Both points lie at (0, 150), and the offsets 0 and -150 move them to (0, 0), so all four
    // bounds become zero.
    VKPath *flat = MakePath({Line(0, 150), Line(0, 150)});
    paths->addObject(flat);
    flat->release();
    EXPECT_EQ(vkReader::IllustratorShapeBuilder::buildShape(paths, 0, -150), nullptr);
    // No shape was made, so the array still belongs to the test and is released here. In the next
    // block, releasing the shape is enough.
    paths->release();
  }
  // Two straight paths make a compound shape; a closed one is not open.
  {
    auto *paths = new VKArray();
    for (double x : {0.0, 20.0}) {
      // The last point repeats the first, which is what makes each triangle closed.
      VKPath *path = MakePath({Line(x, 0), Line(x + 10, 0), Line(x + 10, 10), Line(x, 0)});
      paths->addObject(path);
      path->release();
    }
    VKShape *shape = vkReader::IllustratorShapeBuilder::buildShape(paths, 5, 5);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->record.pathCount, 2);
    // Of the two lowest flag bits, the one with value 2 must be set and the one with value 1, for
    // an open path, clear.
    EXPECT_EQ(shape->record.flags & 3, 2);
    EXPECT_EQ(shape->record.bounds.left, 5);
    // The second triangle reaches x = 20 + 10 = 30, and the offset of 5 makes it 35. The bounds
    // therefore span both paths.
    EXPECT_EQ(shape->record.bounds.right, 35);
    EXPECT_EQ(shape->record.bounds.bottom, 15);
    shape->release();
  }
}

// ---------------------------------------------------------------------------

std::string PlaceBlock(const std::string &entries) {
  // Several entries may be passed as one string and then share the block; each must end with a
  // newline.
  return "%AI5_BeginPlace\n" + entries + "%AI5_EndPlace\n";
}

TEST(IllustratorPlaced, LinkedFileGivesAPictureFrame) {
  ardix::testing::TemporaryDirectory folder;
  const fs::path png = folder.path() / "picture.png";
  // The stream is a temporary that closes at the end of the statement, so the whole picture is on
  // disk before the reader looks for it. Its 120 x 60 pixels differ on purpose from the 100 x 50
  // box below, so the checks can tell the two sources apart.
  std::ofstream(png, std::ios::binary) << PNGBytes(120, 60);
  const std::string entry = "[1 0 0 1 0 0] 0 0 100 50\n(" + png.string() + ")\n";
  // One block with a single entry and one with two entries, so three records and three frames are
  // expected.
  auto file = ReadBody(Body("", Layer(PlaceBlock(entry) + PlaceBlock(entry + entry))), false);
  const std::vector<VKAIPlacedRec> placed = Placed(file->reader);
  ASSERT_EQ(placed.size(), 3u);
  const VKAIPlacedRec &record = placed[0];
  EXPECT_EQ(record.positionIndex, 1);
  EXPECT_EQ(record.pixelWidth, 100);
  EXPECT_EQ(record.pixelHeight, 50);
  // The box runs from y 0 to 50. Negated, its upper edge is -50 and its lower edge 0.
  EXPECT_EQ(record.itemRect.top, -50);
  EXPECT_EQ(record.itemRect.left, 0);
  EXPECT_EQ(record.itemRect.bottom, 0);
  EXPECT_EQ(record.itemRect.right, 100);
  // No line after the path says that the file is included, so the record is marked as having no
  // source of its own.
  EXPECT_EQ(record.placeFlags, kVKAIPlacedNoSource);
  EXPECT_STREQ(record.layerName, "");
  // Two entries of one block share a serial; the next block counts on.
  EXPECT_EQ(placed[0].serial, 1);
  EXPECT_EQ(placed[1].serial, 2);
  EXPECT_EQ(placed[2].serial, 2);

  const std::vector<VKPageItem *> frames = Frames(file->reader);
  ASSERT_EQ(frames.size(), 3u);
  const VKPageItemRec &frame = frames[0]->record;
  // The record's top of -50 plus the page offset of -150 gives -200. The record itself stays
  // without that offset.
  EXPECT_EQ(frame.geometricBounds.top, -200);
  EXPECT_EQ(frame.geometricBounds.bottom, -150);
  EXPECT_EQ(frame.geometricBounds.right, 100);
  ASSERT_TRUE(frame.graphicContent);
  const VKPicBoxRec &picture = frame.graphicContent->record;
  ASSERT_TRUE(picture.file.location);
  EXPECT_EQ(std::string(picture.file.location->cString()), png.string());
  // The probe reads the file's own size, as identify does.
  EXPECT_EQ(picture.imageInfo.pixelWidth, 120);
  EXPECT_EQ(picture.imageInfo.pixelHeight, 60);
  // The comparison with the external tool runs only where it is installed; the checks above do not
  // need it.
  if (!ardix::testing::toolOutput("command -v identify").empty()) {
    EXPECT_EQ(ardix::testing::toolOutput("identify -format '%w %h' '" + png.string() + "'"),
              "120 60");
  }
}

// An art dictionary whose XMP gives the embedded file's size.
std::string ArtDictionary(const std::string &xmp) {
  // ASCII85 of the XMP, in comment lines.
  std::string encoded;
  // Encodes up to four bytes as one big-endian number in base 85. A short last group is padded
  // with zero bytes and keeps one digit more than it has bytes: a lone ">" is 62 * 2^24, whose
  // first digits 19 and 78 give "4o".
  auto put = [&](const unsigned char *bytes, size_t count) {
    uint32_t value = 0;
    for (size_t index = 0; index < 4; ++index)
      value = value * 256 + (index < count ? bytes[index] : 0);
    // The short form z stands for four real zero bytes only. A short group of zeros must be
    // written out, or the decoder would produce too many bytes.
    if (count == 4 && value == 0) {
      encoded += 'z';
      return;
    }
    char digits[5];
    // The remainder gives the lowest digit first, so the digits are filled from the back.
    for (int index = 4; index >= 0; --index) {
      digits[index] = static_cast<char>('!' + value % 85);
      value /= 85;
    }
    encoded.append(digits, count + 1);
  };
  for (size_t at = 0; at < xmp.size(); at += 4)
    put(reinterpret_cast<const unsigned char *>(xmp.data()) + at,
        std::min<size_t>(4, xmp.size() - at));
  encoded += "~>";
  std::string lines;
  // Each line of at most 60 characters gets a percent sign, which keeps the encoded data inside
  // PostScript comments.
  for (size_t at = 0; at < encoded.size(); at += 60) lines += "%" + encoded.substr(at, 60) + "\n";
  return "%_/ArtDictionary :\n%_/XMLUID : (uid) ,\n%_(AI12 Placed XMP Data) ,\n%_/Binary : "
         "/ASCII85Decode ,\n" +
         lines + "%_; (AI12 Placed XMP Data) ,\n%_/XMLUID : (uid2) ; (AI10_ArtUID) ,\n";
}

TEST(IllustratorPlaced, EmbeddedSizesSerialsAndPositions) {
  // The horizontal resolution is written as a fraction, 3000000/10000 = 300, and the vertical one
  // as a plain number, so both notations are read. Unit 3 means per centimetre.
  const std::string xmp =
      "<x>\n<tiff:ImageWidth>300</tiff:ImageWidth>\n<tiff:XResolution>3000000/10000"
      "</tiff:XResolution>\n<tiff:YResolution>150</tiff:YResolution>\n"
      "<tiff:ResolutionUnit>3</tiff:ResolutionUnit></x>";
  // The IncludeFile line marks the file as embedded; the linked entry below has "0 Xx" in that
  // place.
  const std::string embedded =
      "[1 0 0 1 0 0] 0 0 100 50\n(C:\\Art\\pic.png)\n%%IncludeFile: pic.png\n";
  const std::string linked = "[1 0 0 1 0 0] 0 0 100 50\n(/nowhere/pic.png)\n0 Xx\n";
  // Position areas: the first does not meet the pictures, the second does
  // not either; the last is used.
  const std::string data =
      "%AI9_BeginDocumentData\n"
      "%_500 500 /RealPointRelToROrigin\n%_ (PositionPoint1) ,\n"
      "%_510 -510 /RealPointRelToROrigin\n%_ (PositionPoint2) ,\n"
      "%_1000 1000 /RealPointRelToROrigin\n%_ (PositionPoint1) ,\n"
      "%_1010 -1010 /RealPointRelToROrigin\n%_ (PositionPoint2) ,\n%AI9_EndDocumentData\n";
  // The same XMP follows both pictures, so any difference between the two records comes from the
  // entry and not from the metadata. N ends the Xw mark before the second picture.
  auto file = ReadBody(Body("", Layer("1 Xw\n" + PlaceBlock(embedded) + ArtDictionary(xmp) + "N\n" +
                                      PlaceBlock(linked) + ArtDictionary(xmp))));
  const std::vector<VKAIPlacedRec> placed = Placed(file->reader);
  ASSERT_EQ(placed.size(), 2u);
  // The embedded entry: Windows path in POSIX form, the XMP's sizes, the
  // centimetre resolution unit.
  EXPECT_EQ(Utf8(placed[0].path).find('\\'), std::string::npos);
  EXPECT_EQ(placed[0].placeFlags, kVKAIPlacedIncluded);
  EXPECT_EQ(placed[0].pixelWidth, 300);
  // From per centimetre to per inch: 300 * 2.54 = 762, and 150 * 2.54 = 381 for the other
  // direction.
  EXPECT_DOUBLE_EQ(placed[0].resolutionX, 300 * 2.54);
  EXPECT_DOUBLE_EQ(placed[0].resolutionY, 150 * 2.54);
  // Under the Xw mark the serial counts down from -1.
  EXPECT_EQ(placed[0].serial, -1);
  // The linked entry ignores the XMP.
  EXPECT_EQ(placed[1].pixelWidth, 100);
  EXPECT_EQ(placed[1].resolutionX, 0);
  // Ordinary pictures have a count of their own: the first one gets 1 although a picture under the
  // mark came before it.
  EXPECT_EQ(placed[1].serial, 1);

  // Position areas: none meets the picture, so the last one is used.
  auto withAreas = ReadBody(Body(data, Layer(PlaceBlock(linked))), false);
  const std::vector<VKAIPlacedRec> inArea = Placed(withAreas->reader);
  ASSERT_EQ(inArea.size(), 1u);
  EXPECT_EQ(inArea[0].positionIndex, 2);
  // Moved into the area's space: x minus its left, y plus its top.
  EXPECT_EQ(inArea[0].itemRect.left, -1000);
  // The picture's top is -50 and the area's top 1000, which gives 950.
  EXPECT_EQ(inArea[0].itemRect.top, -50 + 1000);
}

// ---------------------------------------------------------------------------

std::string Raster(const std::string &source, const std::string &space, const std::string &header,
                   const std::string &pixels) {
  // The announced length includes the three bytes of "XI" and its newline: 300 bytes of pixels are
  // announced as 303. The source name is put in parentheses unescaped, so it must not contain any
  // itself.
  return "%AI5_BeginRaster\n(" + source + ") 0 XG\n" + space + header +
         "\n%%BeginData: " + std::to_string(pixels.size() + 3) + "\nXI\n" + pixels +
         "\n%%EndData\n%AI5_EndRaster\n";
}

// The frame must have graphic content, since nothing is checked here. The reference is valid as
// long as the frame is.
const VKPicBoxRec &PictureOf(const VKPageItem *frame) {
  return frame->record.graphicContent->record;
}

TEST(IllustratorRaster, PixelsBecomeAnUncompressedTIFF) {
  std::string pixels;
  // 10 x 10 pixels of three channels need 300 bytes. The values 0 to 250 include zeros, newlines
  // and percent signs, so the data has to be taken by its length and not by tokens or lines.
  for (int index = 0; index < 300; ++index) pixels += static_cast<char>(index % 251);
  const std::string rgb =
      Raster("photo.psd", "/DeviceRGB\n", "[ 1 0 0 1 0 0 ] 10 10 8 3 0 0", pixels);
  const std::string separation =
      Raster("/private/tmp/spot.tif", "[0.1 0.2 0.3 /DeviceCMYK (Spot Blue) /Separation\n",
             "[ 1 0 0 1 0 0 ] 10 10 8 1 0 0", pixels.substr(0, 100));
  const std::string headerOnly =
      "%AI5_BeginRaster\n(h.tif) 0 XG\n/DeviceGray\n[ 1 0 0 1 0 0 ] 4 4 8 Xh\n"
      "[ 1 0 0 1 0 0 ] 0 0 4 4 4 4 8 1 0 0\n%%BeginData: 19\nXI\n0123456789abcdef\n%%EndData\n"
      "%AI5_EndRaster\n";
  const std::string shortData =
      "%AI5_BeginRaster\n(s.tif) 0 XG\n/DeviceRGB\n[ 1 0 0 1 0 0 ] 10 10 8 3 0 0\n"
      "%%BeginData: 100\nXI\nabc";
  // The order fixes the indexes used below. The raster with too little data comes last, so only
  // the end of the layer and of the body follows its three bytes.
  auto file = ReadBody(Body("", Layer(rgb + separation + headerOnly + shortData)), false);
  const std::vector<VKPageItem *> frames = Frames(file->reader);
  const std::vector<VKAIPlacedRec> placed = Placed(file->reader);
  ASSERT_EQ(frames.size(), 4u);
  ASSERT_EQ(placed.size(), 4u);

  // RGB: the TIFF holds the bytes written.
  const VKData *tiff = PictureOf(frames[0]).imageData.get();
  ASSERT_NE(tiff, nullptr);
  const std::string tiffBytes(reinterpret_cast<const char *>(tiff->bytes()), tiff->length());
  // Finding all 300 bytes in one piece shows that the pixels are neither compressed nor reordered.
  EXPECT_NE(tiffBytes.find(pixels), std::string::npos);
  EXPECT_EQ(placed[0].colorMode, 3);
  EXPECT_EQ(placed[0].placeFlags & kVKAIPlacedNoSource, 0);
  if (!ardix::testing::toolOutput("command -v tiffinfo").empty()) {
    ardix::testing::TemporaryDirectory folder;
    const fs::path path = folder.path() / "raster.tif";
    std::ofstream(path, std::ios::binary) << tiffBytes;
    const std::string info = ardix::testing::toolOutput("tiffinfo '" + path.string() + "' 2>&1");
    EXPECT_NE(info.find("Image Width: 10 Image Length: 10"), std::string::npos) << info;
    EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << info;
  }

  // One separation: a greyscale TIFF and a colour record from its line;
  // the "/private/" source counts as none.
  EXPECT_EQ(placed[1].colorMode, 6);
  EXPECT_EQ(placed[1].placeFlags & kVKAIPlacedNoSource, kVKAIPlacedNoSource);
  EXPECT_EQ(PictureOf(frames[1]).imageInfo.channelCount, 1);
  bool found = false;
  const auto *colors = reinterpret_cast<const VKAIColorRec *>(file->reader->colorList->bytes());
  // The list may hold other colours too, so the record is searched by name and its position is
  // left open.
  for (int64_t index = 0; index < file->reader->colorList->count(); ++index) {
    if (std::strcmp(colors[index].name, "Spot Blue") != 0) continue;
    found = true;
    // The separation line has three numbers before /DeviceCMYK. The count follows the numbers
    // present, while the tag still names CMYK.
    EXPECT_EQ(colors[index].componentCount, 3);
    EXPECT_EQ(colors[index].flags & kVKAIColorCustom, kVKAIColorCustom);
    EXPECT_EQ(std::string(colors[index].modelTag, 4), "CMYK");
  }
  EXPECT_TRUE(found);

  // "Xh" only sets the header flag: the next line's four box numbers are
  // passed over.
  EXPECT_EQ(placed[2].pixelWidth, 4);
  // Size 4 x 4 with one channel matches the 16 data bytes, which with the three for XI make the
  // announced 19.
  EXPECT_EQ(placed[2].pixelHeight, 4);
  EXPECT_EQ(placed[2].colorMode, 2);

  // Too little pixel data: a placeholder, never bytes from elsewhere.
  const VKData *placeholder = PictureOf(frames[3]).imageData.get();
  ASSERT_NE(placeholder, nullptr);
  const std::string placeholderBytes(reinterpret_cast<const char *>(placeholder->bytes()),
                                     placeholder->length());
  // Neither the three bytes that were there nor text from the other rasters may turn up in the
  // placeholder.
  EXPECT_EQ(placeholderBytes.find("abc"), std::string::npos);
  EXPECT_EQ(placeholderBytes.find("%%EndData"), std::string::npos);
}

// ---------------------------------------------------------------------------

TEST(IllustratorPlaced, DrawnImagesOfCompatibleFilesTakeTheirLinks) {
  ardix::testing::TemporaryDirectory folder;
  const fs::path png = folder.path() / "picture.png";
  std::ofstream(png, std::ios::binary) << PNGBytes(100, 50);
  std::string samples;
  // Three bytes for each of the 5000 pixels, 15000 in all, which the image dictionary below must
  // announce as its length.
  for (int index = 0; index < 100 * 50; ++index) samples += "\x40\x80\xC0";
  ardix::testing::PageContent options;
  // The matrix scales the unit square of the image to 100 x 50 and puts its lower left corner at
  // (0, 250), so it covers y 250 to 300. The placed entry below names this same box, and the match
  // depends on it.
  options.content = "q 100 0 0 50 0 250 cm /Im1 Do Q";
  options.resources = "<< /XObject << /Im1 50 0 R >> >>";
  // The object number must be the 50 that the page resources refer to.
  options.objects = {
      {50,
       "<< /Type /XObject /Subtype /Image /Width 100 /Height 50 /ColorSpace /DeviceRGB"
       " /BitsPerComponent 8 /Length " +
           std::to_string(samples.size()) + " >>\nstream\n" + samples + "\nendstream"}};
  // The artboard is the page: its top-left and bottom-right corners.
  const std::string compatible =
      "%AI9_BeginDocumentData\n%_1 /Bool (kAIParametersPDFCompatibility) ,\n"
      "%_0 300 /RealPointRelToROrigin\n%_ (PositionPoint1) ,\n"
      "%_400 0 /RealPointRelToROrigin\n%_ (PositionPoint2) ,\n"
      "%AI9_EndDocumentData\n";
  // The two cases differ only in the line after the path, which decides whether the drawn image
  // takes over the link or keeps its own pixels.
  struct Case {
    const char *name;
    std::string after;  // the line after the path
    bool linked;
  };
  for (const Case &test :
       {Case{"included", "%%IncludeFile: picture.png\n", true}, Case{"linked", "0 Xx\n", false}}) {
    // Placed where the page draws the image.
    const std::string art =
        PlaceBlock("[1 0 0 1 0 0] 0 250 100 300\n(" + png.string() + ")\n" + test.after);
    auto file = ReadBody(Body(compatible, Layer(art)), false, options);
    ASSERT_EQ(Placed(file->reader).size(), 1u) << test.name;
    std::vector<VKPageItem *> pictures;
    // The page may give frames without a picture as well, so only those with graphic content are
    // counted.
    for (VKPageItem *frame : Frames(file->reader))
      if (frame->record.graphicContent) pictures.push_back(frame);
    // The art made no frame: the one picture is the PDF's image.
    ASSERT_EQ(pictures.size(), 1u) << test.name;
    const VKPicBoxRec &picture = PictureOf(pictures[0]);
    if (test.linked) {
      ASSERT_TRUE(picture.file.location) << test.name;
      EXPECT_EQ(std::string(picture.file.location->cString()), png.string());
    } else {
      // The pixels may be held in memory or have been moved out to spilled storage; either will
      // do.
      EXPECT_TRUE(picture.imageData || picture.spilledImageData.length > 0) << test.name;
      ASSERT_TRUE(picture.Name) << test.name;
      EXPECT_STREQ(picture.Name->cString(), "picture.png");
      EXPECT_EQ(picture.imageType, 0x52415354u) << test.name;  // RAST
    }
  }
}

TEST(IllustratorArt, SampleFileLayerGivesNoFrame) {
  const fs::path ai = ardix::testing::corpusFile("ai/file-type-fixture-normal.ai");
  if (!fs::exists(ai)) GTEST_SKIP() << "no shared corpus";
  std::ifstream stream(ai, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(stream)),
                          std::istreambuf_iterator<char>());
  // With the vector switch on or off the same frames come: the layer's art
  // is text only, and the PDF page gives the frames.
  // pdfimages lists the images the page draws: as many picture frames.
  int images = -1;
  // Without the tool, images stays -1 and the comparison of picture counts is left out.
  if (!ardix::testing::toolOutput("command -v pdfimages").empty()) {
    const std::string list = ardix::testing::toolOutput("pdfimages -list '" + ai.string() + "'");
    images = 0;
    // Starts at the end of the dashed line under the table head and counts one image for each
    // newline that has text after it. For "----", "a" and "b" on three lines it counts 2, with or
    // without a newline at the end.
    for (size_t at = list.find('\n', list.find("----"));
         at != std::string::npos && at + 1 < list.size(); at = list.find('\n', at + 1))
      ++images;
  }
  size_t counts[2] = {};
  for (bool vectorArt : {false, true}) {
    ReadFile file(bytes, ai.string(), vectorArt);
    EXPECT_EQ(file.read(), 0);
    EXPECT_TRUE(file.nativeContentRead());
    EXPECT_EQ(Placed(file.reader).size(), 0u);
    const std::vector<VKPageItem *> frames = Frames(file.reader);
    // Index 1 holds the count with the switch on, index 0 the count with it off; the last check
    // compares the two.
    counts[vectorArt ? 1 : 0] = frames.size();
    int pictures = 0;
    for (VKPageItem *frame : frames) pictures += frame->record.graphicContent ? 1 : 0;
    if (images >= 0) {
      EXPECT_EQ(pictures, images);
    }
    // pdfinfo: 595.276 x 841.89 pts.
    EXPECT_NEAR(file.reader->pageWidth, 595.276, 0.001);
    EXPECT_NEAR(file.reader->pageHeight, 841.89, 0.001);
  }
  EXPECT_EQ(counts[0], counts[1]);
}

}  // namespace
