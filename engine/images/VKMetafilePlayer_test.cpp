#include "engine/images/VKMetafilePlayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/foundation/images/VKMetafileHeader.h"
#include "engine/images/VKImageDecoding.h"
#include "platform/canvas/ImageCanvas.h"

using ardix::platform::BitmapImage;
using ardix::platform::ImageCanvas;

namespace {

// Little-endian byte builders for metafiles made in the tests.
struct Bytes {
  std::vector<uint8_t> data;
  void u16(uint32_t value) {
    data.push_back(static_cast<uint8_t>(value));
    data.push_back(static_cast<uint8_t>(value >> 8));
  }
  void u32(uint32_t value) {
    u16(value & 0xFFFF);
    u16(value >> 16);
  }
  void f32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    u32(bits);
  }
};

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kBlack = 0;

// A WMF record: its size in words, the function, the 16-bit parameters.
void wmfRecord(Bytes &out, uint16_t function, std::initializer_list<int> parameters) {
  out.u32(static_cast<uint32_t>(3 + parameters.size()));
  out.u16(function);
  for (int value : parameters) out.u16(static_cast<uint16_t>(value));
}

void wmfBrush(Bytes &out, uint32_t colour) {
  wmfRecord(out, 0x02FC, {0, static_cast<int>(colour & 0xFFFF), static_cast<int>(colour >> 16), 0});
}

// A placeable WMF of a 100 x 100 point box (72 units per inch) whose window
// is 1000 x 1000 units: red square top left, blue ellipse bottom right, a
// green triangle top right, and a black band along the bottom clipped to
// the left half.
std::vector<uint8_t> sampleWMF() {
  Bytes out;
  out.u32(0x9AC6CDD7);
  out.u16(0);
  for (int value : {0, 0, 100, 100}) out.u16(static_cast<uint16_t>(value));
  out.u16(72);
  out.u32(0);
  out.u16(0);
  // The header: disk metafile, 9 words, version 3, size, 4 objects.
  for (int value : {2, 9, 0x0300, 0, 0, 4, 0, 0, 0}) out.u16(static_cast<uint16_t>(value));
  wmfRecord(out, 0x020B, {0, 0});           // SETWINDOWORG y, x
  wmfRecord(out, 0x020C, {1000, 1000});     // SETWINDOWEXT y, x
  wmfRecord(out, 0x02FA, {5, 0, 0, 0, 0});  // a null pen
  wmfRecord(out, 0x012D, {0});
  wmfBrush(out, kRed);  // object 1
  wmfRecord(out, 0x012D, {1});
  wmfRecord(out, 0x041B, {500, 500, 100, 100});  // RECTANGLE bottom, right, top, left
  wmfBrush(out, kBlue);                          // object 2
  wmfRecord(out, 0x012D, {2});
  wmfRecord(out, 0x01F0, {1});                   // the red brush deleted; slot 1 free
  wmfRecord(out, 0x0418, {900, 900, 600, 600});  // ELLIPSE
  wmfBrush(out, kGreen);                         // takes slot 1 again
  wmfRecord(out, 0x012D, {1});
  wmfRecord(out, 0x0324, {3, 600, 100, 950, 100, 950, 450});  // POLYGON
  wmfRecord(out, 0x001E, {});                                 // SAVEDC
  wmfRecord(out, 0x0416, {1000, 500, 0, 0});  // INTERSECTCLIPRECT bottom, right, top, left
  wmfBrush(out, kBlack);
  wmfRecord(out, 0x012D, {3});
  wmfRecord(out, 0x041B, {1000, 1000, 920, 0});
  wmfRecord(out, 0x0127, {0xFFFF});  // RESTOREDC -1
  wmfRecord(out, 0x0000, {});
  return out.data;
}

// An EMF record: type, size, the 32-bit values.
void emfRecord(Bytes &out, uint32_t type, std::initializer_list<uint32_t> values) {
  out.u32(type);
  out.u32(static_cast<uint32_t>(8 + values.size() * 4));
  for (uint32_t value : values) out.u32(value);
}

