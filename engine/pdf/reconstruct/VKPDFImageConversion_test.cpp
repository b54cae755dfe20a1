// Image objects to picture frames.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/objects/VKPDFImageLookup.h"
#include "engine/pdf/file/document/VKPDFDocumentInfo.h"
#include "engine/pdf/reconstruct/VKPDFImageConversionTesting.h"
#include "engine/pdf/reconstruct/VKPDFImageFiles.h"

namespace {

using ardix::testing::addImage;
using ardix::testing::ConverterDocument;
using ardix::testing::kTestPageHeight;
using ardix::testing::kTestPageWidth;
using ardix::testing::ObjectList;

// Reads the result through the object's modelObject, which is still null when the conversion made
// no frame. The pointer leads into the frame's own record, so it is good only as long as the
// fixture's document.
VKPicBoxRec *pictureOf(const VKPDFPageObject &object) {
  auto *frame = static_cast<VKPageItem *>(object.modelObject);
  if (frame == nullptr || !frame->record.graphicContent) return nullptr;
  return &frame->record.graphicContent->record;
}

// A picture without a Space gives an empty string, so a comparison reports a mismatch instead of
// reading through null.
std::string spaceOf(const VKPicBoxRec &picture) {
  return picture.Space ? picture.Space->cString() : "";
}

// Being long in one direction is not enough: 2 x 40 makes no picture, while the strips 1 x 40 and
// 40 x 1 do, because a side of exactly one sample is allowed when the other is long enough.
TEST(VKPDFImageConversion, TinyImagesAreNotPictures) {
  struct Case {
    int32_t width, height;
    bool picture;
  } cases[] = {{2, 2, false}, {2, 40, false}, {1, 2, false},
               {3, 3, true},  {1, 40, true},  {40, 1, true}};
  for (const Case &test : cases) {
    // A fresh document for each case starts the item count and the image numbering over.
    ConverterDocument fixture;
    ObjectList list;
    VKPDFPageObject &image = addImage(list, VKRect{100, 100, 200, 200}, test.width, test.height);
    list.end();
    EXPECT_EQ(fixture.document()->convertImageObject(&image), 0);
    EXPECT_EQ(fixture.itemCount(), test.picture ? 1 : 0) << test.width << " x " << test.height;
    // The number is given even to an image too small for a frame, so skipped images still use one
    // up.
    EXPECT_EQ(image.image->imageNumber, 1);
  }
}

// The mode and the channel count are separate values: a bitmap and a grey image both have one
// channel but modes 1 and 2. An indexed image is described by the colours of its palette, not by
// its single index channel.
TEST(VKPDFImageConversion, LinkColourSpaceFollowsTheImageKind) {
  struct Case {
    int32_t kind;
    bool indexedCMYK;
    const char *space;
    int32_t mode, channels;
  } cases[] = {
      {kVKPDFImageBitmap, false, "#Links_BlackandWhite", 1, 1},
      {kVKPDFImageGray, false, "#Links_Grayscale", 2, 1},
      {kVKPDFImageRGB, false, "#Links_RGB", 3, 3},
      {kVKPDFImageIndexed, false, "#Links_RGB", 3, 3},
      {kVKPDFImageIndexed, true, "#Links_CMYK", 4, 4},
      {kVKPDFImageLab, false, "#Links_LAB", 3, 3},
      {kVKPDFImageCMYK, false, "#Links_CMYK", 4, 4},
  };
  for (const Case &test : cases) {
    ConverterDocument fixture;
    ObjectList list;
    VKPDFPageObject &image = addImage(list, VKRect{100, 100, 200, 200}, 50, 50, 7, test.kind);
    // The image kind alone cannot tell an indexed CMYK image from an indexed RGB one. The inner
    // family of the colour space does, and it turns the expected mode and channels from 3 to 4.
    if (test.indexedCMYK) {
      image.image->colorSpace.family = kVKPDFFamilyIndexed;
      image.image->colorSpace.innerFamily = kVKPDFModelCMYK;
    }
    list.end();
    fixture.document()->convertImageObject(&image);
    VKPicBoxRec *picture = pictureOf(image);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(spaceOf(*picture), test.space);
    EXPECT_EQ(picture->Space->tag(), kVKStringTagBuiltInName);
    EXPECT_EQ(picture->imageInfo.colorMode, test.mode);
    EXPECT_EQ(picture->imageInfo.channelCount, test.channels);
  }
}

// The content bounds are the image's natural size in points, samples * 72 / resolution: 300 * 72 /
// 150 and 200 * 72 / 100 both give 144, so unequal sample counts end up as a square.
TEST(VKPDFImageConversion, ImageSizeComesFromSamplesAndResolution) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &image = addImage(list, VKRect{100, 100, 244, 244}, 300, 200);
  image.placement.xResolution = 150;
  image.placement.yResolution = 100;
  list.end();
  fixture.document()->convertImageObject(&image);
  VKPicBoxRec *picture = pictureOf(image);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->contentBounds.top, 0);
  EXPECT_EQ(picture->contentBounds.left, 0);
  EXPECT_DOUBLE_EQ(picture->contentBounds.bottom, 144);
  EXPECT_DOUBLE_EQ(picture->contentBounds.right, 144);
  EXPECT_EQ(picture->imageInfo.horizontalResolution, 150);
  EXPECT_EQ(picture->imageInfo.verticalResolution, 100);
}

