#pragma once

// Test support for the page-drawing tools: the shapes their tests put on a
// test page, and the reading of drawn PNG pages back.
//
// The shapes: a filled
// rectangle, a framed rectangle with a 10 pt stroke, an oval and a 16 x 16
// image in four single-coloured quarters (red, green / blue, yellow) at
// (50, 200), 120 pt square.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/canvas/PDFCanvas.h"
#include "platform/imageio/BitmapImage.h"
#include "platform/imageio/ImageCodecs.h"

namespace ardix::testing {

inline void drawTestShapes(ardix::platform::PDFCanvas &canvas) {
  using ardix::platform::CanvasPath;
  canvas.setFillColor({0.1, 0.3, 0.9, 1});
  canvas.fillRect({50, 50, 120, 80});
  canvas.setFillColor({0.2, 0.7, 0.3, 1});
  canvas.setStrokeColor({0, 0, 0, 1});
  canvas.setLineWidth(10);
  CanvasPath framed;
  framed.addRect({250, 50, 120, 80});
  canvas.fillPath(framed);
  canvas.strokePath(framed);
  canvas.setFillColor({1, 0.5, 0, 1});
  CanvasPath oval;
  oval.addEllipse({420, 50, 140, 90});
  canvas.fillPath(oval);
  ardix::platform::BitmapImage image;
  ardix::platform::AllocateImage(&image, 16, 16);
  const uint8_t quarters[4][4] = {
      {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      const uint8_t *colour = quarters[(row / 8) * 2 + column / 8];
      for (int channel = 0; channel < 4; ++channel)
        image.row(row)[4 * column + channel] = colour[channel];
    }
  }
  canvas.drawImage(image, {50, 200, 120, 120});
}

// A PNG file decoded; false when it cannot be read.
inline bool readPNG(const std::string &path, ardix::platform::BitmapImage *image) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  return !bytes.empty() && ardix::platform::DecodePNG(bytes.data(), bytes.size(), image);
}

// The mean colour of the 8 x 8 pixels around a point, over white; pixels
// outside the image count as white.
inline std::vector<double> meanAt(const ardix::platform::BitmapImage &image, double x, double y) {
  std::vector<double> sum(3, 0);
  const int left = static_cast<int>(x) - 4;
  const int top = static_cast<int>(y) - 4;
  for (int row = top; row < top + 8; ++row) {
    for (int column = left; column < left + 8; ++column) {
      if (row < 0 || column < 0 || row >= image.height || column >= image.width) {
        for (double &value : sum) value += 255;
        continue;
      }
      const uint8_t *pixel = image.row(row) + 4 * column;
      const double alpha = pixel[3] / 255.0;
      for (int channel = 0; channel < 3; ++channel)
        sum[channel] += pixel[channel] * alpha + 255 * (1 - alpha);
    }
  }
  for (double &value : sum) value /= 64;
  return sum;
}

}  // namespace ardix::testing
