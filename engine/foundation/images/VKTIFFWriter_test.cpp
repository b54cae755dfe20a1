/*
 * Checks the writer by parsing its output again with small big-endian helpers and, where tiffinfo
 * is installed, by having libtiff read the whole file. Most tests go through one helper that runs
 * set-up, header and reservation in order and fills the image with a single byte value. The
 * expected sizes, offsets and entry counts are worked out by hand, so a change to the header
 * layout shows up here. The palette test writes the same image in both byte orders and compares
 * them field by field.
 */
#include "engine/foundation/images/VKTIFFWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::TemporaryDirectory;

// Takes sizes up to 4 bytes, as many as the result holds, and does not check the offset against
// the data length.
uint32_t BigEndian(const VKData *data, int64_t offset, int size) {
  uint32_t value = 0;
  for (int index = 0; index < size; ++index) value = (value << 8) | data->bytes()[offset + index];
  return value;
}

struct FoundEntry {
  uint32_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;
  bool present = false;
};

// The entry for tag in the directory at offset 8; SHORT values are read
// from the first two bytes of the value field.
FoundEntry EntryFor(const VKData *data, uint16_t tag) {
  FoundEntry found;
  uint32_t count = BigEndian(data, 8, 2);
  for (uint32_t index = 0; index < count; ++index) {
    int64_t entry = 10 + 12 * int64_t{index};
    if (BigEndian(data, entry, 2) != tag) continue;
    found.type = BigEndian(data, entry + 2, 2);
    found.count = BigEndian(data, entry + 4, 4);
    // With a count above 1, a SHORT entry holds two packed values or an offset, so all four bytes
    // are taken.
    found.value = found.type == 3 && found.count == 1 ? BigEndian(data, entry + 8, 2)
                                                      : BigEndian(data, entry + 8, 4);
    found.present = true;
  }
  return found;
}

// Whether libtiff's tiffinfo reads the whole file, data included, without
// a complaint; true when tiffinfo is not installed.
bool TiffinfoAccepts(const VKData *data, std::string *complaint) {
  // The check passes here without having looked at the data, so on such a machine the explicit
  // expectations are what remains.
  if (std::system("command -v tiffinfo >/dev/null 2>&1") != 0) return true;
  TemporaryDirectory folder;
  std::string path = (folder.path() / "image.tif").string();
  {
    // The inner scope closes the file, and so writes out its buffer, before tiffinfo opens it.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(data->bytes()), data->length());
  }
  std::string messages = (folder.path() / "messages").string();
  std::string command = "tiffinfo -D '" + path + "' >/dev/null 2>'" + messages + "'";
  int status = std::system(command.c_str());
  std::ifstream file(messages);
  complaint->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // The exit status is not enough: warnings go to the error stream, so that must be empty too.
  return status == 0 && complaint->empty();
}

struct Written {
  VKRef<VKData> data;
  int32_t imageOffset = 0;
};

// Takes the state by value, so the caller's copy gets no output and can be used again. If set-up
// refuses the image, remaining stays 0, the loop does not run and the data is null.
Written Write(VKTIFFWriterState state, int labFlag, uint8_t fill) {
  VKTIFFSetUpDirectory(&state, labFlag);
  VKTIFFWriteHeader(&state);
  VKTIFFReserveImageData(&state);
  while (state.remaining > 0) VKTIFFPutByte(&state, fill);
  // The copied reference keeps the output alive after the local state is gone.
  return {state.output, state.imageOffset};
}

