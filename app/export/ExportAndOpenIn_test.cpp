/*
 * Tests how an export to another application picks its output type and names its folder and file.
 * The type and destination cases are plain computations on paths that need not exist. The last
 * test works in a temporary directory, because finding a free folder name depends on what is on
 * disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/export/ExportAndOpenIn.h"
#include "app/shell/URLUtilities.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::TemporaryDirectory;

// Searching for the highest version number keeps the tests independent of the order of the cases
// and of later additions. A family without cases gives none, which outputType accepts as well.
std::optional<VersionEnum> newest(VersionFamily family) {
  std::optional<VersionEnum> found;
  for (const VersionEnum &version : VersionEnum::allCases(family)) {
    if (!found || version.version() > found->version()) found = version;
  }
  return found;
}

TEST(ExportAndOpenInTest, OutputTypeFollowsTheVersion) {
  // A fixed type wins; InDesign opens IDML; Acrobat only PDF; nothing: IDML.
  EXPECT_EQ(ExportAndOpenIn::outputType(ConversionTypePNG, newest(VersionFamily::inDesign)),
            ConversionTypePNG);
  EXPECT_EQ(ExportAndOpenIn::outputType(std::nullopt, newest(VersionFamily::inDesign)),
            ConversionTypeIDML);
  EXPECT_EQ(ExportAndOpenIn::outputType(std::nullopt, newest(VersionFamily::acrobat)),
            ConversionTypePDF);
  // Here a version is given but opens none of the export types, so the loop in outputType runs to
  // its end and the fallback answers.
  EXPECT_EQ(ExportAndOpenIn::outputType(std::nullopt, newest(VersionFamily::photoshop)),
            ConversionTypeIDML);
  EXPECT_EQ(ExportAndOpenIn::outputType(std::nullopt, std::nullopt), ConversionTypeIDML);
}

TEST(ExportAndOpenInTest, DestinationsBesideAPDFOrInTheApplicationFolder) {
  struct Case {
    const char *name;
    bool pdfSource;
    ConversionType type;
    const char *folder, *exportUrl;
  };
  // The rows cover both parents and both shapes of exportUrl: only the PDF source lands in /docs,
  // and the PDF output has its folder as exportUrl. The last row keeps ".final" because five
  // letters are too long for an extension.
  const Case cases[] = {
      {"fx.pdf", true, ConversionTypeIDML, "/docs/fx_idml", "/docs/fx_idml/fx.idml"},
      {"Brochure.indd", false, ConversionTypeIDML, "/cache/Ardix/Brochure_idml",
       "/cache/Ardix/Brochure_idml/Brochure.idml"},
      {"Brochure.indd", false, ConversionTypePDF, "/cache/Ardix/Brochure_pdf",
       "/cache/Ardix/Brochure_pdf"},
      {"report.final", false, ConversionTypeIDML, "/cache/Ardix/report.final_idml",
       "/cache/Ardix/report.final_idml/report.final.idml"},
  };
  for (const Case &test : cases) {
    auto made =
        ExportAndOpenIn::destination(test.name, test.pdfSource, "/docs", "/cache/Ardix", test.type);
    ASSERT_TRUE(made) << test.name;
    EXPECT_EQ(made->folder, test.folder) << test.name;
    EXPECT_EQ(made->exportUrl, test.exportUrl) << test.name;
  }
  // These two names sit on either side of the limit of four characters after the dot.
  EXPECT_EQ(ExportAndOpenIn::baseName("a.tiff"), "a");
  EXPECT_EQ(ExportAndOpenIn::baseName("a.final"), "a.final");
  EXPECT_FALSE(ExportAndOpenIn::destination("", true, "/d", "/c", ConversionTypePDF));
}

TEST(ExportAndOpenInTest, ATakenFolderIsCounted) {
  TemporaryDirectory folder;
  auto planned =
      ExportAndOpenIn::destination("fx.pdf", true, folder.path().string(), "", ConversionTypeIDML);
  ASSERT_TRUE(planned);
  // Making the planned folder takes its name, so createUniqueFolder has to move on to "fx_idml_1".
  fs::create_directories(planned->folder);
  auto made = createUniqueFolder(planned->folder);
  ASSERT_TRUE(made);
  EXPECT_EQ(*made, (folder.path() / "fx_idml_1").string());
  // The file name comes from the display name and not from the folder, so the counter does not
  // reach it: the file stays "fx.idml".
  EXPECT_EQ(ExportAndOpenIn::madeDestination(*made, "fx.pdf", ConversionTypeIDML).exportUrl,
            (folder.path() / "fx_idml_1" / "fx.idml").string());
}

}  // namespace