// An EMF whose frame is 100 x 100 device pixels (1000 pixels over 254 mm):
// red square top left, then through a world transform moved by (50, 50) a
// blue square bottom right, and a green triangle filled from a path.
std::vector<uint8_t> sampleEMF() {
  Bytes out;
  out.u32(1);  // EMR_HEADER
  out.u32(88);
  for (uint32_t value : {0u, 0u, 99u, 99u}) out.u32(value);      // bounds
  for (uint32_t value : {0u, 0u, 2540u, 2540u}) out.u32(value);  // frame, 0.01 mm
  out.u32(0x464D4520);
  out.u32(0x10000);
  out.u32(0);  // bytes, set below
  out.u32(0);  // records
  out.u16(3);
  out.u16(0);
  out.u32(0);
  out.u32(0);
  out.u32(0);
  for (uint32_t value : {1000u, 1000u, 254u, 254u}) out.u32(value);  // device, millimetres
  emfRecord(out, 37, {0x80000008});                                  // SELECTOBJECT NULL_PEN
  emfRecord(out, 39, {1, 0, kRed, 0});                               // CREATEBRUSHINDIRECT
  emfRecord(out, 37, {1});
  emfRecord(out, 43, {10, 10, 50, 50});  // RECTANGLE
  out.u32(35);                           // SETWORLDTRANSFORM
  out.u32(32);
  for (float value : {1.0f, 0.0f, 0.0f, 1.0f, 50.0f, 50.0f}) out.f32(value);
  emfRecord(out, 39, {2, 0, kBlue, 0});
  emfRecord(out, 37, {2});
  emfRecord(out, 43, {10, 10, 40, 40});
  emfRecord(out, 36, {0, 0, 0, 0, 0, 0, 1});  // MODIFYWORLDTRANSFORM identity
  emfRecord(out, 39, {3, 0, kGreen, 0});
  emfRecord(out, 37, {3});
  emfRecord(out, 59, {});  // BEGINPATH
  // POLYGON16: bounds, count, points (x, y as 16-bit pairs).
  emfRecord(out, 86, {60, 5, 95, 40, 3, (10u << 16) | 60, (10u << 16) | 95, (45u << 16) | 95});
  emfRecord(out, 60, {});               // ENDPATH
  emfRecord(out, 62, {60, 5, 95, 40});  // FILLPATH
  emfRecord(out, 14, {0, 16, 20});      // EOF
  const auto size = static_cast<uint32_t>(out.data.size());
  for (int shift = 0; shift < 4; ++shift)
    out.data[48 + shift] = static_cast<uint8_t>(size >> (8 * shift));
  return out.data;
}

struct Drawn {
  bool played = false;
  BitmapImage image;
};

Drawn draw(const std::vector<uint8_t> &bytes, size_t length) {
  auto canvas = ImageCanvas::Create(100, 100, ardix::platform::CanvasColor{1, 1, 1, 1});
  Drawn drawn;
  drawn.played =
      VKDrawMetafile(*canvas, bytes.data(), static_cast<int64_t>(length), {0, 0, 100, 100});
  drawn.image = canvas->image();
  return drawn;
}

