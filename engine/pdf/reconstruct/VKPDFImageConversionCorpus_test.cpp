// Picture frames of sample PDFs against pdfimages: one frame per image
// drawn (stencil masks included, soft masks and images under 3 x 3 samples
// not), and each frame's image at the resolution pdfimages gives it on the
// page.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/io/VKSpillFile.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "platform/imageio/ImageDecoder.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::OpenedDocument;

constexpr int32_t kPagesPerFile = 3;

// Files whose images all lie on their pages and are not cut into tiles.
const char *const kFiles[] = {
    "pdf/sample-files-reportlab-inline-image.pdf",
    "pdf/pdfjs-bug1065245.pdf",
    "pdf/sample-files-cmyk-image.pdf",
    "pdf/sample-files-imagemagick-ASCII85Decode.pdf",
    "pdf/sample-files-imagemagick-CCITTFaxDecode.pdf",
    "pdf/sample-files-imagemagick-lzw.pdf",
    "pdf/sample-files-imagemagick-images.pdf",
    "pdf/pdfjs-cmykjpeg.pdf",
    "pdf/pdfjs-bitmap-halftone.pdf",
    "pdf/pdfjs-issue1985.pdf",
    "pdf/pdfjs-bug1669099.pdf",
    "pdf/pdfjs-S2.pdf",
    "pdf/pypdf-Seige_of_Vicksburg_Sample_OCR.pdf",
    "pdf/pdfjs-TAMReview.pdf",
};

std::string fileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct ListedImage {
  int32_t width = 0;
  int32_t height = 0;
  double xPpi = 0;
  double yPpi = 0;
};

// The image and stencil rows pdfimages lists for a page that make
// pictures: tiny images (under 3 x 3 samples, not a one-sample strip) are
// drawn as paths.
std::vector<ListedImage> listedImages(const std::filesystem::path &pdf, int32_t page) {
  const std::string output =
      ardix::testing::toolOutput("pdfimages -list -f " + std::to_string(page) + " -l " +
                                 std::to_string(page) + " '" + pdf.string() + "'");
  std::vector<ListedImage> images;
  std::istringstream lines(output);
  std::string line;
  for (int32_t skipped = 0; skipped < 2 && std::getline(lines, line); ++skipped) {
  }
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string listedPage, number, type, color, comp, bpc, encoding, interpolate, object, id;
    ListedImage image;
    fields >> listedPage >> number >> type >> image.width >> image.height >> color >> comp >> bpc >>
        encoding >> interpolate >> object;
    // Inline images have no generation column.
    if (object != "[inline]") fields >> id;
    fields >> image.xPpi >> image.yPpi;
    if (type != "image" && type != "stencil") continue;
    const bool picture = (image.width >= 3 && image.height >= 3) ||
                         (image.width == 1 && image.height >= 3) ||
                         (image.height == 1 && image.width >= 3);
    if (picture) images.push_back(image);
  }
  return images;
}

// The pictures of a spread, in drawing order within each layer.
std::vector<const VKPicBoxRec *> spreadPictures(const VKSpread *spread) {
  std::vector<const VKPicBoxRec *> pictures;
  const VKArray *layers = spread->record.itemLayers.get();
  for (int64_t layerIndex = 0; layers != nullptr && layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    const VKArray *items = layer != nullptr ? layer->record.items.get() : nullptr;
    for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
      auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
      if ((item->record.itemFlags & kVKPageItemPictureContainer) != 0 &&
          item->record.graphicContent)
        pictures.push_back(&item->record.graphicContent->record);
    }
  }
  return pictures;
}

// The resolution of the picture's image on the page.
double effectivePpi(double resolution, double scale) {
  return std::fabs(scale) > 0 ? resolution / std::fabs(scale) : 0;
}