TEST(VKTIFFWriter, LaysOutAGreyImage) {
  VKTIFFWriterState state;
  state.width = 3;
  state.height = 2;
  state.colorMode = kVKTIFFModeGray;
  state.bitsPerSample = 8;
  state.xResolution = 300;
  state.yResolution = 300;
  Written written = Write(state, 0, 0x80);
  const VKData *data = written.data.get();
  ASSERT_NE(data, nullptr);
  const uint8_t header[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 15};
  // The length is passed explicitly because the header contains zero bytes, which would otherwise
  // end the strings early.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(data->bytes()), 10),
            std::string(reinterpret_cast<const char *>(header), 10));
  // Header, count, 15 entries, next offset, two rationals, "Norvane".
  EXPECT_EQ(written.imageOffset, 14 + 12 * 15 + 8 + 8 + 8);
  // The directory's offset was computed in advance while imageOffset was measured at the
  // reservation, so their equality shows that the header filled exactly the planned space.
  EXPECT_EQ(EntryFor(data, 273).value, static_cast<uint32_t>(written.imageOffset));
  EXPECT_EQ(EntryFor(data, 279).value, 6u);
  EXPECT_EQ(data->length(), written.imageOffset + 6);
  EXPECT_EQ(EntryFor(data, 258).value, 8u);
  // One sample per pixel, so no planar configuration entry is written.
  EXPECT_FALSE(EntryFor(data, 284).present);
  uint32_t software = EntryFor(data, 305).value;
  // Building the string without a length also relies on the terminating zero being in the file.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(data->bytes()) + software), "Norvane");
  std::string complaint;
  EXPECT_TRUE(TiffinfoAccepts(data, &complaint)) << complaint;
}

TEST(VKTIFFWriter, WritesEveryModeAsItsHeaderSays) {
  VKRef<VKData> profile = VKRef<VKData>::adopt(new VKData("profile!", 8));
  VKRef<VKData> resources = VKRef<VKData>::adopt(new VKData("8BIM", 4));
  // The expected entries are the 15 fixed ones plus the optional ones: grey with alpha adds planar
  // configuration and extra samples for 17, indexed adds the colour map for 16, and CMYK with both
  // blocks adds three for 18.
  struct Case {
    const char *name;
    int32_t mode;
    int32_t bits;
    int32_t extraSamples;
    int labFlag;
    bool extras;
    int32_t entries;
    uint32_t photometric;
    uint32_t samples;
    uint32_t imageBytes;
  };
  // The image is 10 x 5 pixels, so one-bit rows take 2 bytes, and the 16-bit cases double their
  // 8-bit size.
  const Case cases[] = {
      {"bitmap", kVKTIFFModeBitmap, 1, 0, 0, false, 15, 0, 1, 2 * 5},
      {"grey 1 bit", kVKTIFFModeGray, 1, 0, 0, false, 15, 1, 1, 2 * 5},
      {"grey 16 bit", kVKTIFFModeGray, 16, 0, 0, false, 15, 1, 1, 10 * 5 * 2},
      {"grey with alpha", kVKTIFFModeGray, 8, 1, 0, false, 17, 1, 2, 20 * 5},
      {"RGB", kVKTIFFModeRGB, 8, 0, 0, false, 16, 2, 3, 30 * 5},
      {"RGB with alpha", kVKTIFFModeRGB, 8, 1, 0, false, 17, 2, 4, 40 * 5},
      {"RGB 16 bit", kVKTIFFModeRGB, 16, 0, 0, false, 16, 2, 3, 30 * 5 * 2},
      {"CMYK", kVKTIFFModeCMYK, 8, 0, 0, false, 16, 5, 4, 40 * 5},
      {"indexed", kVKTIFFModeIndexed, 8, 0, 0, false, 16, 3, 1, 10 * 5},
      {"Lab", kVKTIFFModeLab, 8, 0, 1, false, 16, 8, 3, 30 * 5},
      {"Lab as RGB", kVKTIFFModeLab, 8, 0, 0, false, 16, 2, 3, 30 * 5},
      {"CMYK with profile and resources", kVKTIFFModeCMYK, 8, 0, 0, true, 18, 5, 4, 40 * 5},
  };
  for (const Case &test : cases) {
    VKTIFFWriterState state;
    state.width = 10;
    state.height = 5;
    state.colorMode = test.mode;
    state.bitsPerSample = test.bits;
    state.extraSamples = test.extraSamples;
    if (test.extras) {
      state.iccProfile = profile.get();
      state.iccProfileLength = 8;
      state.imageResources = resources.get();
      state.imageResourcesLength = 4;
    }
    // Multiplying by 257 spreads 0 to 255 over the full 16-bit range, 255 becoming 65535. The
    // other modes leave the palette unwritten, so it can be filled for each case.
    for (int index = 0; index < 256; ++index) {
      state.palette[index] = state.palette[256 + index] = state.palette[512 + index] =
          static_cast<uint16_t>(index * 257);
    }
    Written written = Write(state, test.labFlag, 0x55);
    const VKData *data = written.data.get();
    ASSERT_NE(data, nullptr) << test.name;
    EXPECT_EQ(BigEndian(data, 8, 2), static_cast<uint32_t>(test.entries)) << test.name;
    EXPECT_EQ(EntryFor(data, 262).value, test.photometric) << test.name;
    EXPECT_EQ(EntryFor(data, 277).value, test.samples) << test.name;
    EXPECT_EQ(EntryFor(data, 279).value, test.imageBytes) << test.name;
    // The reserved area must have the very size that the strip byte count states, with nothing
    // after it.
    EXPECT_EQ(data->length(), written.imageOffset + int64_t{test.imageBytes}) << test.name;
    if (test.extras) {
      // The profile lies behind the bit depths, resolutions and software name, so finding its text
      // at the stored offset confirms the sizes of those blocks.
      uint32_t profileOffset = EntryFor(data, 34675).value;
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(data->bytes()) + profileOffset, 8),
                "profile!");
    }
    std::string complaint;
    EXPECT_TRUE(TiffinfoAccepts(data, &complaint)) << test.name << ": " << complaint;
  }
}

