// Exports a three-page PDF made here (shapes and an image, a page of text in
// DejaVu Sans, a smaller page) through dsconvert and checks the files with
// independent tools: pdfinfo, qpdf, pdftotext, identify, exiftool,
// tiffinfo, compare and pdftoppm. Each check skips when its tool is absent.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/canvas/PDFCanvas.h"
#include "platform/imageio/BitmapImage.h"
#include "platform/imageio/ImageCodecs.h"
#include "platform/text/Font.h"
#include "platform/text/LayoutManager.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/TestShapesPage.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;

// The settings dsconvert's exports store go to a folder of the tests' own.
class ConfigurationHome : public ::testing::Environment {
 public:
  void SetUp() override { home_ = std::make_unique<ardix::testing::ScopedConfigurationHome>(); }
  void TearDown() override { home_.reset(); }

 private:
  std::unique_ptr<ardix::testing::ScopedConfigurationHome> home_;
};
const auto *const kConfigurationHome = ::testing::AddGlobalTestEnvironment(new ConfigurationHome);
using ardix::platform::BitmapImage;
using ardix::platform::PDFCanvas;
using ardix::testing::toolOutput;

bool have(const char *tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const fs::path &path) { return "'" + path.string() + "'"; }

// The value of one "Name: value" line of pdfinfo's output.
std::string infoField(const std::string &info, const std::string &name) {
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + ":", 0) != 0) continue;
    const size_t start = line.find_first_not_of(' ', name.size() + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return {};
}

// Page sizes of the source: two Letter pages, then an A5 page.
struct Size {
  double width, height;
};
const Size kSizes[] = {{612, 792}, {612, 792}, {420, 595}};

struct Probe {
  const char *name;
  double x, y;
};
const Probe kProbes[] = {
    {"filled rectangle", 110, 90},   {"stroked rectangle", 310, 90},   {"oval", 490, 95},
    {"image, red quarter", 80, 230}, {"image, blue quarter", 80, 290}, {"empty", 400, 650},
};

const char *const kWords =
    "Every line of this page is set ragged right so that the lines end where the words end and the "
    "reader has "
    "to find the same breaks again. Quiet harbours keep their boats moored until the tide turns "
    "and the wind "
    "rises over the grey water; then the sails are raised and the fleet goes out past the "
    "lighthouse.";

bool makeSource(const fs::path &path) {
  std::shared_ptr<const ardix::platform::Font> font =
      ardix::platform::Font::WithPostScriptName("DejaVuSans", 12);
  if (!font) return false;
  auto canvas = PDFCanvas::CreateFile(path.string());
  if (!canvas || !canvas->beginPage(kSizes[0].width, kSizes[0].height)) return false;
  ardix::testing::drawTestShapes(*canvas);

  if (!canvas->beginPage(kSizes[1].width, kSizes[1].height)) return false;
  ardix::platform::TextAttributes attributes;
  attributes[std::string(ardix::platform::NSFontAttributeName)] = font;
  const std::string utf8(kWords);
  const ardix::platform::AttributedString text(std::u16string(utf8.begin(), utf8.end()),
                                               attributes);
  canvas->setFillColor({0, 0, 0, 1});
  for (const auto &line : ardix::platform::LayOutTextInRect(text, 468, 600)) {
    ardix::platform::DrawAttributedString(text.attributedSubstring(line.characters),
                                          {72 + line.origin.x, 72 + line.origin.y - line.ascent},
                                          *canvas);
  }

  if (!canvas->beginPage(kSizes[2].width, kSizes[2].height)) return false;
  canvas->setFillColor({0.8, 0.1, 0.1, 1});
  canvas->fillRect({40, 40, 100, 100});
  return canvas->finish();
}

// The files dsconvert printed, or none when it failed.
std::vector<std::string> convert(const fs::path &source, const std::string &arguments,
                                 const fs::path &folder) {
  const std::string command = std::string(DSCONVERT_PATH) + " " + quoted(source) + " " + arguments +
                              " --out " + quoted(folder) + "; echo status $?";
  std::istringstream lines(toolOutput(command));
  std::vector<std::string> files;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("status ", 0) == 0) {
      if (line != "status 0") return {};
    } else {
      files.push_back(fs::path(line).filename().string());
    }
  }
  return files;
}