TEST(VKPDFImageConversionCorpus, OneFramePerImageAtPdfimagesResolution) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (std::system("pdfimages -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdfimages is missing";
  int32_t comparedFrames = 0;
  for (const char *name : kFiles) {
    const std::filesystem::path pdf = ardix::testing::corpusFile(name);
    if (!std::filesystem::exists(pdf)) continue;
    OpenedDocument opened(fileBytes(pdf));
    vkReader::VKPDFDocument *reader = opened.document;
    reader->context()->firstPage = 1;
    reader->context()->lastPage = kPagesPerFile;
    reader->prepareToRead();
    ASSERT_EQ(reader->read(), 0) << name;
    const std::vector<VKSpread *> spreads = ardix::testing::documentSpreads(reader->dataRec);
    for (size_t index = 0; index < spreads.size() && index < kPagesPerFile; ++index) {
      const int32_t page = static_cast<int32_t>(index) + 1;
      const std::vector<ListedImage> expected = listedImages(pdf, page);
      const std::vector<const VKPicBoxRec *> pictures = spreadPictures(spreads[index]);
      EXPECT_EQ(pictures.size(), expected.size()) << name << " page " << page;
      if (pictures.size() != expected.size()) continue;
      for (size_t picture = 0; picture < pictures.size(); ++picture) {
        const VKPicBoxRec &record = *pictures[picture];
        const ListedImage &image = expected[picture];
        const double xPpi =
            effectivePpi(record.imageInfo.horizontalResolution, record.ItemTransform.a);
        const double yPpi =
            effectivePpi(record.imageInfo.verticalResolution, record.ItemTransform.d);
        std::printf("%s page %d picture %zu: %.1f x %.1f ppi, pdfimages %.0f x %.0f\n", name, page,
                    picture + 1, xPpi, yPpi, image.xPpi, image.yPpi);
        if (record.imageData) {
          EXPECT_EQ(record.imageInfo.pixelWidth, image.width) << name << " page " << page;
          EXPECT_EQ(record.imageInfo.pixelHeight, image.height) << name << " page " << page;
        }
        // A one-sample strip is scaled across the strip to the frame and
        // along it by its resolution; only its cross direction is compared.
        if (image.height != 1) {
          EXPECT_NEAR(xPpi, image.xPpi, 1)
              << name << " page " << page << " picture " << picture + 1;
        }
        if (image.width != 1) {
          EXPECT_NEAR(yPpi, image.yPpi, 1)
              << name << " page " << page << " picture " << picture + 1;
        }
        ++comparedFrames;
      }
    }
  }
  EXPECT_GT(comparedFrames, 0);
}

// Reads the file's first pages, with image files made ahead or not, and
// visits every picture of its spreads.
void forEachPictureOf(const std::string &bytes, bool ahead,
                      const std::function<void(const VKPicBoxRec *)> &visit, int32_t firstPage,
                      int32_t lastPage) {
  OpenedDocument opened(bytes);
  vkReader::VKPDFDocument *reader = opened.document;
  reader->imageFilesAhead = ahead;
  reader->context()->firstPage = firstPage;
  reader->context()->lastPage = lastPage;
  reader->prepareToRead();
  ASSERT_EQ(reader->read(), 0);
  for (const VKSpread *spread : ardix::testing::documentSpreads(reader->dataRec)) {
    for (const VKPicBoxRec *picture : spreadPictures(spread)) visit(picture);
  }
}

void forEachPicture(const std::filesystem::path &pdf, bool ahead,
                    const std::function<void(const VKPicBoxRec *)> &visit, int32_t firstPage = 1,
                    int32_t lastPage = kPagesPerFile) {
  SCOPED_TRACE(pdf.string());
  forEachPictureOf(fileBytes(pdf), ahead, visit, firstPage, lastPage);
}

// A page whose picture is cut into three strips side by side, each an
// image of its own of 20 x 30 samples drawn 100 x 150 points large.
std::string stripsPDF() {
  ardix::testing::PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3,
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                    "/Resources << /XObject << /S0 5 0 R /S1 6 0 R /S2 7 0 R >> >> >>");
  const std::string content =
      "q 100 0 0 150 100 500 cm /S0 Do Q q 100 0 0 150 200 500 cm /S1 Do Q "
      "q 100 0 0 150 300 500 cm /S2 Do Q";
  builder.addObject(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                           "\nendstream");
  for (int strip = 0; strip < 3; ++strip) {
    std::string samples;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 20; ++x) {
        samples.push_back(static_cast<char>(x * 12));
        samples.push_back(static_cast<char>(y * 8));
        samples.push_back(static_cast<char>(strip * 100));
      }
    }
    builder.addObject(5 + strip,
                      "<< /Type /XObject /Subtype /Image /Width 20 /Height 30 /ColorSpace "
                      "/DeviceRGB /BitsPerComponent 8 /Length " +
                          std::to_string(samples.size()) + " >>\nstream\n" + samples +
                          "\nendstream");
  }
  builder.endRevision();
  return builder.text();
}

