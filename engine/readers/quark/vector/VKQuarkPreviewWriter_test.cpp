// Previews of vector pictures: PDFs made from op streams built here, checked
// with poppler's command-line tools (the tests skip when they are missing).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/readers/quark/vector/VKQuarkPictBytesTestSupport.h"
#include "engine/readers/quark/vector/VKQuarkVectorPicture.h"
#include "platform/text/Font.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ToolOutput.h"

namespace vkReader {
namespace {

using testing::PictBytes;
namespace fs = std::filesystem;

constexpr const char *kSerifFile =
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
// When this is set, the Liberation Sans test runs as the child process and the value is the path
// of the PDF it has to write.
constexpr const char *kChildVariable = "ARDIX_QUARK_PREVIEW_CHILD_OUTPUT";

bool havePoppler() {
  return !ardix::testing::toolOutput("command -v pdfinfo pdftoppm pdffonts").empty();
}

// The picture keeps the address of the request beside it, and its bytes are made from the data
// vector here. A Preview therefore has to stay where it was constructed: a copy's picture would
// still point to the first one's request.
struct Preview {
  VKQuarkPreviewRequest request;
  std::vector<uint8_t> data;
  VKQuarkVectorPicture picture;

  // The order is top, left, bottom, right, not x before y. Preview(10, 20, 90, 120) gives a page
  // 120 - 20 = 100 wide and 90 - 10 = 80 high.
  explicit Preview(double top, double left, double bottom, double right) {
    request.formatVersion = 2816;
    request.bounds[0] = top;
    request.bounds[1] = left;
    request.bounds[2] = bottom;
    request.bounds[3] = right;
    picture.request = &request;
  }
  // Takes the whole stream as ops, so it doesn't suit data with resource tables behind the ops.
  // Fonts, images and colour spaces go into the picture before this call; the kind of a text op,
  // for one, depends on the font found there.
  void read(const PictBytes &stream) {
    data = stream.bytes;
    // This has to follow the assignment to data, which may move the vector's storage and would
    // leave an earlier pointer dangling.
    picture.bytes = VKQuarkPictBytes(data.data(), static_cast<int64_t>(data.size()));
    VKQuarkReadPictOps(&picture, 0, static_cast<int64_t>(data.size()));
  }
  // Writes the preview and saves its bytes at path.
  bool write(const fs::path &path) {
    // The PDF arrives in memory as the request's result; only the lines below put it on disk. A
    // non-zero return code or an absent result counts as failure, and then no file is created at
    // path.
    if (VKQuarkWritePreviewFile(&picture, 1) != 0 || !request.result) return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(request.result->bytes()), request.result->length());
    return static_cast<bool>(file);
  }
};

// The page rendered at 72 dpi as RGB rows, top row first.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  // Three bytes per pixel, rows without padding: at(30, 60) in a raster 100 wide starts at byte
  // (60 * 100 + 30) * 3 = 18090. There is no range check, so x and y must lie inside the raster.
  std::array<int, 3> at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
};

// Returns a raster of 0 x 0 when there is no usable page image, which is why tests assert the size
// before they look at pixels.
Raster render(const fs::path &pdf) {
  Raster raster;
  // The name comes from the PDF's own, so several previews in one folder don't overwrite each
  // other's pages. With -singlefile pdftoppm adds just ".ppm" and no page number.
  const fs::path base = pdf.parent_path() / (pdf.stem().string() + "-page");
  ardix::testing::toolOutput("pdftoppm -r 72 -singlefile '" + pdf.string() + "' '" + base.string() +
                             "'");
  std::ifstream file(base.string() + ".ppm", std::ios::binary);
  std::string magic;
  int maximum = 0;
  file >> magic >> raster.width >> raster.height >> maximum;
  // Extraction stops right behind the maximum value. The one whitespace byte that ends a PPM
  // header must be dropped, or every sample would be shifted by a byte.
  file.get();
  if (magic != "P6" || raster.width <= 0 || raster.height <= 0) return Raster{};
  raster.pixels.resize(static_cast<size_t>(raster.width) * raster.height * 3);
  file.read(reinterpret_cast<char *>(raster.pixels.data()),
            static_cast<std::streamsize>(raster.pixels.size()));
  return raster;
}

// Leaves the path unpainted, so that a caller can go on with FL to fill it or with CL to clip to
// it.
PictBytes rectanglePath(float x, float y, float width, float height) {
  PictBytes stream;
  stream.op("NP").op("MT").f32(x).f32(y).op("LT").f32(x + width).f32(y);
  stream.op("LT").f32(x + width).f32(y + height).op("LT").f32(x).f32(y + height).op("CP");
  return stream;
}

