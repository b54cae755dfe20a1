// Image tiles merged into one image, and the image the tiles make.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKImageFileAhead.h"
#include "engine/foundation/images/VKTIFFWriter.h"
#include "engine/foundation/io/VKSpillFile.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/reconstruct/VKPDFCombineImageTiles.h"
#include "engine/pdf/reconstruct/VKPDFImageConversionTesting.h"
#include "engine/pdf/reconstruct/VKPDFImageFiles.h"
#include "engine/pdf/reconstruct/VKPDFImageTiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "platform/imageio/ImageCodecs.h"
#include "platform/imageio/ImageDecoder.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/PlainTIFF.h"

namespace {

using ardix::testing::addImage;
using ardix::testing::ConverterDocument;
using ardix::testing::ObjectList;

// Checks the merging of neighbouring page images, the drawing of the combined picture and the
// search for a moved image file. A test lays image objects in a list, closes it and calls the
// merge, or sets the strip flag itself and calls the combining step below it. That flag on the
// image is the shared state: the merge sets it on a run of tiles and walks the run by it, so it is
// checked after both successes and refusals. Work may run at once or be left to a job, and both
// ways must give the same pixels. The last tests compare two TIFF readers and look for a file on
// disk.
bool marked(const VKPDFPageObject &object) {
  return (object.image->flags & kVKPDFXObjectImageStrip) != 0;
}

TEST(VKPDFImageTiles, StackedStripsBecomeOneImage) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &first = addImage(list, VKRect{0, 0, 200, 600}, 600, 200, 11);
  addImage(list, VKRect{200, 0, 400, 600}, 600, 200, 12);
  addImage(list, VKRect{400.5, 0, 600, 600.8}, 600, 200, 13);
  VKPDFPageObject &after = addImage(list, VKRect{650, 0, 700, 600}, 600, 50, 14);
  // The merge walks on from the first object without a count, so the list has to be closed before
  // the call. The references from addImage are used after later additions, so the objects must
  // stay where they are.
  list.end();
  // What the first tile was drawn with is not the merged image's.
  first.lineWidth = 2;
  first.lineStyle = kVKPDFLineDashed;
  first.renderingIntent = 2;
  first.blendMode = 3;
  first.shadowStyle = 1;
  // The result counts absorbed followers, not tiles: three strips are combined and 2 is returned.
  // The third still fits, being 0.5 points lower and 0.8 points wider, within the tolerance of
  // 1.25.
  EXPECT_EQ(VKPDFMergeImageTiles(&fixture.context(), &first, nullptr), 2);
  EXPECT_EQ(first.lineWidth, 0);
  EXPECT_EQ(first.lineStyle, kVKPDFLineSolid);
  EXPECT_EQ(first.renderingIntent, 0);
  EXPECT_EQ(first.blendMode, 0);
  EXPECT_EQ(first.shadowStyle, 0);
  EXPECT_EQ(first.kind, kVKPDFObjectImage);
  EXPECT_EQ(first.bounds.top, 0);
  EXPECT_EQ(first.bounds.left, 0);
  // The union grows by half a point past each tile that exceeds it: the bottom goes 200, 400.5,
  // 600.5. The right edge moves only at the third strip, from 600 to 600.8 + 0.5 = 601.3.
  EXPECT_NEAR(first.bounds.bottom, 600.5, 1e-9);
  EXPECT_NEAR(first.bounds.right, 601.3, 1e-9);
  const VKPDFImageOutput &output = first.image->output;
  EXPECT_NE(output.flags & kVKPDFImageOutputJoinedStrips, 0);
  // At 72 samples per inch a sample is one point, so the size follows the area on the page and not
  // the 600 x 200 samples of each strip.
  EXPECT_EQ(output.width, 601);
  EXPECT_EQ(output.height, 600);
  EXPECT_EQ(output.xResolution, 72);
  ASSERT_NE(output.data, nullptr);
  // The merge goes through the run for as long as it meets the flag, so a mark left on the object
  // that ended the run would draw it in too.
  EXPECT_FALSE(marked(after));
}

