// Converts sample PDFs with images to IDML and compares the placed pictures
// of each package with pdfimages: one Image element per image drawn (image
// and stencil rows, inline images included; soft masks and images under
// 3 x 3 samples left aside), every Link naming a file that exists, an extracted
// file of pdfimages' pixel size, an effective resolution within 1 ppi of
// pdfimages', and spreads that pass the schema.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/conversion/testing/CorpusConversion.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::attribute;
using ardix::testing::fileText;
using ardix::testing::toolOutput;

const char *const kFiles[] = {
    // Inline images: ASCII85 and Flate, and three DCT images.
    "pdf/sample-files-reportlab-inline-image.pdf",
    "pdf/pdfjs-bug1065245.pdf",
    "pdf/pypdf-Seige_of_Vicksburg_Sample_OCR.pdf",
    "pdf/pdfjs-cmykjpeg.pdf",
    "pdf/sample-files-imagemagick-images.pdf",
    "pdf/pdfjs-issue1985.pdf",
    "pdf/sample-files-cmyk-image.pdf",
};

struct ListedImage {
  int width = 0;
  int height = 0;
  double xPpi = 0;
  double yPpi = 0;
};

// The rows of pdfimages -list for one page that become picture frames.
std::vector<ListedImage> listedImages(const fs::path &pdf, int page) {
  std::istringstream lines(toolOutput("pdfimages -list -f " + std::to_string(page) + " -l " +
                                      std::to_string(page) + " " + ardix::testing::quoted(pdf)));
  std::vector<ListedImage> images;
  std::string line;
  for (int header = 0; header < 2 && std::getline(lines, line); ++header) {
  }
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string listedPage, number, type, color, components, bits, encoding, interpolate, object,
        id;
    ListedImage image;
    fields >> listedPage >> number >> type >> image.width >> image.height >> color >> components >>
        bits >> encoding >> interpolate >> object;
    if (type != "image" && type != "stencil") continue;
    // Inline images have no generation column.
    if (object != "[inline]") fields >> id;
    fields >> image.xPpi >> image.yPpi;
    const bool picture = (image.width >= 3 && image.height >= 3) ||
                         (image.width == 1 && image.height >= 3) ||
                         (image.height == 1 && image.width >= 3);
    if (picture) images.push_back(image);
  }
  return images;
}

// The path a "file:" URI names, its percent escapes decoded.
fs::path uriPath(const std::string &uri) {
  std::string text = uri.rfind("file:", 0) == 0 ? uri.substr(5) : uri;
  std::string path;
  for (size_t index = 0; index < text.size(); ++index) {
    if (text[index] == '%' && index + 2 < text.size()) {
      path.push_back(static_cast<char>(std::stoi(text.substr(index + 1, 2), nullptr, 16)));
      index += 2;
    } else {
      path.push_back(text[index]);
    }
  }
  return path;
}

