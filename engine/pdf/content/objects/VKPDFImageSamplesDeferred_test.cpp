// Image rows left to a job that decodes them from the stream's raw bytes,
// against the rows read through the context: the same file bytes, and the
// context left as the reading through it leaves it.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/foundation/images/VKImageFileAhead.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFImageExtraction.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/codecs/VKPDFImageReferenceTesting.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "testing/JPEGTesting.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::testing::ContentsOf;
using ardix::testing::OpenedContext;

// Numbers of the file's image XObjects, found by their dictionaries (which
// stay in the clear in an encrypted file too).
std::vector<int> ImageObjects(const std::string &bytes) {
  std::vector<int> numbers;
  for (size_t at = bytes.find(" 0 obj"); at != std::string::npos;
       at = bytes.find(" 0 obj", at + 1)) {
    size_t start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(bytes[start - 1]))) --start;
    if (start == at) continue;
    const size_t end = bytes.find("stream", at);
    const size_t next = bytes.find(" 0 obj", at + 1);
    if (end == std::string::npos || (next != std::string::npos && next < end)) continue;
    const std::string dictionary = bytes.substr(at, end - at);
    if (dictionary.find("/Subtype/Image") != std::string::npos ||
        dictionary.find("/Subtype /Image") != std::string::npos) {
      numbers.push_back(std::atoi(bytes.c_str() + start));
    }
  }
  return numbers;
}

// What the reading leaves in the context.
struct ContextState {
  int32_t errorCode = 0;
  int32_t cancelFlag = 0;
  int64_t inputPosition = 0;
  std::string window;
  bool inStream = false;
  int64_t stackedStreams = 0;
  size_t names = 0;

  explicit ContextState(const VKPDFContext &context)
      : errorCode(context.errorCode),
        cancelFlag(context.cancelFlag),
        inputPosition(context.inputPosition),
        inStream(context.currentStream != nullptr),
        stackedStreams(context.streamStack != nullptr ? context.streamStack->count() : 0),
        names(context.content->imageFileNames.size()) {
    if (context.windowPosition < context.windowCount) {
      window.assign(reinterpret_cast<const char *>(context.window) + context.windowPosition,
                    static_cast<size_t>(context.windowCount - context.windowPosition));
    }
  }
  bool operator==(const ContextState &) const = default;
};

struct Extracted {
  int32_t status = 0;
  bool deferred = false;
  std::string file;
};

// Extracts image object number as the reader does, its rows left to a job
// (run at once) where defer asks for that and the image allows it.
Extracted Extract(VKPDFContext *context, int number, bool defer) {
  VKPDFXObject xobject;
  VKPDFObjectRef ref;
  ref.number = number;
  VKPDFReadXObject(context, &ref, &xobject);
  xobject.output.xResolution = xobject.output.yResolution = 72;
  VKPDFPageObject object{};
  object.kind = 2048;
  object.image = &xobject;
  object.paint.fillColorId = -1;
  object.paint.fillTint = 1;
  std::unique_ptr<VKImageBytesFill> rows;
  Extracted extracted;
  extracted.status = VKPDFExtractImage(context, &object, defer ? &rows : nullptr);
  extracted.deferred = rows != nullptr;
  if (rows) rows->run();
  if (const VKData *data = xobject.output.data) {
    extracted.file.assign(reinterpret_cast<const char *>(data->bytes()),
                          static_cast<size_t>(data->length()));
  }
  VKPDFXObjectRelease(&xobject);
  return extracted;
}