// The pixels of an image merged from three strips, read for a package or
// not, with the image on the page (a picture takes its bytes) or off it (no
// picture is made and the image keeps them).
std::vector<uint8_t> mergedPixels(bool ahead, bool onPage, bool oneImage = false) {
  ConverterDocument fixture;
  // This switch alone decides whether the drawing is left to a job: the other conditions, a place
  // for the job and no separate output record, are met in both readings.
  fixture.document()->imageFilesAhead = ahead;
  const double left = onPage ? 0 : 5000;
  ObjectList list;
  VKPDFPageObject &first = addImage(list, VKRect{0, left, 200, left + 300}, 300, 200, 11);
  // Equal object numbers make the merge treat the strips as one image. It then leaves only the
  // first strip's rows to the job, whereas different images may each leave theirs.
  addImage(list, VKRect{200, left, 400, left + 300}, 300, 200, oneImage ? 11 : 12);
  addImage(list, VKRect{400, left, 600, left + 300}, 300, 200, oneImage ? 11 : 13);
  list.end();
  VKPDFReconstructionState &state = *fixture.context().reconstruction;
  EXPECT_EQ(VKPDFMergeImageTiles(&fixture.context(), &first, nullptr, &state.mergedTileRows), 2);
  EXPECT_EQ(static_cast<bool>(state.mergedTileRows), ahead);
  // Conversion must use up the waiting job, by passing it on with the picture's bytes or by
  // running it. A job still in the state afterwards would mean image data that was never drawn.
  fixture.document()->convertImageObject(&first);
  EXPECT_FALSE(state.mergedTileRows);
  VKRef<VKData> bytes;
  if (!onPage) {
    EXPECT_EQ(first.modelObject, nullptr);
    // The image keeps its own reference to these bytes, so a further one is taken for the local
    // holder to give up.
    bytes = VKRef<VKData>::retain(first.image->output.data);
  } else {
    auto *frame = static_cast<VKPageItem *>(first.modelObject);
    if (frame == nullptr || !frame->record.graphicContent) {
      ADD_FAILURE() << "no picture";
      return {};
    }
    const VKPicBoxRec &picture = frame->record.graphicContent->record;
    bytes = picture.imageData;
    // A picture's bytes are either in memory or moved out to a spill file; the second place is
    // tried only when the first is empty.
    if (!bytes && !picture.spilledImageData.empty())
      bytes = VKLoadSpilledBytes(picture.spilledImageData);
  }
  if (!bytes) {
    ADD_FAILURE() << "no image bytes";
    return {};
  }
  std::optional<ardix::platform::BitmapImage> image = ardix::platform::DecodeImage(
      static_cast<const uint8_t *>(bytes->bytes()), static_cast<size_t>(bytes->count()));
  if (!image) {
    ADD_FAILURE() << "the image does not decode";
    return {};
  }
  // One sample per point: the strips are 300 points wide and 3 x 200 = 600 points high together.
  EXPECT_EQ(image->width, 300);
  EXPECT_EQ(image->height, 600);
  return image->pixels;
}

// Read for a package, the merge leaves the drawing to a job that goes with
// the picture's bytes to the image encoders, or runs where the bytes stay
// (here, an image off the page makes no picture): the image is the one the
// merge draws at once either way.
TEST(VKPDFImageTiles, DrawingLeftToAJobGivesTheSamePixels) {
  for (const bool oneImage : {false, true}) {
    for (const bool onPage : {true, false}) {
      SCOPED_TRACE(std::string(onPage ? "on the page" : "off the page") +
                   (oneImage ? ", strips of one image" : ""));
      const std::vector<uint8_t> now = mergedPixels(false, onPage, oneImage);
      // A failed reading gives an empty vector, and two failures would compare equal, so the
      // reference pixels must exist before the comparison means anything.
      ASSERT_FALSE(now.empty());
      EXPECT_TRUE(mergedPixels(true, onPage, oneImage) == now);
    }
  }
}

