/*
 * Tests the BMP and GIF header readers on bytes built in memory, and the image document reader
 * from opening to the finished page. The header tests compare the fields filled into a
 * VKImageInfo. The reader tests call openFile, prepareToRead, read and then
 * VKReadSingleImageDocument, since each step builds on the one before. The JPEG variants need a
 * sample from the corpus directory and are skipped without it.
 */
#include "engine/images/ImageDocReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/images/VKImageHeaderInfo.h"
#include "engine/images/VKSingleImageDocument.h"
#include "engine/images/testing/ImageTestSupport.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKImageInfo.h"

namespace {

// Writes the low byte first, as BMP stores its numbers: 0x0A28 becomes 0x28, 0x0A. Higher bits are
// dropped, and at + 1 must lie inside the vector because nothing checks it.
void put16(std::vector<uint8_t> *bytes, size_t at, uint32_t value) {
  (*bytes)[at] = static_cast<uint8_t>(value);
  (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
}
void put32(std::vector<uint8_t> *bytes, size_t at, uint32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, value >> 16);
}

// A BMP file and info header: core (12 bytes) or Windows (40 bytes).
std::vector<uint8_t> bmpHeader(uint32_t headerSize, int32_t width, int32_t height, uint16_t bits,
                               int32_t pixelsPerMetre) {
  // 14 bytes of file header and 40 of info header. A core header fills only part of this and
  // leaves the rest zero.
  std::vector<uint8_t> bytes(54, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(&bytes, 14, headerSize);
  if (headerSize == 12) {
    // The core header keeps width and height in 16 bits and has no resolution fields, so
    // pixelsPerMetre goes unused here.
    put16(&bytes, 18, static_cast<uint32_t>(width));
    put16(&bytes, 20, static_cast<uint32_t>(height));
    put16(&bytes, 24, bits);
  } else {
    put32(&bytes, 18, static_cast<uint32_t>(width));
    // A negative height survives the cast as its two's complement bits: -20 is stored as
    // 0xFFFFFFEC.
    put32(&bytes, 22, static_cast<uint32_t>(height));
    put16(&bytes, 28, bits);
    put32(&bytes, 38, static_cast<uint32_t>(pixelsPerMetre));
    put32(&bytes, 42, static_cast<uint32_t>(pixelsPerMetre));
  }
  return bytes;
}

VKRef<VKData> dataOf(const std::vector<uint8_t> &bytes) {
  return VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
}

TEST(BMPHeader, SizesResolutionAndColour) {
  // Resolutions come out as whole dots per inch: 2835 per metre times 0.0254 is 72.009 and must
  // read as exactly 72, and 3780 gives 96. Zero or negative values fall back to 72. A negative
  // height, which marks top-down rows, is reported as positive. A file too short for its header
  // still succeeds, with a size of 0 by 0.
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
    int32_t width, height;
    double dpi;
    int32_t colorMode, bits;
  } cases[] = {
      {"core header", bmpHeader(12, 100, 50, 24, 0), 100, 50, 72, 3, 8},
      {"2835 per metre", bmpHeader(40, 127, 64, 24, 2835), 127, 64, 72, 3, 8},
      {"3780 per metre", bmpHeader(40, 10, 10, 32, 3780), 10, 10, 96, 3, 8},
      {"no resolution", bmpHeader(40, 10, 10, 8, 0), 10, 10, 72, 3, 8},
      {"negative resolution", bmpHeader(40, 10, 10, 8, -5), 10, 10, 72, 3, 8},
      {"top-down rows", bmpHeader(40, 30, -20, 24, 2835), 30, 20, 72, 3, 8},
      {"one bit", bmpHeader(40, 8, 8, 1, 2835), 8, 8, 72, 1, 1},
      {"short file", {'B', 'M', 0, 0}, 0, 0, 72, 3, 8},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    // A fresh record for each row, so no field can pass on a value left by the row before.
    VKImageInfo info;
    ASSERT_EQ(VKReadBMPHeaderInfo(dataOf(row.bytes).get(), &info), 0);
    EXPECT_EQ(info.pixelWidth, row.width);
    EXPECT_EQ(info.pixelHeight, row.height);
    EXPECT_EQ(info.horizontalResolution, row.dpi);
    EXPECT_EQ(info.verticalResolution, row.dpi);
    EXPECT_EQ(info.colorMode, row.colorMode);
    EXPECT_EQ(info.bitsPerChannel, row.bits);
  }
  VKImageInfo info;
  // Missing data is an error, unlike the short file above, which reads as 0.
  EXPECT_EQ(VKReadBMPHeaderInfo(nullptr, &info), -43);
  EXPECT_EQ(VKReadGIFHeaderInfo(nullptr, &info), -43);
}

TEST(GIFHeader, LogicalScreenAt72DPI) {
  // The screen size follows the six signature bytes, low byte first: 0x80, 0x02 is 0x0280, or 640,
  // and 0xE0, 0x01 is 0x01E0, or 480.
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0x80, 0x02, 0xE0, 0x01, 0xF7, 0, 0};
  VKImageInfo info;
  ASSERT_EQ(VKReadGIFHeaderInfo(dataOf(gif).get(), &info), 0);
  EXPECT_EQ(info.pixelWidth, 640);
  EXPECT_EQ(info.pixelHeight, 480);
  EXPECT_EQ(info.horizontalResolution, 72.0);
  EXPECT_EQ(info.formatVersion, 87);
  EXPECT_EQ(info.colorMode, 3);
  EXPECT_EQ(info.colorType, 86);

