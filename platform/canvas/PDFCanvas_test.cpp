// The same drawing into an image canvas and into a PDF canvas, the PDF
// rendered by independent tools (pdftoppm, mutool) and checked by pdfinfo
// and qpdf. Each test skips when its tool is missing.

#include "platform/canvas/PDFCanvas.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/canvas/ImageCanvas.h"
#include "platform/canvas/PDFPageDrawing.h"
#include "platform/canvas/RectCapture.h"
#include "platform/imageio/ImageCodecs.h"
#include "testing/ToolOutput.h"

namespace ardix::platform {
namespace {

namespace fs = std::filesystem;

// Runs command -v through the shell and takes a zero exit status as found; both outputs are
// discarded, so a missing tool leaves no noise in the test log. The name goes into the command
// unquoted and must be a plain word.
bool HasTool(const char *name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: from a
// helper it would leave only the helper and the test would run on. Checks placed before it in a
// test still count.
#define REQUIRE_TOOL(name) \
  if (!HasTool(name)) GTEST_SKIP() << name << " is not installed"

// A folder that lasts as long as the object. The process id and the counter keep apart the folders
// of parallel test runs and of several tests in one process. Paths built with the / operator go
// stale once the object is destroyed.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    path_ = fs::temp_directory_path() /
            ("ardix-canvas-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TemporaryFolder() {
    // With an error_code argument a failed removal is reported here instead of thrown as a
    // filesystem_error, which would end the program when it left a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const std::string &name) const { return path_ / name; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// The stream is a temporary, so it is flushed and closed at the end of the statement. A tool
// started on the next line of a test therefore finds the complete file.
void WriteFile(const fs::path &path, const std::vector<uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

BitmapImage ReadPNG(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  BitmapImage image;
  // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning void. The
  // image is returned even after a failed decode, so a caller should check its size before reading
  // pixels.
  EXPECT_TRUE(DecodePNG(bytes.data(), bytes.size(), &image)) << path;
  return image;
}

// Four bytes per pixel, red first. The coordinates are not checked against the image here; the
// callers have to stay inside it.
const uint8_t *Pixel(const BitmapImage &image, int x, int y) { return image.row(y) + 4 * x; }

// Renders page 1 of the PDF at 72 dots per inch with the named tool.
BitmapImage Render(const char *tool, const fs::path &pdf, const TemporaryFolder &folder) {
  // Both tools end up writing "<tool>.png" in the folder. mutool is given that full name, while
  // pdftoppm with -singlefile adds ".png" to the root it is given. At 72 dots per inch one point
  // becomes one pixel, so canvas coordinates can index the rendered image directly.
  fs::path png = folder / (std::string(tool) + ".png");
  std::string command =
      std::string(tool) == "mutool"
          ? "mutool draw -q -r 72 -o '" + png.string() + "' '" + pdf.string() + "' 1"
          : "pdftoppm -r 72 -png -f 1 -l 1 -singlefile '" + pdf.string() + "' '" +
                (folder / "pdftoppm").string() + "'";
  EXPECT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
  return ReadPNG(png);
}

// The value pdfinfo prints after "key:", without the padding.
std::string InfoField(const std::string &output, const std::string &key) {
  // The added newline lets a key on the first line match like the others, and ties a match to the
  // start of a line. The + 2 below skips that newline and the colon. An empty value leaves start
  // on the line's own newline and gives an empty string.
  std::string info = "\n" + output;
  size_t start = info.find("\n" + key + ":");
  if (start == std::string::npos) return "(missing " + key + ")";
  start = info.find_first_not_of(' ', start + key.size() + 2);
  return info.substr(start, info.find('\n', start) - start);
}

constexpr CanvasColor kWhite{1, 1, 1, 1};

// One scene of fills, strokes, dashes, gradients, an image at half opacity,
// a group and a shadow.
void DrawScene(Canvas &canvas) {
  // White goes down first so that the half-opaque parts and the shadow blend with the same opaque
  // backdrop on both canvases.
  canvas.setFillColor(kWhite);
  canvas.fillRect({0, 0, 240, 160});
  canvas.setFillColor({0.8, 0.1, 0.1, 1});
  canvas.fillRect({10, 10, 50, 40});
  CanvasPath ring;
  ring.addEllipse({70, 10, 50, 40});
  // Even-odd filling turns the inner ellipse into a hole: the point (95, 30) lies inside both
  // outlines, an even count, and stays white, while (75, 30) lies inside the outer one only and is
  // filled.
  ring.addEllipse({85, 20, 20, 20});
  canvas.setFillColor({0.1, 0.5, 0.2, 1});
  canvas.fillPath(ring, CanvasFillRule::evenOdd);

  canvas.saveState();
  canvas.setStrokeColor({0.1, 0.1, 0.6, 1});
  canvas.setLineWidth(6);
  // With the line starting at x = 130, the first dash covers 130 to 142 and the first gap 142 to
  // 148, so the probe at 136 sees blue and the one at 146 sees white.
  canvas.setLineDash({12, 6}, 0);
  CanvasPath line;
  line.moveTo(130, 20);
  line.lineTo(230, 20);
  canvas.strokePath(line);
  canvas.restoreState();

  canvas.saveState();
  canvas.clipToRect({130, 35, 100, 20});
  // The axis runs from x = 130 to 230, so the probe at 180 sits half way, where the two stops
  // average to about 0.5 in each channel. The restore afterwards also lifts the clip, which would
  // otherwise cut off the rest of the scene.
  canvas.drawLinearGradient({{{0, {1, 0.8, 0, 1}}, {1, {0, 0.2, 1, 1}}}, true}, {130, 0}, {230, 0});
  canvas.restoreState();
  canvas.saveState();
  CanvasPath disc;
  disc.addEllipse({10, 60, 50, 50});
  canvas.clipToPath(disc);
  // The gradient's outer radius of 80 reaches well past the clipping disc of radius 25, so only
  // its first third shows. The probe at (50, 85) is 15 from the centre, about 0.19 of the way to
  // the outer colour.
  canvas.drawRadialGradient({{{0, kWhite}, {1, {0.5, 0.2, 0.7, 1}}}, true}, {35, 85}, 0, {35, 85},
                            80);
  canvas.restoreState();

  // Four 4 x 4 quadrants: red, green, blue, yellow.
  BitmapImage image;
  AllocateImage(&image, 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      static constexpr uint8_t kQuadrants[4][3] = {
          {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
      // Integer division picks the quadrant: x = 6, y = 5 gives 1 * 2 + 1 = 3, yellow.
      const uint8_t *colour = kQuadrants[(y / 4) * 2 + x / 4];
      uint8_t *pixel = image.row(y) + 4 * x;
      std::copy(colour, colour + 3, pixel);
      pixel[3] = 255;
    }
  // Each image pixel covers 5 x 5 units, which puts the quadrant borders at x = 90 and y = 80. At
  // half opacity over white, red comes out near (255, 128, 128).
  canvas.drawImage(image, {70, 60, 40, 40}, 0.5);

  // The group is composited as one picture at half opacity. In the overlap at (150, 90) red has
  // already covered blue inside the group, so the result is half red over white with no blue
  // showing through, as two separate half-opaque squares would give.
  canvas.beginTransparencyGroup();
  canvas.setFillColor({0, 0, 1, 1});
  canvas.fillRect({120, 60, 40, 40});
  canvas.setFillColor({1, 0, 0, 1});
  canvas.fillRect({140, 80, 40, 40});
  canvas.endTransparencyGroup(0.5);

  canvas.saveState();
  // The offset moves the shadow's rectangle to x 194 to 224 and y 70 to 110. The probe at (205,
  // 105) is thus below the shape, which ends at y = 100, but inside the shadow; the one at y = 140
  // is beyond both.
  canvas.setShadow({{4, 10}, 3, {0, 0, 0, 1}});
  canvas.setFillColor({0.9, 0.9, 0.2, 1});
  canvas.fillRect({190, 60, 30, 40});
  canvas.restoreState();
}

struct Probe {
  int x, y;
  const char *what;
};

// Single points are compared instead of whole images, because two renderers may smooth edges
// differently. One coordinate pair serves both images, as each has one pixel per canvas unit.
constexpr Probe kSceneProbes[] = {
    {35, 30, "red fill"},        {75, 30, "ring"},
    {95, 30, "ring hole"},       {136, 20, "dash on"},
    {146, 20, "dash off"},       {160, 20, "dash on"},
    {140, 45, "gradient start"}, {180, 45, "gradient middle"},
    {220, 45, "gradient end"},   {35, 85, "radial centre"},
    {50, 85, "radial middle"},   {78, 68, "image red"},
    {102, 92, "image yellow"},   {102, 68, "image green"},
    {130, 70, "group blue"},     {150, 90, "group overlap"},
    {170, 110, "group red"},     {205, 80, "shadowed shape"},
    {205, 105, "shadow"},        {212, 103, "shadow below"},
    {205, 140, "page"},
};

// Draws the scene on both canvases and compares the probes on page 1. The second page, of another
// size, shows that each page keeps its own size. finish has to come before the tools run, since it
// writes the rest of the document. The title holds a two-byte UTF-8 character to test text beyond
// ASCII.
TEST(PDFCanvas, SceneMatchesTheImageCanvasAndTheToolsReadIt) {
  REQUIRE_TOOL("pdftoppm");
  TemporaryFolder folder;
  auto raster = ImageCanvas::Create(240, 160);
  ASSERT_TRUE(raster);
  DrawScene(*raster);
  BitmapImage expected = raster->image();

  fs::path pdfPath = folder / "scene.pdf";
  auto pdf = PDFCanvas::CreateFile(pdfPath.string(), {"Canvas Scene \xC3\xA9", "Ardix tests"});
  ASSERT_TRUE(pdf);
  ASSERT_TRUE(pdf->beginPage(240, 160));
  DrawScene(*pdf);
  ASSERT_TRUE(pdf->beginPage(100, 50));
  pdf->setFillColor({0, 0, 0, 1});
  pdf->fillRect({10, 10, 20, 20});
  ASSERT_TRUE(pdf->finish());
  EXPECT_EQ(pdf->pageCount(), 2);

  BitmapImage rendered = Render("pdftoppm", pdfPath, folder);
  // The size is asserted before the probes are read: Pixel checks no bounds, so an empty image
  // from a failed render would be read out of range.
  ASSERT_EQ(rendered.width, 240);
  ASSERT_EQ(rendered.height, 160);
  for (const Probe &probe : kSceneProbes) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(Pixel(rendered, probe.x, probe.y)[c], Pixel(expected, probe.x, probe.y)[c], 3)
          << probe.what << " at " << probe.x << "," << probe.y << " channel " << c;
    }
  }

  // Tested with a plain if, since REQUIRE_TOOL here would report the whole test as skipped after
  // its pixel checks had run.
  if (HasTool("pdfinfo")) {
    std::string info = testing::toolOutput("pdfinfo -f 1 -l 2 '" + pdfPath.string() + "'");
    EXPECT_EQ(InfoField(info, "Pages"), "2");
    // The run of spaces is part of the key: pdfinfo pads the page number, and InfoField matches
    // the text up to the colon exactly.
    EXPECT_EQ(InfoField(info, "Page    1 size"), "240 x 160 pts");
    EXPECT_EQ(InfoField(info, "Page    2 size"), "100 x 50 pts");
    EXPECT_EQ(InfoField(info, "Title"), "Canvas Scene \xC3\xA9");
    EXPECT_EQ(InfoField(info, "Creator"), "Ardix tests");
  }
  if (HasTool("qpdf")) {
    EXPECT_EQ(std::system(("qpdf --check '" + pdfPath.string() + "' >/dev/null 2>&1").c_str()), 0);
  }
}

// The W3C Compositing and Blending formulas, for opaque colours.
using RGB = std::array<double, 3>;

// The weights add up to 1, so a grey's luminosity is its own level, and adding d to each channel
// raises the result by exactly d. SetLum depends on that.
double Lum(const RGB &c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }
// Pulls the channels toward the luminosity until they fit 0 to 1, which leaves the luminosity as
// it was. For (1.2, 0.6, 0.3), l is 0.747 and x is 1.2, giving about (1, 0.665, 0.497), again
// 0.747. l, n and x are taken before the loop, so changing one channel does not disturb the next.
RGB ClipColor(RGB c) {
  double l = Lum(c);
  double n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
  for (double &v : c) {
    if (n < 0) v = l + (v - l) * l / (l - n);
    if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
  }
  return c;
}
RGB SetLum(RGB c, double l) {
  double d = l - Lum(c);
  for (double &v : c) v += d;
  return ClipColor(c);
}
double Sat(const RGB &c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }
// Sorts channel indices, not values, so each result is written back to its own channel. (0.2, 0.7,
// 0.9) with s = 0.5 becomes about (0, 0.357, 0.5). The middle value is computed first, while the
// old minimum and maximum are still there.
RGB SetSat(RGB c, double s) {
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&c](int a, int b) { return c[a] < c[b]; });
  double &minimum = c[order[0]], &middle = c[order[1]], &maximum = c[order[2]];
  if (maximum > minimum) {
    middle = (middle - minimum) * s / (maximum - minimum);
    maximum = s;
  } else {
    // A grey has no spread to scale and would divide by zero; it becomes black, and SetLum then
    // lifts it to a grey.
    middle = maximum = 0;
  }
  minimum = 0;
  return c;
}

double Separable(CanvasBlendMode mode, double b, double s) {
  auto hardLight = [](double b, double s) {
    return s <= 0.5 ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1);
  };
  switch (mode) {
    case CanvasBlendMode::normal:
      return s;
    case CanvasBlendMode::multiply:
      return b * s;
    case CanvasBlendMode::screen:
      return b + s - b * s;
    case CanvasBlendMode::overlay:
      // Overlay is hard light with the arguments swapped, so the backdrop picks the branch: b =
      // 0.8, s = 0.2 gives 0.2 + 0.6 - 0.12 = 0.68.
      return hardLight(s, b);
    case CanvasBlendMode::darken:
      return std::min(b, s);
    case CanvasBlendMode::lighten:
      return std::max(b, s);
    case CanvasBlendMode::colorDodge:
      // The test order settles the corner case: a black backdrop stays black even under a white
      // source, and the division is reached only when 1 - s is not zero. Colour burn below mirrors
      // this for a white backdrop and a black source.
      return b == 0 ? 0 : s == 1 ? 1 : std::min(1.0, b / (1 - s));
    case CanvasBlendMode::colorBurn:
      return b == 1 ? 1 : s == 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
    case CanvasBlendMode::hardLight:
      return hardLight(b, s);
    case CanvasBlendMode::softLight: {
      if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
      double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
      return b + (2 * s - 1) * (d - b);
    }
    case CanvasBlendMode::difference:
      return std::fabs(b - s);
    case CanvasBlendMode::exclusion:
      return b + s - 2 * b * s;
    default:
      return s;
  }
}

// The four modes that mix channels are built from SetSat and SetLum; the rest go channel by
// channel. SetLum comes last because SetSat moves the minimum to 0 and so changes the luminosity.
RGB Blend(CanvasBlendMode mode, const RGB &b, const RGB &s) {
  switch (mode) {
    case CanvasBlendMode::hue:
      return SetLum(SetSat(s, Sat(b)), Lum(b));
    case CanvasBlendMode::saturation:
      return SetLum(SetSat(b, Sat(s)), Lum(b));
    case CanvasBlendMode::color:
      return SetLum(s, Lum(b));
    case CanvasBlendMode::luminosity:
      return SetLum(b, Lum(s));
    default:
      return {Separable(mode, b[0], s[0]), Separable(mode, b[1], s[1]),
              Separable(mode, b[2], s[2])};
  }
}

// Two colour pairs so that every mode's branches are reached.
constexpr RGB kBackdrops[] = {{204 / 255.0, 51 / 255.0, 102 / 255.0},
                              {51 / 255.0, 153 / 255.0, 230 / 255.0}};
// In the first pair, green has backdrop 0.2 and source about 0.70, which takes soft light through
// its polynomial for dark backdrops; red, with source 0.2, takes the branch for s up to 0.5.
constexpr RGB kSources[] = {{51 / 255.0, 179 / 255.0, 230 / 255.0},
                            {230 / 255.0, 102 / 255.0, 26 / 255.0}};

// A 16 x 2 grid of 20-unit cells; in each, a backdrop square and a source
// square in the cell's mode overlapping in the middle.
void DrawBlendGrid(Canvas &canvas) {
  for (int mode = 0; mode < 16; ++mode) {
    for (int pair = 0; pair < 2; ++pair) {
      double x = mode * 20, y = pair * 20;
      const RGB &b = kBackdrops[pair], &s = kSources[pair];
      canvas.saveState();
      canvas.setFillColor({b[0], b[1], b[2], 1});
      canvas.fillRect({x + 2, y + 2, 12, 12});
      // Set after the backdrop square is filled, so only the source square blends; the restore
      // keeps the mode out of the next cell.
      canvas.setBlendMode(static_cast<CanvasBlendMode>(mode));
      canvas.setFillColor({s[0], s[1], s[2], 1});
      canvas.fillRect({x + 6, y + 6, 12, 12});
      canvas.restoreState();
    }
  }
}

void ExpectBlendGrid(const BitmapImage &image, const char *source) {
  for (int mode = 0; mode < 16; ++mode) {
    for (int pair = 0; pair < 2; ++pair) {
      RGB expected = Blend(static_cast<CanvasBlendMode>(mode), kBackdrops[pair], kSources[pair]);
      // The squares span 2 to 14 and 6 to 18 within a cell, so they overlap from 6 to 14 and
      // offset 10 is the middle. Both are opaque, so the canvas behind them does not affect this
      // pixel.
      const uint8_t *pixel = Pixel(image, mode * 20 + 10, pair * 20 + 10);
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(pixel[c], expected[c] * 255, 2)
            << source << ": mode " << mode << ", pair " << pair << ", channel " << c;
      }
    }
  }
}

// Pages 2 and 3 get no drawing. One is ended by the next beginPage and the other by finish, and
// the count of 3 shows that both are written.
TEST(PDFCanvas, BlankPagesAreKeptAtTheEnd) {
  REQUIRE_TOOL("pdfinfo");
  TemporaryFolder folder;
  fs::path pdfPath = folder / "blank.pdf";
  auto pdf = PDFCanvas::CreateFile(pdfPath.string());
  ASSERT_TRUE(pdf);
  ASSERT_TRUE(pdf->beginPage(200, 300));
  pdf->setFillColor({0, 0, 0, 1});
  pdf->fillRect({10, 10, 20, 20});
  ASSERT_TRUE(pdf->beginPage(300, 200));
  ASSERT_TRUE(pdf->beginPage(100, 100));
  ASSERT_TRUE(pdf->finish());
  std::string info = testing::toolOutput("pdfinfo -f 1 -l 3 '" + pdfPath.string() + "'");
  EXPECT_EQ(InfoField(info, "Pages"), "3");
  EXPECT_EQ(InfoField(info, "Page    3 size"), "100 x 100 pts");
}

TEST(PDFCanvas, BlendModesFollowTheCompositingFormulas) {
  auto raster = ImageCanvas::Create(320, 40, kWhite);
  ASSERT_TRUE(raster);
  DrawBlendGrid(*raster);
  // Checked before REQUIRE_TOOL, so the image canvas is held to the formulas even where mutool is
  // not installed.
  ExpectBlendGrid(raster->image(), "image canvas");

  REQUIRE_TOOL("mutool");
  TemporaryFolder folder;
  auto pdf = PDFCanvas::CreateInMemory();
  ASSERT_TRUE(pdf);
  ASSERT_TRUE(pdf->beginPage(320, 40));
  DrawBlendGrid(*pdf);
  ASSERT_TRUE(pdf->finish());
  WriteFile(folder / "blend.pdf", pdf->data());
  BitmapImage rendered = Render("mutool", folder / "blend.pdf", folder);
  ASSERT_EQ(rendered.width, 320);
  ExpectBlendGrid(rendered, "mutool");
}

// A black-and-white image drawn plus-darker into a PDF (as multiply) gives
// max(0, S + D - 1), as the image canvas does.
TEST(PDFCanvas, OneBitPlusDarkerMatchesInPDF) {
  REQUIRE_TOOL("mutool");
  BitmapImage bits;
  AllocateImage(&bits, 20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      uint8_t *p = bits.row(y) + 4 * x;
      // With a source of only 0 or 1, multiply and plus-darker agree: over 0.6, black gives 0 and
      // white gives 0.6 either way. A mid grey would not: 0.5 * 0.6 = 0.3 against 0.5 + 0.6 - 1 =
      // 0.1.
      p[0] = p[1] = p[2] = x < 10 ? 0 : 255;
      p[3] = 255;
    }
  auto draw = [&bits](Canvas &canvas) {
    canvas.setFillColor({0.6, 0.6, 0.6, 1});
    canvas.fillRect({0, 0, 40, 20});
    canvas.setBlendMode(CanvasBlendMode::plusDarker);
    canvas.drawImage(bits, {10, 5, 20, 10}, 1);
  };
  auto raster = ImageCanvas::Create(40, 20);
  draw(*raster);
  TemporaryFolder folder;
  auto pdf = PDFCanvas::CreateInMemory();
  ASSERT_TRUE(pdf->beginPage(40, 20));
  draw(*pdf);
  ASSERT_TRUE(pdf->finish());
  WriteFile(folder / "bits.pdf", pdf->data());
  BitmapImage rendered = Render("mutool", folder / "bits.pdf", folder);
  BitmapImage expected = raster->image();
  // The image covers x 10 to 30, black up to 20: x = 15 reads black, x = 25 reads the backdrop
  // through white, and x = 5 is outside the image. 0.6 * 255 = 153.
  for (auto [x, value] : {std::pair{15, 0}, {25, 153}, {5, 153}}) {
    EXPECT_NEAR(Pixel(expected, x, 10)[0], value, 1) << x;
    EXPECT_NEAR(Pixel(rendered, x, 10)[0], value, 2) << x;
  }
}

// A captured rectangle placed on another page stays vector content and lands
// where it was put, as it does on an image canvas.
TEST(PDFCanvas, PlacedPDFPageStaysVector) {
  REQUIRE_TOOL("pdftoppm");
  std::vector<uint8_t> captured =
      CapturePDFOfRect({100, 100, 40, 30}, [](Canvas &canvas, const CanvasRect &) {
        canvas.setFillColor({0, 0, 1, 1});
        canvas.fillRect({90, 90, 30, 30});  // overflows the rectangle: clipped
        canvas.setFillColor({1, 0, 0, 1});
        canvas.fillRect({120, 110, 20, 20});
      });
  ASSERT_FALSE(captured.empty());
  auto drawPlaced = [&captured](Canvas &canvas) {
    canvas.setFillColor(kWhite);
    canvas.fillRect({0, 0, 100, 80});
    canvas.translate(50, 20);
    EXPECT_TRUE(DrawPDFPage(canvas, captured));
  };
  TemporaryFolder folder;
  auto pdf = PDFCanvas::CreateInMemory();
  ASSERT_TRUE(pdf->beginPage(100, 80));
  drawPlaced(*pdf);
  ASSERT_TRUE(pdf->finish());
  WriteFile(folder / "placed.pdf", pdf->data());
  auto raster = ImageCanvas::Create(100, 80);
  drawPlaced(*raster);
  BitmapImage expected = raster->image();
  BitmapImage rendered = Render("pdftoppm", folder / "placed.pdf", folder);
  // Blue from (0, 0) to (20, 20) of the capture, red from (20, 10); the
  // capture sits at (50, 20).
  struct Spot {
    int x, y, red, blue;
  } spots[] = {{55, 25, 0, 255}, {75, 35, 255, 0}, {45, 25, 255, 255}, {55, 45, 255, 255}};
  // Less the offset (50, 20), the spots are (5, 5) in blue, (25, 15) in red, (-5, 5) where the
  // overflowing blue must be clipped, and (5, 25) inside the capture but undrawn, where the white
  // below shows through.
  for (const Spot &spot : spots) {
    for (const BitmapImage *image : {&expected, &rendered}) {
      EXPECT_NEAR(Pixel(*image, spot.x, spot.y)[0], spot.red, 3) << spot.x << "," << spot.y;
      EXPECT_NEAR(Pixel(*image, spot.x, spot.y)[2], spot.blue, 3) << spot.x << "," << spot.y;
    }
  }
  if (HasTool("pdfimages")) {
    std::string list =
        testing::toolOutput("pdfimages -list '" + (folder / "placed.pdf").string() + "'");
    // Only the two header lines: no image in the file.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2) << list;
  }
  // A page past the end, bytes that stop within the header and no bytes at all are each answered
  // with false.
  EXPECT_FALSE(DrawPDFPage(*raster, captured, 2));
  EXPECT_FALSE(DrawPDFPage(*raster, {'%', 'P', 'D', 'F', '-', '1'}));
  EXPECT_FALSE(DrawPDFPage(*raster, {}));
}

}  // namespace
}  // namespace ardix::platform
