// InDesign documents through the conversion controller: each shared sample
// converts or fails with a status, never crashes or hangs.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bridge/conversion/testing/CorpusConversion.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;

TEST(DSConversionInDesign, SharedDocumentsConvertOrFailWithAStatus) {
  const fs::path folder = ardix::testing::corpusFile("indd");
  ARDIX_REQUIRE_SHARED(folder);
  ardix::testing::TemporaryDirectory output;
  for (const char *name : {"exiftool-InDesign.indd", "simpleidml-4-pages.indd"}) {
    SCOPED_TRACE(name);
    double seconds = 0;
    const ardix::testing::Outcome outcome =
        ardix::testing::convertInChild(folder / name, output.path() / fs::path(name).stem(), &seconds);
    std::printf("%s: %s, %.1f s\n", name, outcome.status.c_str(), seconds);
    EXPECT_NE(outcome.status, "crash");
    EXPECT_NE(outcome.status, "timeout");
    EXPECT_NE(outcome.status, "none");
    EXPECT_NE(outcome.status, "several");
    if (std::string(name) == "exiftool-InDesign.indd") {
      EXPECT_EQ(outcome.status.rfind("error", 0), 0u);
    }
  }
}

}  // namespace