TEST(VKPDFImageTiles, GapsOverlapsAndSmallStripsEndTheRun) {
  struct Case {
    const char *what;
    // Each second rectangle breaks one condition against a first strip that ends at 200 and is 600
    // wide. The gap and the overlap are both 2 points off, over the 1.25 allowed; 60 points is
    // under the minimum of 74; the last one's right edge is 100 points short.
    VKRect second;
  } cases[] = {
      {"gap of 2 points", VKRect{202, 0, 402, 600}},
      {"overlap of 2 points", VKRect{198, 0, 398, 600}},
      {"strip 60 points high", VKRect{200, 0, 260, 600}},
      {"narrower strip", VKRect{200, 0, 400, 500}},
  };
  for (const Case &test : cases) {
    ConverterDocument fixture;
    ObjectList list;
    VKPDFPageObject &first = addImage(list, VKRect{0, 0, 200, 600}, 600, 200, 11);
    VKPDFPageObject &second = addImage(list, test.second, 600, 200, 12);
    list.end();
    EXPECT_EQ(VKPDFMergeImageTiles(&fixture.context(), &first, nullptr), 0) << test.what;
    EXPECT_FALSE(marked(first)) << test.what;
    EXPECT_FALSE(marked(second)) << test.what;
    // The run is judged from the bounds before anything is extracted, so a refusal leaves the
    // image without data.
    EXPECT_EQ(first.image->output.data, nullptr) << test.what;
  }
}

TEST(VKPDFImageTiles, SideBySideTilesAndALoneImage) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &left = addImage(list, VKRect{100, 100, 200, 200}, 100, 100, 11);
  // The second tile starts at the first one's right edge, 200, with the same top and bottom. The
  // joined width is 100 + 90 = 190.
  addImage(list, VKRect{100, 200, 200, 290}, 90, 100, 12);
  list.end();
  EXPECT_EQ(VKPDFMergeImageTiles(&fixture.context(), &left, nullptr), 1);
  EXPECT_EQ(left.image->output.width, 190);

  ObjectList alone;
  VKPDFPageObject &single = addImage(alone, VKRect{100, 100, 200, 200}, 100, 100, 11);
  alone.end();
  // With no follower the merge returns before it marks or extracts the lone image.
  EXPECT_EQ(VKPDFMergeImageTiles(&fixture.context(), &single, nullptr), 0);
  EXPECT_FALSE(marked(single));
}

TEST(VKPDFImageTiles, PicturesDrawnThroughClipsOfSeveralShapesStayApart) {
  // Two pictures side by side, each seen only through two thin bands (a
  // chart's grid lines cut from a shaded picture): one picture over both
  // would show all of each. A single band is a frame's shape as before.
  for (const bool severalBands : {true, false}) {
    ConverterDocument fixture;
    ObjectList list;
    VKPDFPageObject &left = addImage(list, VKRect{100, 100, 200, 200}, 100, 100, 11);
    // The object numbers 11 and 12 matter here: the test for clips of several shapes is made only
    // when the tiles are different images.
    VKPDFPageObject &right = addImage(list, VKRect{100, 200, 200, 290}, 90, 100, 12);
    list.end();
    for (VKPDFPageObject *tile : {&left, &right}) {
      const double l = tile->bounds.left;
      const double r = tile->bounds.right;
      VKRect band{120, l, 121, r};
      // Each call adds a rectangle to the tile's own path list. One band leaves a list of a single
      // path, which the merge accepts; the second makes it a list of several.
      VKPDFAddRectPath(nullptr, nullptr, &tile->paths, &band);
      if (severalBands) {
        band = VKRect{160, l, 161, r};
        VKPDFAddRectPath(nullptr, nullptr, &tile->paths, &band);
      }
      // The list's bounds are brought up to date once, after its last path is in.
      VKPDFUpdatePathListBounds(tile->paths);
    }
    EXPECT_EQ(VKPDFMergeImageTiles(&fixture.context(), &left, nullptr), severalBands ? 0 : 1)
        << severalBands;
    EXPECT_EQ(marked(left), !severalBands) << severalBands;
    // By the time the paths are looked at, the right tile has already been marked, so the refusal
    // has to take that mark back. After a successful merge the marks stay.
    EXPECT_EQ(marked(right), !severalBands) << severalBands;
  }
}

