/*
 * Checks the terminal road of a conversion: the destination worked out beside a source, and the
 * lines and counts left by runs that fail. The controller writes to a string stream and gets no
 * cancel flag, and because this road works on the calling thread, the results can be read as soon
 * as presentConversion returns.
 */
#include "app/export/ConversionViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

TEST(ConversionViewControllerTest, DestinationBesideTheSource) {
  ardix::testing::TemporaryDirectory folder;
  const std::string source = (folder.path() / "Flyer.pdf").string();
  EXPECT_EQ(ConversionViewController::destinationBesideSource(source, ConversionTypeIDML),
            (folder.path() / "Flyer_idml" / "Flyer.idml").string());
  EXPECT_EQ(ConversionViewController::destinationBesideSource(source, ConversionTypePDF),
            (folder.path() / "Flyer_pdf").string());
  // With the folder taken, the unique name moves on to Flyer_idml_1. Only the folder gets the
  // suffix; the file inside stays Flyer.idml.
  fs::create_directory(folder.path() / "Flyer_idml");
  EXPECT_EQ(ConversionViewController::destinationBesideSource(source, ConversionTypeIDML),
            (folder.path() / "Flyer_idml_1" / "Flyer.idml").string());
}

TEST(ConversionViewControllerTest, TitleStatusAndSummaryLines) {
  ardix::testing::TemporaryDirectory folder;
  const fs::path source = folder.path() / "Flyer.pdf";
  // A PDF header with no document behind it: reading starts, so its status line appears, and then
  // the conversion fails.
  std::ofstream(source) << "%PDF-1.4\nbroken\n";
  std::ostringstream out;
  ConversionViewController window(out, nullptr);
  window.presentConversion(source.string(), std::nullopt, ConversionTypeIDML, {});
  EXPECT_EQ(window.failedCount(), 1);
  EXPECT_EQ(window.successCount(), 0);
  const std::string lines = out.str();
  // Searching backwards from position 0 can match only at the start, so the title has to be the
  // first line.
  EXPECT_EQ(lines.rfind("Convert - Flyer.pdf\n", 0), 0u) << lines;
  EXPECT_NE(lines.find("Reading Document..."), std::string::npos) << lines;
  EXPECT_NE(lines.find("Conversion Failed!"), std::string::npos) << lines;
  EXPECT_EQ(window.exportedPath(), (folder.path() / "Flyer_idml" / "Flyer.idml").string());
}

TEST(ConversionViewControllerTest, AnUnknownConversionTypeFailsAtOnce) {
  std::ostringstream out;
  ConversionViewController window(out, nullptr);
  // The source is missing as well, yet the text expected is the one about the type, and the two
  // problems count as one failure.
  window.presentConversion("/nowhere/Flyer.pdf", std::nullopt, static_cast<ConversionType>(3), {});
  EXPECT_EQ(window.failedCount(), 1);
  EXPECT_NE(out.str().find("UNSUPPORTED EXPORT TYPE"), std::string::npos);
}

}  // namespace
