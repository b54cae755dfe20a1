/*
 * Runs the image node builder on a single page item whose document path lies in a temporary
 * folder, so that linked files can be put beside the document or left out. The cases cover a
 * missing file, a moved file, a file that is no image, an embedded image without a name and a node
 * of another kind. The item's odd size, 120.6 by 80.4, shows where the builder truncates and where
 * it keeps fractions.
 */
#include "engine/readers/affinity/VKAFPImageNode.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/export/VKImageHeaderInfo.h"
#include "engine/images/VKTIFFRendition.h"
#include "engine/images/testing/ImageTestSupport.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"

namespace fs = std::filesystem;
using ardix::testing::ImageTestDocument;

namespace {

class AffinityImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The document file itself is not written; its path serves to tell the builder which folder to
    // search.
    source_ = VKRef<VKFilePath>::adopt(
        new VKFilePath((folder_.path() / "Book.afpub").string(), false, false));
    document_ = VKRef<ImageTestDocument>::adopt(
        new ImageTestDocument(source_.get(), kVKDocumentTypeAffinityPublisher));
    // The item is made from the document's data record, so the document has to exist first.
    item_ = VKRef<VKPageItem>::adopt(new VKPageItem(document_->dataRec));
    // Top, left, bottom, right: 120.6 wide and 80.4 high, with its top left at x 50, y 100.
    item_->record.geometricBounds = VKRect{100, 50, 180.4, 170.6};
    item_->record.visibleBounds = VKRect{100, 50, 180.4, 170.6};
  }
  VKAFPNode imageNode(const char *fileName, uint32_t flags = 0) {
    VKAFPNode node;
    node.tag = kVKAFPTagImageNode;
    if (fileName != nullptr) node.image.fileName = VKRef<VKString>::adopt(new VKString(fileName));
    node.image.value = 7;
    node.flags = flags;
    return node;
  }
  // Valid only after the builder has run on an image node; before that graphicContent is null. The
  // text node test therefore looks at graphicContent itself.
  VKPicBoxRec &picture() { return item_->record.graphicContent->record; }

  ardix::testing::ImageTemporaryFolder folder_;
  VKRef<VKFilePath> source_;
  VKRef<ImageTestDocument> document_;
  VKRef<VKPageItem> item_;
};

// Gives nothing both when there is no image data and when the data has no readable TIFF header, so
// a value also proves that the placeholder is a TIFF.
std::optional<VKImageInfo> placeholderSize(const VKPicBoxRec &picture) {
  if (!picture.imageData) return std::nullopt;
  VKImageInfo info;
  if (VKReadTIFFHeaderInfo(picture.imageData.get(), &info) != 0) return std::nullopt;
  return info;
}

TEST_F(AffinityImageTest, MissingFileGivesAPictureOfTheItemSizeAndAPlaceholder) {
  const VKAFPNode node = imageNode("/nowhere/photo.png");
  // A file that cannot be located is no failure: the status stays 0, and bit 0 of the flags, the
  // mark of a found file, stays clear.
  EXPECT_EQ(VKAFPPlaceImageNode(document_.get(), item_.get(), &node), 0);
  const VKPicBoxRec &box = picture();
  // Pixel sizes are truncated to 120 and 80, while the content bounds keep the fractions.
  EXPECT_EQ(box.imageInfo.pixelWidth, 120);
  EXPECT_EQ(box.imageInfo.pixelHeight, 80);
  EXPECT_NEAR(box.contentBounds.right, 120.6, 1e-9);
  EXPECT_NEAR(box.contentBounds.bottom, 80.4, 1e-9);
  EXPECT_EQ(box.flags & 1u, 0u);
  EXPECT_EQ(box.fourthValue, 7);
  EXPECT_EQ(box.values[0], -1);
  EXPECT_EQ(box.ItemTransform.tx, 50);
  EXPECT_EQ(box.ItemTransform.ty, 100);
  EXPECT_TRUE(box.link);
  ASSERT_TRUE(box.file.location);
  EXPECT_STREQ(box.file.location->cString(), "/nowhere/photo.png");
  // The placeholder of 120.5 x 80.5 points, in whole pixels.
  const std::optional<VKImageInfo> size = placeholderSize(box);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->pixelWidth, 120);
  EXPECT_EQ(size->pixelHeight, 80);
  EXPECT_NE(item_->record.itemFlags & kVKPageItemPictureContainer, 0u);
  EXPECT_EQ(item_->record.ContentType, 1);
}

