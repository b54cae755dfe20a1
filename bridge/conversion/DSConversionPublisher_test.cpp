// Publisher documents through the conversion controller: the samples from
// Publisher 2002 on convert to sound IDML packages; older ones end with the
// file-manager error.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/CorpusConversion.h"
#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "bridge/facade/DSDocumentHelper.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/model/VKDocument.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;

// Each sample goes through recognition, conversion, package checks, page size and the pub2raw
// comparison in turn. A failed ASSERT ends the whole test, so the samples after it are not run.
TEST(DSConversionPublisher, SamplesFrom2002OnConvertToSoundPackages) {
  const fs::path folder = ardix::testing::corpusFile("pub");
  ARDIX_REQUIRE_SHARED(folder);
  if (!ardix::testing::canValidateSchemas()) GTEST_SKIP() << "jing or the IDML schemas are missing";
  for (const char *tool : {"unzip", "zipinfo"}) {
    // The shell prints nothing for a program it can't find, so empty output means the tool is
    // absent.
    if (ardix::testing::toolOutput(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";
  }
  ardix::testing::ScopedConfigurationHome configuration;
  ardix::testing::TemporaryDirectory output;
  for (const char *name :
       {"libmspub-11.0-table-merged.pub", "libmspub-12.0-REG-TST2-pub97-to-pub2007.pub",
        "libmspub-14.0-REG-TXT1-pub2010.pub"}) {
    SCOPED_TRACE(name);
    const auto candidates = DSDocumentHelper::recognizeDoc((folder / name).string());
    ASSERT_TRUE(candidates.has_value());
    // front() below is undefined on an empty list, so this has to stop the test first.
    ASSERT_FALSE(candidates->empty());
    EXPECT_EQ(candidates->front().documentType, static_cast<uint32_t>(kVKDocumentTypePublisher));

    double seconds = 0;
    // Each sample gets its own output folder, named by its file name without ".pub".
    const ardix::testing::Outcome outcome = ardix::testing::convertInChild(
        folder / name, output.path() / fs::path(name).stem(), &seconds);
    std::printf("%s: %s, %d pages, %.1f s\n", name, outcome.status.c_str(), outcome.pages, seconds);
    ASSERT_EQ(outcome.status, "finished");
    const fs::path package = outcome.package;
    ASSERT_TRUE(fs::exists(package)) << package;
    const std::vector<std::string> problems = ardix::testing::packageProblems(package);
    // These failures don't end the test, so every problem is listed and the later checks still
    // run.
    for (const std::string &problem : problems) ADD_FAILURE() << problem;
    // One US Letter page (pub2raw: 8.5 in x 11 in).
    const std::string spreads =
        ardix::testing::toolOutput("unzip -p " + ardix::testing::quoted(package) + " 'Spreads/*'");
    // The bounds are in points with the height before the width: 11 x 72 = 792 and 8.5 x 72 = 612.
    EXPECT_NE(spreads.find("GeometricBounds=\"0 0 792 612\""), std::string::npos);

    // Pages, page items and tables against pub2raw's drawing of the file
    // (run from the source folder, as the tests are).
    if (ardix::testing::toolOutput("command -v pub2raw").empty()) continue;
    // The suffix is appended as text because the stem has a dot of its own: replace_extension()
    // would turn "libmspub-11.0-table-merged" into "libmspub-11.raw".
    const fs::path raw = output.path() / (fs::path(name).stem().string() + ".raw");
    ardix::testing::toolOutput("pub2raw " + ardix::testing::quoted(folder / name) + " > " +
                               ardix::testing::quoted(raw));
    const std::string compared = ardix::testing::toolOutput(
        "python3 engine/readers/publisher/testing/compare_pub2raw.py " +
        ardix::testing::quoted(raw) + " " + ardix::testing::quoted(package));
    // The whole output has to match, so a script that prints nothing fails as well.
    EXPECT_EQ(compared, "OK\n");
  }
}

// Each sample is converted twice: in a child for its status, then by a controller held here, since
// the failure text is read from the controller itself.
TEST(DSConversionPublisher, OlderFormatsEndWithTheFileManagerError) {
  const fs::path folder = ardix::testing::corpusFile("pub");
  ARDIX_REQUIRE_SHARED(folder);
  ardix::testing::ScopedConfigurationHome configuration;
  ardix::testing::TemporaryDirectory output;
  for (const char *name :
       {"libmspub-2.0-origami.pub", "libmspub-8.0-test97.pub", "libmspub-9.0-text-format.pub"}) {
    SCOPED_TRACE(name);
    double seconds = 0;
    const ardix::testing::Outcome outcome = ardix::testing::convertInChild(
        folder / name, output.path() / fs::path(name).stem(), &seconds);
    EXPECT_EQ(outcome.status, "error" + std::to_string(kDSStatusFileManagerError));
    // The failure says why, and what to do about it.
    ardix::testing::RecordingConversionDelegate delegate;
    // The controller is given a plain pointer to the delegate, so the delegate is declared first
    // and destroyed last.
    auto controller = VKRef<DSConversionController>::adopt(
        new DSConversionController((folder / name).string(), (output.path() / "old.idml").string(),
                                   ConversionTypeIDML, DSConversionOptions(), &delegate));
    controller->prepareConversion();
    // Comparing optionals makes an absent text a test failure instead of an invalid dereference.
    EXPECT_EQ(controller->failureText(), std::optional<std::string>(kDSOlderPublisherText));
  }
}

}  // namespace