// The matrix scales the image to where it is drawn, so the resolution over
// the scale is the resolution on the page; the translation is the frame's
// corner plus the image's offset.
TEST(VKPDFImageConversion, TransformPlacesTheImageOnTheFrame) {
  ConverterDocument fixture;
  ObjectList list;
  // VKRect takes top, left, bottom, right, so this frame is 300 points wide and 150 high.
  VKPDFPageObject &image = addImage(list, VKRect{100, 50, 250, 350}, 600, 300);
  image.placement.xResolution = image.placement.yResolution = 300;
  // At 300 ppi the 600 samples are 144 points wide by nature, so filling 300 points takes a scale
  // of about 2.083. The height follows with the same scale: 300 samples are 72 points, drawn as
  // 150.
  image.placement.scaleX = image.placement.scaleY = 300.0 / (600 * 72 / 300.0);
  // With no offset the translation must equal the frame's corner exactly, which lets the checks
  // below compare without a tolerance.
  image.placement.offsetX = 0;
  image.placement.offsetY = 0;
  list.end();
  fixture.document()->convertImageObject(&image);
  VKPicBoxRec *picture = pictureOf(image);
  ASSERT_NE(picture, nullptr);
  auto *frame = static_cast<VKPageItem *>(image.modelObject);
  const VKMatrix &matrix = picture->ItemTransform;
  const double width = (picture->contentBounds.right - picture->contentBounds.left) * matrix.a;
  const double height = (picture->contentBounds.bottom - picture->contentBounds.top) * matrix.d;
  EXPECT_NEAR(width, 300, 1e-9);
  EXPECT_NEAR(height, 150, 1e-9);
  // 300 ppi over the scale of 2.083 is 144 ppi on the page; rounding to a whole number first takes
  // out the floating point error, hence the tolerance of 0.
  EXPECT_NEAR(std::floor(300 / matrix.a + 0.5), 144, 0);
  EXPECT_EQ(matrix.tx, frame->record.PathBoundingBox.left);
  EXPECT_EQ(matrix.ty, frame->record.PathBoundingBox.top);
  // Vertical positions in the document are measured from the middle of the page, so a top edge 100
  // points down the page lies half a page height less than that.
  EXPECT_EQ(matrix.ty, 100 - kTestPageHeight / 2);
}

