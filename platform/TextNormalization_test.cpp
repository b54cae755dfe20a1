#include "platform/TextNormalization.h"

#include <gtest/gtest.h>

namespace ardix::platform {
namespace {

TEST(TextNormalization, CompatibilityFormsBecomePlainCharacters) {
  EXPECT_EQ(NormalizeNFKC("\xEF\xAC\x81"), U"fi");              // U+FB01
  EXPECT_EQ(NormalizeNFKC("e\xCC\x81"), U"\u00E9");             // e + combining acute
  EXPECT_EQ(NormalizeNFKC("\xEF\xB8\x91"), U"\u3001");          // vertical comma
  EXPECT_EQ(NormalizeNFKC("\xF0\x9F\x98\x80"), U"\U0001F600");  // outside the BMP
  EXPECT_EQ(NormalizeNFKC(""), U"");
}

}  // namespace
}  // namespace ardix::platform
