/*
 * Checks how the region code, the paper and the units follow from the locale, with locales
 * generated for the tests and put in force for one scope at a time. The region code is
 * process-wide and is set up only while unset, so the tests put it into a known state before they
 * depend on it, and the fixture puts the old value back. Cases that need an installed locale are
 * skipped where it could not be made.
 */
#include "engine/model/defaults/VKAppRegion.h"

#include <gtest/gtest.h>

#include "testing/GeneratedLocales.h"

namespace {

using ardix::testing::GeneratedLocales;
using ardix::testing::ScopedLocale;
using ardix::testing::ScopedNoLocale;

const GeneratedLocales &locales() {
  // Made at the first call and shared by the tests after that.
  static const GeneratedLocales generated{"en_US.UTF-8", "en_CA.UTF-8", "en_GB.UTF-8",
                                          "de_DE.UTF-8"};
  return generated;
}

// Restores the process-wide region code after a test changes it.
class AppRegionTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = VKAppRegionCode(); }
  void TearDown() override { VKSetAppRegionCode(saved_); }
  int32_t saved_ = kVKAppRegionUnset;
};

// The tag alone decides; the locale need not be installed.
TEST_F(AppRegionTest, RegionCodeComesFromTheLocaleTagOnce) {
  const struct {
    const char *locale;
    int32_t region;
  } cases[] = {{"en_US.UTF-8", 0}, {"en_GB.UTF-8", 2}, {"de_DE.UTF-8", 70}, {"ja_JP.UTF-8", 14}};
  for (const auto &entry : cases) {
    SCOPED_TRACE(entry.locale);
    ScopedLocale scoped(locales(), entry.locale);
    // Without this reset the setup would return at once and the second case would still see the
    // region of the first.
    VKSetAppRegionCode(kVKAppRegionUnset);
    VKSetUpAppRegionCode();
    EXPECT_EQ(VKAppRegionCode(), entry.region);
  }
  // Set once: a later locale does not change it.
  ScopedLocale british(locales(), "en_GB.UTF-8");
  // The British locale would give 2, so a code that is still 0 after the setup shows that the
  // locale was not consulted.
  VKSetAppRegionCode(kVKAppRegionUnitedStates);
  VKSetUpAppRegionCode();
  EXPECT_EQ(VKAppRegionCode(), kVKAppRegionUnitedStates);
}

TEST_F(AppRegionTest, DefaultPaperFollowsTheLocalesPaper) {
  const struct {
    const char *locale;
    VKPaperSize paper;
  } cases[] = {{"en_US.UTF-8", kVKUSLetterPaper},
               {"en_CA.UTF-8", kVKUSLetterPaper},
               {"en_GB.UTF-8", kVKA4Paper},
               {"de_DE.UTF-8", kVKA4Paper}};
  for (const auto &entry : cases) {
    SCOPED_TRACE(entry.locale);
    // The skip leaves the whole test, so the cases after the first missing locale do not run
    // either.
    if (!locales().available(entry.locale))
      GTEST_SKIP() << "localedef could not make " << entry.locale;
    ScopedLocale scoped(locales(), entry.locale);
    // The paper wins over the region: en_CA is region 82 yet prints on Letter.
    VKSetAppRegionCode(kVKAppRegionUnset);
    const VKPaperSize paper = VKAppDefaultPaperSize();
    EXPECT_DOUBLE_EQ(paper.width, entry.paper.width);
    EXPECT_DOUBLE_EQ(paper.height, entry.paper.height);
  }
}

TEST_F(AppRegionTest, WithoutAnInstalledLocaleTheRegionDecides) {
  ScopedNoLocale none;
  const struct {
    int32_t region;
    VKPaperSize paper;
  } cases[] = {{0, kVKUSLetterPaper}, {2, kVKA4Paper}, {14, kVKA4Paper}};
  for (const auto &entry : cases) {
    // With a code already set, the setup inside the paper query leaves it alone, and the region
    // given here decides.
    VKSetAppRegionCode(entry.region);
    // The width is enough to tell the papers apart: 612 for US Letter, about 595.28 for A4.
    EXPECT_DOUBLE_EQ(VKAppDefaultPaperSize().width, entry.paper.width) << entry.region;
  }
  EXPECT_FALSE(VKAppLocaleUsesMetricUnits().has_value());
  // A locale that is named but not installed counts as none.
  ScopedLocale missing(locales(), "xx_YY.UTF-8");
  VKSetAppRegionCode(0);
  EXPECT_DOUBLE_EQ(VKAppDefaultPaperSize().height, 792);
  EXPECT_FALSE(VKAppLocaleUsesMetricUnits().has_value());
}

TEST_F(AppRegionTest, MeasurementFollowsTheLocale) {
  for (const auto &[locale, metric] :
       {std::pair{"en_US.UTF-8", false}, std::pair{"de_DE.UTF-8", true}}) {
    if (!locales().available(locale)) GTEST_SKIP() << "localedef could not make " << locale;
    ScopedLocale scoped(locales(), locale);
    // Has to be an assertion that ends the test, because the next line dereferences the optional.
    ASSERT_TRUE(VKAppLocaleUsesMetricUnits().has_value()) << locale;
    EXPECT_EQ(*VKAppLocaleUsesMetricUnits(), metric) << locale;
  }
}

}  // namespace