// Extracts every image of the file both ways, in two contexts read alike,
// and compares files and contexts after each. The number of images whose
// rows were left to a job.
int CompareDeferredExtraction(const std::string &bytes, const std::string &label) {
  OpenedContext direct(bytes);
  OpenedContext deferred(bytes);
  EXPECT_EQ(direct.status, 0) << label;
  if (direct.status != 0 || deferred.status != 0) return 0;
  direct.context.currentPageNumber = deferred.context.currentPageNumber = 1;
  int count = 0;
  for (const int number : ImageObjects(bytes)) {
    SCOPED_TRACE(label + " object " + std::to_string(number));
    const Extracted expected = Extract(&direct.context, number, false);
    const Extracted actual = Extract(&deferred.context, number, true);
    EXPECT_FALSE(expected.deferred);
    EXPECT_EQ(actual.status, expected.status);
    EXPECT_TRUE(actual.file == expected.file) << "file bytes differ";
    EXPECT_TRUE(ContextState(deferred.context) == ContextState(direct.context))
        << "context differs";
    if (actual.deferred) ++count;
  }
  return count;
}

// The stream data of object number: from after its "stream" line to its
// "endstream".
std::pair<size_t, size_t> StreamData(const std::string &bytes, int number) {
  const size_t object = bytes.find("\n" + std::to_string(number) + " 0 obj");
  size_t start = bytes.find("stream", object) + 6;
  if (bytes[start] == '\r') ++start;
  if (bytes[start] == '\n') ++start;
  return {start, bytes.find("endstream", start)};
}

std::string Deflate(const std::string &data) {
  uLongf size = compressBound(data.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef *>(packed.data()), &size,
           reinterpret_cast<const Bytef *>(data.data()), data.size());
  packed.resize(size);
  return packed;
}

// A file of one image object, followed by a stream of filler bytes when
// filler is not empty.
std::string ImageFile(const std::string &dictionary, const std::string &data,
                      const std::string &length, const std::string &filler = "") {
  ardix::testing::PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog >>");
  builder.addObject(5, "<< /Type /XObject /Subtype /Image " + dictionary + " /Length " + length +
                           " >>\nstream\n" + data + "\nendstream");
  if (!filler.empty()) {
    builder.addObject(6, "<< /Length " + std::to_string(filler.size()) + " >>\nstream\n" + filler +
                             "\nendstream");
  }
  builder.endRevision();
  return builder.text();
}

TEST(VKPDFImageSamplesDeferred, CorpusImagesGiveTheSameFilesAndLeaveTheSameContext) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  // DCT in RGB and CMYK, Flate with PNG predictors, indexed, gray, LZW,
  // run-length, ASCII85, CCITT, and images with soft masks (merged by the
  // job once it has decoded the rows).
  const char *const files[] = {
      "pdf/pdfjs-TAMReview.pdf",
      "pdf/pdfjs-cmykjpeg.pdf",
      "pdf/sample-files-imagemagick-images.pdf",
      "pdf/sample-files-imagemagick-ASCII85Decode.pdf",
      "pdf/sample-files-imagemagick-CCITTFaxDecode.pdf",
      "pdf/pypdf-Seige_of_Vicksburg_Sample_OCR.pdf",
      "pdf/pdfjs-scan-bad.pdf",
  };
  int deferred = 0;
  for (const char *name : files) {
    const std::filesystem::path pdf = ardix::testing::corpusFile(name);
    if (!std::filesystem::exists(pdf)) continue;
    deferred += CompareDeferredExtraction(ContentsOf(pdf), name);
  }
  EXPECT_GT(deferred, 10);
}

TEST(VKPDFImageSamplesDeferred, DamagedStreamsGiveTheSameFiles) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  // A CMYK JPEG and a predictor-coded Flate image with the middle of their
  // data overwritten.
  const std::pair<const char *, int> images[] = {{"pdf/pdfjs-cmykjpeg.pdf", 37},
                                                 {"pdf/pdfjs-TAMReview.pdf", 40}};
  for (const auto &[name, number] : images) {
    const std::filesystem::path pdf = ardix::testing::corpusFile(name);
    if (!std::filesystem::exists(pdf)) continue;
    std::string bytes = ContentsOf(pdf);
    const auto [start, end] = StreamData(bytes, number);
    ASSERT_LT(start, end) << name;
    const size_t length = end - start;
    for (size_t at = start + length / 3; at < start + length / 2; ++at) bytes[at] = 0;
    EXPECT_GT(CompareDeferredExtraction(bytes, name), 0);
  }
}

