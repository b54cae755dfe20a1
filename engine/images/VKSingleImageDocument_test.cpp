/*
 * Builds documents from small images made in memory and checks the resulting page, frame and
 * picture, or the status when nothing can be built. The fixture supplies a document of a chosen
 * type, runs the build with no layer reader, and finds the items on the active layer. Most checks
 * read the document's data record straight after the build, so they depend on its having returned
 * 0.
 */
#include "engine/images/VKSingleImageDocument.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/images/testing/ImageTestSupport.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"

using ardix::testing::ImageTestDocument;

namespace {

class SingleImageTest : public ::testing::Test {
 protected:
  // Each call replaces file_, so the fixture holds on to the latest path only. The path is just a
  // name here: the image comes from memory and nothing is written to it.
  VKRef<ImageTestDocument> documentOf(uint32_t type, const char *path = "/tmp/Scan.tif") {
    file_ = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
    return VKRef<ImageTestDocument>::adopt(new ImageTestDocument(file_.get(), type));
  }
  // The null layer reader makes a TIFF take the route of one frame holding the image, whatever its
  // data carries.
  static int32_t build(ImageTestDocument *document, const std::vector<uint8_t> &bytes) {
    auto data = VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
    return VKBuildSingleImageDocument(document, data.get(), nullptr);
  }
  // The page items on the first spread's active layer.
  static VKArray *frames(ImageTestDocument *document) {
    VKDocumentDataRec *rec = document->dataRec;
    auto *spread = static_cast<VKSpread *>(rec->spreads->objectAtIndex(0));
    // The layer is matched by its ID and not by its place in the list; null means that no layer of
    // the spread has the active ID. The first spread is taken without a check, so call this only
    // after a successful build.
    for (int64_t index = 0; index < spread->record.itemLayers->count(); ++index) {
      auto *layer = static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(index));
      if (layer->record.layerID == rec->ActiveLayer) return layer->record.items.get();
    }
    return nullptr;
  }

  VKRef<VKFilePath> file_;
};

TEST_F(SingleImageTest, PageSizeFollowsThePixelsAndTheResolution) {
  // A side in points is pixels * 72 / resolution: 3000 * 72 / 300 = 720 and 1500 * 72 / 300 = 360.
  const struct {
    int32_t width, height;
    double resolution;
    double pageWidth, pageHeight;
  } cases[] = {
      {3000, 1500, 300, 720, 360},
      {100, 40, 0, 100, 40},  // no resolution: one pixel per point
      {101, 33, 72, 101, 33},
      {250, 250, 96, 187, 187},  // 187.5 cut to a whole number
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.width);
    auto document = documentOf(kVKDocumentTypeTIFF);
    // A failed build leaves no spreads, so the test has to stop here before the lines below reach
    // into them.
    ASSERT_EQ(
        build(document.get(), ardix::testing::grayTIFF(row.width, row.height, row.resolution)), 0);
    VKDocumentDataRec *rec = document->dataRec;
    EXPECT_EQ(rec->documentPreference.PageWidth, row.pageWidth);
    EXPECT_EQ(rec->documentPreference.PageHeight, row.pageHeight);
    EXPECT_EQ(rec->singleImage, 1);
    EXPECT_EQ(rec->imageInfo.pixelWidth, row.width);
    EXPECT_EQ(rec->spreads->count(), 1);
    EXPECT_EQ(rec->masterSpreads->count(), 1);
    EXPECT_TRUE(document->loaded);
    VKArray *items = frames(document.get());
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->count(), 1);
    const VKPageItemRec &frame = static_cast<VKPageItem *>(items->objectAtIndex(0))->record;
    const auto width = static_cast<int32_t>(row.pageWidth);
    const auto height = static_cast<int32_t>(row.pageHeight);
    // The halves are whole-number divisions: a page 187 wide gives 93, so tx is -93. Horizontally
    // the shift sits in the transform while the right bound stays at the full width; vertically it
    // sits in the bounds themselves.
    EXPECT_EQ(frame.ItemTransform.tx, -(width / 2));
    EXPECT_EQ(frame.geometricBounds.top, -(height / 2));
    EXPECT_EQ(frame.geometricBounds.right, width);
    EXPECT_EQ(frame.classCode, kVKPageItemClassFrame);
    EXPECT_EQ(frame.ContentType, 1);
    EXPECT_EQ(frame.FillColor, rec->noneSwatchID);
    ASSERT_TRUE(frame.graphicContent);
    const VKPicBoxRec &picture = frame.graphicContent->record;
    ASSERT_TRUE(picture.file.location);
    EXPECT_STREQ(picture.file.location->cString(), "/tmp/Scan.tif");
    EXPECT_TRUE(picture.link);
    EXPECT_TRUE(picture.imageData);
    EXPECT_EQ(picture.contentBounds.right, width);
    EXPECT_EQ(picture.contentBounds.bottom, height);
  }
}

