// Plain TIFF files read without libtiff give the pixels libtiff's RGBA
// reading gives, straight and premultiplied; other files are left to it.

#include "platform/imageio/PlainTIFF.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/imageio/BitmapContext.h"
#include "platform/imageio/CairoImageSurface.h"
#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/ImageDecoder.h"
#include "platform/imageio/ImageDestination.h"

namespace ardix::platform {
namespace {

// Recipes are written as positional aggregates, so the order of the fields matters: a new one
// belongs at the end, with a default that leaves the existing recipes as they are. The name serves
// the failure traces and never reaches the file.
struct FileRecipe {
  const char *name;
  uint16_t photometric;
  uint16_t samples;
  // 0 none, else the ExtraSamples value.
  uint16_t extra = 0;
  // Sets the byte order of the header, the directory and the colour map; samples of 8 bits or
  // fewer are the same bytes either way.
  bool bigEndian = false;
  uint32_t rowsPerStrip = 0;  // 0: one strip
  uint16_t bits = 8;
  uint16_t compression = COMPRESSION_NONE;
  // With false the colour map holds plain 0 to 255 values in its 16-bit entries, which libtiff
  // recognises by no entry reaching 256 and takes as 8-bit colours.
  bool wideColorMap = true;
};

// A 256 x 256 image whose first sample runs through every value along a
// row and whose last sample runs through every value down the columns, so
// that every pair of colour and alpha (or colour and black) occurs.
std::vector<uint8_t> MakeFile(const FileRecipe &recipe) {
  // The process id keeps test processes running side by side apart. Within one process the path is
  // the same for each call, so calls must follow one another, as they do here.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("ardix-plain-" + std::to_string(::getpid()) + ".tif"))
                               .string();
  constexpr uint32_t kSide = 256;
  // In libtiff's mode string the b after w means big-endian, not binary, and l means
  // little-endian.
  TIFF *tiff = TIFFOpen(path.c_str(), recipe.bigEndian ? "wb" : "wl");
  EXPECT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kSide);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kSide);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, recipe.bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, recipe.samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, recipe.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, recipe.compression);
  // Strips need not divide the image evenly: 10 rows a strip give 25 full strips and a last one of
  // 6 rows.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, recipe.rowsPerStrip != 0 ? recipe.rowsPerStrip : kSide);
  // EXTRASAMPLE_UNSPECIFIED is itself 0, so a recipe with that value gets its additional sample
  // but no ExtraSamples field.
  if (recipe.extra != 0) {
    uint16_t extra[] = {recipe.extra};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  // Three planes of 256 entries, red then green then blue, as the field stores them; TIFFSetField
  // takes a pointer to the start of each.
  std::vector<uint16_t> map(3 * 256);
  if (recipe.photometric == PHOTOMETRIC_PALETTE) {
    for (uint32_t index = 0; index < 256; ++index) {
      // 37 is odd, so index * 37 modulo 256 also takes each value once, in a scattered order: a
      // mixed-up channel or index gives a different colour.
      const uint32_t values[3] = {index, 255 - index, (index * 37) & 0xFF};
      // Wide entries are the value times 257, less 100 at odd indexes, so the reduction to 8 bits
      // also meets values that are no multiple of 257. Index 1 has red 1 and stores 157; index 255
      // has green 0, and the subtraction wraps to 65436 in 16 bits.
      for (int c = 0; c < 3; ++c)
        map[c * 256 + index] = static_cast<uint16_t>(
            recipe.wideColorMap ? values[c] * 257 - (index & 1) * 100 : values[c]);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
  }
  // 256 pixels fill whole bytes at any depth used here: 32 bytes for bilevel, 512 for 16-bit grey,
  // 768 for 8-bit RGB.
  const uint32_t rowBytes = kSide * recipe.samples * recipe.bits / 8;
  std::vector<uint8_t> row(rowBytes);
  for (uint32_t y = 0; y < kSide; ++y) {
    // Counts bytes, not samples, so the pattern matches samples only at 8 bits. In RGB row 10,
    // bytes 6, 7 and 8 are pixel 2 and get 2, 2 * 7 + 50 + 10 = 74 and 10. A bilevel row is simply
    // the bytes 0 to 31.
    for (uint32_t x = 0; x < rowBytes; ++x) {
      const uint32_t sample = x % recipe.samples;
      const uint32_t pixel = x / recipe.samples;
      uint32_t value = (pixel * 7 + sample * 50 + y) & 0xFF;
      if (sample == 0) value = pixel;
      // The check for more than one sample keeps a single-sample row running along x; without it
      // the sample would be first and last at once and each row would be one flat value.
      if (sample + 1 == recipe.samples && recipe.samples > 1) value = y;
      row[x] = static_cast<uint8_t>(value);
    }
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
    // function that returns one. Rows go in ascending order, which libtiff needs for compressed
    // strips.
    EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
  }
  // Closing flushes the last strip and writes the directory, so the file can be read back only
  // after this.
  TIFFClose(tiff);
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  std::remove(path.c_str());
  return bytes;
}

// Calls each(offset) for every entry of a little-endian file's
// directory.
template <typename Each>
void ForEachEntry(const std::vector<uint8_t> &bytes, Each each) {
  // Puts the bytes together by hand, so the result doesn't depend on the host's byte order or on
  // alignment.
  auto u32 = [&](size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
  };
  // Header bytes 4 to 7 hold the directory's offset. There a 16-bit count comes first, then 12
  // bytes an entry: tag (2), type (2), count (4), value or offset (4). With the directory at 1000
  // the entries start at 1002, 1014 and so on. No offset is checked, so callers must pass a whole
  // file.
  const uint32_t directory = u32(4);
  const uint32_t entries = bytes[directory] | bytes[directory + 1] << 8;
  for (uint32_t index = 0; index < entries; ++index) each(directory + 2 + index * 12);
}

// Writes the low byte first and drops anything above 16 bits. It overwrites in place, so the
// vector must already reach past at + 1.
void Put16(std::vector<uint8_t> *bytes, size_t at, uint32_t value) {
  (*bytes)[at] = static_cast<uint8_t>(value);
  (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Low half first, to match: 0x12345 becomes the bytes 45 23 01 00.
void Put32(std::vector<uint8_t> *bytes, size_t at, uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

// A little-endian file with one more field of a single inline value (or a
// field's type and value replaced), the directory rewritten at the end.
std::vector<uint8_t> WithField(const std::vector<uint8_t> &bytes, uint16_t tag, uint16_t type,
                               uint32_t count, uint32_t value) {
  std::vector<std::array<uint8_t, 12>> entries;
  ForEachEntry(bytes, [&](size_t at) {
    std::array<uint8_t, 12> entry;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 12, entry.begin());
    // Dropping an entry with the same tag is what makes this a replacement; otherwise the
    // directory would hold the tag twice.
    if ((entry[0] | entry[1] << 8) != tag) entries.push_back(entry);
  });
  std::array<uint8_t, 12> added = {};
  std::vector<uint8_t> scratch(12);
  Put16(&scratch, 0, tag);
  Put16(&scratch, 2, type);
  Put32(&scratch, 4, count);
  // Type 3 is SHORT, whose single value sits in the first two of the four value bytes; the other
  // two stay zero from the vector's initialisation.
  if (type == 3) {
    Put16(&scratch, 8, value);
  } else {
    Put32(&scratch, 8, value);
  }
  std::copy(scratch.begin(), scratch.end(), added.begin());
  entries.push_back(added);
  // TIFF wants directory entries in ascending tag order, so the new entry must not just stay at
  // the end, or the file would differ from the plain one in more than the field.
  std::sort(entries.begin(), entries.end(),
            [](const auto &a, const auto &b) { return (a[0] | a[1] << 8) < (b[0] | b[1] << 8); });
  // The original bytes stay where they are, old directory included, so the offsets in the copied
  // entries still hold. Padding to an even size comes first because TIFF places a directory on a
  // word boundary.
  std::vector<uint8_t> out = bytes;
  while (out.size() % 2 != 0) out.push_back(0);
  const auto directory = static_cast<uint32_t>(out.size());
  Put32(&out, 4, directory);
  // Count, entries and the 4-byte offset of a next directory. The resize fills with zeros and
  // nothing overwrites those last four bytes, so the chain ends here.
  out.resize(out.size() + 2 + entries.size() * 12 + 4);
  Put16(&out, directory, static_cast<uint32_t>(entries.size()));
  for (size_t index = 0; index < entries.size(); ++index)
    std::copy(entries[index].begin(), entries[index].end(),
              out.begin() + static_cast<std::ptrdiff_t>(directory + 2 + index * 12));
  return out;
}

// A palette file whose colour map holds the same values as LONG, one of
// them above 16 bits.
std::vector<uint8_t> WithLongColorMap(const std::vector<uint8_t> &bytes) {
  std::vector<uint8_t> out = bytes;
  const auto map = static_cast<uint32_t>(out.size());
  // Walks the unchanged input while the copy is grown and patched, so a reallocation of the copy
  // can't disturb the walk. A file without a colour map comes back as it was.
  ForEachEntry(bytes, [&](size_t at) {
    if ((bytes[at] | bytes[at + 1] << 8) != 320) return;
    const uint32_t from =
        bytes[at + 8] | bytes[at + 9] << 8 | bytes[at + 10] << 16 | uint32_t{bytes[at + 11]} << 24;
    // 768 is 3 planes of 256 colours; at 4 bytes each, the new map adds 3072 bytes at the end of
    // the file.
    out.resize(map + 768 * 4);
    for (uint32_t index = 0; index < 768; ++index)
      Put32(&out, map + index * 4, bytes[from + index * 2] | bytes[from + index * 2 + 1] << 8);
    Put32(&out, map, 0x12345);
    // The entry's type becomes LONG and its offset moves to the new map. Its count of 768 is of
    // values, not bytes, and stays right.
    Put16(&out, at + 2, 4);
    Put32(&out, at + 8, map);
  });
  return out;
}

// The reference for the comparisons. It calls libtiff's path by name because DecodeImage reads
// plain files itself, and comparing with that would test the direct reader against itself.
std::optional<BitmapImage> ThroughLibtiff(const std::vector<uint8_t> &bytes) {
  BitmapImage image;
  if (!DecodeTIFFThroughLibtiff(bytes.data(), bytes.size(), &image)) return std::nullopt;
  return image;
}

TEST(PlainTIFF, ReadsTheLayoutsAsLibtiffDoes) {
  const FileRecipe recipes[] = {
      {"grey", PHOTOMETRIC_MINISBLACK, 1},
      {"grey, big-endian, strips of 10 rows", PHOTOMETRIC_MINISBLACK, 1, 0, true, 10},
      {"inverted grey", PHOTOMETRIC_MINISWHITE, 1},
      {"grey, associated alpha", PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_ASSOCALPHA},
      {"grey, unassociated alpha, big-endian", PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_UNASSALPHA,
       true},
      {"inverted grey, associated alpha", PHOTOMETRIC_MINISWHITE, 2, EXTRASAMPLE_ASSOCALPHA},
      {"bilevel", PHOTOMETRIC_MINISWHITE, 1, 0, false, 0, 1},
      {"bilevel, min-is-black, strips of 9 rows", PHOTOMETRIC_MINISBLACK, 1, 0, true, 9, 1},
      {"RGB", PHOTOMETRIC_RGB, 3},
      {"RGB, big-endian, strips of 7 rows", PHOTOMETRIC_RGB, 3, 0, true, 7},
      {"RGB, associated alpha", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_ASSOCALPHA},
      {"RGB, unassociated alpha", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNASSALPHA, true},
      {"CMYK", PHOTOMETRIC_SEPARATED, 4},
      {"palette, 16-bit map", PHOTOMETRIC_PALETTE, 1},
      {"palette, 8-bit map", PHOTOMETRIC_PALETTE, 1, 0, false, 0, 8, COMPRESSION_NONE, false},
  };
  for (const FileRecipe &recipe : recipes) {
    SCOPED_TRACE(recipe.name);
    const std::vector<uint8_t> bytes = MakeFile(recipe);
    std::optional<BitmapImage> decoded = ThroughLibtiff(bytes);
    ASSERT_TRUE(decoded);
    // DecodeImage reads these files itself.
    std::optional<BitmapImage> direct = DecodeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->pixels, decoded->pixels);
    // MakeFile writes no resolution fields, so this compares what the two paths report when a file
    // has none.
    EXPECT_EQ(direct->horizontalResolution, decoded->horizontalResolution);
    PlainTIFF tiff;
    // The samples pointer leads into bytes, so bytes has to stay alive and unchanged while rows
    // are read from tiff.
    ASSERT_TRUE(ReadPlainTIFF(bytes.data(), bytes.size(), &tiff));
    ASSERT_EQ(tiff.width, decoded->width);
    ASSERT_EQ(tiff.height, decoded->height);

    CairoImageSurface surface(*decoded);
    ASSERT_NE(surface.surface(), nullptr);
    // Cairo asks for a flush before a surface's memory is read directly, so that pending drawing
    // has reached it.
    cairo_surface_flush(surface.surface());
    const uint8_t *data = cairo_image_surface_get_data(surface.surface());
    // Rows are stepped by cairo's stride, which it may pad beyond width * 4.
    const int stride = cairo_image_surface_get_stride(surface.surface());
    std::vector<uint8_t> straight(static_cast<size_t>(tiff.width) * 4);
    std::vector<uint32_t> premultiplied(static_cast<size_t>(tiff.width));
    int mismatches = 0;
    // Both loops stop at five mismatches; a systematic error would otherwise report up to 65536
    // pixels for each recipe.
    for (int32_t y = 0; y < tiff.height && mismatches < 5; ++y) {
      PlainTIFFRowRGBA(tiff, y, straight.data());
      PlainTIFFRowPremultiplied(tiff, y, premultiplied.data());
      const auto *cairoRow =
          reinterpret_cast<const uint32_t *>(data + static_cast<size_t>(y) * stride);
      for (int32_t x = 0; x < tiff.width && mismatches < 5; ++x) {
        const uint8_t *expected = decoded->row(y) + x * 4;
        const uint8_t *actual = straight.data() + x * 4;
        // A pixel passes only if its straight bytes and its premultiplied word both agree, so an
        // error in either row function shows here.
        if (std::equal(expected, expected + 4, actual) && cairoRow[x] == premultiplied[x]) continue;
        ++mismatches;
        ADD_FAILURE() << "pixel " << x << ", " << y << ": RGBA " << int{actual[0]} << " "
                      << int{actual[1]} << " " << int{actual[2]} << " " << int{actual[3]} << " for "
                      << int{expected[0]} << " " << int{expected[1]} << " " << int{expected[2]}
                      << " " << int{expected[3]} << ", ARGB " << std::hex << premultiplied[x]
                      << " for " << cairoRow[x];
      }
    }
  }
}

TEST(PlainTIFF, OtherLayoutsAndDamagedFilesAreLeftToLibtiff) {
  const FileRecipe others[] = {
      {"LZW", PHOTOMETRIC_RGB, 3, 0, false, 0, 8, COMPRESSION_LZW},
      {"16-bit grey", PHOTOMETRIC_MINISBLACK, 1, 0, false, 0, 16},
      {"grey with an unspecified extra sample", PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_UNSPECIFIED},
      {"RGB with an unspecified extra sample", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNSPECIFIED},
      {"2-bit grey", PHOTOMETRIC_MINISWHITE, 1, 0, false, 0, 2},
  };
  for (const FileRecipe &recipe : others) {
    SCOPED_TRACE(recipe.name);
    const std::vector<uint8_t> bytes = MakeFile(recipe);
    PlainTIFF tiff;
    EXPECT_FALSE(ReadPlainTIFF(bytes.data(), bytes.size(), &tiff));
  }
  // Fields that change what libtiff reads, and field types it does not
  // take, added to a plain file's directory.
  struct Field {
    const char *what;
    uint16_t tag;
    // TIFF's type codes: 3 is SHORT, 4 is LONG.
    uint16_t type;
    uint32_t count;
    uint32_t value;
  } fields[] = {
      {"bits in reverse order", 266, 3, 1, 2},
      {"tile width and length beside the strips", 322, 3, 1, 16},
      {"bits per sample as LONG", 258, 4, 1, 8},
      {"an unknown private field", 0x9C40, 3, 1, 0},
  };
  // Little-endian by the recipe's default, as WithField and ForEachEntry need.
  const std::vector<uint8_t> plain = MakeFile({"RGB", PHOTOMETRIC_RGB, 3});
  for (const Field &field : fields) {
    SCOPED_TRACE(field.what);
    // The plain RGB file already has a bits-per-sample field, so that case replaces its type and
    // keeps the value 8; only the type can then be the ground for refusal.
    std::vector<uint8_t> bytes = WithField(plain, field.tag, field.type, field.count, field.value);
    // A tiled layout needs both dimensions, so the length, tag 323, joins the width.
    if (field.tag == 322) bytes = WithField(bytes, 323, 3, 1, 16);
    PlainTIFF tiff;
    EXPECT_FALSE(ReadPlainTIFF(bytes.data(), bytes.size(), &tiff));
  }
  // libtiff drops a colour map of LONG values, whose entries could exceed
  // 16 bits.
  std::vector<uint8_t> palette = MakeFile({"palette", PHOTOMETRIC_PALETTE, 1});
  PlainTIFF tiff;
  // The unmodified palette file must be accepted first; only then does the refusal below say
  // something about the LONG map.
  ASSERT_TRUE(ReadPlainTIFF(palette.data(), palette.size(), &tiff));
  palette = WithLongColorMap(palette);
  EXPECT_FALSE(ReadPlainTIFF(palette.data(), palette.size(), &tiff));

  // A file cut short anywhere is read without going past its end (the
  // sanitizers watch) and refused unless all its samples remain.
  const std::vector<uint8_t> whole = MakeFile({"RGB", PHOTOMETRIC_RGB, 3, 0, true, 64});
  int accepted = 0;
  // Goes byte by byte through the first 512 lengths and the last 599, where header and directory
  // data get cut at each possible place, and in steps of 997 through the samples between. The
  // whole length itself is not tried.
  for (size_t length = 0; length < whole.size();
       length += length < 512 || length + 600 > whole.size() ? 1 : 997) {
    // A fresh vector of just this length, rather than a shorter length passed with the whole
    // buffer: a read past the cut then leaves the allocation and the sanitizers can see it.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    PlainTIFF tiff;
    if (!ReadPlainTIFF(cut.data(), cut.size(), &tiff)) continue;
    ++accepted;
    // 256 rows of 256 RGB pixels are 196608 bytes, and they must end at or before the cut.
    EXPECT_LE(tiff.samples + size_t{256} * 256 * 3, cut.data() + cut.size()) << length;
  }
  // The byte-by-byte tail has at most 599 lengths, so accepting all of those still passes, while
  // accepting cuts at large does not.
  EXPECT_LT(accepted, 600);
}

// The context draws a plain file exactly as it draws the decoded image,
// scaled, shifted by fractions and at one pixel per sample, with alpha.
TEST(PlainTIFF, DrawingAFileMatchesDrawingItsDecodedImage) {
  const std::vector<uint8_t> files[] = {
      MakeFile({"RGB", PHOTOMETRIC_RGB, 3}),
      MakeFile({"RGB, unassociated alpha", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNASSALPHA}),
  };
  struct Rectangle {
    // In order: one canvas pixel per sample, a reduction, fractional edges that narrow the image
    // but stretch its height, and one that starts 20 columns left of the canvas.
    double x, y, width, height;
  } rectangles[] = {{0, 0, 256, 256}, {3, 5, 123, 97}, {0.5, 10.25, 200, 300}, {-20, 7, 90, 60}};
  for (const std::vector<uint8_t> &bytes : files) {
    std::optional<BitmapImage> decoded = ThroughLibtiff(bytes);
    ASSERT_TRUE(decoded);
    auto byFile = BitmapContext::Create(300, 320);
    auto byImage = BitmapContext::Create(300, 320);
    for (const Rectangle &r : rectangles) {
      // Both canvases go back to white before each rectangle, so a difference belongs to the
      // rectangle named in the message and not to an earlier one.
      byFile->fillRect(0, 0, 300, 320, RGBColor{1, 1, 1});
      byImage->fillRect(0, 0, 300, 320, RGBColor{1, 1, 1});
      ASSERT_TRUE(byFile->drawImageFile(bytes.data(), bytes.size(), r.x, r.y, r.width, r.height));
      byImage->drawImage(*decoded, r.x, r.y, r.width, r.height);
      EXPECT_EQ(byFile->image().pixels, byImage->image().pixels) << r.x << " " << r.y;
    }
  }
  auto context = BitmapContext::Create(4, 4);
  // Starts like a little-endian TIFF but ends after 6 bytes, inside the 8-byte header.
  const uint8_t junk[] = {'I', 'I', '*', 0, 1, 2};
  EXPECT_FALSE(context->drawImageFile(junk, sizeof junk, 0, 0, 4, 4));
}

// Files drawn together, at once where they may be, give the canvas that
// drawing their decoded images one over the other gives: tiles that meet,
// overlap by a column, leave gaps or run off the canvas, and layouts left
// to one-by-one drawing (alpha, fractional rectangles, compressed files,
// boxes holding more than two canvases' pixels).
TEST(PlainTIFF, FilesDrawnTogetherMatchImagesDrawnInTurn) {
  const std::vector<uint8_t> rgb = MakeFile({"RGB", PHOTOMETRIC_RGB, 3});
  const std::vector<uint8_t> grey = MakeFile({"grey", PHOTOMETRIC_MINISBLACK, 1, 0, true, 9});
  const std::vector<uint8_t> cmyk = MakeFile({"CMYK", PHOTOMETRIC_SEPARATED, 4});
  const std::vector<uint8_t> alpha =
      MakeFile({"RGB, alpha", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_ASSOCALPHA});
  const std::vector<uint8_t> lzw =
      MakeFile({"LZW", PHOTOMETRIC_RGB, 3, 0, false, 0, 8, COMPRESSION_LZW});
  struct Tile {
    // Points at the vectors above, which outlive the layouts; the drawings built from them below
    // likewise carry only a pointer and a size.
    const std::vector<uint8_t> *file;
    double x, y, width, height;
  };
  struct Layout {
    const char *what;
    // The order is the painting order. Where tiles meet at a shared column or row, such as column
    // 244 in the first layout, the later tile must win.
    std::vector<Tile> tiles;
  } layouts[] = {
      {"side by side, one column shared", {{&rgb, 0, 0, 245, 198}, {&grey, 244, 0, 245, 198}}},
      {"stacked", {{&rgb, 0, 100, 300, 100}, {&cmyk, 0, 0, 300, 100}}},
      {"three with a gap and a shared row",
       {{&rgb, 0, 0, 100, 200}, {&cmyk, 120, 0, 100, 200}, {&grey, 0, 199, 300, 1}}},
      {"running off the canvas", {{&grey, -10, -5, 200, 120}, {&rgb, 150, 100, 200, 150}}},
      {"the same file twice, smaller than its pixels",
       {{&cmyk, 0, 0, 13, 7}, {&cmyk, 13, 0, 17, 7}}},
      {"a tile with alpha", {{&rgb, 0, 0, 150, 200}, {&alpha, 150, 0, 150, 200}}},
      {"a fractional rectangle", {{&rgb, 0, 0, 150.5, 200}, {&grey, 150, 0, 150, 200}}},
      {"a compressed file", {{&rgb, 0, 0, 150, 200}, {&lzw, 149, 0, 150, 200}}},
      {"more strips than threads, each canvas reused",
       {{&rgb, 0, 175, 300, 35},
        {&grey, 0, 140, 300, 35},
        {&cmyk, 0, 105, 300, 35},
        {&rgb, 0, 70, 300, 35},
        {&grey, 0, 35, 300, 35},
        {&cmyk, 0, 0, 300, 35},
        {&rgb, 20, 20, 40, 40}}},
      {"three over the whole canvas",
       {{&rgb, 0, 0, 300, 210}, {&grey, 0, 0, 300, 210}, {&cmyk, 0, 0, 300, 210}}},
  };
  for (const Layout &layout : layouts) {
    SCOPED_TRACE(layout.what);
    auto together = BitmapContext::Create(300, 210);
    auto inTurn = BitmapContext::Create(300, 210);
    together->fillRect(0, 0, 300, 210, RGBColor{1, 1, 1});
    inTurn->fillRect(0, 0, 300, 210, RGBColor{1, 1, 1});
    std::vector<ImageFileDrawing> drawings;
    for (const Tile &tile : layout.tiles) {
      drawings.push_back(
          {tile.file->data(), tile.file->size(), tile.x, tile.y, tile.width, tile.height});
      std::optional<BitmapImage> decoded = ThroughLibtiff(*tile.file);
      ASSERT_TRUE(decoded);
      inTurn->drawImage(*decoded, tile.x, tile.y, tile.width, tile.height);
    }
    // One call after the loop has gathered all the tiles, whereas inTurn was painted tile by tile.
    // Comparing whole canvases also catches paint that strays into the white gaps.
    together->drawImageFiles(drawings);
    EXPECT_EQ(together->image().pixels, inTurn->image().pixels);
  }
}

// The samples per pixel of a little-endian file.
uint32_t SamplesPerPixel(const std::vector<uint8_t> &bytes) {
  // Stays 0 if the file has no such field, which matches neither count the test expects.
  uint32_t samples = 0;
  ForEachEntry(bytes, [&](size_t at) {
    if ((bytes[at] | bytes[at + 1] << 8) == TIFFTAG_SAMPLESPERPIXEL)
      samples = bytes[at + 8] | bytes[at + 9] << 8;
  });
  return samples;
}

// Extracted pictures: an opaque image's TIFF has no alpha sample, one with
// a single translucent pixel keeps it; both read back as they were, and the
// image writers' options give the same file.
TEST(PlainTIFF, OpaqueImagesGoToTIFFWithoutAlpha) {
  auto bands = [](int32_t width, int32_t height) {
    BitmapImage image;
    EXPECT_TRUE(AllocateImage(&image, width, height));
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        uint8_t *pixel = image.row(y) + x * 4;
        // The factors keep each channel within a byte: at most 6 * 36 = 216, 4 * 50 = 200 and 2 *
        // 120 = 240.
        pixel[0] = static_cast<uint8_t>(x % 7 * 36);
        pixel[1] = static_cast<uint8_t>(y % 5 * 50);
        pixel[2] = static_cast<uint8_t>((x + y) % 3 * 120);
        pixel[3] = 255;
      }
    }
    return image;
  };
  BitmapImage translucent = bands(301, 257);
  // A single alpha byte, pixel 17 of row 200, one step below opaque: a scan for opacity that stops
  // early or tolerates near-opaque values would drop the alpha sample and fail the count of 4.
  translucent.row(200)[4 * 17 + 3] = 254;
  const std::pair<BitmapImage, uint32_t> cases[] = {
      {bands(301, 257), 3}, {bands(3000, 40), 3}, {translucent, 4}};
  for (const auto &[image, samples] : cases) {
    for (const bool lzw : {true, false}) {
      SCOPED_TRACE(std::to_string(image.width) + " lzw " + std::to_string(lzw));
      std::vector<uint8_t> encoded;
      ASSERT_TRUE(EncodeTIFFWithoutOpaqueAlpha(image, lzw, ImageResolution{150, 150}, &encoded));
      ASSERT_GT(encoded.size(), 8u);
      // SamplesPerPixel reads little-endian files only, so the byte order is checked before it is
      // called; the size check above it covers the header.
      ASSERT_EQ(encoded[0], 'I');
      EXPECT_EQ(SamplesPerPixel(encoded), samples);
      std::optional<BitmapImage> decoded = DecodeImage(encoded.data(), encoded.size());
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->pixels, image.pixels);
      ImageEncodeOptions options;
      options.format = ImageFileFormat::TIFF;
      options.lzwCompression = lzw;
      options.opaqueWithoutAlpha = true;
      options.resolution = ImageResolution{150, 150};
      std::vector<uint8_t> written;
      ASSERT_TRUE(EncodeImage(image, options, &written));
      EXPECT_EQ(written, encoded);
    }
  }
}

