#include "engine/pdf/content/objects/VKPDFImageExtraction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/VKLanguageType.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

std::string makeName(VKPDFContext *context, const char *extension, bool jbig2, bool ocr) {
  char buffer[kVKPDFImageFileNameBytes];
  VKPDFMakeImageFileName(context, buffer, extension, jbig2, ocr);
  return buffer;
}

TEST(VKPDFImageFileName, CountsOnAcrossPagesWithTwoDigitNumbers) {
  VKPDFContext context;
  context.currentPageNumber = 1;
  std::vector<std::string> names;
  for (int index = 0; index < 2; ++index) names.push_back(makeName(&context, ".tif", false, false));
  context.currentPageNumber = 2;
  for (int index = 0; index < 3; ++index) names.push_back(makeName(&context, ".tif", false, false));
  context.currentPageNumber = 12;
  names.push_back(makeName(&context, ".tif", true, false));
  context.currentPageNumber = 3;
  context.imageNameCounter = 9;
  names.push_back(makeName(&context, ".tif", false, true));
  names.push_back(makeName(&context, nullptr, false, false));
  const std::vector<std::string> expected = {
      "Image01-p01.tif", "Image02-p01.tif", "Image03-p02.tif",    "Image04-p02.tif",
      "Image05-p02.tif", "JBIG06-p12.tif",  "_OCRImage10-p03.tif", "Image11-p03",
  };
  EXPECT_EQ(names, expected);
}

TEST(VKPDFImageFileName, UsesTheWordOfTheCurrentLanguage) {
  const int32_t saved = VKLanguageType();
  VKSetLanguageType(3);
  VKPDFContext context;
  context.currentPageNumber = 4;
  EXPECT_EQ(makeName(&context, ".tif", false, false), "Bild01-p04.tif");
  VKSetLanguageType(saved);
}

}  // namespace
