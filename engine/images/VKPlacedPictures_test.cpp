/*
 * Checks the picture that VKAddPicBoxToFrame gives a frame, and the rules for opening linked
 * files. The fixture sets up a document with a path in a temporary folder and a frame with known
 * bounds; its tests pass in a description and read the result back through picture(). The
 * LinkedFiles tests need neither document nor frame: they call VKOpenLinkedFile and
 * VKReadLinkedFile directly on paths they prepare.
 */
#include "engine/images/VKPlacedPictures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/images/VKLinkedImageInfo.h"
#include "engine/images/testing/ImageTestSupport.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace fs = std::filesystem;
using ardix::testing::ImageTestDocument;

namespace {

// SetUp goes from path to document to frame because each is constructed from the one before.
// folder_ is declared first, so it is destroyed after the objects that refer to it.
class PlacedPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp writes no Art.ai. The path matters for its folder, beside which moved links are looked
    // for.
    source_ = VKRef<VKFilePath>::adopt(
        new VKFilePath((folder_.path() / "Art.ai").string(), false, false));
    document_ = VKRef<ImageTestDocument>::adopt(
        new ImageTestDocument(source_.get(), kVKDocumentTypeIllustrator));
    frame_ = VKRef<VKPageItem>::adopt(new VKPageItem(document_->dataRec));
    // The order is top, left, bottom, right, so this frame is 200 points wide and 100 high, with
    // its corner at left 20, top 10.
    frame_->record.visibleBounds = VKRect{10, 20, 110, 220};
  }
  // Refers into the frame's current picture. Each successful VKAddPicBoxToFrame call replaces that
  // picture, so fetch the reference again afterwards.
  VKPicBoxRec &picture() { return frame_->record.graphicContent->record; }
  // The path stays empty, so a test describes an embedded image unless it fills the path in. The
  // bounds match the size of the fixture's frame.
  VKPlacedImageDescription description(int32_t colorMode) {
    VKPlacedImageDescription image;
    image.bounds = VKRect{0, 0, 100, 200};
    image.colorMode = colorMode;
    return image;
  }

  ardix::testing::ImageTemporaryFolder folder_;
  VKRef<VKFilePath> source_;
  VKRef<ImageTestDocument> document_;
  VKRef<VKPageItem> frame_;
};

TEST_F(PlacedPictureTest, ColourModesNameTheLinkColourSpace) {
  // Modes 4 and 5 have no case of their own and stand for the CMYK fallback.
  const struct {
    int32_t mode;
    const char *space;
    int32_t bits, channels;
  } cases[] = {{1, "#Links_BlackandWhite", 1, 1}, {2, "#Links_Grayscale", 8, 1},
               {7, "#Links_Grayscale", 8, 1},     {3, "#Links_RGB", 8, 3},
               {255, "#Links_RGB", 8, 3},         {311, "#Links_LAB", 8, 3},
               {4, "#Links_CMYK", 8, 4},          {5, "#Links_CMYK", 8, 4}};
  for (const auto &row : cases) {
    SCOPED_TRACE(row.mode);
    VKPlacedImageDescription image = description(row.mode);
    // The rows share one frame, so every row after the first also shows that a new call replaces
    // the earlier picture's values.
    VKAddPicBoxToFrame(document_.get(), frame_.get(), 0, &image);
    ASSERT_TRUE(picture().Space);
    EXPECT_STREQ(picture().Space->cString(), row.space);
    EXPECT_EQ(picture().Space->tag(), 513);
    EXPECT_EQ(picture().imageInfo.bitsPerChannel, row.bits);
    EXPECT_EQ(picture().imageInfo.channelCount, row.channels);
    EXPECT_EQ(image.frame, frame_.get());
  }
}