TEST(VKPDFImageConversion, TransparencyOnlyWhenNotPlain) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &plain = addImage(list, VKRect{100, 100, 200, 200}, 50, 50);
  VKPDFPageObject &faded = addImage(list, VKRect{300, 100, 400, 200}, 50, 50);
  faded.image->opacity = 0.5;
  faded.image->blendMode = 3;
  list.end();
  // The order of these two calls matters: images are numbered as they are converted, which is why
  // the faded one is expected to be number 2 below.
  fixture.document()->convertImageObject(&plain);
  fixture.document()->convertImageObject(&faded);
  ASSERT_NE(pictureOf(plain), nullptr);
  ASSERT_NE(pictureOf(faded), nullptr);
  EXPECT_FALSE(pictureOf(plain)->attributes);
  EXPECT_EQ(pictureOf(plain)->opacity, 100);
  const VKPicBoxRec &picture = *pictureOf(faded);
  // The PDF's opacity runs from 0 to 1 and the picture's from 0 to 100, so 0.5 becomes 50.
  EXPECT_EQ(picture.opacity, 50);
  EXPECT_EQ(picture.blendMode, 3);
  ASSERT_TRUE(picture.attributes);
  EXPECT_EQ(picture.attributes->count(), 2);
  EXPECT_EQ(faded.image->imageNumber, 2);
}

// A page scan under recognised text goes on the "OCR Images" layer, made
// once; without text on the page the scan stays on its layer.
TEST(VKPDFImageConversion, PageScanUnderTextGoesOnTheOCRLayer) {
  const VKRect page = {0, 0, kTestPageHeight, kTestPageWidth};
  for (bool withText : {true, false}) {
    ConverterDocument fixture;
    VKPDFContext &context = fixture.context();
    // The scanned document flag and an image count of one hold in both rounds; only the page's
    // text flag changes, so any difference in layer comes from the text.
    context.documentFlags |= kVKPDFDocumentScanned;
    VKPDFPage current{};
    current.imageCount = 1;
    if (withText) current.pageFlags |= kVKPDFPageHasText;
    context.currentPage = &current;
    ObjectList list;
    VKPDFPageObject &scan = addImage(list, page, 2480, 3508);
    list.end();
    // Taken before the conversion, so the later check compares with the layer that was active when
    // the scan arrived.
    const int32_t defaultLayer = fixture.data()->ActiveLayer;
    fixture.document()->convertImageObject(&scan);
    auto *frame = static_cast<VKPageItem *>(scan.modelObject);
    ASSERT_NE(frame, nullptr);
    if (withText) {
      // An id of 0 means that no such layer has been made; otherwise the id is the key into the
      // document's layers.
      ASSERT_NE(context.content->ocrLayerId, 0);
      auto *layer = static_cast<VKDocLayer *>(
          fixture.data()->layers->objectForKey(context.content->ocrLayerId));
      ASSERT_NE(layer, nullptr);
      EXPECT_STREQ(layer->record.Name->cString(), "OCR Images");
      EXPECT_EQ(frame->record.ItemLayer, context.content->ocrLayerId);
      EXPECT_NE(scan.objectFlags & kVKPDFObjectFlagOCRImage, 0u);
      // The second scan comes from a list of its own but the same context, whose remembered layer
      // id must be used again: the number of layers may not grow.
      const int64_t layers = fixture.data()->layers->count();
      ObjectList next;
      VKPDFPageObject &second = addImage(next, page, 2480, 3508);
      next.end();
      fixture.document()->convertImageObject(&second);
      EXPECT_EQ(fixture.data()->layers->count(), layers);
    } else {
      EXPECT_EQ(context.content->ocrLayerId, 0);
      EXPECT_EQ(frame->record.ItemLayer, defaultLayer);
    }
    // The context holds a plain pointer to the local page, which is destroyed before the fixture,
    // so it is cleared while the page still exists.
    context.currentPage = nullptr;
  }
}

}  // namespace

