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

TEST(TextNormalization, PairsComposeWhereAPrecomposedCharacterExists) {
  EXPECT_EQ(ComposePair(U'e', 0x0302), U'\u00EA');
  EXPECT_EQ(ComposePair(U'c', 0x0327), U'\u00E7');
  EXPECT_EQ(ComposePair(U'i', 0x0308), U'\u00EF');
  EXPECT_EQ(ComposePair(U'q', 0x0302), U'\0');    // no precomposed character
  EXPECT_EQ(ComposePair(0x0131, 0x0308), U'\0');  // dotless i composes to none
  EXPECT_EQ(ComposePair(U'e', U'e'), U'\0');
}

}  // namespace
}  // namespace ardix::platform
