#include "platform/canvas/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/canvas/ImageCanvas.h"
#include "platform/canvas/PDFCanvas.h"
#include "platform/canvas/RectCapture.h"
#include "platform/imageio/ImageCodecs.h"

namespace ardix::platform {
namespace {

constexpr CanvasColor kWhite{1, 1, 1, 1};
constexpr CanvasColor kBlack{0, 0, 0, 1};

const uint8_t *Pixel(const BitmapImage &image, int x, int y) { return image.row(y) + 4 * x; }
int Red(const BitmapImage &image, int x, int y) { return Pixel(image, x, y)[0]; }

std::unique_ptr<ImageCanvas> WhiteCanvas(int width, int height) {
  auto canvas = ImageCanvas::Create(width, height, kWhite);
  EXPECT_TRUE(canvas);
  return canvas;
}

TEST(ImageCanvas, SizesAreCheckedBeforeAllocation) {
  EXPECT_FALSE(ImageCanvas::Create(0, 10));
  EXPECT_FALSE(ImageCanvas::Create(10, -1));
  EXPECT_FALSE(ImageCanvas::Create(int64_t{1} << 20, int64_t{1} << 20));
  EXPECT_FALSE(ImageCanvas::Create(int64_t{1} << 40, 1));
  // Within the byte limit but wider than the drawing library allows.
  EXPECT_FALSE(ImageCanvas::Create(100000, 2));
  EXPECT_FALSE(ImageCanvas::Create(10, 10, std::nullopt, 0));
  EXPECT_FALSE(ImageCanvas::Create(10, 10, std::nullopt, NAN));

  auto transparent = ImageCanvas::Create(3, 2);
  ASSERT_TRUE(transparent);
  BitmapImage image = transparent->image();
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(Pixel(image, 2, 1)[3], 0);
  auto filled = ImageCanvas::Create(3, 2, CanvasColor{1, 0, 0, 1});
  EXPECT_EQ(Red(filled->image(), 2, 1), 255);
  EXPECT_EQ(Pixel(filled->image(), 2, 1)[1], 0);
}

// The canvas's rows give the image its whole image gives: RGB for an opaque
// page, RGBA (straightened) where some pixel is translucent.
TEST(ImageCanvas, RowsEncodeAsTheWholeImage) {
  for (const bool background : {true, false}) {
    SCOPED_TRACE(background ? "opaque" : "translucent");
    auto canvas = background ? WhiteCanvas(37, 23) : ImageCanvas::Create(37, 23);
    ASSERT_TRUE(canvas);
    canvas->setFillColor({0.2, 0.5, 0.9, 0.6});
    canvas->fillRect({3, 4, 20, 11});
    canvas->setFillColor(kBlack);
    canvas->fillRect({30, 0, 7, 23});
    EXPECT_EQ(canvas->opaque(), background);
    const RGBARows rows = canvas->rows();
    EXPECT_EQ(rows.width, 37);
    EXPECT_EQ(rows.height, 23);
    std::vector<uint8_t> whole;
    std::vector<uint8_t> streamed;
    ASSERT_TRUE(EncodePNG(canvas->image(), ImageResolution{144, 144}, &whole));
    ASSERT_TRUE(EncodePNGRows(rows, canvas->opaque(), ImageResolution{144, 144}, &streamed));
    // Rows given without their alphas are the bytes of rows whose alphas
    // libpng drops.
    RGBARows withAlphasOnly = rows;
    withAlphasOnly.fillRGB = nullptr;
    std::vector<uint8_t> fromRGBA;
    ASSERT_TRUE(
        EncodePNGRows(withAlphasOnly, canvas->opaque(), ImageResolution{144, 144}, &fromRGBA));
    EXPECT_EQ(fromRGBA, streamed);
    // Compressed otherwise, but with the same header, resolution and pixels.
    constexpr size_t kSignatureHeaderAndResolution = 8 + 25 + 21;
    ASSERT_GT(streamed.size(), kSignatureHeaderAndResolution);
    EXPECT_TRUE(
        std::equal(whole.begin(), whole.begin() + kSignatureHeaderAndResolution, streamed.begin()));
    EXPECT_EQ(whole[25], background ? 2 : 6) << "colour type";
    BitmapImage fromWhole;
    BitmapImage fromRows;
    ASSERT_TRUE(DecodePNG(whole.data(), whole.size(), &fromWhole));
    ASSERT_TRUE(DecodePNG(streamed.data(), streamed.size(), &fromRows));
    EXPECT_EQ(fromRows.width, 37);
    EXPECT_EQ(fromRows.height, 23);
    EXPECT_EQ(fromRows.pixels, fromWhole.pixels);
    EXPECT_EQ(fromRows.horizontalResolution, fromWhole.horizontalResolution);
  }
}

// Each channel comes out of the canvas in its place: opaque pixels as they
// were drawn, in an opaque row and beside a translucent pixel alike, and a
// translucent pixel straightened.
TEST(ImageCanvas, PixelsComeOutInRGBAOrder) {
  auto canvas = ImageCanvas::Create(4, 2);
  ASSERT_TRUE(canvas);
  const CanvasColor opaque[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.2, 0.4, 0.6, 1}};
  for (int x = 0; x < 4; ++x) {
    canvas->setFillColor(opaque[x]);
    canvas->fillRect({static_cast<double>(x), 0, 1, 1});
  }
  canvas->setFillColor(opaque[3]);
  canvas->fillRect({0, 1, 1, 1});
  canvas->setFillColor({1, 0, 0, 0.5});
  canvas->fillRect({1, 1, 1, 1});
  const BitmapImage image = canvas->image();
  const uint8_t expected[4][4] = {
      {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {51, 102, 153, 255}};
  for (int x = 0; x < 4; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(std::memcmp(Pixel(image, x, 0), expected[x], 4), 0);
  }
  EXPECT_EQ(std::memcmp(Pixel(image, 0, 1), expected[3], 4), 0);
  const uint8_t *translucent = Pixel(image, 1, 1);
  EXPECT_NEAR(translucent[0], 255, 2);
  EXPECT_EQ(translucent[1], 0);
  EXPECT_EQ(translucent[2], 0);
  EXPECT_NEAR(translucent[3], 128, 1);
  EXPECT_EQ(Pixel(image, 3, 1)[3], 0) << "left undrawn";
}

// Numbers cairo would turn into an error state are dropped; the canvas keeps
// drawing afterwards.
TEST(Canvas, HostileNumbersAreDroppedAndDrawingGoesOn) {
  auto canvas = WhiteCanvas(20, 20);
  canvas->translate(NAN, 1);
  canvas->scale(0, 0);
  canvas->scale(INFINITY, 1);
  canvas->rotate(NAN);
  canvas->concat({1, 2, 2, 4, 0, 0});  // singular
  canvas->concat({1, 0, 0, 1, NAN, 0});
  canvas->setLineDash({-1, 2}, 0);
  canvas->setLineDash({0, 0}, 0);
  canvas->setLineDash({3, NAN}, 0);
  canvas->setLineWidth(NAN);
  canvas->setMiterLimit(-INFINITY);
  canvas->setFlatness(0);
  canvas->setFillColor({NAN, 0, 0, 1});
  canvas->setShadow({{NAN, 0}, 1, kBlack});
  canvas->setBlendMode(static_cast<CanvasBlendMode>(99));
  canvas->fillRect({NAN, 0, 5, 5});
  canvas->clipToRect({0, 0, INFINITY, 5});
  canvas->drawLinearGradient({{{0, kBlack}}, true}, {NAN, 0}, {1, 1});
  canvas->drawRadialGradient({{{0, kBlack}}, true}, {0, 0}, -1, {1, 1}, 2);
  BitmapImage image;
  AllocateImage(&image, 2, 2);
  canvas->drawImage(image, {0, 0, NAN, 1}, 1);
  canvas->drawImage(image, {0, 0, 2, 2}, NAN);
  canvas->drawImage(BitmapImage{}, {0, 0, 2, 2}, 1);
  canvas->restoreState();
  canvas->endTransparencyGroup(0.5);
  CanvasPath path;
  path.moveTo(NAN, 0);
  path.lineTo(1, INFINITY);
  path.curveTo(0, 0, NAN, 0, 1, 1);
  EXPECT_TRUE(path.isEmpty());
  canvas->fillPath(path);
  canvas->strokePath(path);
  EXPECT_TRUE(canvas->isValid());

  canvas->setFillColor({0, 0, 1, 1});
  canvas->fillRect({5, 5, 10, 10});
  BitmapImage result = canvas->image();
  EXPECT_EQ(Pixel(result, 10, 10)[2], 255);
  EXPECT_EQ(Red(result, 10, 10), 0);
  EXPECT_EQ(Red(result, 2, 2), 255);

  auto pdf = PDFCanvas::CreateInMemory();
  ASSERT_TRUE(pdf);
  EXPECT_FALSE(pdf->beginPage(NAN, 10));
  EXPECT_FALSE(pdf->beginPage(0, 10));
  EXPECT_FALSE(pdf->beginPage(100, 1e9));
  EXPECT_TRUE(pdf->beginPage(100, 100));
  EXPECT_TRUE(pdf->finish());
  EXPECT_FALSE(pdf->beginPage(100, 100));
  EXPECT_EQ(pdf->pageCount(), 1);
  EXPECT_EQ(std::string(pdf->data().begin(), pdf->data().begin() + 5), "%PDF-");
  EXPECT_FALSE(PDFCanvas::CreateFile("/nonexistent-folder/x/y.pdf"));
}

// What an image needs of its own pixels: the device pixels its rectangle
// spans, through scales, rotations and groups; a PDF takes it whole.
TEST(Canvas, DevicePixelsSpannedByAnImage) {
  auto canvas = ImageCanvas::Create(100, 100, std::nullopt, 2);
  ASSERT_TRUE(canvas);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(canvas->devicePixelsSpanned({3, 4, 10.2, 5}, &width, &height));
  EXPECT_EQ(width, 21);
  EXPECT_EQ(height, 10);
  canvas->saveState();
  canvas->rotate(M_PI / 2);
  canvas->scale(0.5, 3);
  canvas->beginTransparencyGroup();
  ASSERT_TRUE(canvas->devicePixelsSpanned({0, 0, -10, 5}, &width, &height));
  EXPECT_EQ(width, 10);
  EXPECT_EQ(height, 30);
  canvas->endTransparencyGroup();
  canvas->restoreState();
  ASSERT_TRUE(canvas->devicePixelsSpanned({0, 0, 0.01, 0}, &width, &height));
  EXPECT_EQ(width, 1);
  EXPECT_EQ(height, 1);
  EXPECT_FALSE(canvas->devicePixelsSpanned({0, 0, INFINITY, 1}, &width, &height));

  auto pdf = PDFCanvas::CreateInMemory();
  ASSERT_TRUE(pdf);
  ASSERT_TRUE(pdf->beginPage(100, 100));
  EXPECT_FALSE(pdf->devicePixelsSpanned({0, 0, 10, 10}, &width, &height));
}

TEST(Canvas, SaveRestoreAndGroupsNest) {
  auto canvas = WhiteCanvas(40, 20);
  canvas->saveState();
  canvas->translate(20, 0);
  canvas->setFillColor(kBlack);
  canvas->beginTransparencyGroup();
  canvas->saveState();  // left open: the group's end closes it
  canvas->fillRect({0, 0, 10, 10});
  canvas->endTransparencyGroup(0.5);
  canvas->restoreState();
  // Back to the untransformed state with the default black fill.
  EXPECT_EQ(canvas->currentMatrix().tx, 0);
  canvas->fillRect({0, 0, 10, 10});
  BitmapImage image = canvas->image();
  EXPECT_NEAR(Red(image, 25, 5), 128, 1);
  EXPECT_EQ(Red(image, 5, 5), 0);
  EXPECT_EQ(Red(image, 15, 5), 255);
}

// Counts the runs of dark pixels along row y from x0 to x1.
int DarkRuns(const BitmapImage &image, int y, int x0, int x1) {
  int runs = 0;
  bool inRun = false;
  for (int x = x0; x < x1; ++x) {
    bool dark = Red(image, x, y) < 128;
    if (dark && !inRun) ++runs;
    inRun = dark;
  }
  return runs;
}

TEST(Canvas, DashesCapsAndJoins) {
  auto canvas = WhiteCanvas(200, 100);
  canvas->setStrokeColor(kBlack);

  // A dash of 6 on, 3 off over 90 units: ten dashes.
  canvas->saveState();
  canvas->setLineWidth(2);
  canvas->setLineDash({6, 3}, 0);
  CanvasPath dashed;
  dashed.moveTo(5, 10);
  dashed.lineTo(95, 10);
  canvas->strokePath(dashed);
  canvas->restoreState();

  // Caps: the square cap reaches half the width past each end, butt does not.
  canvas->setLineWidth(10);
  for (auto [cap, y] : {std::pair{CanvasLineCap::square, 30.0}, {CanvasLineCap::butt, 50.0}}) {
    canvas->setLineCap(cap);
    CanvasPath line;
    line.moveTo(20, y);
    line.lineTo(60, y);
    canvas->strokePath(line);
  }
  canvas->setLineCap(CanvasLineCap::butt);

  BitmapImage image = canvas->image();
  EXPECT_EQ(DarkRuns(image, 9, 0, 100), 10);
  EXPECT_EQ(DarkRuns(image, 9, 100, 200), 0);
  EXPECT_LT(Red(image, 63, 30), 30);  // square: 60 + 5 covered
  EXPECT_LT(Red(image, 16, 30), 30);
  EXPECT_GT(Red(image, 66, 30), 225);  // nothing past the cap
  EXPECT_GT(Red(image, 62, 50), 225);  // butt: stops at 60
  EXPECT_LT(Red(image, 58, 50), 30);

  // A 10 degree corner: its miter is 1 / sin(5 degrees) = 11.5 half-widths
  // long, so limit 4 bevels it and limit 12 keeps the point.
  for (auto [limit, expectPoint] : {std::pair{4.0, false}, {12.0, true}}) {
    auto corner = WhiteCanvas(200, 100);
    corner->setStrokeColor(kBlack);
    corner->setLineWidth(4);
    corner->setLineJoin(CanvasLineJoin::miter);
    corner->setMiterLimit(limit);
    double angle = 5 * M_PI / 180;
    CanvasPath path;
    path.moveTo(150 - 100 * std::cos(angle), 50 - 100 * std::sin(angle));
    path.lineTo(150, 50);
    path.lineTo(150 - 100 * std::cos(angle), 50 + 100 * std::sin(angle));
    corner->strokePath(path);
    BitmapImage cornerImage = corner->image();
    if (expectPoint) {
      EXPECT_LT(Red(cornerImage, 160, 50), 128) << "limit " << limit;
    } else {
      EXPECT_GT(Red(cornerImage, 160, 50), 200) << "limit " << limit;
      EXPECT_LT(Red(cornerImage, 148, 50), 128) << "limit " << limit;
    }
    corner->setLineJoin(CanvasLineJoin::bevel);
  }
}

TEST(Canvas, ShadowFallsOffAndStaysLocal) {
  auto canvas = WhiteCanvas(160, 160);
  BitmapImage before = canvas->image();
  canvas->setShadow({{4, 10}, 3, kBlack});
  canvas->setFillColor({1, 0, 0, 1});
  canvas->fillRect({40, 40, 40, 40});
  BitmapImage image = canvas->image();
  // The shape itself is unchanged red; the offset region below it darkened.
  EXPECT_EQ(Red(image, 60, 60), 255);
  EXPECT_EQ(Pixel(image, 60, 60)[1], 0);
  EXPECT_LT(Red(image, 60, 85), 40);
  EXPECT_LT(Red(image, 82, 60), 40);
  // Across the lower edge of the shadow (y = 90) the profile only lightens.
  for (int y = 84; y < 100; ++y) EXPECT_LE(Red(image, 60, y), Red(image, 60, y + 1)) << y;
  EXPECT_GT(Red(image, 60, 89), Red(image, 60, 84));
  // 20 pixels away from the shadow nothing changed.
  for (auto [x, y] : {std::pair{60, 110}, {104, 60}, {60, 20}, {20, 60}})
    EXPECT_EQ(0, std::memcmp(Pixel(image, x, y), Pixel(before, x, y), 4)) << x << "," << y;
  // Without blur the shadow is the shape moved.
  auto sharp = WhiteCanvas(160, 160);
  sharp->setShadow({{4, 10}, 0, kBlack});
  sharp->fillRect({40, 40, 40, 40});
  EXPECT_EQ(Red(sharp->image(), 82, 89), 0);
  EXPECT_EQ(Red(sharp->image(), 85, 89), 255);
}

// Plus-darker composes max(0, S + D - 1): a 2-bit grey image over grey 153.
TEST(Canvas, PlusDarkerIsExactInImages) {
  BitmapImage levels;
  AllocateImage(&levels, 40, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) {
      uint8_t *p = levels.row(y) + 4 * x;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(85 * (x / 10));
      p[3] = 255;
    }
  auto canvas = ImageCanvas::Create(60, 20, CanvasColor{0.6, 0.6, 0.6, 1});
  canvas->setBlendMode(CanvasBlendMode::plusDarker);
  canvas->drawImage(levels, {10, 5, 40, 10}, 1);
  // Through the PNG encoder and back, as a page export would write it.
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePNG(canvas->image(), std::nullopt, &png));
  BitmapImage image;
  ASSERT_TRUE(DecodePNG(png.data(), png.size(), &image));
  for (int level = 0; level < 4; ++level) {
    int expected = std::max(0, 85 * level + 153 - 255);
    EXPECT_NEAR(Red(image, 15 + 10 * level, 10), expected, 1) << "level " << level;
    EXPECT_EQ(Pixel(image, 15 + 10 * level, 10)[3], 255);
  }
  EXPECT_EQ(Red(image, 5, 10), 153);  // outside the image
}

// A 1-bit image drawn as a mask: its ink in the colour asked for, at the
// colour's alpha, its other pixels leaving what lies under them, at one
// pixel a bit and scaled; a PDF canvas takes it too.
TEST(Canvas, BilevelImagesPaintTheirInkOnly) {
  // 40 x 10, dark in its left half.
  std::vector<uint8_t> rows(5 * 10, 0);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) rows[y * 5 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  BilevelImage image;
  ASSERT_TRUE(MakeBilevelImage(rows.data(), 5, 40, 10, true, &image));
  auto canvas = ImageCanvas::Create(100, 40, CanvasColor{0.6, 0.6, 0.6, 1});
  canvas->drawBilevelImage(image, {10, 5, 40, 10}, {0, 0, 1, 1});
  canvas->drawBilevelImage(image, {10, 20, 80, 20}, {1, 0, 0, 0.5});
  BitmapImage drawn = canvas->image();
  EXPECT_EQ(Pixel(drawn, 15, 10)[2], 255);  // ink, blue
  EXPECT_EQ(Red(drawn, 15, 10), 0);
  EXPECT_EQ(Red(drawn, 45, 10), 153);       // no ink: the grey stays
  EXPECT_EQ(Red(drawn, 5, 10), 153);        // outside
  EXPECT_NEAR(Red(drawn, 30, 30), 204, 1);  // red at half over grey, scaled twice
  EXPECT_NEAR(Pixel(drawn, 30, 30)[1], 77, 1);
  EXPECT_EQ(Red(drawn, 70, 30), 153);
  auto pdf = PDFCanvas::CreateInMemory({});
  ASSERT_TRUE(pdf);
  ASSERT_TRUE(pdf->beginPage(100, 40));
  pdf->drawBilevelImage(image, {10, 5, 40, 10}, {0, 0, 1, 1});
  ASSERT_TRUE(pdf->finish());
  EXPECT_GT(pdf->data().size(), 100u);
  // Damaged records draw nothing.
  BilevelImage damaged = image;
  damaged.words.resize(3);
  canvas->drawBilevelImage(damaged, {0, 0, 100, 40}, {0, 0, 0, 1});
  canvas->drawBilevelImage(BilevelImage{}, {0, 0, 100, 40}, {0, 0, 0, 1});
  canvas->drawBilevelImage(image, {0, 0, NAN, 40}, {0, 0, 0, 1});
  EXPECT_EQ(Red(canvas->image(), 95, 38), 153);
}

TEST(Canvas, GradientsAndImagesLandWhereAsked) {
  auto canvas = WhiteCanvas(100, 40);
  canvas->saveState();
  canvas->clipToRect({0, 0, 100, 20});
  canvas->drawLinearGradient({{{0, kBlack}, {1, kWhite}}, true}, {0, 0}, {100, 0});
  canvas->restoreState();
  BitmapImage checker;
  AllocateImage(&checker, 2, 1);
  checker.pixels = {255, 0, 0, 255, 0, 0, 255, 255};
  canvas->drawImage(checker, {0, 20, 100, 20}, 0.5);
  BitmapImage image = canvas->image();
  EXPECT_NEAR(Red(image, 50, 10), 128, 3);
  EXPECT_LT(Red(image, 5, 10), Red(image, 95, 10));
  EXPECT_NEAR(Red(image, 10, 30), 255, 1);  // red at half over white
  EXPECT_NEAR(Pixel(image, 10, 30)[1], 128, 1);
  EXPECT_NEAR(Red(image, 90, 30), 128, 1);  // blue at half
  EXPECT_NEAR(Pixel(image, 90, 30)[2], 255, 1);
}

TEST(RectCapture, CapturesARectangleAtAScale) {
  auto draw = [](Canvas &canvas, const CanvasRect &) {
    canvas.setFillColor(kBlack);
    canvas.fillRect({100, 100, 10, 10});
  };
  std::optional<BitmapImage> bitmap = CaptureBitmapOfRect({95, 95, 20, 10}, 2, draw);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width, 40);
  EXPECT_EQ(bitmap->height, 20);
  EXPECT_EQ(bitmap->horizontalResolution, 144);
  EXPECT_EQ(Pixel(*bitmap, 5, 5)[3], 0);      // transparent outside the drawing
  EXPECT_EQ(Pixel(*bitmap, 15, 15)[3], 255);  // (100, 100) lands at 2 x 5
  EXPECT_EQ(Pixel(*bitmap, 35, 15)[3], 0);    // past x = 110
  EXPECT_FALSE(CaptureBitmapOfRect({0, 0, 1e6, 1e6}, 1, draw));
  EXPECT_FALSE(CaptureBitmapOfRect({0, 0, 10, 10}, -1, draw));
  std::vector<uint8_t> pdf = CapturePDFOfRect({95, 95, 20, 10}, draw);
  ASSERT_GT(pdf.size(), 5u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
  EXPECT_TRUE(CapturePDFOfRect({0, 0, NAN, 10}, draw).empty());
}

}  // namespace
}  // namespace ardix::platform