// A solid TIFF of the size, as a tile's extracted image.
VKData *solidTIFF(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue) {
  ardix::platform::BitmapImage image;
  ardix::platform::AllocateImage(&image, width, height);
  // A pixel is four bytes, in the order red, green, blue, alpha; 255 makes it opaque.
  for (size_t index = 0; index < image.pixels.size(); index += 4) {
    image.pixels[index] = red;
    image.pixels[index + 1] = green;
    image.pixels[index + 2] = blue;
    image.pixels[index + 3] = 255;
  }
  ardix::platform::ImageEncodeOptions options;
  options.format = ardix::platform::ImageFileFormat::TIFF;
  std::vector<uint8_t> bytes;
  ardix::platform::EncodeImage(image, options, &bytes);
  // The new object's reference goes to the caller, which stores it in a tile's output record.
  return new VKData(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// Points at the four bytes of one pixel inside the image's own storage, so the image must outlive
// the pointer and x and y must lie within it.
const uint8_t *pixelAt(const ardix::platform::BitmapImage &image, int32_t x, int32_t y) {
  return image.row(y) + x * 4;
}

TEST(VKPDFCombineImageTiles, DifferentImagesSideBySideMakeOneImage) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &red = addImage(list, VKRect{100, 100, 150, 200}, 100, 50, 11);
  VKPDFPageObject &blue = addImage(list, VKRect{100, 200, 150, 280}, 80, 50, 12);
  list.end();
  // The combining step is called directly here, so the test sets the marks and supplies the
  // extracted files that the merge would otherwise have provided.
  for (VKPDFPageObject *tile : {&red, &blue})
    VKPDFXObjectSetFlag(tile->image, kVKPDFXObjectImageStrip, true);
  red.image->output.data = solidTIFF(4, 2, 255, 0, 0);
  blue.image->output.data = solidTIFF(4, 2, 0, 0, 255);
  VKPDFImageOutput extraction = {};
  EXPECT_EQ(VKPDFCombineImageTiles(&fixture.context(), &red, &extraction), 2);
  // The 4 x 2 sample files are stretched to their places on the page: 100 + 80 points across and
  // 50 down.
  EXPECT_EQ(extraction.width, 180);
  EXPECT_EQ(extraction.height, 50);
  EXPECT_EQ(extraction.xResolution, 72);
  EXPECT_EQ(extraction.yResolution, 72);
  ASSERT_NE(extraction.data, nullptr);
  const auto *bytes = static_cast<const uint8_t *>(extraction.data->bytes());
  // A TIFF file opens with its byte order, II or MM.
  ASSERT_TRUE(bytes[0] == 'I' || bytes[0] == 'M');
  std::optional<ardix::platform::BitmapImage> image =
      ardix::platform::DecodeImage(bytes, static_cast<size_t>(extraction.data->count()));
  ASSERT_TRUE(image);
  // Red covers columns 0 to 99 and blue 100 to 179, so columns 50 and 140 lie well inside one
  // colour each, away from the seam.
  EXPECT_EQ(pixelAt(*image, 50, 25)[0], 255);
  EXPECT_EQ(pixelAt(*image, 50, 25)[2], 0);
  EXPECT_EQ(pixelAt(*image, 140, 25)[0], 0);
  EXPECT_EQ(pixelAt(*image, 140, 25)[2], 255);
  VKReleaseAndNull(&extraction.data);
}

TEST(VKPDFCombineImageTiles, OneImageDrawnTwiceFillsWithTheFirstAndOneTileIsNothing) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &first = addImage(list, VKRect{0, 0, 100, 100}, 10, 10, 11);
  VKPDFPageObject &again = addImage(list, VKRect{0, 100, 100, 200}, 10, 10, 11);
  list.end();
  VKPDFXObjectSetFlag(first.image, kVKPDFXObjectImageStrip, true);
  first.image->output.data = solidTIFF(2, 2, 0, 255, 0);
  VKPDFImageOutput extraction = {};
  extraction.width = 10;
  // Only the first object is marked, so the run is one tile long. The result is 0 and the output
  // record keeps the width put there beforehand.
  EXPECT_EQ(VKPDFCombineImageTiles(&fixture.context(), &first, &extraction), 0);
  EXPECT_EQ(extraction.width, 10);
  EXPECT_EQ(extraction.data, nullptr);

  VKPDFXObjectSetFlag(again.image, kVKPDFXObjectImageStrip, true);
  // The second object has no data of its own; it shares object number 11 and is filled from the
  // first one's file. Column 150 lies in its half. The result here counts every tile, one more
  // than the merge reports.
  EXPECT_EQ(VKPDFCombineImageTiles(&fixture.context(), &first, &extraction), 2);
  std::optional<ardix::platform::BitmapImage> image =
      ardix::platform::DecodeImage(static_cast<const uint8_t *>(extraction.data->bytes()),
                                   static_cast<size_t>(extraction.data->count()));
  ASSERT_TRUE(image);
  EXPECT_EQ(pixelAt(*image, 150, 50)[1], 255);
  EXPECT_EQ(pixelAt(*image, 150, 50)[0], 0);
  VKReleaseAndNull(&extraction.data);
}

