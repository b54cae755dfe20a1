/*
 * Pins the exact texts and the edge cases of the colour names. Two helpers call the name writers
 * on a buffer that already holds text and return the result as a string, so the tests can compare
 * whole names. The cases cover rounding, values outside the integer range, cutting to the buffer
 * and near misses of the white names.
 */
#include "engine/model/swatches/VKColorNames.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/foundation/strings/VKCString.h"

namespace {

std::string standardName(int32_t space, double c0, double c1, double c2, double c3 = 0) {
  // The old text shows that the writer empties the buffer; without that the name would follow
  // "left over".
  char name[kVKCStringBufferSize] = "left over";
  const double components[4] = {c0, c1, c2, c3};
  VKColorRecordStandardName(name, space, components);
  return name;
}

std::string tintName(const char *base, int32_t colorOverride, double tint) {
  char name[kVKCStringBufferSize] = "left over";
  VKTintSwatchName(name, base, colorOverride, tint);
  return name;
}

// The inputs sit on the rounding edges: 0.125 gives 12.5 and rounds to 13, 0.995 gives 99.5 and
// rounds to 100, and 0.5 of 255 gives 127.5 and rounds to 128. Spaces 0 and 3 both take the RGB
// form.
TEST(VKColorRecordStandardName, NamesEachSpaceByItsRoundedValues) {
  const struct {
    int32_t space;
    double components[4];
    const char *name;
  } cases[] = {
      {1, {1, 0, 0, 0}, "C=100 M=0 Y=0 K=0"},
      {1, {0.125, 0.004, 0.995, 0.5}, "C=13 M=0 Y=100 K=50"},
      {2, {53.2, -0.5, 10.4, 0}, "L=53 a=-1 b=10"},
      {2, {99.5, 0.49, -0.49, 0}, "L=100 a=0 b=0"},
      {0, {0.5, 0.5, 0.5, 0}, "R=128 G=128 B=128"},
      {3, {1, 0, 0.2, 0}, "R=255 G=0 B=51"},
      {0, {-1, 2, 0, 0}, "R=-254 G=510 B=0"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(
        standardName(c.space, c.components[0], c.components[1], c.components[2], c.components[3]),
        c.name);
  }
}

TEST(VKColorRecordStandardName, ValuesBeyondIntegersAreHeldInRange) {
  const double huge = std::numeric_limits<double>::max();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The two huge values stop at the int32 limits, and NaN is written as 0.
  EXPECT_EQ(standardName(2, huge, -huge, nan), "L=2147483647 a=-2147483648 b=0");
}

TEST(VKTintSwatchName, BracketsBlackAndRegistrationAndCutsThePercentage) {
  EXPECT_EQ(tintName("Registration", 3, 50), "[Registration] 50%");
  EXPECT_EQ(tintName("Black", 2, 25), "[Black] 25%");
  EXPECT_EQ(tintName("Spot A", 0, 40), "Spot A 40%");
  EXPECT_EQ(tintName("Spot A", 1, 33.9), "Spot A 33%");
  EXPECT_EQ(tintName("Spot A", 0, 0), "Spot A 0%");
  // The product is slightly below 29 and must still name 29%, while 28.99 on the next line is a
  // real fraction and is cut.
  EXPECT_EQ(tintName("Spot A", 0, 0.29 * 100), "Spot A 29%");
  EXPECT_EQ(tintName("Spot A", 0, 28.99), "Spot A 28%");

  const std::string longName(2000, 'x');
  // The full text would have 2004 characters, 2000 of the name and four for " 50%", so the result
  // must stop at the longest length a buffer holds.
  const std::string cut = tintName(longName.c_str(), 0, 50);
  EXPECT_EQ(cut.size(), static_cast<size_t>(kVKCStringMaxLength));
}

TEST(VKTintedColorName, AddsThePercentageOnlyToTints) {
  char name[kVKCStringBufferSize] = "left over";
  VKTintedColorName(name, "Spot A", true, 40);
  EXPECT_STREQ(name, "Spot A 40%");
  // The buffer still holds the longer tint name, so this also shows that a plain name replaces it
  // completely.
  VKTintedColorName(name, "Spot A", false, 40);
  EXPECT_STREQ(name, "Spot A");
}

TEST(VKIsWhiteColorName, NineLanguagesByteExact) {
  for (const char *white : {"White", "Blanc", "Wei\xA7", "Wei\xC3\x9F", "Bianco", "Wit", "Vit",
                            "Blanco", "Hvid", "Hvit"}) {
    EXPECT_TRUE(VKIsWhiteColorName(white)) << white;
  }
  // Other case, a trailing blank, a respelling and the empty string must all fail, since nothing
  // is folded or trimmed.
  for (const char *other : {"white", "WHITE", "White ", "Weiss", "", "Paper"}) {
    EXPECT_FALSE(VKIsWhiteColorName(other)) << other;
  }
  EXPECT_FALSE(VKIsWhiteColorName(nullptr));
}

}  // namespace