TEST_F(AffinityImageTest, ImageMovedIntoASubFolderIsFoundPlacedAndScaledToTheItem) {
  fs::create_directories(folder_.path() / "Resources");
  ardix::platform::BitmapImage image;
  ASSERT_TRUE(ardix::platform::AllocateImage(&image, 240, 160));
  for (size_t index = 3; index < image.pixels.size(); index += 4) image.pixels[index] = 255;
  auto tiff = VKRef<VKData>::adopt(VKMakeTIFFRendition(image, false));
  const fs::path moved = folder_.path() / "Resources" / "photo.tif";
  ardix::testing::writeFile(moved,
                            std::vector<uint8_t>(tiff->bytes(), tiff->bytes() + tiff->length()));

  // The folder in the node's path is not the one the file was written to, so only the file name
  // can lead to the copy under Resources.
  const VKAFPNode node = imageNode("/Volumes/Old/photo.tif");
  EXPECT_EQ(VKAFPPlaceImageNode(document_.get(), item_.get(), &node), 0);
  const VKPicBoxRec &box = picture();
  EXPECT_NE(box.flags & 1u, 0u);
  ASSERT_TRUE(box.file.location);
  // The location now holds the path where the file was found, not the one the node gave.
  EXPECT_STREQ(box.file.location->cString(), moved.string().c_str());
  // 120.6 / 240 and 80.4 / 160, equal within the normaliser's reach.
  EXPECT_NEAR(box.horizontalScale, 120.6 / 240, 1e-9);
  // 80.4 / 160 is 0.5025 too, so the image fits the item without distortion.
  EXPECT_NEAR(box.verticalScale, 120.6 / 240, 1e-9);
  // The content is the image at its own size in points (72 dpi), which the
  // scale fits to the item.
  EXPECT_NEAR(box.contentBounds.right, 240, 1e-9);
  EXPECT_NEAR(box.contentBounds.bottom, 160, 1e-9);
  ASSERT_TRUE(box.imageData);
  // The four characters "TIFF", first one in the top byte.
  EXPECT_EQ(box.imageType, 0x54494646u);
}

TEST_F(AffinityImageTest, FoundFileThatIsNoImageKeepsThePlaceholder) {
  ardix::testing::writeFile(folder_.path() / "notes.png", {'n', 'o', 't', 'e', 's'});
  const VKAFPNode node = imageNode((folder_.path() / "notes.png").c_str());
  // Unlike a missing file, one that was found but cannot be used is reported, and the picture
  // still gets its placeholder at the item's size.
  EXPECT_EQ(VKAFPPlaceImageNode(document_.get(), item_.get(), &node), -8);
  const std::optional<VKImageInfo> size = placeholderSize(picture());
  ASSERT_TRUE(size);
  EXPECT_EQ(size->pixelWidth, 120);
}

TEST_F(AffinityImageTest, EmbeddedImageWithoutANameStillGetsItsLink) {
  // With no name the search and the placing are skipped entirely, so the link can only come from
  // the embedded flag.
  const VKAFPNode node = imageNode(nullptr, kVKAFPNodeEmbedded);
  EXPECT_EQ(VKAFPPlaceImageNode(document_.get(), item_.get(), &node), 0);
  ASSERT_TRUE(picture().link);
  EXPECT_EQ(picture().link->record.StoredState, 3);
}

TEST_F(AffinityImageTest, TextNodesAreLeftAlone) {
  VKAFPNode node = imageNode("/nowhere/photo.png");
  // The tag is tested before anything is written, so the item keeps no picture and no flags even
  // though the node names a file.
  node.tag = kVKAFPTagTextFrame;
  EXPECT_EQ(VKAFPPlaceImageNode(document_.get(), item_.get(), &node), 0);
  EXPECT_FALSE(item_->record.graphicContent);
  EXPECT_EQ(item_->record.itemFlags, 0u);
}

}  // namespace