TEST(VKPDFImageSamplesDeferred, TruncatedAndOverlongStreamsGiveTheSameFiles) {
  // A 64 x 48 gray gradient, PNG-predicted (Paeth) and deflated.
  std::string predicted;
  for (int y = 0; y < 48; ++y) {
    predicted.push_back(4);
    for (int x = 0; x < 64; ++x) predicted.push_back(static_cast<char>(y == 0 && x == 0 ? 9 : 1));
  }
  const std::string packed = Deflate(predicted);
  const std::string dictionary =
      "/Width 64 /Height 48 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode "
      "/DecodeParms << /Predictor 15 /Columns 64 >>";
  const std::string half = packed.substr(0, packed.size() / 2);
  const std::string filler(300 * 1000, 'x');
  const struct {
    const char *label;
    std::string file;
    int deferred;
  } cases[] = {
      {"whole", ImageFile(dictionary, packed, std::to_string(packed.size())), 1},
      {"cut in half", ImageFile(dictionary, half, std::to_string(half.size())), 1},
      // The length runs past the end of the file: what follows the data is
      // read as data, up to the file's end.
      {"length past the end", ImageFile(dictionary, half, "100000"), 1},
      // The length runs far past the data, over a large object after it:
      // the rows are read through the context instead of that many bytes
      // being copied for them.
      {"length far past the data", ImageFile(dictionary, packed, "250000", filler), 0},
  };
  for (const auto &testCase : cases) {
    EXPECT_EQ(CompareDeferredExtraction(testCase.file, testCase.label), testCase.deferred)
        << testCase.label;
  }
}

TEST(VKPDFImageSamplesDeferred, SoftMasksAreMergedAsWhenReadDirectly) {
  // A 40 x 30 RGB gradient under masks of other sizes: an opacity mask
  // (gray, RGB pixels premultiplied and given alpha), a stencil (inverted
  // into opacity) and a colour mask (RGB, ANDed into the colours),
  // deflated or in the clear. The image's rows and the mask's (read for
  // the merge, and extracted as an image of its own) are all deferred, the
  // files the same as when read directly.
  std::string samples;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      samples += static_cast<char>(x * 6);
      samples += static_cast<char>(y * 8);
      samples += static_cast<char>((x + y) * 3);
    }
  }
  std::string opacity;
  for (int index = 0; index < 17 * 11; ++index) opacity += static_cast<char>(index * 7);
  std::string stencil;
  for (int index = 0; index < 3 * 11; ++index) stencil += static_cast<char>(0x5A ^ (index * 29));
  std::string colours;
  for (int index = 0; index < 13 * 9 * 3; ++index) colours += static_cast<char>(index * 5);
  const std::string image = Deflate(samples);
  const std::string gray = "/Width 17 /Height 11 /BitsPerComponent 8 /ColorSpace /DeviceGray";
  const struct {
    const char *label;
    const char *entry;
    std::string mask;
    std::string data;
    bool deflated;
  } cases[] = {
      {"opacity", "/SMask", gray, opacity, true},
      {"opacity in the clear", "/SMask", gray, opacity, false},
      {"stencil", "/Mask", "/Width 17 /Height 11 /BitsPerComponent 1 /ImageMask true", stencil,
       true},
      {"colour", "/SMask", "/Width 13 /Height 9 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
       colours, true},
  };
  for (const auto &testCase : cases) {
    const std::string data = testCase.deflated ? Deflate(testCase.data) : testCase.data;
    ardix::testing::PDFBuilder builder;
    builder.addObject(1, "<< /Type /Catalog >>");
    builder.addObject(5,
                      "<< /Type /XObject /Subtype /Image /Width 40 /Height 30 /ColorSpace "
                      "/DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode " +
                          std::string(testCase.entry) + " 6 0 R /Length " +
                          std::to_string(image.size()) + " >>\nstream\n" + image + "\nendstream");
    builder.addObject(6, "<< /Type /XObject /Subtype /Image " + testCase.mask +
                             (testCase.deflated ? " /Filter /FlateDecode" : "") + " /Length " +
                             std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    builder.endRevision();
    EXPECT_EQ(CompareDeferredExtraction(builder.text(), testCase.label), 2) << testCase.label;
  }
}