PictBytes rectangle(float x, float y, float width, float height) {
  return rectanglePath(x, y, width, height).op("FL");
}

class VKQuarkPreviewWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
  }
  ardix::testing::TemporaryDirectory folder_;
};

TEST_F(VKQuarkPreviewWriterTest, DrawsAOnePagePictureAtItsPlace) {
  Preview preview(10, 20, 90, 120);
  PictBytes stream;
  stream.op("Cs").codeBigEndian("rgb ").op("Sc").i16(3).f32(1).f32(0).f32(0);
  stream.append(rectangle(30, 20, 40, 20));
  preview.read(stream);
  const fs::path pdf = folder_.path() / "red.pdf";
  ASSERT_TRUE(preview.write(pdf));
  EXPECT_NE(preview.request.flags & kQuarkPreviewFileWritten, 0);
  const std::string info = ardix::testing::toolOutput("pdfinfo '" + pdf.string() + "'");
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       100 x 80 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("QUARK_PDFIMAGE"), std::string::npos) << info;
  const Raster raster = render(pdf);
  ASSERT_EQ(raster.width, 100);
  ASSERT_EQ(raster.height, 80);
  // y upwards from the box's origin (20, 10): the rectangle spans x 10 ... 50
  // and, from the top, y 50 ... 70.
  EXPECT_EQ(raster.at(30, 60), (std::array<int, 3>{255, 0, 0}));
  // One point above the rectangle and one to its right, both still paper white.
  EXPECT_EQ(raster.at(30, 40), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(raster.at(70, 60), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(VKQuarkPreviewWriterTest, DrawsEmptyPicturesAndUndecodableImages) {
  // No stream is read for this one: a picture without ops still has to give a page of its box's
  // size.
  Preview empty(0, 0, 40, 30);
  const fs::path blank = folder_.path() / "blank.pdf";
  ASSERT_TRUE(empty.write(blank));
  const Raster blankRaster = render(blank);
  ASSERT_EQ(blankRaster.width, 30);
  for (int y = 0; y < blankRaster.height; y += 7)
    for (int x = 0; x < blankRaster.width; x += 7)
      EXPECT_EQ(blankRaster.at(x, y), (std::array<int, 3>{255, 255, 255}));

  Preview image(0, 0, 80, 100);
  const std::string junk = "not an image at all";
  image.picture.images.push_back(
      VKRef<VKData>::adopt(new VKData(junk.data(), static_cast<int64_t>(junk.size()))));
  PictBytes stream;
  // The operands after the index are x, y, width and height, with y upwards. On a page 80 high
  // this box covers columns 60 to 89 and, from the top, rows 10 to 39, so (75, 25) is in its
  // middle.
  stream.op("IM").i32(0).f32(60).f32(40).f32(30).f32(30);
  stream.op("IM").i32(5).f32(0).f32(0).f32(10).f32(10);  // no such image: nothing
  image.read(stream);
  // If no op was parsed, the path is empty, the file can't be opened and the assertion on write
  // fails.
  const fs::path pdf = image.picture.ops.empty() ? fs::path() : folder_.path() / "image.pdf";
  ASSERT_TRUE(image.write(pdf));
  const Raster raster = render(pdf);
  ASSERT_EQ(raster.width, 100);
  // An image that can't be decoded leaves a grey box, 0.6 * 255 = 153, instead of failing the
  // whole preview.
  EXPECT_EQ(raster.at(75, 25), (std::array<int, 3>{153, 153, 153}));
  // This point lies in the square of image 5, which isn't in the table.
  EXPECT_EQ(raster.at(5, 75), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(raster.at(50, 25), (std::array<int, 3>{255, 255, 255}));

  // Without a width the image fills the clip's bounding box.
  Preview clipped(0, 0, 20, 20);
  clipped.picture.images = image.picture.images;
  PictBytes clippedStream;
  clippedStream.append(rectanglePath(0, 0, 10, 10))
      .op("CL")
      .op("IM")
      .i32(0)
      .f32(0)
      .f32(0)
      .f32(0)
      .f32(5);
  clipped.read(clippedStream);
  const fs::path clippedPdf = folder_.path() / "clipped.pdf";
  ASSERT_TRUE(clipped.write(clippedPdf));
  const Raster clippedRaster = render(clippedPdf);
  ASSERT_EQ(clippedRaster.width, 20);
  // The clip covers columns 0 to 9 and, on a page 20 high, rows 10 to 19 from the top. The first
  // point is inside it and the second outside.
  EXPECT_EQ(clippedRaster.at(5, 15), (std::array<int, 3>{153, 153, 153}));
  EXPECT_EQ(clippedRaster.at(15, 5), (std::array<int, 3>{255, 255, 255}));
}

// A bitmap picture of 1 x 2 pixels, red above blue, in four planes (alpha,
// red, green, blue), as the image table of a vector picture holds it.
PictBytes redOverBlueBitmapEntry() {
  PictBytes entry;
  // The differences are target offset minus current offset: 28 zeros and the four-byte code end at
  // 32, and the padding leads to 86. The 1, 2 and 8 fill 86 to 97, the 4 stands at 122, and the
  // header ends at 134.
  entry.zeros(28).code("GSIM").zeros(86 - 32).i32(1).i32(2).i32(8).zeros(122 - 98).i32(4).zeros(8);
  // One row per plane, one column per pixel. Read downwards, the first column is 255, 255, 0, 0,
  // opaque red, and the second is 255, 0, 0, 255, opaque blue.
  const uint8_t values[4][2] = {{255, 255}, {255, 0}, {0, 0}, {0, 255}};
  for (int plane = 0; plane < 4; ++plane) {
    PictBytes record;
    record.i32(plane == 0 ? 4 : 0)
        .zeros(20)
        .i32(116 + 2)
        .zeros(8)
        .i32(0)
        .zeros(8)
        .i32(1)
        .i32(2)
        .i32(1);
    record.zeros(140 - 60).i32(8).u8(values[plane][0]).u8(values[plane][1]);
    entry.append(record);
  }
  // The size is known only once all planes are appended, so it is patched into the zeros at offset
  // 16, low byte first. Here 134 + 4 * 146 = 718 bytes give 702, stored as BE 02 00 00.
  const int32_t size = static_cast<int32_t>(entry.size() - 16);
  for (int k = 0; k < 4; ++k) entry.bytes[16 + k] = static_cast<uint8_t>(size >> (8 * k));
  return entry;
}

TEST_F(VKQuarkPreviewWriterTest, DrawsEmbeddedBitmaps) {
  PictBytes ops;
  ops.op("IM").i32(0).f32(10).f32(10).f32(40).f32(20);
  PictBytes data;
  data.append(ops).i32(0).i32(1).append(redOverBlueBitmapEntry()).zeros(8).i32(0);
  Preview preview(0, 0, 40, 60);
  // Preview::read would take the image table for ops as well, so the buffer is set up by hand. The
  // offset ops.size() then splits it: ops before, resources from there on.
  preview.data = data.bytes;
  preview.picture.bytes =
      VKQuarkPictBytes(preview.data.data(), static_cast<int64_t>(preview.data.size()));
  VKQuarkReadPictureResources(&preview.picture, ops.size(), preview.picture.bytes.size());
  ASSERT_EQ(preview.picture.images.size(), 1u);
  VKQuarkReadPictOps(&preview.picture, 0, ops.size());
  const fs::path pdf = folder_.path() / "bitmap.pdf";
  ASSERT_TRUE(preview.write(pdf));
  const Raster raster = render(pdf);
  ASSERT_EQ(raster.width, 60);
  // Upright: the image's first row at the top of its rectangle.
  const auto top = raster.at(30, 12);
  const auto bottom = raster.at(30, 28);
  // Two source pixels are stretched over 20 rows, so a renderer may blend them around row 20. The
  // samples lie near the outer edges and the limits are loose for that reason.
  EXPECT_TRUE(top[0] > 200 && top[2] < 60) << top[0] << " " << top[2];
  EXPECT_TRUE(bottom[2] > 200 && bottom[0] < 60) << bottom[0] << " " << bottom[2];
  EXPECT_EQ(raster.at(5, 5), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(VKQuarkPreviewWriterTest, EmbedsTheFontOfAPicture) {
  std::ifstream file(kSerifFile, std::ios::binary);
  if (!file) GTEST_SKIP() << "fonts-liberation is not installed";
  Preview preview(0, 0, 60, 100);
  VKQuarkPictFont font;
  font.name = "ABCDEF+Serif";
  font.program.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // This has to come before the mapping below, which needs the glyph table and the embedded font
  // made here.
  ASSERT_EQ(VKQuarkMakePictFontGlyphs(&font, 0), 1);
  EXPECT_EQ(font.namesToUnicode, 1);
  EXPECT_FALSE(font.embeddedGlyphs.empty());
  std::vector<uint16_t> codes = {'H', 'i'};
  // The codes are replaced in place by glyph ids, and the returned op kind tells how to read them.
  EXPECT_EQ(VKQuarkMapPictText(&font, &codes, 0), kVKQuarkOpGlyphIds);
  EXPECT_EQ(codes[0], font.embeddedFont->glyphForCharacter('H').value_or(0));
  preview.picture.fontNames = {"ABCDEF+Serif"};
  preview.picture.fontNameCount = 1;
  // The font is moved from here on, so all checks on it stand above.
  preview.picture.fonts.push_back(std::move(font));
  PictBytes stream;
  stream.op("Cs").codeBigEndian("gray").op("Sc").i16(1).f32(0);
  stream.op("FN").i32(0).i32(0).op("TS").f32(24).op("TM").f32(1).f32(0).f32(0).f32(1).f32(10).f32(
      20);
  stream.op("TX").i32(0).i32(0).u8(0).i16(2).text("Hi");
  preview.read(stream);
  // Reading the stream maps the text through the font in the picture, so the font had to be there
  // first.
  ASSERT_EQ(preview.picture.ops.back().kind, kVKQuarkOpGlyphIds);
  const fs::path pdf = folder_.path() / "font.pdf";
  ASSERT_TRUE(preview.write(pdf));
  const std::string fonts = ardix::testing::toolOutput("pdffonts '" + pdf.string() + "'");
  // This name comes from the font program itself, not from the name given to the picture's font.
  EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
  const Raster raster = render(pdf);
  int inked = 0;
  for (int y = 0; y < raster.height; ++y)
    for (int x = 0; x < raster.width; ++x) inked += raster.at(x, y)[0] < 128 ? 1 : 0;
  // Counting dark pixels shows that glyphs were drawn without tying the test to their exact
  // shapes.
  EXPECT_GT(inked, 20);
}

// Draws a run in "Helvetica-BoldOblique", a font without data, into the file
// the variable names.
void writeFallbackText(const fs::path &pdf) {
  Preview preview(0, 0, 40, 100);
  VKQuarkPictFont font;
  font.name = "Helvetica-BoldOblique";
  preview.picture.fontNames = {font.name};
  preview.picture.fontNameCount = 1;
  preview.picture.fonts.push_back(font);
  PictBytes stream;
  stream.op("Cs").codeBigEndian("gray").op("Sc").i16(1).f32(0);
  stream.op("FN").i32(0).i32(0).op("TS").f32(20).op("TM").f32(1).f32(0).f32(0).f32(1).f32(5).f32(
      10);
  stream.op("TX").i32(0).i32(0).u8(0).i16(3).text("Hi\x8E");  // "\x8E" is Mac OS Roman e acute
  preview.read(stream);
  // Without a font program there are no glyph ids to map to, so the codes stay Mac OS Roman.
  ASSERT_EQ(preview.picture.ops.back().kind, kVKQuarkOpMacRoman);
  ASSERT_TRUE(preview.write(pdf));
}

TEST_F(VKQuarkPreviewWriterTest, DrawsTextWithoutFontDataInLiberationSans) {
  // This test runs twice: the parent starts its own executable again with the variable set, and
  // the child ends here after writing the PDF. The check has to come first, or the child would
  // start another child.
  if (const char *output = std::getenv(kChildVariable)) {
    writeFallbackText(output);
    return;
  }
  if (!fs::exists("/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf"))
    GTEST_SKIP() << "fonts-liberation is not installed";
  // The child process sees only fonts-liberation and the metric aliases.
  const fs::path config = folder_.path() / "fonts.conf";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // child reads it. A separate process is used because fontconfig loads its configuration once per
  // process.
  std::ofstream(config)
      << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
      << "<fontconfig><dir>/usr/share/fonts/truetype/liberation</dir>"
      << "<cachedir>" << (folder_.path() / "cache").string() << "</cachedir>"
      << "<include ignore_missing=\"yes\">/etc/fonts/conf.d/30-metric-aliases.conf</include>"
      << "</fontconfig>\n";
  const fs::path pdf = folder_.path() / "fallback.pdf";
  const std::string command =
      "FONTCONFIG_FILE='" + config.string() + "' " + kChildVariable + "='" + pdf.string() +
      "' /proc/" + std::to_string(getpid()) +
      "/exe --gtest_filter=VKQuarkPreviewWriterTest.DrawsTextWithoutFontDataInLiberationSans"
      " >/dev/null 2>&1";
  // A failed assertion in the child gives a non-zero exit status, which is how it is noticed here.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string fonts = ardix::testing::toolOutput("pdffonts '" + pdf.string() + "'");
  EXPECT_NE(fonts.find("LiberationSans-BoldItalic"), std::string::npos) << fonts;
  const std::string text = ardix::testing::toolOutput("pdftotext '" + pdf.string() + "' -");
  // The Mac OS Roman byte 8E has to come back as U+00E9, in UTF-8 C3 A9, so the text stays
  // extractable and isn't merely drawn.
  EXPECT_NE(text.find("Hi\xC3\xA9"), std::string::npos) << text;
}

TEST_F(VKQuarkPreviewWriterTest, WritesNoTemporaryFilesAndRunsOnTwoThreads) {
  ardix::testing::TemporaryDirectory scratch;
  // Set before the threads start, since changing the environment while another thread reads it is
  // a data race. The PDFs go to folder_, so whatever turns up in scratch is a temporary file.
  ardix::testing::ScopedEnvironmentVariable tmp("TMPDIR", scratch.path().c_str());
  const fs::path first = folder_.path() / "first.pdf";
  const fs::path second = folder_.path() / "second.pdf";
  bool wroteFirst = false;
  bool wroteSecond = false;
  // Each thread has its own Preview and reports through its own flag. The flags may be read only
  // after both joins.
  auto make = [](const fs::path &path, double width, float grey, bool *wrote) {
    Preview preview(0, 0, 50, width);
    PictBytes stream;
    stream.op("Cs").codeBigEndian("gray").op("Sc").i16(1).f32(grey).append(rectangle(0, 0, 20, 50));
    preview.read(stream);
    *wrote = preview.write(path);
  };
  // Widths and greys differ, so state mixed up between the two threads would show in page size or
  // colour.
  std::thread one(make, first, 70.0, 0.0f, &wroteFirst);
  std::thread two(make, second, 90.0, 0.5f, &wroteSecond);
  one.join();
  two.join();
  ASSERT_TRUE(wroteFirst);
  ASSERT_TRUE(wroteSecond);
  EXPECT_TRUE(fs::is_empty(scratch.path()));
  EXPECT_NE(ardix::testing::toolOutput("pdfinfo '" + first.string() + "'").find("70 x 50 pts"),
            std::string::npos);
  EXPECT_NE(ardix::testing::toolOutput("pdfinfo '" + second.string() + "'").find("90 x 50 pts"),
            std::string::npos);
  EXPECT_EQ(render(first).at(10, 25), (std::array<int, 3>{0, 0, 0}));
  const auto greyPixel = render(second).at(10, 25);
  // Half grey is 127.5 of 255, so either rounding has to pass.
  EXPECT_NEAR(greyPixel[0], 128, 2);
}

TEST_F(VKQuarkPreviewWriterTest, SkipsTextTooLargeToDraw) {
  Preview preview(0, 0, 40, 60);
  PictBytes stream;
  stream.op("TS").f32(100000).op("TM").f32(1).f32(0).f32(0).f32(1).f32(0).f32(0);
  stream.op("TX").i32(0).i32(0).u8(0).i16(3).text("abc");
  // Here the text size is only 1, but the matrix turns by 90 degrees and scales by 40000. The
  // limit thus has to hold for the size after the transform. GR then brings back the normal scale
  // for the rectangle.
  stream.op("GS").op("CM").f32(0).f32(40000).f32(-40000).f32(0).f32(0).f32(0).op("TS").f32(1);
  stream.op("TX").i32(0).i32(0).u8(0).i16(3).text("abc").op("GR");
  stream.op("Cs").codeBigEndian("rgb ").op("Sc").i16(3).f32(0).f32(0).f32(1).append(
      rectangle(0, 0, 60, 40));
  preview.read(stream);
  const fs::path pdf = folder_.path() / "large.pdf";
  ASSERT_TRUE(preview.write(pdf));
  // Blue in the middle of the page shows that the ops behind the skipped text are still drawn.
  EXPECT_EQ(render(pdf).at(30, 20), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(VKQuarkPreviewWriterTest, FillsShadings) {
  VKQuarkPictColorSpace axial;
  axial.id = VKQuarkPictCode("AX01");
  axial.family = VKQuarkPictCode("AXSH");
  axial.stops = {{VKQuarkPictColor{1, {1, 0, 0, 0}}, 0}, {VKQuarkPictColor{1, {0, 0, 1, 0}}, 1}};
  VKQuarkPictColorSpace radial = axial;
  radial.id = VKQuarkPictCode("RD01");
  radial.family = VKQuarkPictCode("RADL");
  radial.box[0] = 0;
  radial.box[1] = 0;
  radial.box[2] = radial.box[3] = 40;
  Preview preview(0, 0, 40, 200);
  preview.picture.colourSpaces = {axial, radial};
  PictBytes stream;
  // GS and GR enclose each clip; otherwise the first one would still cut off the second shading,
  // which lies outside it.
  stream.op("GS")
      .append(rectanglePath(0, 0, 100, 40))
      .op("CL")
      .op("FC")
      .i16(0)
      .code("AX01")
      .zeros(16)
      .op("GR");
  // The shift moves the 40 x 40 square to columns 120 to 159, so (140, 20) is its centre and (121,
  // 1) is close to a corner.
  stream.op("GS").op("TL").f32(120).f32(0).append(rectanglePath(0, 0, 40, 40)).op("CL");
  stream.op("FC").i16(0).code("RD01").zeros(16).op("GR");
  preview.read(stream);
  const fs::path pdf = folder_.path() / "shading.pdf";
  ASSERT_TRUE(preview.write(pdf));
  const Raster raster = render(pdf);
  ASSERT_EQ(raster.width, 200);
  const auto left = raster.at(2, 20);
  const auto right = raster.at(97, 20);
  EXPECT_TRUE(left[0] > 230 && left[2] < 30) << left[0] << " " << left[2];
  EXPECT_TRUE(right[2] > 230 && right[0] < 30) << right[0] << " " << right[2];
  const auto centre = raster.at(140, 20);
  const auto corner = raster.at(121, 1);
  // The radial shading has the same stops as the axial one: red at the centre, blue far from it.
  EXPECT_TRUE(centre[0] > 200) << centre[0];
  EXPECT_TRUE(corner[2] > 200) << corner[2];
  // Columns 100 to 119 lie between the two clips and must stay white.
  EXPECT_EQ(raster.at(110, 20), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(VKQuarkPreviewWriterTest, ConvertsLabAndCMYKColours) {
  VKQuarkPictColorSpace lab;
  lab.id = VKQuarkPictCode("LAB1");
  lab.family = VKQuarkPictCode("ccs1");
  lab.componentCount = 3;
  lab.isLab = 1;
  lab.color.model = 3;
  Preview preview(0, 0, 20, 40);
  preview.picture.colourSpaces = {lab};
  PictBytes stream;
  // Lightness 50 with a = 60 and b = 40 is a medium red. The limits below are wide, as the exact
  // RGB values depend on the conversion.
  stream.op("Cs").codeBigEndian("LAB1").op("Sc").i16(3).f32(50).f32(60).f32(40).append(
      rectangle(0, 0, 20, 20));
  // Device CMYK values are stored inverted: 1, 1, 0, 1 is yellow.
  stream.op("Cs").codeBigEndian("cmyk").op("Sc").i16(4).f32(1).f32(1).f32(0).f32(1);
  stream.append(rectangle(20, 0, 20, 20));
  preview.read(stream);
  const fs::path pdf = folder_.path() / "colours.pdf";
  ASSERT_TRUE(preview.write(pdf));
  const Raster raster = render(pdf);
  ASSERT_EQ(raster.width, 40);
  const auto red = raster.at(10, 10);
  EXPECT_TRUE(red[0] > 150 && red[1] < 110 && red[2] < 110)
      << red[0] << " " << red[1] << " " << red[2];
  const auto yellow = raster.at(30, 10);
  // Taken without the inversion, the fourth value would be full black and this patch dark, so the
  // limits tell the two readings apart.
  EXPECT_TRUE(yellow[0] > 200 && yellow[1] > 200 && yellow[2] < 80)
      << yellow[0] << " " << yellow[1] << " " << yellow[2];
}

TEST_F(VKQuarkPreviewWriterTest, RefusesBoxesWithoutSize) {
  // Top and bottom are both 10, so the box is 40 wide but has no height. The writer must return
  // its error code and leave the written flag unset.
  Preview preview(10, 10, 10, 50);
  EXPECT_EQ(VKQuarkWritePreviewFile(&preview.picture, 1), -3);
  EXPECT_EQ(preview.request.flags & kQuarkPreviewFileWritten, 0);
}

}  // namespace
}  // namespace vkReader