TEST_F(SingleImageTest, TypesWithoutAFileTypeAndUnreadableHeadersGiveMinusOne) {
  const std::vector<uint8_t> tiff = ardix::testing::grayTIFF(10, 10, 72);
  // The first four rows pass a well-formed TIFF, so their -1 comes from the document type and not
  // from damaged bytes. The short TIFF row puts its directory at offset 8, just where its eight
  // bytes end.
  const struct {
    uint32_t type;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {kVKDocumentTypeJPEG2000, tiff},
      {kVKDocumentTypePhotoshopLarge, tiff},
      {kVKDocumentTypePDF, tiff},
      {kVKDocumentTypeJPEG, tiff},  // not a JPEG header
      {kVKDocumentTypeTIFF, {'I', 'I', 42, 0, 8, 0, 0, 0}},
      {kVKDocumentTypeEPS, {'%', '!', 'P', 'S'}},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.type);
    auto document = documentOf(row.type);
    EXPECT_EQ(build(document.get(), row.bytes), -1);
    EXPECT_EQ(document->dataRec->singleImage, 0);
    // Spreads still null shows that the build gave up before making any part of the model.
    EXPECT_EQ(document->dataRec->spreads, nullptr);
  }
}

TEST_F(SingleImageTest, FrameOfOddWidthIsTranslatedByHalfItsWidth) {
  auto document = documentOf(kVKDocumentTypeTIFF);
  // The build comes first because it leaves a current spread, which addGraphicFrame needs.
  ASSERT_EQ(build(document.get(), ardix::testing::grayTIFF(10, 10, 72)), 0);
  VKPageItem *frame = document->addGraphicFrame(101, 51);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->record.ItemTransform.tx, -50);
  // 51 / 2 is 25, so the frame runs from -25 to 26 and the odd point falls below the centre.
  EXPECT_EQ(frame->record.geometricBounds.top, -25);
  EXPECT_EQ(frame->record.geometricBounds.bottom, 26);
  EXPECT_EQ(frame->record.StrokeType, kVKSolidStrokeType);
  // Without a current spread there is nowhere to put a frame, and the result is null.
  document->dataRec->currentSpread = nullptr;
  EXPECT_EQ(document->addGraphicFrame(10, 10), nullptr);
}

TEST_F(SingleImageTest, TheSingleImageReadReportsTheBuildsStatus) {
  auto document = documentOf(kVKDocumentTypePNG);
  const std::vector<uint8_t> notPNG = {'n', 'o', 'p', 'e'};
  VKRef<VKInputStream> stream = ardix::testing::memoryStream(notPNG);
  // The stream itself is fine, so the -1 is the build's own status passed on, distinct from the -8
  // for a null stream.
  EXPECT_EQ(VKReadSingleImageDocument(document.get(), stream.get(), nullptr), -1);
  EXPECT_EQ(VKReadSingleImageDocument(document.get(), nullptr, nullptr), -8);
}

}  // namespace
