// Draws PDFs made here with the platform's PDF canvas through dsrender at 72
// dpi and compares each shape's centre with what pdftoppm draws of the same
// file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/canvas/PDFCanvas.h"
#include "platform/imageio/BitmapImage.h"
#include "platform/imageio/ImageCodecs.h"

namespace {

using ardix::platform::BitmapImage;
using ardix::platform::CanvasBlendMode;
using ardix::platform::CanvasColor;
using ardix::platform::CanvasPath;
using ardix::platform::PDFCanvas;

struct Probe {
  const char *name;
  double x, y;  // page points
};

// The shapes of the test page and a point inside each.
const Probe kProbes[] = {
    {"filled rectangle", 110, 90},
    {"stroked rectangle's fill", 310, 90},
    {"stroked rectangle's left edge", 250, 90},
    {"oval", 490, 95},
    {"image, red quarter", 80, 230},
    {"image, green quarter", 140, 230},
    {"image, blue quarter", 80, 290},
    {"image, yellow quarter", 140, 290},
    {"half-opaque fill", 310, 260},
    {"multiply, first alone", 440, 220},
    {"multiply, overlap", 495, 275},
    {"multiply, second alone", 550, 330},
    {"rotated rectangle", 150, 500},
    {"empty page", 400, 650},
};

bool makeTestPDF(const std::string &path) {
  auto canvas = PDFCanvas::CreateFile(path);
  if (!canvas || !canvas->beginPage(612, 792)) return false;
  canvas->setFillColor({0.1, 0.3, 0.9, 1});
  canvas->fillRect({50, 50, 120, 80});
  canvas->setFillColor({0.2, 0.7, 0.3, 1});
  canvas->setStrokeColor({0, 0, 0, 1});
  canvas->setLineWidth(10);
  CanvasPath framed;
  framed.addRect({250, 50, 120, 80});
  canvas->fillPath(framed);
  canvas->strokePath(framed);
  canvas->setFillColor({1, 0.5, 0, 1});
  CanvasPath oval;
  oval.addEllipse({420, 50, 140, 90});
  canvas->fillPath(oval);
  // 16 x 16 pixels in four single-coloured quarters.
  BitmapImage image;
  ardix::platform::AllocateImage(&image, 16, 16);
  const uint8_t quarters[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      const uint8_t *colour = quarters[(row / 8) * 2 + column / 8];
      for (int channel = 0; channel < 4; ++channel) image.row(row)[4 * column + channel] = colour[channel];
    }
  }
  canvas->drawImage(image, {50, 200, 120, 120});
  canvas->setFillColor({0, 0, 1, 0.5});
  canvas->fillRect({250, 200, 120, 120});
  canvas->setFillColor({1, 1, 0, 1});
  canvas->fillRect({420, 200, 100, 100});
  canvas->saveState();
  canvas->setBlendMode(CanvasBlendMode::multiply);
  canvas->setFillColor({0, 1, 1, 1});
  canvas->fillRect({470, 250, 100, 100});
  canvas->restoreState();
  canvas->saveState();
  canvas->translate(150, 500);
  canvas->rotate(M_PI / 6);
  canvas->setFillColor({0.5, 0.1, 0.6, 1});
  canvas->fillRect({-60, -30, 120, 60});
  canvas->restoreState();
  return canvas->finish();
}

std::vector<uint8_t> fileBytes(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool readPNG(const std::string &path, BitmapImage *image) {
  const std::vector<uint8_t> bytes = fileBytes(path);
  return !bytes.empty() && ardix::platform::DecodePNG(bytes.data(), bytes.size(), image);
}

// The mean colour of the 8 x 8 pixels around a point, over white.
std::vector<double> meanAt(const BitmapImage &image, double x, double y) {
  std::vector<double> sum(3, 0);
  const int left = static_cast<int>(x) - 4;
  const int top = static_cast<int>(y) - 4;
  for (int row = top; row < top + 8; ++row) {
    for (int column = left; column < left + 8; ++column) {
      const uint8_t *pixel = image.row(row) + 4 * column;
      const double alpha = pixel[3] / 255.0;
      for (int channel = 0; channel < 3; ++channel) sum[channel] += pixel[channel] * alpha + 255 * (1 - alpha);
    }
  }
  for (double &value : sum) value /= 64;
  return sum;
}

TEST(DSRender, ShapesMatchPoppler) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("dsrender_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string pdf = (folder / "shapes.pdf").string();
  ASSERT_TRUE(makeTestPDF(pdf));
  const std::string ours = (folder / "ours.png").string();
  const std::string theirs = (folder / "poppler").string();
  ASSERT_EQ(std::system((std::string(DSRENDER_PATH) + " '" + pdf + "' --dpi 72 -o '" + ours + "' 2>/dev/null").c_str()), 0);
  ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + theirs + "'").c_str()), 0);
  BitmapImage mine, reference;
  ASSERT_TRUE(readPNG(ours, &mine));
  ASSERT_TRUE(readPNG(theirs + ".png", &reference));
  ASSERT_EQ(mine.width, reference.width);
  ASSERT_EQ(mine.height, reference.height);
  for (const Probe &probe : kProbes) {
    const std::vector<double> a = meanAt(mine, probe.x, probe.y);
    const std::vector<double> b = meanAt(reference, probe.x, probe.y);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(a[channel], b[channel], 10) << probe.name << ", channel " << channel;
    }
  }
  const std::vector<double> blank = meanAt(mine, 400, 650);
  for (double value : blank) EXPECT_GE(value, 250) << "the page is white";
  // Kept for a look when the test failed.
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

TEST(DSRender, RejectsBadArguments) {
  const std::string tool = DSRENDER_PATH;
  EXPECT_NE(std::system((tool + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_NE(std::system((tool + " x.pdf -o out.txt >/dev/null 2>&1").c_str()), 0);
  EXPECT_NE(std::system((tool + " x.pdf --page 0 -o out.png >/dev/null 2>&1").c_str()), 0);
  EXPECT_NE(std::system((tool + " x.pdf --page 1 --all-pages -o out.png >/dev/null 2>&1").c_str()), 0);
  EXPECT_NE(std::system((tool + " /nonexistent/file.pdf -o /tmp/dsrender_none.png >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