TEST_F(PlacedPictureTest, ResolutionIsGivenOrDerivedFromTheScales) {
  // Row one: given values win over the scales. Row two: 72 / 0.24 = 300 and 72 / 0.5 = 144. Row
  // three: a single given value is not enough, and with zero scales both axes become 72, so the
  // 300 is dropped.
  const struct {
    double given[2];
    double scales[2];
    double expected[2];
  } cases[] = {{{300, 300}, {0.24, 0.5}, {300, 300}},
               {{0, 0}, {0.24, 0.5}, {300, 144}},
               {{300, 0}, {0, 0}, {72, 72}}};
  for (const auto &row : cases) {
    VKPlacedImageDescription image = description(3);
    image.horizontalResolution = row.given[0];
    image.verticalResolution = row.given[1];
    image.resolutionScales[0] = row.scales[0];
    image.resolutionScales[1] = row.scales[1];
    VKAddPicBoxToFrame(document_.get(), frame_.get(), 0, &image);
    // 0.24 has no exact binary form, so the quotient is compared with a tolerance.
    EXPECT_NEAR(picture().imageInfo.horizontalResolution, row.expected[0], 1e-9);
    EXPECT_NEAR(picture().imageInfo.verticalResolution, row.expected[1], 1e-9);
  }
}

TEST_F(PlacedPictureTest, EmbeddedImageIsRasterDataWithoutPlaceholder) {
  VKPlacedImageDescription image = description(3);
  // The page state's bit 4 is passed in here, and is what guarantees the visible bit checked
  // below.
  VKAddPicBoxToFrame(document_.get(), frame_.get(), 1u << 4, &image);
  const VKPicBoxRec &box = picture();
  EXPECT_EQ(box.imageType, 0x52415354u);  // "RAST"
  // Bits 7, 8 and 26 together say there is no file, 20 is the mark each new picture gets, and 4 is
  // visibility.
  for (int bit : {7, 8, 26, 20, 4}) EXPECT_NE(box.flags & (1u << bit), 0u) << bit;
  EXPECT_EQ(box.flags & (1u << 9), 0u);
  EXPECT_FALSE(box.imageData);
  EXPECT_EQ(box.values[0], -1);
  EXPECT_NE(frame_->record.itemFlags & kVKPageItemPictureContainer, 0u);
  EXPECT_EQ(box.ItemTransform.tx, 20);
  EXPECT_EQ(box.ItemTransform.ty, 10);
  // A null frame or description has to return early; getting past these calls is the whole check.
  VKAddPicBoxToFrame(document_.get(), nullptr, 0, &image);
  VKAddPicBoxToFrame(document_.get(), frame_.get(), 0, nullptr);
}

// Two routes to the same result: the first path doesn't exist, the second exists but holds no
// image.
TEST_F(PlacedPictureTest, MissingOrUnknownFilesGetAPlaceholderOfTheImageSize) {
  fs::create_directories(folder_.path() / "links");
  ardix::testing::writeFile(folder_.path() / "links" / "key.pem", {'-', '-', '-', 'k', 'e', 'y'});
  for (const std::string &name :
       {std::string("/nowhere/missing.tif"), (folder_.path() / "links" / "key.pem").string()}) {
    SCOPED_TRACE(name);
    VKPlacedImageDescription image = description(3);
    VKUTF8ToUniStr(name.c_str(), &image.path);
    VKAddPicBoxToFrame(document_.get(), frame_.get(), 0, &image);
    const VKPicBoxRec &box = picture();
    EXPECT_NE(box.flags & (1u << 9), 0u);
    ASSERT_TRUE(box.imageData);
    // The placeholder, never the unrecognised file's bytes.
    const uint8_t first = box.imageData->bytes()[0];
    // A TIFF starts with "MM" or "II" for its byte order, while the key file starts with '-', so
    // the first byte tells the two apart.
    EXPECT_TRUE(first == 'M' || first == 'I');
    EXPECT_GT(box.imageData->length(), 6);
    ASSERT_TRUE(box.file.location);
    EXPECT_STREQ(box.file.location->cString(), name.c_str());
  }
}