class DSConvert : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = fs::temp_directory_path() / ("dsconvert_test_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    source_ = folder_ / "threepage.pdf";
    made_ = makeSource(source_);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }
  void SetUp() override {
    if (!made_) GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  // A fresh output folder for one case.
  static fs::path output(const std::string &name) {
    const fs::path path = folder_ / name;
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
  }

  static fs::path folder_;
  static fs::path source_;
  static bool made_;
};
fs::path DSConvert::folder_;
fs::path DSConvert::source_;
bool DSConvert::made_ = false;

TEST_F(DSConvert, OnePDFWithTheSourcesPagesBoxesAndWords) {
  if (!have("pdfinfo") || !have("qpdf") || !have("pdftotext"))
    GTEST_SKIP() << "poppler-utils or qpdf missing";
  const fs::path out = output("pdf");
  ASSERT_EQ(convert(source_, "--type pdf", out), std::vector<std::string>{"threepage.pdf"});
  const fs::path pdf = out / "threepage.pdf";
  const std::string info = toolOutput("pdfinfo " + quoted(pdf));
  EXPECT_EQ(infoField(info, "Pages"), "3");
  EXPECT_EQ(infoField(info, "Title"), "threepage.pdf");
  EXPECT_EQ(infoField(info, "Creator"), "Norvane");
  std::istringstream boxes(toolOutput("pdfinfo -box -f 1 -l 3 " + quoted(pdf)));
  int sized = 0;
  for (std::string line; std::getline(boxes, line);) {
    int page = 0;
    char box[16] = {};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (std::sscanf(line.c_str(), "Page %d %15[A-Za-z]: %lf %lf %lf %lf", &page, box, &x0, &y0, &x1,
                    &y1) != 6 ||
        std::string(box) == "size")
      continue;
    ASSERT_GE(page, 1);
    ASSERT_LE(page, 3);
    EXPECT_NEAR(x0, 0, 0.01) << line;
    EXPECT_NEAR(y0, 0, 0.01) << line;
    EXPECT_NEAR(x1, kSizes[page - 1].width, 0.01) << line;
    EXPECT_NEAR(y1, kSizes[page - 1].height, 0.01) << line;
    ++sized;
  }
  EXPECT_EQ(sized, 15) << "five boxes on each of three pages";
  EXPECT_EQ(std::system(("qpdf --check " + quoted(pdf) + " >/dev/null 2>&1").c_str()), 0);

  // The words of the text page, by the same extraction on both sides.
  auto words = [](const fs::path &file) {
    std::istringstream text(toolOutput("pdftotext -raw -f 2 -l 2 " + quoted(file) + " -"));
    std::vector<std::string> list;
    for (std::string word; text >> word;) list.push_back(word);
    return list;
  };
  const std::vector<std::string> expected = words(source_);
  const std::vector<std::string> got = words(pdf);
  ASSERT_FALSE(expected.empty());
  std::multiset<std::string> remaining(got.begin(), got.end());
  size_t found = 0;
  for (const std::string &word : expected) {
    auto at = remaining.find(word);
    if (at != remaining.end()) {
      ++found;
      remaining.erase(at);
    }
  }
  EXPECT_GE(static_cast<double>(found), 0.95 * static_cast<double>(expected.size()));

  // An existing file is kept: the new one takes the next free name. Separate
  // files name their pages.
  ASSERT_EQ(convert(source_, "--type pdf", out), std::vector<std::string>{"threepage_1.pdf"});
  EXPECT_EQ(
      convert(source_, "--type pdf --separate", output("separate")),
      (std::vector<std::string>{"threepage_pg1.pdf", "threepage_pg2.pdf", "threepage_pg3.pdf"}));
}

