/*
 * Checks the known keys and an unknown one under the default name, then the name and identifier
 * again after a rename.
 */
#include "platform/MainBundle.h"

#include <gtest/gtest.h>

namespace ardix::platform {
namespace {

TEST(MainBundleTest, NameIdentifierAndVersionsFollowTheEdition) {
  EXPECT_EQ(MainBundleValue("CFBundleName"), std::optional<std::string>("Ardix"));
  EXPECT_EQ(MainBundleValue("CFBundleIdentifier"),
            std::optional<std::string>(std::string(ARDIX_APPLICATION_ID_PREFIX) + ".ardix"));
  const std::optional<std::string> version = MainBundleValue("CFBundleShortVersionString");
  ASSERT_TRUE(version.has_value());
  EXPECT_FALSE(version->empty());
  const std::optional<std::string> build = MainBundleValue("CFBundleVersion");
  ASSERT_TRUE(build.has_value());
  // A text such as "1.2" fails here: the search finds the dot at index 1.
  EXPECT_EQ(build->find_first_not_of("0123456789"), std::string::npos) << *build;
  EXPECT_EQ(MainBundleValue("CFBundleExecutable"), std::nullopt);

  SetMainBundleName("Belvo");
  EXPECT_EQ(MainBundleValue("CFBundleName"), std::optional<std::string>("Belvo"));
  EXPECT_EQ(MainBundleValue("CFBundleIdentifier"),
            std::optional<std::string>(std::string(ARDIX_APPLICATION_ID_PREFIX) + ".belvo"));
  // The name outlives this test, and the first checks need the default when the test repeats in
  // one process.
  SetMainBundleName("Ardix");
}

}  // namespace
}  // namespace ardix::platform