TEST(VKTIFFWriter, WritesThePaletteAndEntriesInTheStatesByteOrder) {
  VKTIFFWriterState state;
  state.width = 3;
  state.height = 2;
  state.colorMode = kVKTIFFModeIndexed;
  state.bitsPerSample = 8;
  for (int index = 0; index < 768; ++index)
    state.palette[index] = static_cast<uint16_t>(index * 85);
  // Copied before set-up, so the two states do not share an output.
  VKTIFFWriterState little = state;
  VKTIFFSetUpDirectory(&state, 0);
  VKTIFFWriteHeader(&state);
  ASSERT_TRUE(state.output);
  const VKData *big = state.output.get();
  const FoundEntry colorMap = EntryFor(big, 320);
  ASSERT_TRUE(colorMap.present);
  ASSERT_EQ(colorMap.count, 768u);
  // The header ends with the palette, each value in order.
  ASSERT_EQ(big->length(), int64_t{colorMap.value} + 2 * 768);
  for (int index = 0; index < 768; ++index) {
    ASSERT_EQ(BigEndian(big, colorMap.value + 2 * index, 2), state.palette[index]) << index;
  }

  // The same header in little-endian order: every field byte-swapped, the
  // ASCII software name as it was.
  VKTIFFSetUpDirectory(&little, 0);
  // Must come after set-up, which resets the order to big-endian, and before the header is
  // written.
  little.byteOrder = kVKTIFFLittleEndian;
  VKTIFFWriteHeader(&little);
  ASSERT_TRUE(little.output);
  const VKData *swapped = little.output.get();
  ASSERT_EQ(swapped->length(), big->length());
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(swapped->bytes()), 4),
            std::string("II*\0", 4));
  // EntryFor cannot read the little-endian file, so positions are taken from the big-endian one;
  // the layout is the same in both.
  const int64_t entriesEnd = 10 + 12 * int64_t{BigEndian(big, 8, 2)};
  // The count is 16, stored as 0, 16 in one file and 16, 0 in the other.
  EXPECT_EQ(swapped->bytes()[8], big->bytes()[9]);
  for (int64_t entry = 10; entry < entriesEnd; entry += 12) {
    // Tag and type are swapped as 2-byte fields.
    for (int64_t field : {0, 2}) {
      EXPECT_EQ(swapped->bytes()[entry + field], big->bytes()[entry + field + 1]) << entry;
      EXPECT_EQ(swapped->bytes()[entry + field + 1], big->bytes()[entry + field]) << entry;
    }
    // The 4-byte count is fully reversed. The value field is not compared, because a SHORT in it
    // is swapped within its first two bytes, not across all four.
    for (int64_t index = 0; index < 4; ++index) {
      EXPECT_EQ(swapped->bytes()[entry + 4 + index], big->bytes()[entry + 7 - index]) << entry;
    }
  }
  for (int index = 0; index < 768; ++index) {
    const int64_t at = colorMap.value + 2 * index;
    // The test values go up to 767 x 85 = 65195, so they do not wrap and no two are alike; a
    // misplaced value would be noticed.
    ASSERT_EQ(swapped->bytes()[at] | swapped->bytes()[at + 1] << 8, state.palette[index]) << index;
  }
  const int64_t software = EntryFor(big, 305).value;
  // The letters are written byte by byte, so the byte order does not touch them.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(swapped->bytes()) + software), "Norvane");

  // An entry on its own: its 12 bytes appended in the state's order.
  const int64_t before = swapped->length();
  VKTIFFWriteEntry(&little, {256, 4, 1, 0x01020304, 0}, 0);
  ASSERT_EQ(little.output->length(), before + 12);
  const uint8_t expected[12] = {0, 1, 4, 0, 1, 0, 0, 0, 4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(little.output->bytes() + before, expected, 12), 0);
}