TEST_F(DSConvert, ImageSizesResolutionAndEncodings) {
  if (!have("identify")) GTEST_SKIP() << "ImageMagick is not installed";
  struct Case {
    const char *arguments;
    const char *file;
    const char *expected;  // identify's "%w %h"
    bool resolution;       // a resolution entry is in the file
  };
  const Case cases[] = {
      {"--type png --resolution 144", "threepage_pg1.png", "1224 1584", true},
      {"--type png --resolution 72", "threepage_pg1.png", "612 792", false},
      {"--type png --resolution 0", "threepage_pg1.png", "612 792", false},
      {"--type png", "threepage_pg3.png", "420 595", false},
      {"--type gif --resolution 144", "threepage_pg1.gif", "612 792", false},
      {"--type tiff --resolution 144", "threepage_pg1.tif", "1224 1584", true},
      {"--type jpeg --resolution 144", "threepage_pg1.jpg", "1224 1584", true},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.arguments);
    const fs::path out = output("images");
    const std::vector<std::string> files = convert(source_, test.arguments, out);
    ASSERT_EQ(files.size(), 3u);
    const fs::path file = out / test.file;
    EXPECT_EQ(toolOutput("identify -format '%w %h' " + quoted(file)), test.expected);
    if (test.resolution) {
      const std::string dpi =
          toolOutput("identify -units PixelsPerInch -format '%x' " + quoted(file));
      EXPECT_NEAR(std::atof(dpi.c_str()), 144, 0.01) << dpi;
    } else if (have("exiftool") && std::string(test.file).find(".png") != std::string::npos) {
      EXPECT_EQ(toolOutput("exiftool -s3 -PixelsPerUnitX " + quoted(file)), "") << "no pHYs chunk";
    }
  }
  if (have("tiffinfo")) {
    const fs::path out = output("tiff");
    ASSERT_EQ(convert(source_, "--type tiff --range-from 1 --range-to 1", out).size(), 1u);
    EXPECT_NE(
        toolOutput("tiffinfo " + quoted(out / "threepage_pg1.tif")).find("Compression Scheme: LZW"),
        std::string::npos);
  }
  // JPEG ignores the transparent background: its corners are white.
  const fs::path out = output("jpeg");
  ASSERT_EQ(convert(source_, "--type jpeg --transparent --range-from 3 --range-to 3", out).size(),
            1u);
  const std::string corner =
      toolOutput("convert " + quoted(out / "threepage_pg3.jpg") +
                 " -format '%[fx:int(255*p{2,2}.r)] %[fx:int(255*p{417,592}.b)]' info:");
  int first = 0, last = 0;
  ASSERT_EQ(std::sscanf(corner.c_str(), "%d %d", &first, &last), 2) << corner;
  EXPECT_GE(first, 250);
  EXPECT_GE(last, 250);
}

TEST_F(DSConvert, RangesPickThePages) {
  const fs::path out = output("range");
  EXPECT_EQ(convert(source_, "--type png --range-from 2 --range-to 3", out),
            (std::vector<std::string>{"threepage_pg2.png", "threepage_pg3.png"}));
  EXPECT_EQ(convert(source_, "--type png --spreads --range-from 3 --range-to 3", output("spread")),
            std::vector<std::string>{"threepage_sprd3.png"});
}

using ardix::testing::meanAt;
using ardix::testing::readPNG;

TEST_F(DSConvert, PixelsMatchTheViewsAndPoppler) {
  const fs::path out = output("pixels");
  ASSERT_EQ(convert(source_, "--type png --range-from 1 --range-to 1", out).size(), 1u);
  const fs::path views = out / "views.png";
  ASSERT_EQ(std::system((std::string(DSRENDER_PATH) + " " + quoted(source_) +
                         " --page 1 --dpi 72 -o " + quoted(views) + " 2>/dev/null")
                            .c_str()),
            0);
  BitmapImage exported, drawn;
  ASSERT_TRUE(readPNG(out / "threepage_pg1.png", &exported));
  ASSERT_TRUE(readPNG(views, &drawn));
  ASSERT_EQ(exported.width, drawn.width);
  ASSERT_EQ(exported.height, drawn.height);
  // The views draw the window's page outline along the top and left edge;
  // everything inside it is the page's own drawing.
  int differing = 0;
  for (int32_t y = 1; y < exported.height; ++y) {
    for (int32_t x = 4; x < exported.width * 4; ++x) {
      if (std::abs(exported.row(y)[x] - drawn.row(y)[x]) > 1) ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "the export draws what the page views draw";

  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const fs::path poppler = out / "poppler";
  ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile -f 1 -l 1 " + quoted(source_) + " " +
                         quoted(poppler))
                            .c_str()),
            0);
  BitmapImage reference;
  ASSERT_TRUE(readPNG(out / "poppler.png", &reference));
  for (const Probe &probe : kProbes) {
    const std::vector<double> a = meanAt(exported, probe.x, probe.y);
    const std::vector<double> b = meanAt(reference, probe.x, probe.y);
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_NEAR(a[channel], b[channel], 10) << probe.name;
  }
}