namespace {

// Every point of every element goes through the matrix; closes stay.
TEST(CanvasPath, TransformedMapsEveryPoint) {
  using ardix::platform::CanvasPath;
  CanvasPath path;
  path.moveTo(1, 2);
  path.lineTo(3, 4);
  path.curveTo(5, 6, 7, 8, 9, 10);
  path.close();
  // Turned by 90 degrees, then moved by (100, 200).
  const CanvasPath turned = path.transformed({0, 1, -1, 0, 100, 200});
  ASSERT_EQ(turned.elements().size(), path.elements().size());
  const std::vector<std::pair<double, double>> expected = {
      {98, 201}, {96, 203}, {94, 205}, {92, 207}, {90, 209}};
  std::vector<std::pair<double, double>> points;
  for (const CanvasPath::Element &element : turned.elements()) {
    const int count = element.kind == CanvasPath::Kind::curveTo ? 3
                      : element.kind == CanvasPath::Kind::close ? 0
                                                                : 1;
    for (int index = 0; index < count; ++index)
      points.emplace_back(element.points[index].x, element.points[index].y);
  }
  EXPECT_EQ(points, expected);
  EXPECT_EQ(turned.elements().back().kind, CanvasPath::Kind::close);
}

}  // namespace

namespace ardix::platform {
namespace {

TEST(Canvas, StrokeBoundsAndGradientStrokesFollowTheLineStyle) {
  auto canvas = ImageCanvas::Create(40, 40);
  ASSERT_TRUE(canvas);
  CanvasPath square;
  square.addRect({10, 10, 20, 20});
  canvas->setLineWidth(4);
  const CanvasRect bounds = canvas->strokeBounds(square);
  EXPECT_NEAR(bounds.x, 8, 1e-9);
  EXPECT_NEAR(bounds.width, 24, 1e-9);
  canvas->scale(2, 2);
  EXPECT_NEAR(canvas->strokeBounds(square).x, 8, 1e-9) << "current coordinates";
  EXPECT_EQ(canvas->strokeBounds(CanvasPath()).width, 0);

  auto paint = ImageCanvas::Create(40, 40);
  ASSERT_TRUE(paint);
  paint->setLineWidth(4);
  CanvasGradient gradient;
  gradient.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
  paint->strokePathWithLinearGradient(square, gradient, {8, 0}, {32, 0});
  const BitmapImage image = paint->image();
  EXPECT_GT(image.row(20)[4 * 9], 200);       // red at the left edge of the stroke
  EXPECT_GT(image.row(20)[4 * 30 + 2], 200);  // blue at the right edge
  EXPECT_EQ(image.row(20)[4 * 20 + 3], 0);    // nothing inside
}

}  // namespace
}  // namespace ardix::platform