TEST(VKTIFFWriter, RoundsResolutions) {
  // Numerators are the written resolution times 10000. A whole part ending in 99 goes up to the
  // next hundred (199.2 becomes 200), one ending in 00 loses its fraction, and others keep it, as
  // 250.4 does.
  const std::array<std::pair<double, uint32_t>, 7> cases = {{
      {299.7, 3000000},
      {300.5, 3000000},
      {150.5, 1505000},
      {0, 720000},
      {72, 720000},
      {199.2, 2000000},
      {250.4, 2504000},
  }};
  for (const auto &[resolution, numerator] : cases) {
    VKTIFFWriterState state;
    state.width = 1;
    state.height = 1;
    state.colorMode = kVKTIFFModeGray;
    state.bitsPerSample = 8;
    state.xResolution = resolution;
    // Differs from the horizontal values, so mixing up the two rationals would show.
    state.yResolution = 96;
    Written written = Write(state, 0, 0);
    uint32_t offset = EntryFor(written.data.get(), 282).value;
    EXPECT_EQ(BigEndian(written.data.get(), offset, 4), numerator) << resolution;
    EXPECT_EQ(BigEndian(written.data.get(), offset + 4, 4), 10000u) << resolution;
    offset = EntryFor(written.data.get(), 283).value;
    EXPECT_EQ(BigEndian(written.data.get(), offset, 4), 960000u) << resolution;
  }
}

TEST(VKTIFFWriter, UsesLongSizesAbove65535) {
  VKTIFFWriterState state;
  state.width = 70000;
  state.height = 2;
  state.colorMode = kVKTIFFModeBitmap;
  state.bitsPerSample = 1;
  Written written = Write(state, 0, 0xAA);
  ASSERT_NE(written.data.get(), nullptr);
  EXPECT_EQ(EntryFor(written.data.get(), 256).type, 4u);
  EXPECT_EQ(EntryFor(written.data.get(), 256).value, 70000u);
  // The type is chosen per entry: the height of 2 stays a SHORT beside the LONG width.
  EXPECT_EQ(EntryFor(written.data.get(), 257).type, 3u);
  std::string complaint;
  EXPECT_TRUE(TiffinfoAccepts(written.data.get(), &complaint)) << complaint;

  // Four bytes per pixel make 2^20 x 2^12 x 4 = 2^34 bytes, above the limit of INT32_MAX, so
  // set-up leaves no output.
  state.width = 1 << 20;
  state.height = 1 << 12;
  state.colorMode = kVKTIFFModeCMYK;
  state.bitsPerSample = 8;
  VKTIFFSetUpDirectory(&state, 0);
  EXPECT_FALSE(state.output);
}