// The ink of a glyph's cell in a page picture: the pixels of the cell (its
// glyph box, one pixel wider on every side) darker than the median of a
// ring of three pixels around it by more than 30 of 255.
std::set<std::pair<int, int>> inkOfCell(const BitmapImage &image, int left, int top, int right,
                                        int bottom) {
  const auto grey = [&image](int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 255.0;
    const uint8_t *pixel = image.row(y) + static_cast<ptrdiff_t>(x) * 4;
    return (pixel[0] + pixel[1] + pixel[2]) / 3.0;
  };
  std::vector<double> ring;
  for (int y = top - 3; y < bottom + 3; ++y)
    for (int x = left - 3; x < right + 3; ++x)
      if (x < left || x >= right || y < top || y >= bottom) ring.push_back(grey(x, y));
  std::nth_element(ring.begin(), ring.begin() + static_cast<ptrdiff_t>(ring.size() / 2),
                   ring.end());
  const double background = ring[ring.size() / 2];
  std::set<std::pair<int, int>> ink;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (grey(x, y) < background - 30) ink.insert({x, y});
  return ink;
}

// The best share of two sets of pixels in common (of both together) with the
// first moved by at most a pixel either way.
double sameInk(const std::set<std::pair<int, int>> &a, const std::set<std::pair<int, int>> &b) {
  double best = 0;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      size_t common = 0;
      for (const auto &[x, y] : a) common += b.count({x + dx, y + dy});
      const size_t both = a.size() + b.size() - common;
      if (both > 0) best = std::max(best, static_cast<double>(common) / both);
    }
  }
  return best;
}

// The bullets of this book's pages are set in embedded Wingdings 2 and 3
// subsets without a character map of their own, whose text holds the
// fonts' codes ("y", "¢"): each draws its own glyph (a round dot, a filled
// square, an arrow) as pdftoppm does, not a missing-glyph box.
TEST(DSConvertSymbolFonts, SymbolSubsetsDrawTheirOwnGlyphs) {
  const fs::path pdf = ardix::testing::corpusFile("pdf/pdfplumber-issue-71-duplicate-chars-2.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const fs::path folder =
      fs::temp_directory_path() / ("dsconvert_symbols_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  ASSERT_EQ(convert(pdf, "--type png --range-from 1 --range-to 1", folder).size(), 1u);
  // The export shows the page's TrimBox, which starts 35.17 points in.
  ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile -f 1 -l 1 -x 35 -y 35 -W 595 -H 830 " +
                         quoted(pdf) + " " + quoted(folder / "poppler"))
                            .c_str()),
            0);
  BitmapImage exported, reference;
  ASSERT_TRUE(readPNG(folder / "pdfplumber-issue-71-duplicate-chars-2_pg1.png", &exported));
  ASSERT_TRUE(readPNG(folder / "poppler.png", &reference));
  ASSERT_EQ(exported.width, reference.width);
  ASSERT_EQ(exported.height, reference.height);
  // Each glyph's origin on the page (from mutool trace), its size and its
  // box in font units of 2048 to the em.
  struct Bullet {
    const char *name;
    double x, y, size;
    int box[4];
  };
  const Bullet bullets[] = {
      {"Wingdings 2 dot, glyph 121", 162.7322, 541.2358, 10, {173, 345, 962, 1135}},
      {"Wingdings 2 square, glyph 132", 106.0402, 185.6879, 8, {173, 0, 1653, 1480}},
      {"Wingdings 3 arrow, glyph 172", 120.21219, 464.56578, 10, {172, 336, 1652, 1283}},
  };
  constexpr double kPageHeight = 900.898;
  constexpr double kTrim = 35.17;
  for (const Bullet &bullet : bullets) {
    const double scale = bullet.size / 2048;
    const int left = static_cast<int>(bullet.x + bullet.box[0] * scale - kTrim) - 1;
    const int right = static_cast<int>(bullet.x + bullet.box[2] * scale - kTrim) + 2;
    const int top = static_cast<int>(kPageHeight - bullet.y - bullet.box[3] * scale - kTrim) - 1;
    const int bottom = static_cast<int>(kPageHeight - bullet.y - bullet.box[1] * scale - kTrim) + 2;
    const auto expected = inkOfCell(reference, left, top, right, bottom);
    const auto drawn = inkOfCell(exported, left, top, right, bottom);
    ASSERT_GE(expected.size(), 10u) << bullet.name;
    EXPECT_GE(sameInk(drawn, expected), 0.6) << bullet.name;
  }
  fs::remove_all(folder);
}

