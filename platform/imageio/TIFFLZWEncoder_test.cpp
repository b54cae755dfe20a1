#include "platform/imageio/TIFFLZWEncoder.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/imageio/ImageCodecs.h"

namespace ardix::platform {
namespace {

using Painter = std::function<void(int32_t x, int32_t y, uint8_t *pixel)>;

BitmapImage Paint(int32_t width, int32_t height, const Painter &painter) {
  BitmapImage image;
  EXPECT_TRUE(AllocateImage(&image, width, height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) painter(x, y, image.row(y) + x * 4);
  }
  return image;
}

// Deterministic noise: every byte a new string, so tables fill and clear.
uint8_t Noise(uint32_t x, uint32_t y, uint32_t channel) {
  uint32_t value = x * 0x9E3779B1u ^ (y + 1) * 0x85EBCA6Bu ^ (channel + 7) * 0xC2B2AE35u;
  value ^= value >> 15;
  value *= 0x2C1B3C6Du;
  return static_cast<uint8_t>(value >> 24);
}

void Uniform(int32_t, int32_t, uint8_t *pixel) {
  pixel[0] = 200, pixel[1] = 10, pixel[2] = 90, pixel[3] = 255;
}

void Noisy(int32_t x, int32_t y, uint8_t *pixel) {
  for (uint32_t c = 0; c < 4; ++c) pixel[c] = Noise(x, y, c);
}

// One colour for the first part of each row, then bytes of four values:
// the compression ratio rises, then falls without filling the table, in
// rows long enough (one strip each) to be checked.
void UniformThenCoarseNoise(int32_t x, int32_t y, uint8_t *pixel) {
  if (x < 3000) {
    Uniform(x, y, pixel);
  } else {
    for (uint32_t c = 0; c < 4; ++c) pixel[c] = Noise(x, y, c) & 3;
  }
}

// Runs of a few colours with some noise: tables fill and widths grow.
void Photo(int32_t x, int32_t y, uint8_t *pixel) {
  const uint8_t grain = Noise(x / 3, y, 0) & 7;
  pixel[0] = static_cast<uint8_t>((x * 2 + y) / 16 * 5 + grain);
  pixel[1] = static_cast<uint8_t>((y * 3) / 8 * 7);
  pixel[2] = static_cast<uint8_t>(x * y / 64);
  pixel[3] = x % 97 == 0 ? 0 : 255;
}

// Bytes of 0 and 255 in runs of every length (a bilevel page's rows, grey
// or RGBA), broken now and then by another value: runs end inside, at and
// past the longest run the table holds, on both values.
void Runs(int32_t x, int32_t y, uint8_t *pixel) {
  for (uint32_t c = 0; c < 4; ++c) {
    const auto at = static_cast<uint32_t>(x) * 4 + c;
    const uint32_t stretch = 1 + (Noise(at / 97, y, 0) & 63) * (y % 3 == 0 ? 40 : 1);
    pixel[c] = at % 1999 == 5 ? 17 : (at / stretch) % 2 == 0 ? 255 : 0;
  }
}

// A stencil drawn as RGBA: a few colours repeating every pixel, alpha 0 or
// 255, so strings mostly follow the child seen last but often branch.
void Stencil(int32_t x, int32_t y, uint8_t *pixel) {
  const bool inside = (x / 5 + y / 3) % 3 != 0 && (x * x + y * y) % 7 != 0;
  if (!inside) {
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
  } else {
    pixel[0] = x % 2 == 0 ? 148 : 107, pixel[1] = 255, pixel[2] = 107, pixel[3] = 255;
  }
}

// Strips (six rows of 300 pixels) of noise, each the one before with its
// first byte changed: a strip looks up the pairs the table before it made,
// so any slot a clear left behind gives a wrong code. Then strips of the
// stencil and of one colour, each table made on what a larger one left.
void TablesOfEverySize(int32_t x, int32_t y, uint8_t *pixel) {
  if (y >= 36) {
    if (y / 6 % 2 == 0) return Stencil(x, y, pixel);
    return Uniform(x, y, pixel);
  }
  Noisy(x, y % 6, pixel);
  if (x == 0 && y % 6 == 0) pixel[0] = static_cast<uint8_t>(y);
}

// The strip encoder against libtiff's own row by row compression: the
// files must be the same byte for byte, whatever the strip layout, the
// table resets, the final code widths and the threads the strips are
// shared among.
TEST(TIFFLZWEncoder, WholeStripsGiveLibtiffsOwnFile) {
  struct Case {
    const char *name;
    int32_t width;
    int32_t height;
    Painter painter;
    bool resolution;
  };
  const Case cases[] = {
      {"one pixel", 1, 1, Uniform, false},
      {"odd sizes", 3, 7, Noisy, false},
      {"uniform, long strings", 64, 300, Uniform, false},
      {"noise, full tables", 300, 200, Noisy, true},
      {"photo-like, several strips", 517, 131, Photo, false},
      {"rows wider than a strip", 2100, 5, Photo, false},
      {"ratio falls inside one row", 8000, 3, UniformThenCoarseNoise, false},
      {"noise in wide rows", 3000, 2, Noisy, false},
      {"strips shared among threads", 700, 300, Photo, true},
      {"runs of strips past the window, the last run short", 1000, 457, Photo, false},
      {"fewer strips than threads", 20000, 3, Photo, false},
      {"runs of one byte value", 1275, 90, Runs, false},
      {"runs past full tables, one row a strip", 30000, 6, Runs, false},
      {"stencil as RGBA", 646, 200, Stencil, false},
      {"tables of every size, strip after strip", 300, 90, TablesOfEverySize, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const BitmapImage image = Paint(c.width, c.height, c.painter);
    std::optional<ImageResolution> resolution;
    if (c.resolution) resolution = ImageResolution{300, 150};
    std::vector<uint8_t> byStrips;
    std::vector<uint8_t> byRows;
    ASSERT_TRUE(EncodeTIFF(image, true, resolution, &byStrips));
    ASSERT_TRUE(EncodeTIFFByRows(image, true, resolution, &byRows));
    ASSERT_EQ(byStrips.size(), byRows.size());
    EXPECT_TRUE(byStrips == byRows);
    // Rows made when asked (on the helpers too) give the same file, and so
    // does the uncompressed file through them.
    const RGBARows rows{image.width, image.height, [&image](int32_t y, uint8_t *destination) {
                          std::memcpy(destination, image.row(y), image.width * size_t{4});
                        }};
    std::vector<uint8_t> byMadeRows;
    ASSERT_TRUE(EncodeTIFFRows(rows, true, resolution, &byMadeRows));
    EXPECT_TRUE(byMadeRows == byStrips);
    std::vector<uint8_t> plain;
    std::vector<uint8_t> plainByMadeRows;
    ASSERT_TRUE(EncodeTIFF(image, false, resolution, &plain));
    ASSERT_TRUE(EncodeTIFFRows(rows, false, resolution, &plainByMadeRows));
    EXPECT_TRUE(plain == plainByMadeRows);
  }
}

// Images encoded on several threads at once share the strip helpers: each
// file is still libtiff's own, and an image let go as soon as its file is
// made is never read by a helper that starts late.
TEST(TIFFLZWEncoder, ImagesEncodedAtOnceShareTheHelpers) {
  constexpr int kThreads = 4;
  constexpr int kImagesPerThread = 6;
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([thread, &failures] {
      for (int index = 0; index < kImagesPerThread; ++index) {
        std::vector<uint8_t> byStrips;
        std::vector<uint8_t> byRows;
        {
          const auto image = std::make_unique<BitmapImage>(
              Paint(300 + thread * 37 + index, 120 + index * 11, Photo));
          if (!EncodeTIFF(*image, true, std::nullopt, &byStrips) ||
              !EncodeTIFFByRows(*image, true, std::nullopt, &byRows)) {
            failures[thread] += "not encoded; ";
          }
        }
        if (byStrips != byRows)
          failures[thread] += "differs at image " + std::to_string(index) + "; ";
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  for (const std::string &failure : failures) EXPECT_EQ(failure, "");
}

// Single-row images of every width up to past a full table: the last code
// of a strip lands on each change of code width and on the full table.
TEST(TIFFLZWEncoder, EveryStripLengthUpToAFullTable) {
  for (int32_t seed = 0; seed < 4; ++seed) {
    const Painter painter = seed < 3 ? Painter(Noisy) : Painter(Runs);
    for (int32_t width = 1; width <= 1100; ++width) {
      const BitmapImage image = Paint(
          width, 1,
          [seed, &painter](int32_t x, int32_t y, uint8_t *pixel) { painter(x, y + seed, pixel); });
      std::vector<uint8_t> byStrips;
      std::vector<uint8_t> byRows;
      ASSERT_TRUE(EncodeTIFF(image, true, std::nullopt, &byStrips));
      ASSERT_TRUE(EncodeTIFFByRows(image, true, std::nullopt, &byRows));
      ASSERT_TRUE(byStrips == byRows) << "width " << width << ", seed " << seed;
    }
  }
}

}  // namespace
// Strips that repeat the one before (a plain background) have the codes
// libtiff makes of them, also where a different strip comes between.
TEST(TIFFLZWEncoder, RepeatedStripsKeepTheirCodes) {
  for (const int32_t width : {4096, 700, 3}) {
    const BitmapImage image = Paint(width, 60, [](int32_t x, int32_t y, uint8_t *pixel) {
      if (y % 20 < 12) {
        pixel[0] = pixel[1] = pixel[2] = 153;
        pixel[3] = 255;
      } else {
        Noisy(x, y, pixel);
      }
    });
    std::vector<uint8_t> byStrips;
    std::vector<uint8_t> byRows;
    ASSERT_TRUE(EncodeTIFF(image, true, std::nullopt, &byStrips));
    ASSERT_TRUE(EncodeTIFFByRows(image, true, std::nullopt, &byRows));
    EXPECT_TRUE(byStrips == byRows) << "width " << width;
  }
  // One encoder given the same strip again, then another, then the first.
  TIFFLZWEncoder encoder;
  const std::vector<uint8_t> plain(5000, 7);
  std::vector<uint8_t> other(5000);
  for (size_t index = 0; index < other.size(); ++index)
    other[index] = static_cast<uint8_t>(index * 31 % 251);
  std::vector<uint8_t> first, again, between, last;
  encoder.encodeStrip(plain.data(), plain.size(), &first);
  encoder.encodeStrip(plain.data(), plain.size(), &again);
  encoder.encodeStrip(other.data(), other.size(), &between);
  encoder.encodeStrip(plain.data(), plain.size(), &last);
  EXPECT_EQ(again, first);
  EXPECT_NE(between, first);
  EXPECT_EQ(last, first);
  TIFFLZWEncoder fresh;
  std::vector<uint8_t> alone;
  fresh.encodeStrip(other.data(), other.size(), &alone);
  EXPECT_EQ(between, alone);
}

// Decodes one strip the way a TIFF reader does (codes most significant bit
// first, the width one bit wider as soon as the next code made would need
// it), recording the width of its last code and where tables were cleared.
struct DecodedStrip {
  bool ok = false;
  std::vector<uint8_t> bytes;
  int endWidth = 0;
  // Clears written because the table was full.
  int fullTableClears = 0;
};

DecodedStrip DecodeLZW(const std::vector<uint8_t> &encoded) {
  DecodedStrip decoded;
  size_t bitPosition = 0;
  auto read = [&](int width, uint32_t *code) {
    if (bitPosition + width > encoded.size() * 8) return false;
    *code = 0;
    for (int bit = 0; bit < width; ++bit, ++bitPosition)
      *code = *code << 1 | ((encoded[bitPosition / 8] >> (7 - bitPosition % 8)) & 1);
    return true;
  };
  std::vector<std::vector<uint8_t>> table;
  std::vector<uint8_t> previous;
  uint32_t codesRead = 0;  // since the last clear
  while (true) {
    const uint32_t made = 258 + codesRead;
    const int width = made >= 2048 ? 12 : made >= 1024 ? 11 : made >= 512 ? 10 : 9;
    uint32_t code = 0;
    if (made > 4094 || !read(width, &code)) return decoded;
    if (code == 257) {
      decoded.endWidth = width;
      decoded.ok = bitPosition + 8 > encoded.size() * 8;
      return decoded;
    }
    if (code == 256) {
      if (made == 4094) ++decoded.fullTableClears;
      table.assign(256, {});
      for (uint32_t value = 0; value < 256; ++value) table[value] = {static_cast<uint8_t>(value)};
      table.resize(258);
      previous.clear();
      codesRead = 0;
      continue;
    }
    if (table.empty()) return decoded;  // codes before the first clear
    std::vector<uint8_t> string;
    if (code < table.size() && (code >= 258 || code < 256)) {
      string = table[code];
    } else if (code == table.size() && !previous.empty()) {
      string = previous;
      string.push_back(previous[0]);
    } else {
      return decoded;
    }
    if (!previous.empty()) {
      std::vector<uint8_t> entry = previous;
      entry.push_back(string[0]);
      table.push_back(std::move(entry));
    }
    decoded.bytes.insert(decoded.bytes.end(), string.begin(), string.end());
    previous = std::move(string);
    ++codesRead;
  }
}

uint64_t Fingerprint(const std::vector<uint8_t> &bytes) {
  uint64_t hash = 0xCBF29CE484222325u;
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001B3u;
  return hash;
}

std::vector<uint8_t> NoiseBytes(size_t length) {
  std::vector<uint8_t> bytes(length);
  uint32_t state = 7 * 2654435761u + 1;
  for (uint8_t &byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

// Strips whose last code lands just before and after each change of code
// width, one that fills its table exactly, and one that fills several,
// against the bytes known to be libtiff's (the tiny ones spelled out, the
// rest by fingerprint), each decoded back to its input by a reader's rules.
TEST(TIFFLZWEncoder, CodeWidthAndFullTableEdgesKeepTheirBytes) {
  struct Tiny {
    std::vector<uint8_t> input;
    std::vector<uint8_t> encoded;
  };
  const Tiny tiny[] = {
      {{}, {0x80, 0x80}},
      {{0x41}, {0x80, 0x10, 0x60, 0x20}},
      {{0x41, 0x41}, {0x80, 0x10, 0x48, 0x30, 0x10}},
      {{0x41, 0x42}, {0x80, 0x10, 0x48, 0x50, 0x10}},
  };
  TIFFLZWEncoder encoder;
  std::vector<uint8_t> encoded;
  for (const Tiny &t : tiny) {
    encoder.encodeStrip(t.input.data(), t.input.size(), &encoded);
    EXPECT_EQ(encoded, t.encoded) << t.input.size() << " bytes";
  }
  struct Noisy {
    size_t length;
    size_t encodedSize;
    uint64_t fingerprint;
    int endWidth;
    int fullTableClears;
  };
  // Each width change and the full table, with the strip ending on the
  // code before it and on the code that makes it (3947: the last code fills
  // the table, so a clear comes before the end code).
  const Noisy noisy[] = {
      {254, 287, 0xF658B92B64A8FCACu, 9, 0},    {255, 289, 0x754345759BC741B4u, 10, 0},
      {769, 927, 0x1D5CF75955171C8Cu, 10, 0},   {770, 929, 0xEEA34DE88A8C9D8Fu, 11, 0},
      {1816, 2335, 0xA7491CEAFBAF34C7u, 11, 0}, {1817, 2337, 0x86BA9C36567B9440u, 12, 0},
      {3946, 5404, 0x0130668F4CC97F1Cu, 12, 0}, {3947, 5407, 0x7F7C92E1E0523DE3u, 9, 1},
      {3948, 5407, 0xE133F5BF9955362Fu, 9, 1},  {20000, 27337, 0x39D6C7B94FB0BBE5u, 10, 5},
  };
  for (const Noisy &n : noisy) {
    SCOPED_TRACE(std::to_string(n.length) + " bytes of noise");
    const std::vector<uint8_t> input = NoiseBytes(n.length);
    encoder.encodeStrip(input.data(), input.size(), &encoded);
    EXPECT_EQ(encoded.size(), n.encodedSize);
    EXPECT_EQ(Fingerprint(encoded), n.fingerprint);
    const DecodedStrip decoded = DecodeLZW(encoded);
    ASSERT_TRUE(decoded.ok);
    EXPECT_TRUE(decoded.bytes == input);
    EXPECT_EQ(decoded.endWidth, n.endWidth);
    EXPECT_EQ(decoded.fullTableClears, n.fullTableClears);
  }
}

// One strip of bytes as libtiff's own LZW codec writes and reads it: the
// strip is the one row of an 8-bit grey image, written through a file.
class LibtiffStrip {
 public:
  LibtiffStrip()
      : path_((std::filesystem::temp_directory_path() /
               ("ardix-lzw-" + std::to_string(::getpid()) + ".tif"))
                  .string()) {}
  ~LibtiffStrip() { std::remove(path_.c_str()); }

  // libtiff's codes for bytes (at least one), read from where the file
  // says its strip is.
  std::vector<uint8_t> encode(const std::vector<uint8_t> &bytes) const {
    if (TIFF *tiff = open("w", bytes.size())) {
      EXPECT_EQ(TIFFWriteScanline(tiff, const_cast<uint8_t *>(bytes.data()), 0, 0), 1);
      TIFFClose(tiff);
    }
    uint64_t offset = 0;
    uint64_t size = 0;
    if (TIFF *tiff = TIFFOpen(path_.c_str(), "r")) {
      uint64_t *offsets = nullptr;
      uint64_t *sizes = nullptr;
      if (TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets) == 1 &&
          TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &sizes) == 1) {
        offset = offsets[0];
        size = sizes[0];
      }
      TIFFClose(tiff);
    }
    std::ifstream file(path_, std::ios::binary);
    const std::vector<uint8_t> whole{std::istreambuf_iterator<char>(file), {}};
    EXPECT_GT(size, 0u);
    EXPECT_LE(offset + size, whole.size());
    if (size == 0 || offset + size > whole.size()) return {};
    return {whole.begin() + static_cast<std::ptrdiff_t>(offset),
            whole.begin() + static_cast<std::ptrdiff_t>(offset + size)};
  }

  // The length bytes libtiff decodes from codes.
  std::vector<uint8_t> decode(const std::vector<uint8_t> &codes, size_t length) const {
    std::vector<uint8_t> bytes;
    if (TIFF *tiff = open("w", length)) {
      const auto size = static_cast<tmsize_t>(codes.size());
      EXPECT_EQ(TIFFWriteRawStrip(tiff, 0, const_cast<uint8_t *>(codes.data()), size), size);
      TIFFClose(tiff);
    }
    if (TIFF *tiff = TIFFOpen(path_.c_str(), "r")) {
      bytes.resize(length);
      const auto size = static_cast<tmsize_t>(length);
      EXPECT_EQ(TIFFReadEncodedStrip(tiff, 0, bytes.data(), size), size);
      TIFFClose(tiff);
    }
    return bytes;
  }

 private:
  TIFF *open(const char *mode, size_t width) const {
    TIFF *tiff = TIFFOpen(path_.c_str(), mode);
    EXPECT_NE(tiff, nullptr);
    if (tiff == nullptr) return nullptr;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    return tiff;
  }

  std::string path_;
};

// Strip contents of every kind a picture gives, as bytes at index of a
// strip of length bytes.
using Content = std::function<uint8_t(size_t index, size_t length)>;

struct NamedContent {
  const char *name;
  Content byte;
};

const NamedContent kContents[] = {
    {"noise", [](size_t index, size_t) { return Noise(static_cast<uint32_t>(index), 3, 1); }},
    {"flat", [](size_t, size_t) -> uint8_t { return 0xFF; }},
    {"grey gradient",
     [](size_t index, size_t length) {
       return static_cast<uint8_t>(index * 255 / std::max<size_t>(1, length - 1));
     }},
    // 24-bit pixels: a gradient in red, flat green, fine grain in blue.
    {"RGB gradient",
     [](size_t index, size_t) {
       const size_t pixel = index / 3;
       switch (index % 3) {
         case 0:
           return static_cast<uint8_t>(pixel / 5);
         case 1:
           return uint8_t{128};
         default:
           return static_cast<uint8_t>(Noise(static_cast<uint32_t>(pixel), 0, 2) & 3);
       }
     }},
    // 32-bit pixels: one colour, opaque, in stretches between noise.
    {"RGBA colour and noise",
     [](size_t index, size_t) {
       const size_t pixel = index / 4;
       if (index % 4 == 3) return uint8_t{255};
       if (pixel / 61 % 3 == 2) return Noise(static_cast<uint32_t>(pixel), 1, index % 4);
       return static_cast<uint8_t>(40 + 70 * (index % 4));
     }},
    // 1-bit rows: white and black runs of every length, edges within bytes.
    {"bilevel",
     [](size_t index, size_t) -> uint8_t {
       const uint32_t stretch = 1 + (Noise(static_cast<uint32_t>(index / 211), 5, 0) & 127);
       if (index % 173 == 17) return 0x0F;
       return (index / stretch) % 2 == 0 ? 0x00 : 0xFF;
     }},
    // One run to the end: runs matched up to the strip's last bytes.
    {"run to the end",
     [](size_t index, size_t length) -> uint8_t {
       return index + 40 < length && index % 9 == 0 ? 0x11 : 0x00;
     }},
};

std::vector<uint8_t> MakeStrip(const Content &content, size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t index = 0; index < length; ++index) bytes[index] = content(index, length);
  return bytes;
}

// Every kind of content, at lengths around the changes of code width (for
// noise, which makes a code a byte: 254/255, 769/770, 1816/1817), the full
// table (3946 to 3948), the eight-byte words runs are counted in, and long
// enough for several tables and ratio checks: the strip's codes are
// libtiff's, and libtiff decodes them back to the strip.
TEST(TIFFLZWEncoder, EveryContentAndLengthGivesLibtiffsCodes) {
  const size_t lengths[] = {1,    2,    7,    8,    9,    15,    16,    17,    63,
                            254,  255,  256,  769,  770,  1816,  1817,  3946,  3947,
                            3948, 4096, 8191, 8200, 9999, 10001, 20000, 40963, 100000};
  const LibtiffStrip libtiff;
  TIFFLZWEncoder encoder;
  std::vector<uint8_t> codes;
  for (const NamedContent &content : kContents) {
    for (const size_t length : lengths) {
      SCOPED_TRACE(std::string(content.name) + ", " + std::to_string(length) + " bytes");
      const std::vector<uint8_t> strip = MakeStrip(content.byte, length);
      encoder.encodeStrip(strip.data(), strip.size(), &codes);
      const std::vector<uint8_t> expected = libtiff.encode(strip);
      ASSERT_EQ(codes.size(), expected.size());
      EXPECT_TRUE(codes == expected);
      EXPECT_TRUE(libtiff.decode(codes, length) == strip);
    }
  }
}

// One encoder given strips in turn: equal strips one after another, equal
// content at another length, a strip that differs from the one before only
// in its last byte, and large tables followed by small ones. Each strip's
// codes are libtiff's, whatever came before.
TEST(TIFFLZWEncoder, StripsInTurnDependOnlyOnThemselves) {
  struct Step {
    size_t content;
    size_t length;
    bool lastByteChanged;
  };
  const Step steps[] = {
      {0, 20000, false}, {0, 20000, false}, {0, 20000, true},  {0, 19999, false}, {1, 5000, false},
      {1, 5000, false},  {1, 4999, false},  {5, 30000, false}, {5, 30000, true},  {6, 300, false},
      {3, 12000, false}, {3, 12000, false}, {4, 777, false},   {0, 40000, false}, {2, 3, false},
      {2, 3, false},     {6, 70000, false}, {1, 1, false},     {0, 1, false},
  };
  const LibtiffStrip libtiff;
  TIFFLZWEncoder encoder;
  std::vector<uint8_t> codes;
  for (size_t index = 0; index < std::size(steps); ++index) {
    const Step &step = steps[index];
    SCOPED_TRACE("step " + std::to_string(index));
    std::vector<uint8_t> strip = MakeStrip(kContents[step.content].byte, step.length);
    if (step.lastByteChanged) strip.back() ^= 0x5A;
    encoder.encodeStrip(strip.data(), strip.size(), &codes);
    EXPECT_TRUE(codes == libtiff.encode(strip));
  }
}

// An image with fewer pixels than its size says, or without rows, gives no
// file on either path, and no byte past its pixels is read.
TEST(TIFFLZWEncoder, ShortOrEmptyImagesGiveNoFile) {
  BitmapImage shortImage = Paint(4, 3, Uniform);
  shortImage.pixels.resize(shortImage.pixels.size() - 4);
  BitmapImage noRows = Paint(4, 1, Uniform);
  noRows.height = 0;
  BitmapImage negative = Paint(4, 1, Uniform);
  negative.width = -4;
  for (const BitmapImage *image : {&shortImage, &noRows, &negative}) {
    for (const bool lzw : {true, false}) {
      std::vector<uint8_t> file;
      EXPECT_FALSE(EncodeTIFF(*image, lzw, std::nullopt, &file))
          << image->width << "x" << image->height;
      EXPECT_FALSE(EncodeTIFFByRows(*image, lzw, std::nullopt, &file));
    }
  }
}

// The layout of an uncompressed file, with the pixels put in place, is the
// file EncodeTIFF writes: one strip or many, with or without a resolution.
TEST(TIFFLZWEncoder, UncompressedLayoutAroundThePixelsIsEncodeTIFFsFile) {
  struct Size {
    int32_t width;
    int32_t height;
  } sizes[] = {{1, 1}, {1, 9000}, {37, 1}, {612, 792}, {3000, 700}};
  for (const Size &size : sizes) {
    for (const bool withResolution : {false, true}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
      const std::optional<ImageResolution> resolution =
          withResolution ? std::optional<ImageResolution>(ImageResolution{72, 72}) : std::nullopt;
      const BitmapImage image = Paint(size.width, size.height, Noisy);
      std::vector<uint8_t> encoded;
      ASSERT_TRUE(EncodeTIFF(image, false, resolution, &encoded));
      TIFFLayout layout;
      ASSERT_TRUE(UncompressedTIFFLayout(size.width, size.height, resolution, &layout));
      ASSERT_EQ(layout.length, encoded.size());
      std::vector<uint8_t> file(layout.before);
      file.insert(file.end(), image.pixels.begin(), image.pixels.end());
      file.insert(file.end(), layout.after.begin(), layout.after.end());
      EXPECT_EQ(layout.pixelOffset, layout.before.size());
      EXPECT_TRUE(file == encoded);
    }
  }
  TIFFLayout layout;
  EXPECT_FALSE(UncompressedTIFFLayout(0, 5, std::nullopt, &layout));
  EXPECT_FALSE(UncompressedTIFFLayout(5, -1, std::nullopt, &layout));
  EXPECT_FALSE(UncompressedTIFFLayout(1 << 20, 1 << 20, std::nullopt, &layout));
}

}  // namespace ardix::platform