// Fills a plain TIFF's pixels with one colour when run: the rows of a tile
// decoded later.
class PaintTile final : public VKImageBytesFill {
 public:
  // Both pointers are borrowed: the file and the flag must outlive the object or at least its run.
  PaintTile(VKData *file, uint8_t red, uint8_t green, uint8_t blue, bool *ran)
      : file_(file), colour_{red, green, blue}, ran_(ran) {}
  void run() noexcept override {
    // The flag is shared with the test, so a second run does nothing, and the test must set it
    // back to false before it makes another painter.
    if (*ran_) return;
    *ran_ = true;
    ardix::platform::PlainTIFF tiff;
    // The samples found point into the file's own bytes, so writing through them changes the
    // tile's file in place. This works only for a file the plain reader accepts.
    if (!ardix::platform::ReadPlainTIFF(file_->bytes(), static_cast<size_t>(file_->count()), &tiff))
      return;
    auto *pixel = const_cast<uint8_t *>(tiff.samples);
    // The step is the file's samples per pixel while three bytes are written, so an alpha sample,
    // if there is one, keeps its value.
    for (int32_t index = 0; index < tiff.width * tiff.height;
         ++index, pixel += tiff.samplesPerPixel)
      std::copy(colour_, colour_ + 3, pixel);
  }
  // The file is only borrowed, so none of its bytes count as held by this object.
  int64_t heldBytes() const override { return 0; }

 private:
  VKData *file_;
  uint8_t colour_[3];
  bool *ran_;
};