TEST(VKTIFFWriter, AppendsBytesPastTheImageArea) {
  // One byte at a time, all at once, and split across the area's end.
  const uint8_t bytes[] = {1, 2, 3, 4};
  for (int way = 0; way < 4; ++way) {
    VKTIFFWriterState state;
    state.width = 2;
    state.height = 1;
    state.colorMode = kVKTIFFModeGray;
    state.bitsPerSample = 8;
    VKTIFFSetUpDirectory(&state, 0);
    VKTIFFWriteHeader(&state);
    VKTIFFReserveImageData(&state);
    // This length already includes the reserved 2 bytes, so the area starts at length - 2 and
    // appended bytes at length.
    int64_t length = state.output->length();
    if (way == 0) {
      for (uint8_t byte : bytes) VKTIFFPutByte(&state, byte);
    } else if (way == 1) {
      VKTIFFPutBytes(&state, bytes, 4);
    } else if (way == 2) {
      VKTIFFPutBytes(&state, bytes, 1);
      // With 1 byte of room left, the first of these two is stored and the second appended.
      VKTIFFPutBytes(&state, bytes + 1, 2);
      VKTIFFPutBytes(&state, bytes + 3, 1);
    } else {
      // Filled in place while the area holds the bytes, then put.
      uint8_t *area = VKTIFFTakeImageArea(&state, 1);
      ASSERT_NE(area, nullptr);
      area[0] = bytes[0];
      // One byte is left, so a request for two is refused and takes nothing; the next put still
      // starts at the second byte.
      EXPECT_EQ(VKTIFFTakeImageArea(&state, 2), nullptr);
      VKTIFFPutBytes(&state, bytes + 1, 3);
      // The put above ran past the area and cleared the write position, so not even one byte can
      // be taken.
      EXPECT_EQ(VKTIFFTakeImageArea(&state, 1), nullptr);
    }
    SCOPED_TRACE(way);
    // Whichever way was used, 2 of the 4 bytes fill the area and 2 lengthen the output.
    ASSERT_EQ(state.output->length(), length + 2);
    EXPECT_EQ(state.output->bytes()[length - 2], 1);
    EXPECT_EQ(state.output->bytes()[length - 1], 2);
    EXPECT_EQ(state.output->bytes()[length], 3);
    EXPECT_EQ(state.output->bytes()[length + 1], 4);
  }
}

TEST(VKTIFFWriter, MakesGreyPlaceholders) {
  EXPECT_EQ(VKMakeGrayTIFF(0, 10), nullptr);
  EXPECT_EQ(VKMakeGrayTIFF(10, 0), nullptr);
  // The function hands over a reference of its own, which adopt takes without adding another.
  VKRef<VKData> data = VKRef<VKData>::adopt(VKMakeGrayTIFF(4, 3));
  ASSERT_TRUE(data);
  uint32_t offset = EntryFor(data.get(), 273).value;
  // 4 x 3 pixels at one byte each make 12 bytes, and the file ends with them.
  ASSERT_EQ(data->length(), offset + 12);
  for (int64_t index = offset; index < data->length(); ++index) {
    EXPECT_EQ(data->bytes()[index], 0xCC);
  }
  std::string complaint;
  EXPECT_TRUE(TiffinfoAccepts(data.get(), &complaint)) << complaint;
}

}  // namespace