TEST(VKPDFImageSamplesDeferred, ProgressiveJPEGsGiveTheSameFiles) {
  for (const int components : {1, 3, 4}) {
    const std::string data = ardix::testing::MadeJPEG(150, 100, components, true);
    const std::string space = components == 1   ? "/DeviceGray"
                              : components == 3 ? "/DeviceRGB"
                                                : "/DeviceCMYK";
    const std::string file = ImageFile(
        "/Width 150 /Height 100 /BitsPerComponent 8 /Filter /DCTDecode /ColorSpace " + space, data,
        std::to_string(data.size()));
    EXPECT_EQ(CompareDeferredExtraction(file, space), 1) << space;
  }
}

TEST(VKPDFImageSamplesDeferred, EncryptedImagesGiveTheSameFiles) {
  ARDIX_REQUIRE_SHARED(ardix::testing::corpusFile("MANIFEST.tsv"));
  if (!ardix::testing::ToolPresent("qpdf --version >/dev/null 2>&1")) {
    GTEST_SKIP() << "qpdf is missing";
  }
  const std::filesystem::path pdf =
      ardix::testing::corpusFile("pdf/sample-files-imagemagick-images.pdf");
  if (!std::filesystem::exists(pdf)) GTEST_SKIP() << "sample missing";
  ardix::testing::TemporaryDirectory folder;
  const std::filesystem::path encrypted = folder.path() / "encrypted.pdf";
  // AES-128 with an empty user password, dictionaries left in the clear.
  const std::string command =
      "qpdf --object-streams=disable --encrypt '' owner 128 --use-aes=y -- '" + pdf.string() +
      "' '" + encrypted.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_GT(CompareDeferredExtraction(ContentsOf(encrypted), "encrypted"), 0);
}

}  // namespace

namespace {

// A job let go unread never decodes its rows: its area keeps what it held,
// even when run after; one run decodes them.
TEST(VKPDFImageSamplesDeferred, DiscardedRowsAreNeverDecoded) {
  std::string samples;
  for (int index = 0; index < 64 * 64; ++index) samples += "\x20\x40\x60";
  const std::string bytes = ImageFile(
      "/Width 64 /Height 64 /BitsPerComponent 8 /ColorSpace /DeviceRGB"
      " /Filter /FlateDecode",
      Deflate(samples), std::to_string(Deflate(samples).size()));
  for (const bool discard : {false, true}) {
    OpenedContext opened(bytes);
    ASSERT_EQ(opened.status, 0);
    opened.context.currentPageNumber = 1;
    VKPDFXObject xobject;
    VKPDFObjectRef ref;
    ref.number = 5;
    VKPDFReadXObject(&opened.context, &ref, &xobject);
    xobject.output.xResolution = xobject.output.yResolution = 72;
    VKPDFPageObject object{};
    object.kind = 2048;
    object.image = &xobject;
    object.paint.fillColorId = -1;
    object.paint.fillTint = 1;
    std::unique_ptr<VKImageBytesFill> rows;
    ASSERT_EQ(VKPDFExtractImage(&opened.context, &object, &rows), 0);
    ASSERT_TRUE(rows);
    VKData *data = xobject.output.data;
    ASSERT_NE(data, nullptr);
    uint8_t *area = data->bytes() + xobject.output.dataOffset;
    const auto size = static_cast<size_t>(data->length() - xobject.output.dataOffset);
    ASSERT_EQ(size, samples.size());
    std::fill_n(area, size, uint8_t{0xEE});
    if (discard) rows->discard();
    rows->run();
    rows.reset();
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(area), size),
              discard ? std::string(size, '\xEE') : samples);
    VKPDFXObjectRelease(&xobject);
  }
}

}  // namespace