TEST(DSConvertImages, ImageDocumentIsReencodedOrDrawnAsOnePage) {
  const fs::path folder =
      fs::temp_directory_path() / ("dsconvert_image_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  BitmapImage image;
  ASSERT_TRUE(ardix::platform::AllocateImage(&image, 60, 40));
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 60; ++x) {
      uint8_t *pixel = image.row(y) + 4 * x;
      pixel[0] = static_cast<uint8_t>(x * 4);
      pixel[1] = static_cast<uint8_t>(y * 6);
      pixel[2] = 128;
      pixel[3] = 255;
    }
  }
  std::vector<uint8_t> tiff;
  ASSERT_TRUE(ardix::platform::EncodeTIFF(image, true, std::nullopt, &tiff));
  const fs::path source = folder / "picture.tif";
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char *>(tiff.data()),
             static_cast<std::streamsize>(tiff.size()));
  ASSERT_EQ(convert(source, "--type png", folder / "png"),
            std::vector<std::string>{"picture_pg1.png"});
  BitmapImage png;
  ASSERT_TRUE(readPNG(folder / "png" / "picture_pg1.png", &png));
  EXPECT_EQ(png.pixels, image.pixels) << "the same pixels";
  if (have("compare")) {
    const std::string differing =
        toolOutput("compare -metric AE " + quoted(source) + " " +
                   quoted(folder / "png" / "picture_pg1.png") + " null: 2>&1 | cat");
    EXPECT_EQ(std::atof(differing.c_str()), 0) << differing;
  }
  ASSERT_EQ(convert(source, "--type pdf", folder / "pdf"), std::vector<std::string>{"picture.pdf"});
  if (have("pdfinfo")) {
    EXPECT_EQ(infoField(toolOutput("pdfinfo " + quoted(folder / "pdf" / "picture.pdf")), "Pages"),
              "1");
  }
  fs::remove_all(folder);
}

// The cairo function names a command prints, one a line.
std::set<std::string> cairoNames(const std::string &command) {
  std::set<std::string> names;
  std::istringstream lines(toolOutput(command + " | grep '^cairo_'"));
  for (std::string line; std::getline(lines, line);) names.insert(line);
  return names;
}

// Where dsconvert carries cairo linked in, poppler-glib (opened to draw a
// placed PDF into the program's own surfaces) brings the shared cairo with
// it: each cairo function it calls must be one dsconvert exports, or that
// call would reach the second cairo with a surface of the first.
TEST(DSConvertLinking, LinkedCairoServesEveryFunctionPopplerCalls) {
  if (!DSCONVERT_LINKS_CAIRO) GTEST_SKIP() << "this dsconvert opens the shared cairo when it draws";
  if (!have("nm") || !have("ldconfig")) GTEST_SKIP() << "nm or ldconfig absent";
  const std::set<std::string> exported =
      cairoNames(std::string("nm -D --defined-only ") + DSCONVERT_PATH + " | awk '{print $3}'");
  std::string poppler =
      toolOutput("ldconfig -p | awk '/libpoppler-glib[.]so[.]/ {print $NF; exit}'");
  if (!poppler.empty() && poppler.back() == '\n') poppler.pop_back();
  if (poppler.empty()) GTEST_SKIP() << "poppler-glib absent";
  const std::set<std::string> called =
      cairoNames("nm -D --undefined-only " + quoted(fs::path(poppler)) + " | awk '{print $2}'");
  ASSERT_FALSE(called.empty()) << poppler;
  for (const std::string &name : called) EXPECT_TRUE(exported.count(name)) << name;
}

// What a shell command printed on both its outputs.
std::string bothOutputs(const std::string &command) {
  return toolOutput("{ exec 2>&1; " + command + "; }");
}

// Runs `script` (sh) in a mount namespace of its own, in which a tmpfs of
// `options` is mounted at `folder`: the mount is seen by nothing else and
// goes with the namespace. Standard output and error together; nothing when
// this machine does not allow such mounts.
std::optional<std::string> withPrivateTmpfs(const fs::path &folder, const std::string &options,
                                            const std::string &script) {
  if (!have("unshare") || !have("mount")) return std::nullopt;
  const std::string probe =
      "unshare -m sh -c 'mount -t tmpfs -o size=16k tmpfs " + quoted(folder) + "' && echo ok";
  if (toolOutput(probe) != "ok\n") return std::nullopt;
  std::string quotedScript;
  for (char character :
       "mount -t tmpfs -o " + options + " tmpfs " + quoted(folder) + " && " + script) {
    if (character == '\'') {
      quotedScript += "'\\''";
    } else {
      quotedScript += character;
    }
  }
  return bothOutputs("unshare -m sh -c '" + quotedScript + "'");
}

