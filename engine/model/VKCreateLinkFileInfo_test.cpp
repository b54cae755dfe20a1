// The link of a placed picture.

#include "engine/model/VKCreateLinkFileInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKNormalizeImageScale.h"
#include "engine/model/classes/VKPicBox.h"

namespace {

std::string text(const VKRef<VKString> &string) { return string ? string->cString() : ""; }

TEST(VKCreateLinkFileInfo, LinksThePicturesPath) {
  VKDocumentDataRec document;
  VKPicBoxRec picture;
  VKCreateLinkFileInfo(&document, &picture);
  EXPECT_FALSE(picture.link);

  picture.file.location = VKRef<VKString>::adopt(new VKString("Image01-p01.tif"));
  VKCreateLinkFileInfo(&document, &picture);
  ASSERT_TRUE(picture.link);
  const VKLinkFileInfoRec &named = picture.link->record;
  EXPECT_EQ(text(named.LinkResourceURI), "file:/Image01-p01.tif");
  EXPECT_EQ(named.fileType, VKFileTypeCode("TIFF"));
  EXPECT_FALSE(named.LinkImportStamp);

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("ardix-link-" + std::to_string(::getpid()) + ".png");
  std::ofstream(file) << "12345";
  picture.file.location = VKRef<VKString>::adopt(new VKString(file.c_str()));
  const int32_t previous = picture.link->record.Self;
  VKCreateLinkFileInfo(&document, &picture);
  const VKLinkFileInfoRec &existing = picture.link->record;
  EXPECT_NE(existing.Self, previous);
  EXPECT_EQ(text(existing.LinkResourceURI), "file:" + file.string());
  EXPECT_EQ(existing.fileType, VKFileTypeCode("PNGf"));
  EXPECT_EQ(text(existing.LinkResourceSize), "5");
  EXPECT_EQ(text(existing.LinkImportStamp).rfind("file ", 0), 0u);
  std::filesystem::remove(file);
}

TEST(VKNormalizeImageScale, SnapsNearUnitScalesAndEqualisesCloseOnes) {
  VKPicBoxRec picture;
  picture.horizontalScale = 0.9996;
  picture.verticalScale = 0;
  VKNormalizeImageScale(&picture);
  EXPECT_EQ(picture.horizontalScale, 1);
  EXPECT_EQ(picture.verticalScale, 1);
  picture.horizontalScale = -1.0004;
  picture.verticalScale = 0.5;
  VKNormalizeImageScale(&picture);
  EXPECT_EQ(picture.horizontalScale, -1);
  EXPECT_EQ(picture.verticalScale, 0.5);
  picture.horizontalScale = 0.48;
  picture.verticalScale = 0.483;
  VKNormalizeImageScale(&picture);
  EXPECT_EQ(picture.verticalScale, 0.48);
}

}  // namespace