// Left to a job, the combined image gets its size at once and, once the job
// has run (the tiles' own rows first), the very file the drawing on the
// spot encodes uncompressed; the job takes the tiles' data, and only data
// nothing else holds.
TEST(VKPDFCombineImageTiles, CombinationLeftToAJobMakesTheSameImage) {
  ConverterDocument fixture;
  ObjectList list;
  VKPDFPageObject &red = addImage(list, VKRect{100, 100, 150, 200}, 100, 50, 11);
  VKPDFPageObject &blue = addImage(list, VKRect{100, 200, 150, 280}, 80, 50, 12);
  VKPDFPageObject &green = addImage(list, VKRect{100, 280, 150, 301}, 21, 50, 13);
  list.end();
  for (VKPDFPageObject *tile : {&red, &blue, &green})
    VKPDFXObjectSetFlag(tile->image, kVKPDFXObjectImageStrip, true);
  // Gives both tiles fresh files before each round, since blue's is painted in place. Blue starts
  // black, so blue pixels in the result prove that its rows were run.
  auto tiles = [&] {
    VKReleaseAndNull(&red.image->output.data);
    VKReleaseAndNull(&blue.image->output.data);
    red.image->output.data = solidTIFF(4, 2, 255, 0, 0);
    blue.image->output.data = solidTIFF(4, 2, 0, 0, 0);
    // The green tile has nothing to draw: its area stays white.
  };
  tiles();
  bool painted = false;
  // Stands in for rows decoded at once: blue's file is complete before the drawing on the spot
  // reads it.
  PaintTile(blue.image->output.data, 0, 0, 255, &painted).run();
  VKPDFImageOutput now = {};
  ASSERT_EQ(VKPDFCombineImageTiles(&fixture.context(), &red, &now), 3);
  std::optional<ardix::platform::BitmapImage> drawn = ardix::platform::DecodeImage(
      static_cast<const uint8_t *>(now.data->bytes()), static_cast<size_t>(now.data->count()));
  ASSERT_TRUE(drawn);
  std::vector<uint8_t> expected;
  ASSERT_TRUE(ardix::platform::EncodeTIFF(*drawn, false, ardix::platform::ImageResolution{72, 72},
                                          &expected));

  // A tile whose data is held elsewhere keeps the drawing on the spot.
  tiles();
  painted = false;
  std::vector<std::unique_ptr<VKImageBytesFill>> rows;
  rows.push_back(std::make_unique<PaintTile>(blue.image->output.data, 0, 0, 255, &painted));
  VKData *held = blue.image->output.data;
  // A second reference means the job cannot have the data to itself. The call must then give 0 and
  // change nothing: rows, tile data and output stay as they were, ready for drawing on the spot.
  held->retain();
  VKPDFImageOutput later = {};
  std::unique_ptr<VKImageBytesFill> job;
  EXPECT_EQ(VKPDFCombineImageTilesLater(&fixture.context(), &red, &later, &rows, &job), 0);
  EXPECT_FALSE(job);
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_EQ(later.data, nullptr);
  EXPECT_EQ(blue.image->output.data, held);
  // This drops only the extra reference. The tile still owns the data, so the pointer stays valid
  // for the length taken next.
  held->release();

  // Measured before the call, because the job takes both files out of the tiles.
  const int64_t tileBytes = red.image->output.data->length() + held->length();
  ASSERT_EQ(VKPDFCombineImageTilesLater(&fixture.context(), &red, &later, &rows, &job), 3);
  ASSERT_TRUE(job);
  EXPECT_TRUE(rows.empty());
  // Taking the rows over must not run them; the decoding waits for the job.
  EXPECT_FALSE(painted);
  EXPECT_EQ(red.image->output.data, nullptr);
  EXPECT_EQ(blue.image->output.data, nullptr);
  EXPECT_EQ(job->heldBytes(), tileBytes);
  EXPECT_EQ(later.width, now.width);
  EXPECT_EQ(later.height, now.height);
  EXPECT_EQ(later.xResolution, now.xResolution);
  EXPECT_EQ(later.yResolution, now.yResolution);
  EXPECT_EQ(later.colorMode, now.colorMode);
  ASSERT_NE(later.data, nullptr);
  // The output already has its full length before the job runs, so its size can be relied on while
  // its pixels are still to come.
  ASSERT_EQ(static_cast<size_t>(later.data->count()), expected.size());
  job->run();
  EXPECT_TRUE(painted);
  // The job goes before the bytes are read, so the finished file must not depend on anything the
  // job held.
  job.reset();
  const auto *bytes = static_cast<const uint8_t *>(later.data->bytes());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes));
  EXPECT_EQ(pixelAt(*drawn, 140, 25)[2], 255);
  // Columns 180 to 200 belong to the green tile, which has no file. Red and blue both at 255 show
  // the white ground there.
  EXPECT_EQ(pixelAt(*drawn, 190, 25)[0], 255);
  EXPECT_EQ(pixelAt(*drawn, 190, 25)[2], 255);
  VKReleaseAndNull(&now.data);
  VKReleaseAndNull(&later.data);
}

