/*
 * Checks both layouts of four-character codes: the one whose bytes in memory spell the code, and
 * the file type code with its first character in the top byte on every machine.
 */
#include "engine/foundation/strings/VKFourCharCode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/foundation/bytes/VKByteOrder.h"

namespace {

TEST(VKFourCharCode, BytesInMemorySpellTheCode) {
  const uint32_t code = VKFourCharCode("PnCo");
  char bytes[4] = {};
  std::memcpy(bytes, &code, sizeof code);
  EXPECT_EQ(std::memcmp(bytes, "PnCo", 4), 0);
  EXPECT_NE(VKFourCharCode("PNCO"), code);
}

TEST(VKFourCharCode, FileTypeCodesFromLiteralsAndText) {
  static_assert(VKFileTypeCode("TIFF") == 0x54494646);
  static_assert(VKFileTypeCode("QLY\x05") == 0x514C5905);
  const char text[] = "8BPSmore";
  EXPECT_EQ(VKFileTypeCodeAt(text), 0x38425053u);
  // Bytes of 0x80 and more must not spread their sign bit into the places above them.
  EXPECT_EQ(VKFileTypeCodeAt("\xFF\xFE\x01\x00"), 0xFFFE0100u);
  EXPECT_STREQ(VKFileTypeCodeText(VKFileTypeCode("EPSF")).data(), "EPSF");
  // The same code as the bytes "PNGf" read big-endian.
  EXPECT_EQ(VKFileTypeCode("PNGf"), VKLoadBE32(reinterpret_cast<const uint8_t *>("PNGf")));
}

}  // namespace