// The messages name what went wrong: a picture that does not decode is a
// source that cannot be read, a folder that cannot be written to is not "not
// a folder", and a full disk says so and keeps nothing of the conversion.
TEST_F(DSConvert, FailuresNameTheirCause) {
  const fs::path folder = output("causes");
  BitmapImage image;
  ASSERT_TRUE(ardix::platform::AllocateImage(&image, 50, 50));
  for (size_t index = 0; index < image.pixels.size(); ++index)
    image.pixels[index] = static_cast<uint8_t>(index * 13);
  std::vector<uint8_t> png;
  ASSERT_TRUE(ardix::platform::EncodePNG(image, std::nullopt, &png));
  std::string bytes(png.begin(), png.end());
  const size_t data = bytes.find("IDAT");
  ASSERT_NE(data, std::string::npos);
  bytes[data + 30] = static_cast<char>(bytes[data + 30] ^ 0x5a);
  const fs::path damaged = folder / "damaged.png";
  std::ofstream(damaged, std::ios::binary) << bytes;
  const std::string program = std::string(DSCONVERT_PATH);
  std::string said = bothOutputs(program + " " + quoted(damaged) + " --type png --out " +
                                 quoted(folder / "png") + "; echo status $?");
  EXPECT_NE(said.find("conversion failed: CANNOT READ (-22)"), std::string::npos) << said;
  EXPECT_NE(said.find("the image cannot be decoded"), std::string::npos) << said;
  EXPECT_NE(said.find("status 1"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_empty(folder / "png"));

  // A file where the folder should be is not a folder.
  std::ofstream(folder / "file") << "x";
  said = bothOutputs(program + " " + quoted(source_) + " --type png --out " +
                     quoted(folder / "file") + "; echo status $?");
  EXPECT_NE(said.find("cannot make the folder: Not a directory\nstatus 1"), std::string::npos)
      << said;

  const fs::path mounted = output("mounted");
  const std::string convert = program + " " + quoted(source_) + " --type tiff --resolution 150";
  const std::optional<std::string> readOnly =
      withPrivateTmpfs(mounted, "ro,size=64k",
                       convert + " --out " + quoted(mounted) + "; echo status $?; " + convert +
                           " --out " + quoted(mounted / "sub") + "; echo status $?");
  if (!readOnly) GTEST_SKIP() << "no tmpfs can be mounted here (needs mount namespaces)";
  EXPECT_EQ(readOnly->find("not a folder"), std::string::npos) << *readOnly;
  EXPECT_NE(readOnly->find("Read-only file system"), std::string::npos) << *readOnly;
  EXPECT_NE(readOnly->find("cannot make the folder: Read-only file system"), std::string::npos)
      << *readOnly;

  const std::optional<std::string> full =
      withPrivateTmpfs(mounted, "size=16k",
                       convert + " --out " + quoted(mounted / "out") + "; echo status $?; ls -A " +
                           quoted(mounted / "out") + "; echo listed");
  ASSERT_TRUE(full);
  EXPECT_NE(full->find("No space left on device"), std::string::npos) << *full;
  EXPECT_NE(full->find("status 1\nlisted"), std::string::npos) << "the folder keeps nothing\n"
                                                               << *full;

  // The package road beside a source on a disk with room for little more.
  const uintmax_t room = (fs::file_size(source_) + 8192) / 1024 + 1;
  const std::optional<std::string> package =
      withPrivateTmpfs(mounted, "size=" + std::to_string(room) + "k",
                       "cp " + quoted(source_) + " " + quoted(mounted / "source.pdf") + " && " +
                           ARDIX_PATH + " -convertToIDML " + quoted(mounted / "source.pdf") +
                           "; echo status $?; ls -A " + quoted(mounted) + "; echo listed");
  ASSERT_TRUE(package);
  EXPECT_NE(package->find("No space left on device"), std::string::npos) << *package;
  EXPECT_NE(package->find("status 1\nsource.pdf\nlisted"), std::string::npos)
      << "no folder of the package is left\n"
      << *package;
}

}  // namespace
