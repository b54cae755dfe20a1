// InDesign documents through the conversion controller: each shared sample
// converts or fails with a status, never crashes or hangs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/CorpusConversion.h"
#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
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
    const ardix::testing::Outcome outcome = ardix::testing::convertInChild(
        folder / name, output.path() / fs::path(name).stem(), &seconds);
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

// The links of the package's spreads.
std::string spreadLinks(const fs::path &package) {
  return ardix::testing::toolOutput("unzip -p '" + package.string() +
                                    "' 'Spreads/*' | grep -o 'LinkResourceURI=\"[^\"]*\"'");
}

// A document whose placed picture is not where its link says gets the
// picture's preview into "Lo-Res Previews" beside the package, and the
// package links the preview; the options choose none, missing or every
// picture, and whether the links follow.
TEST(DSConversionInDesign, PreviewsOfMissingPicturesAreWrittenAndLinked) {
  const fs::path sample = ardix::testing::corpusFile("indd/simpleidml-article-1photo.indd");
  ARDIX_REQUIRE_SHARED(sample);
  if (ardix::testing::toolOutput("command -v unzip").empty()) GTEST_SKIP() << "no unzip";
  ardix::testing::ScopedConfigurationHome configuration;
  ardix::testing::TemporaryDirectory output;
  struct Case {
    int64_t mode, relink;
    bool previews, linked;
  };
  for (const Case &test : {Case{1, 1, true, true}, Case{0, 1, false, false},
                           Case{2, 0, true, false}, Case{2, 1, true, true}}) {
    SCOPED_TRACE("mode " + std::to_string(test.mode) + ", relink " + std::to_string(test.relink));
    const fs::path destination =
        output.path() / ("out" + std::to_string(test.mode) + std::to_string(test.relink));
    DSConversionOptions options;
    options.set("loResPreviewExtractMode", test.mode);
    options.set("loResPreviewRelink", test.relink);
    ardix::testing::RecordingConversionDelegate delegate;
    auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
        sample.string(), destination.string(), ConversionTypeIDML, options, &delegate));
    controller->prepareConversion();
    ASSERT_EQ(delegate.terminals.size(), 1u);
    ASSERT_EQ(delegate.terminals[0].kind, ardix::testing::TerminalCallback::Finished);
    const fs::path package = destination / "simpleidml-article-1photo.idml";
    const fs::path preview = destination / "Lo-Res Previews" / "default.jpg";
    EXPECT_EQ(fs::exists(preview), test.previews);
    if (test.previews) {
      // The preview is the picture's JPEG.
      std::ifstream file(preview, std::ios::binary);
      char signature[3] = {};
      file.read(signature, 3);
      EXPECT_EQ(std::string(signature, 3), "\xff\xd8\xff");
    }
    const std::string links = spreadLinks(package);
    EXPECT_EQ(links.find("file:" + destination.string() + "/Lo-Res%20Previews/default.jpg") !=
                  std::string::npos,
              test.linked)
        << links;
    EXPECT_FALSE(links.empty());
    controller->dispose();
  }
}

// Every IDML and InDesign sample that converts gives a package with one
// Self per object (InDesign refuses any other). The package checks' other
// findings are printed: dangling style references of one sample and an
// export option of an older version that the newest schema lacks are
// still open.
TEST(DSConversionInDesign, EverySampleThatConvertsGivesUniqueObjectIds) {
  for (const char *tool : {"unzip", "zipinfo"}) {
    if (ardix::testing::toolOutput(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";
  }
  ardix::testing::ScopedConfigurationHome configuration;
  ardix::testing::TemporaryDirectory output;
  int converted = 0;
  for (const char *kind : {"idml", "indd"}) {
    const fs::path folder = ardix::testing::corpusFile(kind);
    ARDIX_REQUIRE_SHARED(folder);
    std::vector<fs::path> samples;
    for (const auto &entry : fs::directory_iterator(folder)) samples.push_back(entry.path());
    std::sort(samples.begin(), samples.end());
    for (const fs::path &sample : samples) {
      SCOPED_TRACE(sample.filename().string());
      double seconds = 0;
      const ardix::testing::Outcome outcome = ardix::testing::convertInChild(
          sample, output.path() / (std::string(kind) + "-" + sample.stem().string()), &seconds);
      std::printf("%s: %s, %.1f s\n", sample.filename().c_str(), outcome.status.c_str(), seconds);
      // Samples that read are written: the writer refuses a package that
      // repeats a Self (in debug builds), which ends as a write failure.
      EXPECT_NE(outcome.status, "error" + std::to_string(kDSStatusCannotCreate));
      if (outcome.status != "finished") continue;
      ++converted;
      for (const std::string &problem : ardix::testing::packageProblems(outcome.package)) {
        if (problem.rfind("Self \"", 0) == 0) {
          ADD_FAILURE() << problem;
        } else {
          std::printf("  open: %s\n", problem.c_str());
        }
      }
    }
  }
  EXPECT_GT(converted, 0);
}

}  // namespace