// The described folder doesn't exist in the test's setup, but a file of the same name lies in the
// Links folder next to the document's path.
TEST_F(PlacedPictureTest, LinkedFileMovedBesideTheDocumentIsFoundAndRelinked) {
  fs::create_directories(folder_.path() / "Links");
  const fs::path moved = folder_.path() / "Links" / "photo.tif";
  const std::vector<uint8_t> tiff = ardix::testing::grayTIFF(30, 20, 72);
  ardix::testing::writeFile(moved, tiff);
  VKPlacedImageDescription image = description(2);
  VKUTF8ToUniStr("/old/place/photo.tif", &image.path);
  VKAddPicBoxToFrame(document_.get(), frame_.get(), 0, &image);
  const VKPicBoxRec &box = picture();
  // Bit 0 is set because the located path differs from the described one.
  EXPECT_NE(box.flags & 1u, 0u);
  ASSERT_TRUE(box.file.location);
  EXPECT_STREQ(box.file.location->cString(), moved.string().c_str());
  EXPECT_EQ(box.imageType, 0x54494646u);
  ASSERT_TRUE(box.imageData);
  // The preview is the linked file's own bytes, so the length has to match exactly and no
  // placeholder is flagged.
  EXPECT_EQ(box.imageData->length(), static_cast<int64_t>(tiff.size()));
  EXPECT_EQ(box.flags & (1u << 9), 0u);
  EXPECT_TRUE(box.link);
}

TEST(LinkedFiles, OnlyRegularFilesWithinTheSizeLimitOpen) {
  ardix::testing::ImageTemporaryFolder folder;
  const fs::path fifo = folder.path() / "pipe.tif";
  // An ordinary blocking open of a FIFO without a writer would wait forever, so a mistake here
  // shows as a hanging test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(VKOpenLinkedFile(fifo.c_str()), nullptr);
  EXPECT_EQ(VKOpenLinkedFile(folder.path().c_str()), nullptr);
  // A device that never runs out of bytes, so reading it to the end would not finish.
  EXPECT_EQ(VKOpenLinkedFile("/dev/zero"), nullptr);
  const fs::path file = folder.path() / "a.tif";
  ardix::testing::writeFile(file, ardix::testing::grayTIFF(4, 4, 72));
  auto opened = VKRef<VKData>::adopt(VKReadLinkedFile(("file:" + file.string()).c_str()));
  EXPECT_TRUE(opened);
}

TEST(LinkedFiles, AFileSchemeInAnyCaseIsTakenOffOnce) {
  // Opening and reading take the path as the link paths of pictures are
  // taken: one "file:" in front, in any case, comes off; nothing else does.
  ardix::testing::ImageTemporaryFolder folder;
  const fs::path file = folder.path() / "a.tif";
  const std::vector<uint8_t> tiff = ardix::testing::grayTIFF(4, 4, 72);
  ardix::testing::writeFile(file, tiff);
  // "file:file:" still has one scheme left after the first comes off, so it names no existing
  // file. "file" without the colon is not a scheme and stays part of the path. "file:" alone
  // leaves an empty path.
  const struct {
    std::string path;
    bool opens;
  } cases[] = {
      {file.string(), true},
      {"file:" + file.string(), true},
      {"FILE:" + file.string(), true},
      {"File:" + file.string(), true},
      {"file:file:" + file.string(), false},
      {"file" + file.string(), false},
      {"file:", false},
      {"", false},
  };
  for (const auto &entry : cases) {
    SCOPED_TRACE(entry.path);
    // Opening and reading are checked against the same expectation, so the two can't come to treat
    // a path differently.
    auto stream = VKRef<VKInputStream>::adopt(VKOpenLinkedFile(entry.path.c_str()));
    EXPECT_EQ(stream.get() != nullptr, entry.opens);
    auto bytes = VKRef<VKData>::adopt(VKReadLinkedFile(entry.path.c_str()));
    EXPECT_EQ(bytes.get() != nullptr, entry.opens);
    if (bytes) EXPECT_EQ(bytes->length(), static_cast<int64_t>(tiff.size()));
  }
  EXPECT_EQ(VKOpenLinkedFile(nullptr), nullptr);
  EXPECT_EQ(VKReadLinkedFile(nullptr), nullptr);
}

}  // namespace