// A plain file encoded as a TIFF from its own rows is the file its decoded
// image encodes to; other files are left to decoding.
TEST(PlainTIFF, EncodingAFileMatchesEncodingItsDecodedImage) {
  const FileRecipe plain[] = {
      {"grey, big-endian, strips of 10 rows", PHOTOMETRIC_MINISBLACK, 1, 0, true, 10},
      {"inverted grey", PHOTOMETRIC_MINISWHITE, 1},
      {"grey, unassociated alpha", PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_UNASSALPHA},
      {"RGB", PHOTOMETRIC_RGB, 3},
      {"RGB, associated alpha", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_ASSOCALPHA},
      {"RGB, unassociated alpha", PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNASSALPHA, true},
      {"CMYK", PHOTOMETRIC_SEPARATED, 4},
      {"palette", PHOTOMETRIC_PALETTE, 1},
  };
  // Without a resolution and with unequal axes, so that one path swapping horizontal and vertical
  // would show.
  const std::optional<ImageResolution> resolutions[] = {std::nullopt, ImageResolution{300, 150}};
  for (const FileRecipe &recipe : plain) {
    SCOPED_TRACE(recipe.name);
    const std::vector<uint8_t> bytes = MakeFile(recipe);
    std::optional<BitmapImage> decoded = DecodeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded);
    for (const bool lzw : {true, false}) {
      for (const std::optional<ImageResolution> &resolution : resolutions) {
        std::vector<uint8_t> fromImage;
        std::vector<uint8_t> fromRows;
        ASSERT_TRUE(EncodeTIFFWithoutOpaqueAlpha(*decoded, lzw, resolution, &fromImage));
        // Two answers in one: an empty optional means the file is left to decoding, as the last
        // checks of this test expect, and the bool inside tells whether the encoding succeeded.
        // Hence the two separate checks.
        const std::optional<bool> made =
            EncodePlainTIFF(bytes.data(), bytes.size(), lzw, resolution, &fromRows);
        ASSERT_TRUE(made.has_value());
        EXPECT_TRUE(*made);
        // Compares inside EXPECT_TRUE, so a failure doesn't print the contents of two large files.
        EXPECT_TRUE(fromRows == fromImage) << "lzw " << lzw;
      }
    }
  }
  // A bilevel file stays bilevel: one bit a pixel, LZW when asked, the
  // same pixels.
  const FileRecipe bilevel[] = {
      {"bilevel", PHOTOMETRIC_MINISWHITE, 1, 0, false, 0, 1},
      {"bilevel, min-is-black", PHOTOMETRIC_MINISBLACK, 1, 0, true, 5, 1},
  };
  for (const FileRecipe &recipe : bilevel) {
    SCOPED_TRACE(recipe.name);
    const std::vector<uint8_t> bytes = MakeFile(recipe);
    std::optional<BitmapImage> decoded = ThroughLibtiff(bytes);
    ASSERT_TRUE(decoded);
    for (const bool lzw : {true, false}) {
      std::vector<uint8_t> encoded;
      const std::optional<bool> made =
          EncodePlainTIFF(bytes.data(), bytes.size(), lzw, ImageResolution{600, 600}, &encoded);
      ASSERT_TRUE(made.has_value());
      ASSERT_TRUE(*made);
      // Here the pixels are compared after rereading, not the bytes with an encoding of the
      // decoded image as above, because the output keeps one bit a pixel.
      std::optional<BitmapImage> reread = ThroughLibtiff(encoded);
      ASSERT_TRUE(reread);
      EXPECT_EQ(reread->pixels, decoded->pixels);
      EXPECT_EQ(reread->horizontalResolution, 600);
      uint16_t bits = 0;
      uint16_t compression = 0;
      uint16_t photometric = 0;
      // Reads the output as little-endian, also for the recipe whose input is big-endian. The
      // three fields hold one SHORT each, so the value lies in the entry itself.
      ForEachEntry(encoded, [&](size_t at) {
        const uint16_t tag = static_cast<uint16_t>(encoded[at] | encoded[at + 1] << 8);
        const uint16_t value = static_cast<uint16_t>(encoded[at + 8] | encoded[at + 9] << 8);
        if (tag == TIFFTAG_BITSPERSAMPLE) bits = value;
        if (tag == TIFFTAG_COMPRESSION) compression = value;
        if (tag == TIFFTAG_PHOTOMETRIC) photometric = value;
      });
      EXPECT_EQ(bits, 1);
      EXPECT_EQ(compression, lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
      // The photometric must carry over unchanged: min-is-black input isn't rewritten as
      // min-is-white with its bits flipped, even though the pixels would match.
      EXPECT_EQ(photometric, recipe.photometric);
    }
  }

  const std::vector<uint8_t> compressed =
      MakeFile({"LZW", PHOTOMETRIC_RGB, 3, 0, false, 0, 8, COMPRESSION_LZW});
  std::vector<uint8_t> file;
  EXPECT_FALSE(
      EncodePlainTIFF(compressed.data(), compressed.size(), true, std::nullopt, &file).has_value());
  const std::vector<uint8_t> whole = MakeFile({"RGB", PHOTOMETRIC_RGB, 3});
  // Half the file can't hold all 196608 sample bytes, so it must be turned down with an empty
  // optional rather than encoded in part.
  EXPECT_FALSE(
      EncodePlainTIFF(whole.data(), whole.size() / 2, true, std::nullopt, &file).has_value());
}

}  // namespace
}  // namespace ardix::platform
