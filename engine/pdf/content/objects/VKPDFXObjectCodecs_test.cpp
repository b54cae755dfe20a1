/*
 * Runs the JPX and JBIG2 decoders on images from corpus and generated PDF files and checks the
 * sample buffers, the sample limit, the use of a globals stream and the case without data.
 * decodeStream opens a file's bytes, reads the XObject record, opens its stream and hands context
 * and record to a callback while that stream is current. decodeImage feeds it a corpus file, the
 * globals test also a file built by jbig2File. The record owns the samples, so a callback must
 * check or copy them before it returns.
 */
#include "engine/pdf/content/objects/VKPDFXObjectCodecs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/codecs/VKPDFImageLimits.h"
#include "engine/pdf/file/codecs/VKPDFJBIG2Image.h"
#include "engine/pdf/file/codecs/VKPDFJBIG2Testing.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::testing::OpenedContext;
using ardix::testing::PDFBuilder;

struct DecodeCase {
  const char *file;
  int32_t object;
  int64_t expectedBytes;  // as the images' sizes and pdfimages say
};

// Binary mode keeps the bytes as stored, so offsets in the PDF stay valid. A file that can't be
// opened gives an empty string.
std::string fileContents(const std::filesystem::path &path) {
  std::ifstream input(path, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

// Opens the XObject's stream in the file's bytes as the current stream and
// runs decode on it.
template <typename Decode>
void decodeStream(const std::string &bytes, int32_t object, Decode &&decode) {
  OpenedContext opened(bytes);
  ASSERT_EQ(opened.status, 0);
  VKPDFXObject xobject;
  VKPDFObjectRef ref;
  ref.number = object;
  VKPDFReadXObject(&opened.context, &ref, &xobject);
  // The offset stays 0 for an object without a stream, so this stops before a stream is opened on
  // nothing.
  ASSERT_GT(xobject.streamOffset, 0);
  VKPDFStream stream;
  VKPDFXObjectPrepareStream(&xobject, &stream);
  ASSERT_EQ(
      VKPDFOpenStream(&opened.context, &stream, xobject.streamLength, xobject.streamOffset, 1), 0);
  // A failed ASSERT inside the callback returns from the callback alone, so the stream is still
  // closed and the record released.
  decode(&opened.context, &xobject);
  VKPDFCloseStream(&opened.context, &stream);
  VKPDFXObjectRelease(&xobject);
}

template <typename Decode>
void decodeImage(const DecodeCase &test, Decode &&decode) {
  const std::filesystem::path path = ardix::testing::corpusFile(std::string("pdf/") + test.file);
  ARDIX_REQUIRE_SHARED(path);
  decodeStream(fileContents(path), test.object, decode);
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
                // A row takes (399 + 7) / 8 = 50 bytes, the last bit being padding, so 400 rows
                // give 20000 bytes.
                EXPECT_TRUE(VKPDFDecodeJBIG2Image(context, xobject));
                ASSERT_NE(xobject->jbig2Samples, nullptr);
                EXPECT_EQ(xobject->jbig2Samples->length(), 50 * 400);
              });
}

TEST(VKPDFXObjectCodecs, TheSampleLimitOfTheReadingHolds) {
  // An image of exactly the limit decodes; one sample more is refused.
  struct LimitCase {
    DecodeCase image;
    // Counted in samples, not bytes: the JBIG2 page has 399 x 400 = 159600 samples but fills only
    // 20000 bytes, as padding bits don't count.
    int64_t samples;  // width x height x components
    bool jbig2;
  };
  for (const LimitCase &test :
       {LimitCase{{"pdfjs-issue5475.pdf", 8, 512 * 512}, 512 * 512, false},
        LimitCase{{"pdfjs-bitmap-halftone.pdf", 5, 50 * 400}, 399 * 400, true}}) {
    for (const int64_t limit : {test.samples, test.samples - 1}) {
      decodeImage(test.image, [&](VKPDFContext *context, VKPDFXObject *xobject) {
        // The decoders read the limit from the context when called, so setting it after the file
        // is opened still takes effect.
        context->limits.imageSamples = limit;
        const bool decoded = test.jbig2 ? VKPDFDecodeJBIG2Image(context, xobject)
                                        : VKPDFDecodeJPXImage(context, xobject) == 1;
        EXPECT_EQ(decoded, limit == test.samples) << test.image.file << " " << limit;
        const VKData *samples = test.jbig2 ? xobject->jbig2Samples : xobject->jpxSamples;
        // A refused image must leave the buffer null, which counts as length 0 here.
        EXPECT_EQ(samples != nullptr ? samples->length() : 0,
                  limit == test.samples ? test.image.expectedBytes : 0)
            << test.image.file;
      });
    }
  }
}