// The start tags and bodies of the Image elements of a spread part.
std::vector<std::string> imageElements(const std::string &spread) {
  std::vector<std::string> images;
  for (size_t at = spread.find("<Image "); at != std::string::npos;
       at = spread.find("<Image ", at + 1)) {
    const size_t end = spread.find("</Image>", at);
    images.push_back(spread.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return images;
}

TEST(DSConversionImagesCorpus, PicturesMatchPdfimages) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (std::system("pdfimages -v >/dev/null 2>&1") != 0 ||
      std::system("command -v tiffinfo >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pdfimages or tiffinfo is missing";
  }
  int comparedImages = 0;
  int linkedImages = 0;
  for (const char *name : kFiles) {
    const fs::path pdf = ardix::testing::corpusFile(name);
    if (!fs::exists(pdf)) continue;
    ardix::testing::TemporaryDirectory folder;
    double seconds = 0;
    const ardix::testing::Outcome outcome =
        ardix::testing::convertInChild(pdf, folder.path(), &seconds);
    ASSERT_EQ(outcome.status, "finished") << name;
    const fs::path unpacked = folder.path() / "unpacked";
    toolOutput("unzip -q -o " + ardix::testing::quoted(outcome.package) + " -d " +
               ardix::testing::quoted(unpacked));
    const std::string designmap = fileText(unpacked / "designmap.xml");
    std::vector<std::string> spreads;
    for (size_t at = designmap.find("<idPkg:Spread "); at != std::string::npos;
         at = designmap.find("<idPkg:Spread ", at + 1)) {
      spreads.push_back(fileText(
          unpacked / attribute(designmap.substr(at, designmap.find('>', at) - at), "src")));
    }
    for (size_t index = 0; index < spreads.size(); ++index) {
      const int page = static_cast<int>(index) + 1;
      const std::vector<ListedImage> expected = listedImages(pdf, page);
      const std::vector<std::string> images = imageElements(spreads[index]);
      EXPECT_EQ(images.size(), expected.size()) << name << " page " << page;
      if (images.size() != expected.size()) continue;
      for (size_t image = 0; image < images.size(); ++image) {
        SCOPED_TRACE(std::string(name) + " page " + std::to_string(page) + " image " +
                     std::to_string(image + 1));
        const ListedImage &listed = expected[image];
        // The resolution on the page from the package's geometry: the image's
        // samples over its bounds scaled by the image transform.
        double a = 0, b = 0, c = 0, d = 0;
        std::istringstream(attribute(images[image], "ItemTransform")) >> a >> b >> c >> d;
        const size_t boundsAt = images[image].find("<GraphicBounds ");
        ASSERT_NE(boundsAt, std::string::npos);
        const std::string bounds = images[image].substr(boundsAt);
        const double boundsWidth =
            std::stod(attribute(bounds, "Right")) - std::stod(attribute(bounds, "Left"));
        const double boundsHeight =
            std::stod(attribute(bounds, "Bottom")) - std::stod(attribute(bounds, "Top"));
        const double xPpi = listed.width * 72.0 / (boundsWidth * std::hypot(a, b));
        const double yPpi = listed.height * 72.0 / (boundsHeight * std::hypot(c, d));
        EXPECT_NEAR(xPpi, listed.xPpi, 1);
        EXPECT_NEAR(yPpi, listed.yPpi, 1);
        const std::string effective = attribute(images[image], "EffectivePpi");
        if (!effective.empty()) {
          double xEffective = 0, yEffective = 0;
          std::istringstream(effective) >> xEffective >> yEffective;
          EXPECT_NEAR(xEffective, listed.xPpi, 1);
          EXPECT_NEAR(yEffective, listed.yPpi, 1);
        }
        ++comparedImages;
        const size_t link = images[image].find("<Link ");
        const std::string uri = link == std::string::npos
                                    ? std::string()
                                    : attribute(images[image].substr(link), "LinkResourceURI");
        // Every picture of a PDF is extracted into a file beside the package.
        ASSERT_FALSE(uri.empty()) << "picture without a linked file";
        const fs::path file = uriPath(uri);
        ASSERT_TRUE(fs::exists(file)) << uri;
        ++linkedImages;
        // The size as libtiff reads it: ImageMagick 6 refuses some small,
        // highly compressed LZW files ("insufficient image data") that
        // libtiff reads whole.
        int width = 0, height = 0;
        std::istringstream(toolOutput("tiffinfo " + ardix::testing::quoted(file.string()) +
                                      " 2>/dev/null | sed -n 's/.*Image Width: \\([0-9]*\\) "
                                      "Image Length: \\([0-9]*\\).*/\\1 \\2/p' | head -1")) >>
            width >> height;
        EXPECT_EQ(width, listed.width) << file;
        EXPECT_EQ(height, listed.height) << file;
      }
    }
    if (ardix::testing::canValidateSchemas()) {
      EXPECT_EQ(ardix::testing::schemaErrors(spreads, "Spreads/Spread.rnc"), "") << name;
    }
  }
  std::printf("%d images compared, %d linked to files\n", comparedImages, linkedImages);
  EXPECT_GT(comparedImages, 0);
}

}  // namespace