// Image files are made while reading only for a reader asked to: other
// roads (JSON, text, views) spend nothing on them.
TEST(VKPDFImageConversionCorpus, ImageFilesAreMadeAheadOnlyWhenAsked) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  int32_t started = 0;
  for (const char *name : kFiles) {
    const std::filesystem::path pdf = ardix::testing::corpusFile(name);
    if (!std::filesystem::exists(pdf)) continue;
    for (const bool ahead : {false, true}) {
      forEachPicture(pdf, ahead, [&](const VKPicBoxRec *picture) {
        if (!ahead) {
          EXPECT_FALSE(picture->imageFileAhead) << name;
        } else if (picture->imageFileAhead) {
          ++started;
        }
      });
    }
  }
  EXPECT_GT(started, 0);
}

// Read for anything but a package, images stay in memory as they are (the
// files here are far below the bound), except those drawn from a JPEG of
// their own; read for a package, those of 4 KiB and more wait in the
// scratch file.
TEST(VKPDFImageConversionCorpus, PicturesReadForDrawingStayInMemory) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  int32_t inMemory = 0;
  int32_t spilled = 0;
  for (const char *name : kFiles) {
    const std::filesystem::path pdf = ardix::testing::corpusFile(name);
    if (!std::filesystem::exists(pdf)) continue;
    for (const bool ahead : {false, true}) {
      forEachPicture(pdf, ahead, [&](const VKPicBoxRec *picture) {
        if (!VKPictureHasImageData(*picture) || !picture->drawnJPEG.empty()) return;
        const bool held = picture->imageData && picture->imageData->length() >= 4096;
        if (!ahead && held) {
          EXPECT_TRUE(picture->spilledImageData.empty()) << name;
          ++inMemory;
        }
        if (ahead) {
          EXPECT_FALSE(held) << name;
          if (!picture->spilledImageData.empty()) ++spilled;
        }
      });
    }
  }
  EXPECT_GT(inMemory, 0);
  EXPECT_GT(spilled, 0);
}

// A picture's bytes, from memory or from the scratch file (made there
// first where they wait to be made); empty for none.
std::string pictureBytes(const VKPicBoxRec *picture) {
  VKRef<VKData> bytes = VKPictureImageData(*picture);
  return bytes ? std::string(reinterpret_cast<const char *>(bytes->bytes()),
                             static_cast<size_t>(bytes->length()))
               : std::string();
}

// Read for a package, images' rows are decoded on the encoders' threads
// (or, for pictures kept in memory or not handed over, on the reader's
// before anything reads them): each picture holds the bytes it holds when
// everything is read on the reader's thread.
TEST(VKPDFImageConversionCorpus, PicturesReadAheadHoldTheSameBytes) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  int32_t compared = 0;
  for (const char *name : kFiles) {
    const std::filesystem::path pdf = ardix::testing::corpusFile(name);
    if (!std::filesystem::exists(pdf)) continue;
    std::vector<std::string> pictures[2];
    for (const bool ahead : {false, true}) {
      forEachPicture(pdf, ahead, [&](const VKPicBoxRec *picture) {
        pictures[ahead].push_back(pictureBytes(picture));
      });
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size()) << name;
    for (size_t index = 0; index < pictures[0].size(); ++index) {
      EXPECT_TRUE(pictures[0][index] == pictures[1][index]) << name << " picture " << index;
    }
    compared += static_cast<int32_t>(pictures[0].size());
  }
  EXPECT_GT(compared, 0);
}