uint32_t pixel(const BitmapImage &image, int x, int y) {
  const uint8_t *p = image.row(y) + x * 4;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace

TEST(MetafilePlayerTest, KindsAndSizesFromTheHeaders) {
  const std::vector<uint8_t> wmf = sampleWMF(), emf = sampleEMF();
  EXPECT_EQ(VKMetafileKindOf(wmf.data(), static_cast<int64_t>(wmf.size())), VKMetafileKind::wmf);
  // The same metafile without its placeable header.
  EXPECT_EQ(VKMetafileKindOf(wmf.data() + 22, static_cast<int64_t>(wmf.size() - 22)),
            VKMetafileKind::wmf);
  EXPECT_EQ(VKMetafileKindOf(emf.data(), static_cast<int64_t>(emf.size())), VKMetafileKind::emf);
  EXPECT_EQ(VKMetafileKindOf(emf.data(), 43), VKMetafileKind::none);
  const uint8_t png[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  EXPECT_EQ(VKMetafileKindOf(png, sizeof png), VKMetafileKind::none);

  double width = 0, height = 0;
  ASSERT_TRUE(VKMetafileSize(wmf.data(), static_cast<int64_t>(wmf.size()), &width, &height));
  EXPECT_DOUBLE_EQ(width, 100);
  EXPECT_DOUBLE_EQ(height, 100);
  // Without the placeable header: the window extent at 1440 units per inch.
  ASSERT_TRUE(
      VKMetafileSize(wmf.data() + 22, static_cast<int64_t>(wmf.size() - 22), &width, &height));
  EXPECT_DOUBLE_EQ(width, 50);
  ASSERT_TRUE(VKMetafileSize(emf.data(), static_cast<int64_t>(emf.size()), &width, &height));
  EXPECT_NEAR(width, 72, 1e-9);  // 25.4 mm
  EXPECT_NEAR(height, 72, 1e-9);
}

TEST(MetafilePlayerTest, WMFRecordsDrawThroughTheWindowIntoTheTarget) {
  const std::vector<uint8_t> wmf = sampleWMF();
  const Drawn drawn = draw(wmf, wmf.size());
  ASSERT_TRUE(drawn.played);
  struct Case {
    int x, y;
    uint32_t colour;
  };
  const Case cases[] = {
      {30, 30, kRed},   {75, 75, kBlue},  {61, 61, kWhite},  // outside the ellipse's curve
      {90, 20, kGreen}, {65, 40, kWhite},                    // beside the triangle's slope
      {25, 96, kBlack}, {75, 96, kWhite},                    // the band clipped to the left half
      {5, 5, kWhite},
  };
  for (const Case &test : cases)
    EXPECT_EQ(pixel(drawn.image, test.x, test.y), test.colour) << test.x << ", " << test.y;
}

TEST(MetafilePlayerTest, EMFRecordsDrawWithWorldTransformsAndPaths) {
  const std::vector<uint8_t> emf = sampleEMF();
  const Drawn drawn = draw(emf, emf.size());
  ASSERT_TRUE(drawn.played);
  EXPECT_EQ(pixel(drawn.image, 30, 30), kRed);
  EXPECT_EQ(pixel(drawn.image, 75, 75), kBlue);
  EXPECT_EQ(pixel(drawn.image, 90, 15), kGreen);
  EXPECT_EQ(pixel(drawn.image, 65, 40), kWhite);
  EXPECT_EQ(pixel(drawn.image, 5, 95), kWhite);
}

TEST(MetafilePlayerTest, MetafilesDecodeIntoPicturesOfTheirSize) {
  const std::vector<uint8_t> wmf = sampleWMF();
  VKDecodedImage image;
  ASSERT_TRUE(VKDecodeMetafile(wmf.data(), static_cast<int64_t>(wmf.size()), &image));
  EXPECT_DOUBLE_EQ(image.width, 100);
  EXPECT_EQ(image.bitmap.width, 400);  // four pixels a point
  EXPECT_TRUE(image.hasAlpha);         // the background stays clear
  const uint8_t *red = image.bitmap.row(120) + 120 * 4;
  EXPECT_EQ(red[0], 255);
  EXPECT_EQ(red[3], 255);
  const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
  EXPECT_FALSE(VKDecodeMetafile(jpeg, sizeof jpeg, &image));
}

// Text: a font record, the text colour and TEXTOUT at the window's (100,
// 100), its top there; a font of an absurd size draws nothing.
TEST(MetafilePlayerTest, WMFTextDrawsInItsFontAndColour) {
  for (const int height : {-200, -30000}) {
    Bytes out;
    out.u32(0x9AC6CDD7);
    out.u16(0);
    for (int value : {0, 0, 100, 100}) out.u16(static_cast<uint16_t>(value));
    out.u16(72);
    out.u32(0);
    out.u16(0);
    for (int value : {2, 9, 0x0300, 0, 0, 1, 0, 0, 0}) out.u16(static_cast<uint16_t>(value));
    wmfRecord(out, 0x020B, {0, 0});
    wmfRecord(out, 0x020C, {1000, 1000});
    // CREATEFONTINDIRECT: height, width, escapement, orientation, weight,
    // italic/underline, strike/charset, precisions, quality/pitch, face.
    std::vector<int> font = {height, 0, 0, 0, 700, 0, 0, 0, 0};
    const char face[] = "DejaVu Sans";
    for (size_t at = 0; at < 32; at += 2) {
      const int low = at < sizeof face ? face[at] : 0;
      const int high = at + 1 < sizeof face ? face[at + 1] : 0;
      font.push_back(low | (high << 8));
    }
    out.u32(static_cast<uint32_t>(3 + font.size()));
    out.u16(0x02FB);
    for (int value : font) out.u16(static_cast<uint16_t>(value));
    wmfRecord(out, 0x012D, {0});
    wmfRecord(out, 0x0209, {static_cast<int>(kBlue & 0xFFFF), static_cast<int>(kBlue >> 16)});
    wmfRecord(out, 0x0521, {2, 'H' | ('I' << 8), 100, 100});  // TEXTOUT "HI" at y 100, x 100
    wmfRecord(out, 0x0000, {});
    const Drawn drawn = draw(out.data, out.data.size());
    ASSERT_TRUE(drawn.played);
    int blue = 0, dark = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 100; ++x) {
        const uint32_t colour = pixel(drawn.image, x, y);
        if (colour == kBlue) ++blue;
        if (colour != kWhite) {
          ++dark;
          EXPECT_GE(x, 9);  // right of the text's start, below its top
          EXPECT_GE(y, 9);
        }
      }
    }
    if (height == -200) {
      EXPECT_GT(blue, 10) << "the letters in the text colour";
    } else {
      EXPECT_EQ(dark, 0);
    }
  }
}

// Every shortened copy, and copies with counts made huge, play without
// reading outside their bytes (the sanitizers watch) and draw no more than
// their whole records.
TEST(MetafilePlayerTest, CutAndDamagedMetafilesStayInsideTheirBytes) {
  for (const std::vector<uint8_t> &sample : {sampleWMF(), sampleEMF()}) {
    for (size_t length = 0; length < sample.size(); ++length) {
      std::vector<uint8_t> cut(sample.begin(),
                               sample.begin() + static_cast<std::ptrdiff_t>(length));
      draw(cut, cut.size());
    }
    for (size_t at = 0; at + 1 < sample.size(); ++at) {
      std::vector<uint8_t> damaged = sample;
      damaged[at] = 0xFF;
      damaged[at + 1] = 0x7F;
      draw(damaged, damaged.size());
    }
  }
  const std::vector<uint8_t> wmf = sampleWMF();
  EXPECT_FALSE(draw(wmf, 3).played);
}
