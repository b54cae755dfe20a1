// Illustrator files through the conversion controller: the sample file
// keeps its page content (it declares PDF compatibility) and converts to a
// sound package of pdfinfo's page size holding pdftotext's words, which
// Scribus opens at that size; with "writeAIThumbnail" on, a file's
// thumbnail is written beside its package.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/CorpusConversion.h"
#include "bridge/facade/DSDocumentHelper.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/settings/VKPreferences.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/model/VKDocument.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::quoted;
using ardix::testing::toolOutput;

// Splits at whitespace and yields no empty words. The form feed that pdftotext puts after a page
// counts as whitespace too, so it does not become part of a word.
std::vector<std::string> Words(const std::string &text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

TEST(DSConversionIllustrator, SampleKeepsItsPageContent) {
  const fs::path ai = ardix::testing::corpusFile("ai/file-type-fixture-normal.ai");
  ARDIX_REQUIRE_SHARED(ai);
  // The schema tools are required here, unlike in tests that merely leave out the schema step.
  if (!ardix::testing::canValidateSchemas()) GTEST_SKIP() << "jing or the IDML schemas are missing";
  for (const char *tool : {"unzip", "pdftotext", "pdfinfo"}) {
    if (toolOutput(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";
  }
  ardix::testing::ScopedConfigurationHome configuration;
  ardix::testing::TemporaryDirectory output;
  // The copy's stem names the results, which is why art.bmp is the file looked for further down.
  const fs::path copy = output.path() / "art.ai";
  fs::copy_file(ai, copy);
  const auto candidates = DSDocumentHelper::recognizeDoc(copy.string());
  ASSERT_TRUE(candidates.has_value() && !candidates->empty());
  EXPECT_EQ(candidates->front().documentType, static_cast<uint32_t>(kVKDocumentTypeIllustrator));

  double seconds = 0;
  const ardix::testing::Outcome outcome =
      ardix::testing::convertInChild(copy, output.path() / "out", &seconds);
  ASSERT_EQ(outcome.status, "finished");
  const fs::path package = outcome.package;
  ASSERT_TRUE(fs::exists(package)) << package;
  for (const std::string &problem : ardix::testing::packageProblems(package))
    ADD_FAILURE() << problem;
  // pdfinfo: 595.276 x 841.89 pts.
  const std::string spreads = toolOutput("unzip -p " + quoted(package) + " 'Spreads/*'");
  // The bounds run top, left, bottom, right, so the height 841.89 comes before the width 595.276.
  // Both searches stop in the middle of a number, which lets the writer add further decimals.
  EXPECT_NE(spreads.find("GeometricBounds=\"0 0 841.89"), std::string::npos);
  EXPECT_NE(spreads.find(" 595.27"), std::string::npos);
  const std::vector<std::string> expected = Words(toolOutput("pdftotext " + quoted(copy) + " -"));
  // Without this check an empty pdftotext result would let the word loop pass without comparing
  // anything.
  ASSERT_FALSE(expected.empty());
  const std::string stories = ardix::testing::packageStoryText(package);
  // Each word is searched for on its own, so differences in order, line breaks and frame division
  // between the two texts do not matter.
  for (const std::string &word : expected) EXPECT_NE(stories.find(word), std::string::npos) << word;
  // No thumbnail file without the setting.
  EXPECT_FALSE(fs::exists(package.parent_path() / "art.bmp"));

  // Scribus opens the package at that page size.
  if (toolOutput("for tool in scribus xvfb-run xdotool; do command -v $tool; done | wc -l") !=
      "3\n") {
    std::fprintf(stderr,
                 "Scribus, xvfb-run or xdotool is missing: the package is not opened in Scribus\n");
    // Returning keeps the result of the checks above, whereas GTEST_SKIP would report the whole
    // test as skipped.
    return;
  }
  // The script path is relative to the working directory. The expected width is 595.276 rounded to
  // two decimals.
  EXPECT_EQ(toolOutput("testing/scribus/open-idml.sh " + quoted(package)),
            "pages 1 size 595.28 841.89\n");
}

// An .ai file whose plain private data are the given text.
std::string PrivateDataFile(const std::string &body) {
  // Builds a one-page PDF whose catalog leads to the private data: PieceInfo to object 4, its
  // Private entry to object 5, and from there to the stream in object 6. Both AIMetaData and
  // AIPrivateData1 name that stream, so the body serves as header and as art data. The page is 200
  // by 100 points and has no content of its own.
  ardix::testing::PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R /PieceInfo << /Illustrator 4 0 R >> >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>");
  builder.addObject(4, "<< /Private 5 0 R >>");
  builder.addObject(5, "<< /AIMetaData 6 0 R /AIPrivateData1 6 0 R >>");
  // Length counts the body alone, without the line break before endstream. It is what marks the
  // end of the data, so the body may hold PDF-like lines such as %%EOF.
  builder.addObject(
      6, "<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream");
  builder.endRevision();
  return builder.text();
}

// An .ai file whose plain private data hold a 5 x 2 thumbnail.
std::string ThumbnailFile() {
  // The palette has 256 grey entries of six hex digits, 16 to a line, with a percent sign opening
  // each line. The sign added after the last entry opens the pixel line that follows.
  std::string palette = "%";
  // Six digits and the terminating null need seven bytes.
  char hex[8];
  for (int entry = 0; entry < 256; ++entry) {
    // The same value is written three times, so entry 171 gives ABABAB.
    snprintf(hex, sizeof hex, "%02X%02X%02X", entry, entry, entry);
    palette += hex;
    if (entry % 16 == 15) palette += "\n%";
  }
  // Twenty hex digits make ten bytes, one for each pixel of the 5 x 2 image. They are read as hex,
  // so the last pixel, 10, is palette entry 16.
  const std::string data = palette + "01020304050607080910\n\n\n\n";
  // The byte count covers the whole block with its percent signs and line breaks: 1569 characters
  // of palette, 20 digits and 4 line breaks make 1593. It is computed so that it stays right when
  // the data change.
  return PrivateDataFile("%!PS-Adobe-3.0\n%%Creator: (Test)\n%AI7_Thumbnail: 5 2 8\n%%BeginData: " +
                         std::to_string(data.size()) + " Hex Bytes\n" + data +
                         "%%EndData\n%%EndComments\n%%EOF\n");
}

TEST(DSConversionIllustrator, ThumbnailIsWrittenBesideThePackage) {
  for (const char *tool : {"identify"}) {
    if (toolOutput(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed";
  }
  ardix::testing::ScopedConfigurationHome configuration;
  ardix::testing::TemporaryDirectory output;
  const fs::path file = output.path() / "art.ai";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the conversion opens it.
  std::ofstream(file, std::ios::binary) << ThumbnailFile();
  auto preferences = VKRef<VKPreferences>::adopt(new VKPreferences(DSPreferencesDomain().c_str()));
  // Reading and writing the thumbnail have separate switches, and both are set before the
  // conversion starts.
  preferences->setInt("readAIThumbnail", 1);
  preferences->setInt("writeAIThumbnail", 1);

  double seconds = 0;
  const ardix::testing::Outcome outcome =
      ardix::testing::convertInChild(file, output.path() / "out", &seconds);
  ASSERT_EQ(outcome.status, "finished");
  const fs::path bitmap = fs::path(outcome.package).parent_path() / "art.bmp";
  ASSERT_TRUE(fs::exists(bitmap)) << bitmap;
  // ImageMagick names a bitmap with a 40-byte header "BMP3", older ones "BMP".
  const std::string identified = toolOutput("identify -format '%m %w %h' " + quoted(bitmap));
  EXPECT_TRUE(identified == "BMP3 5 2" || identified == "BMP 5 2") << identified;
  const std::string bytes = ardix::testing::fileText(bitmap);
  // Guards the access to byte 28 below.
  ASSERT_GT(bytes.size(), 30u);
  // In a bitmap with a 14-byte file header and a 40-byte info header, byte 28 is the low byte of
  // the bits per pixel. The value 24 means that the palette indices were turned into full colours.
  EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24);

  // A second conversion leaves the file that is there.
  std::ofstream(bitmap, std::ios::binary | std::ios::trunc) << "mine";
  const ardix::testing::Outcome again =
      ardix::testing::convertInChild(file, output.path() / "out2", &seconds);
  ASSERT_EQ(again.status, "finished");
  EXPECT_EQ(ardix::testing::fileText(bitmap), "mine");

  // Reading alone (no conversion) writes nothing.
  fs::remove(bitmap);
  auto path = VKRef<VKFilePath>::adopt(new VKFilePath(file.string(), false, false));
  auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
  ASSERT_TRUE(stream);
  stream->loadIntoMemory();
  // These settings come from the same domain in which both switches were set, so a missing
  // thumbnail cannot be put down to the setting being off.
  auto settings = VKRef<VKAppPreferences>::adopt(
      VKAppPreferences::create(DSPreferencesDomain().c_str(), kDSPreferencesLibraryName));
  auto reader = VKRef<vkReader::VKDocument>::adopt(DSDocumentHelper::createReader(
      kVKDocumentTypeIllustrator, path.get(), stream.get(), settings.get()));
  ASSERT_TRUE(reader);
  reader->prepareToRead();
  EXPECT_EQ(reader->read(), 0);
  EXPECT_FALSE(fs::exists(bitmap));
  // The folder of the source is checked as well, since a read without a conversion has no package
  // to write beside.
  EXPECT_FALSE(fs::exists(file.parent_path() / "art.bmp"));
}

// Cancels the conversion at the first progress report of the reading.
class CancellingDelegate : public ardix::testing::RecordingConversionDelegate {
 public:
  // The base class runs first so that the report is recorded before sawText is asked about it. The
  // override then just sets a flag and does not call the controller itself.
  void conversionProgressUpdate(uint32_t percent, const char *text) override {
    RecordingConversionDelegate::conversionProgressUpdate(percent, text);
    if (sawText(kDSReadingDocumentText)) cancelRequested = true;
  }
};

TEST(DSConversionIllustrator, CancellingWhileReadingWritesNoPackage) {
  ardix::testing::ScopedConfigurationHome configuration;
  ardix::testing::TemporaryDirectory output;
  const fs::path file = output.path() / "long.ai";
  std::string body = "%!PS-Adobe-3.0\n%%EndComments\n%%BeginSetup\n";
  // The 20000 comment lines make the reading long, so that there is plenty left to read once the
  // first report has raised the flag.
  for (int line = 0; line < 20000; ++line) body += "%AI5_Comment " + std::to_string(line) + "\n";
  body += "%%EndSetup\n%%EOF\n";
  std::ofstream(file, std::ios::binary) << PrivateDataFile(body);

  CancellingDelegate delegate;
  // The controller runs in this process and not through convertInChild, because the delegate has
  // to receive the callbacks and be inspected afterwards.
  auto controller = VKRef<DSConversionController>::adopt(new DSConversionController(
      file.string(), (output.path() / "out").string(), ConversionTypeIDML, {}, &delegate));
  controller->prepareConversion();
  // The outcome is examined as soon as prepareConversion returns, so the closing callback must
  // have arrived by then. Exactly one is expected, and the assertion also protects the index
  // below.
  ASSERT_EQ(delegate.terminals.size(), 1u);
  EXPECT_EQ(delegate.terminals[0].kind, ardix::testing::TerminalCallback::Canceled);
  EXPECT_FALSE(fs::exists(output.path() / "out" / "long.idml"));
}

// With "vectorArtEnabled" on, a file built from its text alone converts its
// painted path to a frame with its generated swatch, and its placed file to
// a linked picture.
TEST(DSConversionIllustrator, VectorArtAndPlacedFilesReachThePackage) {
  if (toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is not installed";
  ardix::testing::ScopedConfigurationHome configuration;
  ardix::testing::TemporaryDirectory output;
  const fs::path picture = output.path() / "picture.tif";
  {
    VKData *tiff = VKMakeGrayTIFF(100, 50);
    ASSERT_NE(tiff, nullptr);
    // The length is passed explicitly because image data can contain null bytes. The bytes belong
    // to the TIFF object, so it is released after they have been written.
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char *>(tiff->bytes()),
               static_cast<std::streamsize>(tiff->length()));
    tiff->release();
  }
  const fs::path file = output.path() / "art.ai";
  // The art fills a triangle (0, 0), (10, 0), (10, 10) with a CMYK colour and places the picture
  // with an identity matrix in a 100 by 50 box, the TIFF's own size. The corner (10, 10) should
  // come out as "10 -60": y turns to -10 and the page origin takes off another 50. The path of the
  // picture is absolute, so it is found from any working directory.
  std::ofstream(file, std::ios::binary) << PrivateDataFile(
      "%!PS-Adobe-3.0\n%%Creator: "
      "(Test)\n%%EndComments\n%%BeginSetup\n%%EndSetup\n%AI5_BeginLayer\n"
      "1 1 1 1 0 0 1 0 79 128 255 0 50 Lb\n(Art) Ln\n0.5 0.2 0 0 k\n0 0 m\n10 0 l\n10 10 l\nf\n"
      "%AI5_BeginPlace\n[1 0 0 1 0 0] 0 0 100 50\n(" +
      picture.string() + ")\n%AI5_EndPlace\nLB\n%AI5_EndLayer--\n%%EOF\n");
  auto preferences = VKRef<VKPreferences>::adopt(new VKPreferences(DSPreferencesDomain().c_str()));
  preferences->setInt("vectorArtEnabled", 1);

  double seconds = 0;
  const ardix::testing::Outcome outcome =
      ardix::testing::convertInChild(file, output.path() / "out", &seconds);
  ASSERT_EQ(outcome.status, "finished");
  const fs::path package = outcome.package;
  for (const std::string &problem : ardix::testing::packageProblems(package))
    ADD_FAILURE() << problem;
  const std::string spreads = toolOutput("unzip -p " + quoted(package) + " 'Spreads/*'");
  const std::string graphic = toolOutput("unzip -p " + quoted(package) + " Resources/Graphic.xml");
  // The swatch is named after the fill in percent: 0.5 and 0.2 become C=50 and M=20.
  EXPECT_NE(graphic.find("Name=\"C=50 M=20 Y=0 K=0\""), std::string::npos);
  size_t anchors = 0;
  for (size_t at = spreads.find("<PathPointType"); at != std::string::npos;
       at = spreads.find("<PathPointType", at + 1))
    ++anchors;
  // The triangle's three points and the picture frame's four.
  EXPECT_GE(anchors, 7u) << spreads;
  // (x, -y) of the art plus the page origin (0, -50 on a 100-point page).
  for (const char *anchor : {"Anchor=\"0 -50\"", "Anchor=\"10 -50\"", "Anchor=\"10 -60\""})
    EXPECT_NE(spreads.find(anchor), std::string::npos) << anchor;
  // The space after the name keeps longer element names that begin with Link from matching.
  EXPECT_NE(spreads.find("<Link "), std::string::npos);
  EXPECT_NE(spreads.find("picture.tif"), std::string::npos);
}

}  // namespace
