#include "platform/MainBundle.h"

#include <gtest/gtest.h>

namespace ardix::platform {
namespace {

TEST(MainBundleTest, GivesTheProductNameAndVersionAndNothingElse) {
  EXPECT_EQ(MainBundleValue("CFBundleName"), std::optional<std::string>("Ardix"));
  const std::optional<std::string> version = MainBundleValue("CFBundleVersion");
  ASSERT_TRUE(version.has_value());
  EXPECT_FALSE(version->empty());
  EXPECT_EQ(MainBundleValue("CFBundleIdentifier"), std::nullopt);
}

}  // namespace
}  // namespace ardix::platform