// Read for anything but a package, a picture that is one JPEG over grey or
// RGB samples keeps that JPEG, which decodes to its pixels, and makes its
// file only when that is first read: the bytes a reading for a package
// holds (where it is made at once).
TEST(VKPDFImageConversionCorpus, PicturesOfOneJPEGMakeTheirFileWhenFirstRead) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  for (const char *name :
       {"pdf/pdfjs-scan-bad.pdf", "pdf/pdfjs-pdkids.pdf", "pdf/pdfjs-standard_fonts.pdf"}) {
    const std::filesystem::path pdf = ardix::testing::corpusFile(name);
    if (!std::filesystem::exists(pdf)) continue;
    std::vector<std::string> ahead;
    forEachPicture(pdf, true, [&](const VKPicBoxRec *picture) {
      EXPECT_FALSE(picture->pendingImageData) << name;
      ahead.push_back(pictureBytes(picture));
    });
    size_t index = 0;
    int32_t late = 0;
    forEachPicture(pdf, false, [&](const VKPicBoxRec *picture) {
      ASSERT_LT(index, ahead.size()) << name;
      if (!picture->drawnJPEG.empty()) {
        ++late;
        EXPECT_TRUE(picture->pendingImageData) << name << " picture " << index;
        EXPECT_TRUE(picture->spilledImageData.empty()) << name << " picture " << index;
        VKRef<VKData> jpeg = VKPictureDrawnJPEG(*picture);
        ASSERT_TRUE(jpeg) << name;
        std::optional<ardix::platform::BitmapImage> fromJPEG =
            ardix::platform::DecodeImage(jpeg->bytes(), static_cast<size_t>(jpeg->length()));
        VKRef<VKData> file = VKPictureImageData(*picture);
        ASSERT_TRUE(file) << name;
        std::optional<ardix::platform::BitmapImage> fromFile =
            ardix::platform::DecodeImage(file->bytes(), static_cast<size_t>(file->length()));
        ASSERT_TRUE(fromJPEG && fromFile) << name;
        EXPECT_TRUE(fromJPEG->pixels == fromFile->pixels) << name << " picture " << index;
      }
      EXPECT_TRUE(pictureBytes(picture) == ahead[index]) << name << " picture " << index;
      ++index;
    });
    EXPECT_EQ(index, ahead.size()) << name;
    EXPECT_GT(late, 0) << name;
  }
}

// Read for a package, images merged from strips are drawn on the encoders'
// threads (or, for pictures not handed over, on the reader's before
// anything reads them), into an uncompressed file rather than the LZW one
// the reader draws otherwise: each holds the same pixels.
TEST(VKPDFImageConversionCorpus, MergedStripsReadAheadHoldTheSamePixels) {
  const std::string pdf = stripsPDF();
  std::vector<std::string> pictures[2];
  for (const bool ahead : {false, true}) {
    forEachPictureOf(
        pdf, ahead,
        [&](const VKPicBoxRec *picture) { pictures[ahead].push_back(pictureBytes(picture)); }, 1,
        1);
  }
  ASSERT_EQ(pictures[0].size(), 1u);
  ASSERT_EQ(pictures[0].size(), pictures[1].size());
  int32_t merged = 0;
  for (size_t index = 0; index < pictures[0].size(); ++index) {
    const std::string &now = pictures[0][index];
    const std::string &later = pictures[1][index];
    if (now == later) continue;
    SCOPED_TRACE("picture " + std::to_string(index));
    auto decode = [](const std::string &file) {
      return ardix::platform::DecodeImage(reinterpret_cast<const uint8_t *>(file.data()),
                                          file.size());
    };
    const std::optional<ardix::platform::BitmapImage> drawn = decode(now);
    const std::optional<ardix::platform::BitmapImage> drawnLater = decode(later);
    ASSERT_TRUE(drawn && drawnLater);
    EXPECT_EQ(drawn->width, drawnLater->width);
    EXPECT_EQ(drawn->height, drawnLater->height);
    EXPECT_EQ(drawn->horizontalResolution, drawnLater->horizontalResolution);
    EXPECT_EQ(drawn->verticalResolution, drawnLater->verticalResolution);
    EXPECT_TRUE(drawn->pixels == drawnLater->pixels);
    ++merged;
  }
  EXPECT_GT(merged, 0);
}

}  // namespace