// A file whose image object 5 holds the page segments of JBIG2 data and,
// with globals, names object 6 holding the symbol dictionaries.
std::string jbig2File(const VKPDFJBIG2Image &image, const std::string &page,
                      const std::string *globals) {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog >>");
  std::string dictionary = "<< /Type /XObject /Subtype /Image /Width " +
                           std::to_string(image.width) + " /Height " +
                           std::to_string(image.height) +
                           " /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode";
  // The reference must match the object number given to the globals stream below.
  if (globals != nullptr) dictionary += " /DecodeParms << /JBIG2Globals 6 0 R >>";
  builder.addObject(5, dictionary + " /Length " + std::to_string(page.size()) + " >>\nstream\n" +
                           page + "\nendstream");
  if (globals != nullptr) {
    builder.addObject(6, "<< /Length " + std::to_string(globals->size()) + " >>\nstream\n" +
                             *globals + "\nendstream");
  }
  builder.endRevision();
  return builder.text();
}

TEST(VKPDFXObjectCodecs, JBIG2ImagesReadTheirGlobalsStream) {
  const std::filesystem::path path = ardix::testing::corpusFile("pdf/pdfjs-bitmap-symbol.pdf");
  ARDIX_REQUIRE_SHARED(path);
  std::string data;
  // Copies the undecoded JBIG2 segments out of the stream, so that they can be split and packed
  // into a new file.
  decodeStream(fileContents(path), 5, [&](VKPDFContext *context, VKPDFXObject *) {
    while (!VKPDFInputExhausted(context)) data.push_back(static_cast<char>(VKPDFNextChar(context)));
  });
  std::string globals;
  std::string page;
  ASSERT_TRUE(ardix::testing::SplitSymbolDictionaries(data, &globals, &page));
  VKPDFJBIG2Image whole;
  // Symbols and page decoded together, without separate globals, give the reference pixels for
  // both comparisons below.
  ASSERT_TRUE(VKPDFDecodeJBIG2Data(reinterpret_cast<const uint8_t *>(data.data()),
                                   static_cast<int64_t>(data.size()), nullptr, 0,
                                   kVKPDFMaxImageSamples, &whole));
  const std::string expected(reinterpret_cast<const char *>(whole.pages->bytes()),
                             static_cast<size_t>(whole.pages->length()));
  auto decoded = [&](const std::string *withGlobals) {
    std::string samples;
    decodeStream(jbig2File(whole, page, withGlobals), 5,
                 [&](VKPDFContext *context, VKPDFXObject *xobject) {
                   // A failed decode leaves the string empty, which also differs from the expected
                   // pixels, so the case without globals holds whether decoding fails or draws a
                   // different page.
                   if (VKPDFDecodeJBIG2Image(context, xobject)) {
                     samples.assign(reinterpret_cast<const char *>(xobject->jbig2Samples->bytes()),
                                    static_cast<size_t>(xobject->jbig2Samples->length()));
                   }
                 });
    return samples;
  };
  EXPECT_TRUE(decoded(&globals) == expected);
  // Without the globals the text region has no symbols to draw.
  EXPECT_FALSE(decoded(nullptr) == expected);
}

TEST(VKPDFXObjectCodecs, NoDataGivesNoSamples) {
  VKPDFContentContext context;
  VKPDFXObject xobject;
  // The default record has a stream length of 0, so both decoders return before they read from the
  // context, and no stream need be open.
  EXPECT_EQ(VKPDFDecodeJPXImage(&context, &xobject), 0);
  EXPECT_FALSE(VKPDFDecodeJBIG2Image(&context, &xobject));
  EXPECT_EQ(xobject.jpxSamples, nullptr);
}

}  // namespace
