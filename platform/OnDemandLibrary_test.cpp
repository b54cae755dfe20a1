#include "platform/OnDemandLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace ardix::platform {
namespace {

// zlib is linked into every program of the project, so its run-time name
// opens wherever the tests run.
using VersionFunction = const char *(*)();

TEST(OnDemandLibrary, BindsFunctionsOfAnOpenedLibrary) {
  OnDemandLibrary library("libz.so.1");
  VersionFunction version = nullptr;
  ASSERT_TRUE(library.bind(version, "zlibVersion")) << library.error();
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version()[0], '1');
  // A name the library lacks: null, with the reason.
  VersionFunction missing = version;
  EXPECT_FALSE(library.bind(missing, "noSuchFunctionHere"));
  EXPECT_EQ(missing, nullptr);
  EXPECT_NE(library.error().find("noSuchFunctionHere"), std::string::npos);
}

TEST(OnDemandLibrary, AMissingLibraryBindsNothingAndSaysWhy) {
  OnDemandLibrary library("libardix-absent.so.0");
  EXPECT_FALSE(library.open());
  EXPECT_NE(library.error().find("libardix-absent.so.0"), std::string::npos);
  VersionFunction version = nullptr;
  EXPECT_FALSE(library.bind(version, "zlibVersion"));
  EXPECT_EQ(version, nullptr);
}

}  // namespace
}  // namespace ardix::platform