// The files image extraction writes (big-endian, one strip after the value
// blocks) are read straight, with the pixels libtiff gives, in every colour
// mode, bilevel and grey with alpha among them; 16 bits stay with libtiff.
TEST(VKPDFCombineImageTiles, ExtractedTileFilesReadStraightAsLibtiffReadsThem) {
  struct Case {
    const char *what;
    int32_t mode;
    int32_t extraSamples;
    int32_t bits;
    bool plain;
  } cases[] = {
      {"grey", kVKTIFFModeGray, 0, 8, true},
      {"RGB", kVKTIFFModeRGB, 0, 8, true},
      {"RGB with alpha", kVKTIFFModeRGB, 1, 8, true},
      {"CMYK", kVKTIFFModeCMYK, 0, 8, true},
      {"palette", kVKTIFFModeIndexed, 0, 8, true},
      {"bitmap", kVKTIFFModeBitmap, 0, 1, true},
      {"grey with alpha", kVKTIFFModeGray, 1, 8, true},
      {"16-bit grey", kVKTIFFModeGray, 0, 16, false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    VKTIFFWriterState state;
    // The odd width exercises row padding: a bilevel row of 61 pixels takes 8 bytes, with 3 bits
    // unused.
    state.width = 61;
    state.height = 67;
    state.colorMode = test.mode;
    state.bitsPerSample = test.bits;
    state.extraSamples = test.extraSamples;
    // The palette has 3 x 256 entries of 16 bits. The odd multiplier keeps all 768 distinct after
    // the cut to 16 bits, so a wrong index shows as a wrong colour; entry 9, for example, is 71271
    // - 65536 = 5735.
    for (int index = 0; index < 768; ++index)
      state.palette[index] = static_cast<uint16_t>((index * 7919) & 0xFFFF);
    // The order matters: the state is filled in first, then come the directory, the header and the
    // room for the image, and only then the pixel bytes.
    VKTIFFSetUpDirectory(&state, 0);
    VKTIFFWriteHeader(&state);
    VKTIFFReserveImageData(&state);
    // Writing a byte counts down what remains, which ends the loop. The added index / 61 shifts
    // the pattern from row to row: byte 0 is 0 and byte 61 is 793 + 1, cut to 26, so rows read
    // from the wrong place differ.
    for (uint32_t index = 0; state.remaining > 0; ++index)
      VKTIFFPutByte(&state, static_cast<uint8_t>(index * 13 + index / 61));
    ASSERT_TRUE(state.output);
    const auto *bytes = static_cast<const uint8_t *>(state.output->bytes());
    const auto length = static_cast<size_t>(state.output->count());
    ardix::platform::PlainTIFF tiff;
    ASSERT_EQ(ardix::platform::ReadPlainTIFF(bytes, length, &tiff), test.plain);
    if (!test.plain) continue;
    ardix::platform::BitmapImage decoded;
    // Libtiff decodes the same bytes independently, and its pixels are the measure for the
    // straight reading.
    ASSERT_TRUE(ardix::platform::DecodeTIFFThroughLibtiff(bytes, length, &decoded));
    std::vector<uint8_t> row(static_cast<size_t>(tiff.width) * 4);
    for (int32_t y = 0; y < tiff.height; ++y) {
      ardix::platform::PlainTIFFRowRGBA(tiff, y, row.data());
      ASSERT_TRUE(std::equal(row.begin(), row.end(), decoded.row(y))) << "row " << y;
    }
  }
}

TEST(VKPDFLocateImageFile, FindsAMovedFileBesideTheDocument) {
  // The process number in the name keeps test runs going on at the same time out of each other's
  // folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ardix-locate-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // search. Three bytes are enough, as the search does not need a readable picture.
  std::ofstream(folder / "photo.tif") << "II*";
  ConverterDocument fixture;
  VKPDFContext &context = fixture.context();
  // The document itself is never created; its path only tells the search which folder to look in.
  VKUniStrSetCString(&context.filePathText, (folder / "document.pdf").c_str());
  VKFileRef file = {};
  VKUniStrSetCString(&file.path, "/nowhere/else/photo.tif");
  // Finding the file also rewrites the path in the record, so the path is read back from there
  // below.
  EXPECT_EQ(VKPDFLocateImageFile(&context, &file), 1);
  char found[kVKCStringBufferSize];
  VKUniStrToUTF8(&file.path, found);
  EXPECT_EQ(std::filesystem::path(found), folder / "photo.tif");

  VKFileRef missing = {};
  VKUniStrSetCString(&missing.path, "/nowhere/else/other.tif");
  // The folder exists but holds no file of this name, so being beside the document is not enough
  // by itself.
  EXPECT_EQ(VKPDFLocateImageFile(&context, &missing), 0);
  VKFileRef empty = {};
  EXPECT_EQ(VKPDFLocateImageFile(&context, &empty), 0);
  std::filesystem::remove_all(folder);
}

}  // namespace
