// Reads the image XObjects of sample PDF files and compares their sizes,
// bits per component and colour with what pdfimages lists for them.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::testing::OpenedContext;

// Files and images compared at most, to keep the test short.
constexpr size_t kMaximumFiles = 40;
constexpr int kMaximumImagesPerFile = 40;

struct ListedImage {
  std::string type;  // image, mask, smask, stencil
  int width = 0;
  int height = 0;
  std::string color;
  int components = 0;
  int bits = 0;
  std::string encoding;
};

// The images pdfimages lists for the file, by object number (inline images
// left out).
std::map<int, ListedImage> listImages(const std::filesystem::path &pdf) {
  std::map<int, ListedImage> images;
  const std::string command = "pdfimages -list '" + pdf.string() + "' 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return images;
  char line[512];
  int lineNumber = 0;
  while (fgets(line, sizeof line, pipe) != nullptr) {
    if (++lineNumber <= 2) continue;
    std::istringstream fields(line);
    int page = 0;
    int index = 0;
    ListedImage image;
    std::string interpolate;
    std::string object;
    fields >> page >> index >> image.type >> image.width >> image.height >> image.color >>
        image.components >> image.bits >> image.encoding >> interpolate >> object;
    const int number = std::atoi(object.c_str());
    if (fields && number > 0) images.emplace(number, image);
  }
  pclose(pipe);
  return images;
}

// The image kind that pdfimages' colour and component count stand for; 0
// where the kinds do not say the same (separations, DeviceN, masks).
int32_t kindOfColor(const std::string &color, int components) {
  if (color == "gray") return kVKPDFImageGray;
  if (color == "rgb") return kVKPDFImageRGB;
  if (color == "cmyk") return kVKPDFImageCMYK;
  if (color == "index") return kVKPDFImageIndexed;
  if (color == "lab") return kVKPDFImageLab;
  if (color == "icc") {
    return components == 1 ? kVKPDFImageGray : components == 4 ? kVKPDFImageCMYK : kVKPDFImageRGB;
  }
  return 0;
}

TEST(VKPDFXObjectCorpus, ImagesMatchPdfimages) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("pdf"));
  if (std::system("pdfimages -v >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdfimages is not installed";
  size_t files = 0;
  int compared = 0;
  for (const std::filesystem::path &path : ardix::testing::soundSamplePDFs()) {
    if (files == kMaximumFiles) break;
    const std::map<int, ListedImage> listed = listImages(path);
    if (listed.empty()) continue;
    ++files;
    std::ifstream input(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(input),
                            std::istreambuf_iterator<char>()};
    OpenedContext opened(bytes);
    ASSERT_EQ(opened.status, 0) << path;
    int perFile = 0;
    for (const auto &[number, image] : listed) {
      if (++perFile > kMaximumImagesPerFile) break;
      VKPDFXObject xobject;
      VKPDFObjectRef ref;
      ref.number = number;
      VKPDFReadXObject(&opened.context, &ref, &xobject);
      const std::string where = path.filename().string() + " object " + std::to_string(number);
      EXPECT_EQ(xobject.width, image.width) << where;
      EXPECT_EQ(xobject.height, image.height) << where;
      // JPX data carries its own depth, which pdfimages reports.
      if (image.encoding != "jpx") {
        EXPECT_EQ(xobject.bitsPerComponent, image.bits) << where;
      }
      EXPECT_EQ(VKPDFXObjectSubtype(&xobject), kVKPDFXObjectSubtypeImage) << where;
      EXPECT_GT(xobject.streamOffset, 0) << where;
      if (image.type == "stencil") {
        EXPECT_NE(xobject.flags & kVKPDFXObjectImageMask, 0u) << where;
      }
      // JPX data without /ColorSpace carries its own colour.
      const int32_t kind = kindOfColor(image.color, image.components);
      if (kind != 0 && xobject.colorSpace.family != 0) {
        EXPECT_EQ(xobject.imageKind, kind) << where;
        EXPECT_EQ(xobject.components, image.components) << where;
      }
      VKPDFXObjectRelease(&xobject);
      EXPECT_EQ(opened.context.referenceStack, nullptr) << where;
      opened.context.errorCode = 0;
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