namespace {

// Gives an empty string when the id is not found, when the entry is not a VKColorData, or when the
// colour has no name.
std::string swatchName(ConverterDocument &fixture, int32_t swatchId) {
  auto *color = dynamic_cast<VKColorData *>(fixture.data()->swatches->objectForKey(swatchId));
  return color != nullptr && color->record.Name ? color->record.Name->cString() : "";
}

// Builds a CMYK colour with magenta as its only ink, on a scale where 65535 is full ink. The RGB
// values are worked out after the inks are set, and the list index is read after the colour is
// added, since it is what a paint's fillColorId refers to.
int32_t listedColor(ConverterDocument &fixture, const char *name, int32_t magenta) {
  VKPDFColorEntry color;
  VKPDFColorEntryReset(&color, kVKPDFModelCMYK);
  VKPDFColorEntrySetName(&color, name);
  color.cmyk[0] = color.cmyk[2] = color.cmyk[3] = 0;
  color.cmyk[1] = static_cast<uint16_t>(magenta);
  VKPDFColorEntryRGBFromCMYK(&color);
  VKPDFAddDocumentColor(&fixture.context(), &color);
  return color.listIndex;
}

TEST(VKPDFImageConversion, AStencilMaskFilledWithAColourIsPaintedInItAtItsTint) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &mask = addImage(list, VKRect{100, 100, 200, 200}, 50, 50, 7, kVKPDFImageBitmap);
  mask.image->flags |= kVKPDFXObjectImageMask;
  mask.paint.flags |= kVKPDFPaintFill | kVKPDFPaintFillSet;
  mask.paint.fillColorId = listedColor(fixture, "Rubine", 65535);
  mask.paint.fillTint = 0.5;
  list.end();
  fixture.document()->convertImageObject(&mask);
  // The conversion moves the fill from the object's paint to the image itself: the flag says that
  // the image is painted in a colour, and spotColor carries the swatch and the tint for whatever
  // writes the file later.
  ASSERT_NE(mask.image->flags & kVKPDFXObjectSpotPainted, 0u);
  EXPECT_DOUBLE_EQ(mask.image->spotColor.tint, 0.5);
  EXPECT_EQ(swatchName(fixture, mask.image->spotColor.swatchId), "Rubine");
  // The extracted mask's ink is the colour at half tint: halfway between
  // the full colour and white; paper stays white.
  uint16_t tinted[3 * kVKPDFColorMapEntries];
  // The map holds all reds, then all greens, then all blues, each kVKPDFColorMapEntries long.
  // Within each run entry 0 is paper and entry 1 is ink.
  VKPDFBuildTIFFColorMap(tinted, mask.image);
  // A copy is changed to full tint, so that both maps come from the same image and differ only by
  // the tint.
  VKPDFXObject full = *mask.image;
  full.spotColor.tint = 1;
  uint16_t solid[3 * kVKPDFColorMapEntries];
  VKPDFBuildTIFFColorMap(solid, &full);
  const int32_t green = kVKPDFColorMapEntries + 1;
  // Magenta takes away green and leaves red, so a wide gap between the two shows that the ink is
  // really coloured and not a grey.
  EXPECT_GT(solid[1], solid[green] + 30000);
  // Were the solid green 13107, half tint should give (13107 + 65535) / 2 = 39321. The margin of
  // 300 out of 65535 leaves room for rounding in the colour conversion.
  EXPECT_NEAR(tinted[green], (solid[green] + 65535) / 2.0, 300);
  EXPECT_EQ(tinted[0], 65535);
}

