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

// A function the program cannot go on without: its address when present;
// otherwise the program ends with status 127 and the reason, as it would
// have at start had the library been linked and missing.
TEST(OnDemandLibraryDeathTest, ARequiredFunctionThatIsMissingEndsTheProgramSayingWhy) {
  OnDemandLibrary present("libz.so.1");
  auto version = reinterpret_cast<VersionFunction>(present.requiredFunction("zlibVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version()[0], '1');
  const struct {
    const char *library;
    const char *function;
    const char *reason;
  } missing[] = {
      {"libz.so.1", "noSuchFunctionHere", "noSuchFunctionHere"},
      {"libardix-absent.so.0", "zlibVersion", "libardix-absent.so.0"},
  };
  for (const auto &entry : missing) {
    SCOPED_TRACE(entry.library);
    EXPECT_EXIT(OnDemandLibrary(entry.library).requiredFunction(entry.function),
                ::testing::ExitedWithCode(127), entry.reason);
  }
}

}  // namespace
}  // namespace ardix::platform