  // Through the dispatch, bytes without the signature are no header.
  VKImageInfo named;
  gif[0] = 'X';
  EXPECT_FALSE(VKReadImageHeaderInfo(dataOf(gif).get(), &named, VKFileTypeCode("GIFf")));
  std::vector<uint8_t> notBMP = bmpHeader(40, 5, 5, 24, 0);
  notBMP[0] = 'X';
  EXPECT_FALSE(VKReadImageHeaderInfo(dataOf(notBMP).get(), &named, VKFileTypeCode("BMP\0")));
}

// A null stream makes no file manager, so the total stays 1 and read returns before its progress
// steps and before marking the document loaded. The page build refuses such a reader with the same
// -8.
TEST(ImageDocReader, ReadWithoutAnOpenFileIsNotThisFormat) {
  auto reader = VKRef<vkReader::ImageDocReader>::adopt(
      vkReader::ImageDocReader::create(nullptr, nullptr, kVKDocumentTypePNG));
  EXPECT_EQ(reader->dataRec->singleImage, 1);
  EXPECT_EQ(reader->dataRec->documentType, kVKDocumentTypePNG);
  EXPECT_EQ(reader->openFile(nullptr), -1);
  EXPECT_EQ(reader->prepareToRead(), 1);
  EXPECT_EQ(reader->read(), -8);
  EXPECT_FALSE(reader->loaded);
  EXPECT_EQ(VKReadSingleImageDocument(reader.get(), nullptr), -8);
}

TEST(ImageDocReader, OpenPrepareReadAndBuildTakeThreeSteps) {
  const std::vector<uint8_t> bmp = [] {
    std::vector<uint8_t> bytes = bmpHeader(40, 4, 2, 24, 3780);
    // A row of 4 pixels at 3 bytes takes 12 bytes, already a multiple of four, so it needs no
    // padding. Two rows after the headers make 78 bytes.
    bytes.resize(54 + 2 * 12, 0x7F);
    put32(&bytes, 10, 54);
    put32(&bytes, 2, static_cast<uint32_t>(bytes.size()));
    put16(&bytes, 26, 1);
    return bytes;
  }();
  // The stream starts with the other byte order, so the check for 0x4D4D below shows that openFile
  // changed it.
  auto stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(bmp.data(), static_cast<int64_t>(bmp.size()), 0x4949));
  auto reader = VKRef<vkReader::ImageDocReader>::adopt(
      vkReader::ImageDocReader::create(nullptr, nullptr, kVKDocumentTypeBMP));
  ASSERT_EQ(reader->openFile(stream.get()), 0);
  auto *manager = static_cast<vkReader::ImageDocFileMgr *>(reader->fileManager());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->stream()->byteOrder(), 0x4D4D);
  EXPECT_EQ(manager->fileLength(), static_cast<int64_t>(bmp.size()));
  EXPECT_EQ(manager->imageType(), kVKDocumentTypeBMP);
  EXPECT_EQ(reader->prepareToRead(), 3);
  ASSERT_EQ(reader->read(), 0);
  // read alone adds no page; a missing list of spreads and an empty one both count as that.
  EXPECT_EQ(reader->dataRec->spreads == nullptr || reader->dataRec->spreads->count() == 0, true);
  ASSERT_EQ(VKReadSingleImageDocument(reader.get(), nullptr), 0);
  // Two steps come from read and the third from the page build, which meets the total announced by
  // prepareToRead.
  EXPECT_EQ(reader->dataRec->progressDone, 3);
  // 4 x 2 pixels at 96 dpi: 3 x 1.5 points, cut to whole points.
  EXPECT_EQ(reader->dataRec->documentPreference.PageWidth, 3);
  EXPECT_EQ(reader->dataRec->documentPreference.PageHeight, 1);
  reader->closeFile();
  EXPECT_EQ(reader->fileManager(), nullptr);
}

// JPEG data named as a stereoscopic, multi-picture or JPEG 2000 file is
// laid out as JPEG and keeps its type.
TEST(ImageDocReader, JPEGVariantsAreLaidOutAsJPEG) {
  const std::filesystem::path corpus = std::filesystem::path(ARDIX_CORPUS_DIR);
  const std::filesystem::path mpo = corpus / "mpo" / "pillow-sugarshack.mpo";
  if (!std::filesystem::exists(mpo)) GTEST_SKIP() << "no shared samples at " << corpus;
  // The same file is opened under each type. The type is handed to the reader rather than
  // detected, and the build must not replace it with plain JPEG.
  for (uint32_t type : {kVKDocumentTypeMultiPictureJPEG, kVKDocumentTypeStereoscopicJPEG,
                        kVKDocumentTypeJPEG2000, kVKDocumentTypeJPEG2000Codestream}) {
    SCOPED_TRACE(type);
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath(mpo.string(), false, false));
    auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
    ASSERT_TRUE(stream);
    auto reader = VKRef<vkReader::ImageDocReader>::adopt(
        vkReader::ImageDocReader::create(path.get(), nullptr, type));
    ASSERT_EQ(reader->openFile(stream.get()), 0);
    reader->prepareToRead();
    ASSERT_EQ(reader->read(), 0);
    ASSERT_EQ(VKReadSingleImageDocument(reader.get(), nullptr), 0);
    EXPECT_EQ(reader->dataRec->documentType, type);
    EXPECT_EQ(reader->dataRec->documentPreference.PageWidth, 640);
    EXPECT_EQ(reader->dataRec->documentPreference.PageHeight, 480);
  }
}

}  // namespace
