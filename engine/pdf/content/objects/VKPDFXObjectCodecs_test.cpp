#include "engine/pdf/content/objects/VKPDFXObjectCodecs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFTestFiles.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::testing::OpenedContext;

struct DecodeCase {
  const char *file;
  int32_t object;
  int64_t expectedBytes;  // as the images' sizes and pdfimages say
};

// Opens the XObject's stream as the current stream and runs decode on it.
template <typename Decode>
void decodeImage(const DecodeCase &test, Decode &&decode) {
  const std::filesystem::path path = ardix::testing::corpusFile(std::string("pdf/") + test.file);
  ARDIX_REQUIRE_SHARED(path);
  std::ifstream input(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  OpenedContext opened(bytes);
  ASSERT_EQ(opened.status, 0);
  VKPDFXObject xobject;
  VKPDFObjectRef ref;
  ref.number = test.object;
  VKPDFReadXObject(&opened.context, &ref, &xobject);
  ASSERT_GT(xobject.streamOffset, 0);
  VKPDFStream stream;
  VKPDFXObjectPrepareStream(&xobject, &stream);
  ASSERT_EQ(
      VKPDFOpenStream(&opened.context, &stream, xobject.streamLength, xobject.streamOffset, 1), 0);
  decode(&opened.context, &xobject);
  VKPDFCloseStream(&opened.context, &stream);
  VKPDFXObjectRelease(&xobject);
}

TEST(VKPDFXObjectCodecs, DecodesJPXImagesThroughTheirFilters) {
  // 612 x 792 RGB behind ASCIIHex and LZW; 512 x 512 gray.
  for (const DecodeCase &test : {DecodeCase{"pdfium-jpx_lzw.pdf", 5, 612 * 792 * 3},
                                 DecodeCase{"pdfjs-issue5475.pdf", 8, 512 * 512}}) {
    decodeImage(test, [&](VKPDFContext *context, VKPDFXObject *xobject) {
      EXPECT_EQ(VKPDFDecodeJPXImage(context, xobject), 1) << test.file;
      ASSERT_NE(xobject->jpxSamples, nullptr) << test.file;
      EXPECT_EQ(xobject->jpxSamples->length(), test.expectedBytes) << test.file;
      EXPECT_EQ(xobject->decodedLength, test.expectedBytes) << test.file;
    });
  }
}

TEST(VKPDFXObjectCodecs, DecodesJBIG2Pages) {
  // 399 x 400 pixels, rows of 50 bytes.
  decodeImage({"pdfjs-bitmap-halftone.pdf", 5, 50 * 400},
              [](VKPDFContext *context, VKPDFXObject *xobject) {
                EXPECT_TRUE(VKPDFDecodeJBIG2Image(context, xobject));
                ASSERT_NE(xobject->jbig2Samples, nullptr);
                EXPECT_EQ(xobject->jbig2Samples->length(), 50 * 400);
              });
}

TEST(VKPDFXObjectCodecs, NoDataGivesNoSamples) {
  VKPDFContext context;
  VKPDFXObject xobject;
  EXPECT_EQ(VKPDFDecodeJPXImage(&context, &xobject), 0);
  EXPECT_FALSE(VKPDFDecodeJBIG2Image(&context, &xobject));
  EXPECT_EQ(xobject.jpxSamples, nullptr);
}

}  // namespace