// The mask gets no fill flags or colour, so it must not be marked as painted. The grey image names
// a spot ink in its colour space, and that ink must arrive among the document's swatches.
TEST(VKPDFImageConversion, AStencilMaskInTheDefaultColourAndSpotImagesKeepTheirInks) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &mask = addImage(list, VKRect{100, 100, 200, 200}, 50, 50, 7, kVKPDFImageBitmap);
  mask.image->flags |= kVKPDFXObjectImageMask;
  VKPDFPageObject &spot = addImage(list, VKRect{300, 100, 400, 200}, 50, 50, 8, kVKPDFImageGray);
  VKPDFColorEntry &ink = spot.image->colorSpace.color;
  VKPDFColorEntryReset(&ink, kVKPDFModelCMYK);
  VKPDFColorEntrySetName(&ink, "PANTONE 300 C");
  ink.flags |= kVKPDFColorSpotColorant;
  ink.cmyk[0] = 65535;
  list.end();
  fixture.document()->convertImageObject(&mask);
  fixture.document()->convertImageObject(&spot);
  EXPECT_EQ(mask.image->flags & kVKPDFXObjectSpotPainted, 0u);
  bool inkSwatch = false;
  const VKBinaryDict *swatches = fixture.data()->swatches;
  // The swatch's id is not known here, so the entries are searched by name; those that are not a
  // VKColorData or have no name are passed over.
  for (int64_t index = 0; index < swatches->count(); ++index) {
    auto *color = dynamic_cast<VKColorData *>(swatches->objectAtIndex(index));
    inkSwatch |= color != nullptr && color->record.Name &&
                 std::string(color->record.Name->cString()) == "PANTONE 300 C";
  }
  EXPECT_TRUE(inkSwatch);
}

// What becomes of an extracted file under the import settings: the copy
// beside a linked file goes, kept copies and images are remembered, and a
// file the reading did not make is never deleted.
TEST(VKPDFImageConversion, ExtractedFilesFollowTheImportSettings) {
  VKPDFExtractedFileSettings defaults;
  VKPDFExtractedFileSettings keepNothing;
  keepNothing.keepExtractedCopies = false;
  keepNothing.keepExtractedImages = false;
  // Differs from keepNothing in this one setting, so the rows with equal inputs under the two show
  // its effect: the copy is remembered and deleted later instead of at once.
  VKPDFExtractedFileSettings extractLinked = keepNothing;
  extractLinked.extractLinkedImages = true;
  struct Case {
    // The five inputs are in the order of the function's parameters, followed by the three
    // expected results. Here temporary means that the reading made the file.
    const VKPDFExtractedFileSettings *settings;
    bool own, path, same, temporary, frame;
    bool deleteNow, remember;
    int32_t deleteLater;
  };
  // The rows follow the order in which the function decides: a link to the PDF's own file comes
  // first, then a named path under settings that keep no copies, and only then whether there is a
  // frame. In the second row the paths are the same, so deleting the file would remove the one the
  // picture links. In the last row no frame uses the image, so nothing is remembered.
  const Case cases[] = {
      {&defaults, true, true, false, true, true, true, false, 0},
      {&defaults, true, true, true, true, true, false, false, 0},
      {&defaults, true, true, false, false, true, false, false, 0},
      {&keepNothing, false, true, false, true, true, true, false, 0},
      {&keepNothing, false, true, false, false, true, false, false, 0},
      {&extractLinked, false, true, false, true, true, false, true, 1},
      {&defaults, false, true, false, false, true, false, true, 0},
      {&defaults, false, false, false, true, true, false, true, 1},
      {&keepNothing, false, false, false, false, true, false, true, 0},
      {&defaults, false, false, false, true, false, false, false, 0},
  };
  int index = 0;
  for (const Case &entry : cases) {
    const VKPDFExtractedFileFate fate = VKPDFExtractedFileFateFor(
        *entry.settings, entry.own, entry.path, entry.same, entry.temporary, entry.frame);
    EXPECT_EQ(fate.deleteNow, entry.deleteNow) << index;
    EXPECT_EQ(fate.remember, entry.remember) << index;
    EXPECT_EQ(fate.deleteLater, entry.deleteLater) << index;
    ++index;
  }
}

}  // namespace
