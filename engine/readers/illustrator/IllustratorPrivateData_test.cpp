// The Illustrator reader on whole files: private data found in the piece
// dictionaries, its blocks joined and decompressed (plain, zlib, Zstandard,
// filtered blocks), the decoded-size cap, cancellation, a PDF without
// Illustrator data, and the two sample files compared with qpdf and zstd.

#include <gtest/gtest.h>

#include <zlib.h>
#include <zstd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKProgressPortal.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/readers/illustrator/IllustratorReader.h"
#include "engine/readers/illustrator/testing/IllustratorFixtures.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::Block;
using ardix::testing::CancellingPortal;
using ardix::testing::FixtureOptions;
using ardix::testing::IllustratorPDF;
using ardix::testing::ReadFile;
using ardix::testing::toolOutput;

constexpr char kZlibMarker[] = "%AI12_CompressedData";
constexpr char kZstdMarker[] = "%AI24_ZStandard_Data";

std::string zlibBytes(const std::string &text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef *>(out.data()), &size,
           reinterpret_cast<const Bytef *>(text.data()), static_cast<uLong>(text.size()));
  out.resize(size);
  return out;
}

std::string zstdBytes(const std::string &text) {
  std::string out(ZSTD_compressBound(text.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3));
  return out;
}

// A body that the header and section readers go through.
std::string BodyText() {
  return "%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 24.0\n%%AI8_CreatorVersion: 24.1.2\n"
         "%AI5_RulerUnits: 1\n%AI9_ColorModel: 1\n%%EndComments\n%%BeginProlog\n%%EndProlog\n"
         "%AI9_BeginDocumentData\n%_9 /Real (BleedTopValue) ,\n%AI9_EndDocumentData\n%%EOF\n";
}

std::string FileBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(IllustratorPrivateData, BlocksJoinAndDecompress) {
  const std::string body = BodyText();
  const std::string zstd = zstdBytes(body);
  const size_t third = zstd.size() / 3;
  struct Case {
    const char *name;
    std::vector<Block> blocks;
    FixtureOptions options;
    std::string header;  // the header text left before the marker
  };
  const std::vector<Case> cases = {
      {"plain body", {{"/AIPrivateData1", body, ""}}, {}, ""},
      {"plain header then zlib",
       {{"/AIPrivateData1", "%%Creator: (Head)\n", ""},
        {"/AIPrivateData2", kZlibMarker + zlibBytes(body), ""}},
       {},
       "%%Creator: (Head)\n"},
      {"six blocks, zstd from block 2",
       {{"/AIPrivateData1", "%%Title: (x)\n", ""},
        {"/AIPrivateData2", kZstdMarker + zstd.substr(0, third), ""},
        {"/AIPrivateData3", zstd.substr(third, 5), ""},
        {"/AIPrivateData4", zstd.substr(third + 5, third), ""},
        {"/AIPrivateData5", zstd.substr(2 * third + 5, 7), ""},
        {"/AIPrivateData6", zstd.substr(2 * third + 12), ""}},
       {},
       "%%Title: (x)\n"},
      {"AIPDFPrivateData keys on the page",
       {{"/AIPDFPrivateData1", kZstdMarker + zstd.substr(0, 9), ""},
        {"/AIPDFPrivateData2", zstd.substr(9), ""}},
       {true, true, true},
       ""},
      {"FlateDecode blocks",
       {{"/AIPrivateData1", zlibBytes(body.substr(0, 40)), " /Filter /FlateDecode"},
        {"/AIPrivateData2", zlibBytes(body.substr(40)), " /Filter /FlateDecode"}},
       {},
       ""},
      // Without /AIMetaData every block is read, the last included.
      {"no metadata",
       {{"/AIPrivateData1", body.substr(0, 10), ""},
        {"/AIPrivateData2", body.substr(10, 10), ""},
        {"/AIPrivateData3", body.substr(20), ""}},
       {true, false, false},
       ""},
  };
  ardix::testing::TemporaryDirectory folder;
  for (const Case &test : cases) {
    const std::string pdf = IllustratorPDF(test.blocks, test.options);
    if (std::system("qpdf --version >/dev/null 2>&1") == 0) {
      const std::filesystem::path file = folder.path() / "fixture.pdf";
      std::ofstream(file, std::ios::binary) << pdf;
      EXPECT_EQ(std::system(("qpdf --check '" + file.string() + "' >/dev/null 2>&1").c_str()), 0)
          << test.name;
    }
    ReadFile file(pdf);
    EXPECT_EQ(file.read(), 0) << test.name;
    // The text gives no art, so the PDF page stays the document.
    EXPECT_FALSE(file.nativeContentRead()) << test.name;
    EXPECT_EQ(file.body(), body) << test.name;
    // Version 24.1, millimetres and the bleed of the body were read.
    EXPECT_EQ(file.reader->fileVersion, 6144) << test.name;
    EXPECT_EQ(file.reader->fileMinorVersion, 16) << test.name;
    EXPECT_EQ(file.reader->dataRec->viewPreference.HorizontalMeasurementUnits, 4) << test.name;
    EXPECT_EQ(file.reader->dataRec->documentPreference.DocumentBleedTopOffset, 9) << test.name;
    EXPECT_EQ(file.reader->dataRec->imageInfo.colorMode, 3) << test.name;
    EXPECT_EQ(file.reader->dataRec->pageCount, 1) << test.name;
  }
}

// Lines that do not compress much: a cut frame still holds whole blocks.
std::string NoisyLines(int count) {
  std::string text;
  uint32_t seed = 12345;
  for (int line = 0; line < count; ++line) {
    text += "%";
    for (int index = 0; index < 60; ++index) {
      seed = seed * 1103515245u + 12345u;
      text += static_cast<char>('!' + (seed >> 16) % 90);
    }
    text += "\n";
  }
  return text;
}

TEST(IllustratorPrivateData, DamagedAndOversizedPayloads) {
  const std::string body = BodyText() + NoisyLines(8000);
  const std::string zstd = zstdBytes(body);
  // A cut frame: the decoded prefix is the body.
  {
    ReadFile file(
        IllustratorPDF({{"/AIPrivateData1", kZstdMarker + zstd.substr(0, zstd.size() / 2), ""}}));
    EXPECT_EQ(file.read(), 0);
    const std::string decoded = file.body();
    EXPECT_LT(decoded.size(), body.size());
    EXPECT_EQ(decoded, body.substr(0, decoded.size()));
    EXPECT_EQ(file.reader->fileVersion, 6144);
  }
  // Past the decoded-size setting: cut there, with one warning.
  const std::string spaces = BodyText() + std::string(200000, ' ');
  for (const std::string &payload :
       {kZstdMarker + zstdBytes(spaces), kZlibMarker + zlibBytes(spaces)}) {
    ReadFile file(IllustratorPDF({{"/AIPrivateData1", payload, ""}}));
    ASSERT_LT(payload.size(), 5000u);
    file.reader->context()->limits.decodedStreamBytes = 5000;
    EXPECT_EQ(file.read(), 0);
    EXPECT_EQ(file.body(), spaces.substr(0, 5000));
    const VKArray *errors = file.reader->dataRec->errors;
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->count(), 1);
  }
}

TEST(IllustratorPrivateData, WithoutPrivateDataThePageIsRead) {
  ReadFile file(IllustratorPDF({}, {false, false, true}));
  EXPECT_EQ(file.read(), 0);
  EXPECT_FALSE(file.nativeContentRead());
  EXPECT_EQ(file.reader->bodyText, nullptr);
  // The PDF road made the page's story.
  const VKBinaryDict *stories = file.reader->dataRec->stories;
  ASSERT_NE(stories, nullptr);
  EXPECT_GE(stories->count(), 1);
  EXPECT_EQ(file.reader->dataRec->spreadCount, 1);
}

// A file whose document data declare PDF compatibility (and whose XMP does
// not) keeps its page: one spread, made by the page, with its story.
TEST(IllustratorPrivateData, CompatibleFileKeepsItsPage) {
  std::string body = BodyText();
  body.insert(body.find("%AI9_EndDocumentData"), "%_1 /Bool (kAIParametersPDFCompatibility) ,\n");
  ReadFile file(IllustratorPDF({{"/AIPrivateData1", body, ""}}));
  EXPECT_EQ(file.read(), 0);
  EXPECT_TRUE(file.nativeContentRead());
  EXPECT_EQ(file.reader->pdfCompatibility, 1);
  EXPECT_EQ(file.reader->dataRec->spreadCount, 1);
  const VKBinaryDict *stories = file.reader->dataRec->stories;
  ASSERT_NE(stories, nullptr);
  EXPECT_GE(stories->count(), 1);
}

// The page's fonts are read with the page tree when its resources give them
// inline, before the header rebuilds the font families: their families stay,
// so the text keeps its fonts (here the page's Helvetica, not embedded) as it
// does read as a PDF, with or without declared PDF compatibility.
TEST(IllustratorPrivateData, FontsReadWithThePageTreeKeepTheirFamilies) {
  std::string compatible = BodyText();
  compatible.insert(compatible.find("%AI9_EndDocumentData"),
                    "%_1 /Bool (kAIParametersPDFCompatibility) ,\n");
  for (const std::string &body : {BodyText(), compatible}) {
    ReadFile file(IllustratorPDF({{"/AIPrivateData1", body, ""}}));
    ASSERT_EQ(file.read(), 0);
    VKPDFContext *context = file.reader->context();
    const VKBinaryDict *families = file.reader->dataRec->fontFamilies;
    ASSERT_NE(families, nullptr);
    const int64_t count = VKPDFCachedResourceCount(context, kVKPDFResourceFont);
    ASSERT_GE(count, 1);
    bool helvetica = false;
    for (int64_t index = 0; index < count; ++index) {
      const auto *font =
          static_cast<const VKPDFFont *>(VKPDFCachedResourceAt(context, kVKPDFResourceFont, index));
      ASSERT_NE(font, nullptr);
      const auto *family = dynamic_cast<const VKFontFamily *>(
          families->objectForKey(static_cast<int32_t>(font->fontID)));
      ASSERT_NE(family, nullptr) << "font id " << font->fontID;
      helvetica =
          helvetica || (family->record.Name && family->record.Name->isEqualToCString("Helvetica"));
    }
    EXPECT_TRUE(helvetica);
  }
}

TEST(IllustratorPrivateData, CancellingInTheBodyEndsTheRead) {
  std::string body = BodyText();
  body.insert(body.find("%%EOF"), std::string(5000, '\n'));
  ReadFile file(IllustratorPDF({{"/AIPrivateData1", kZstdMarker + zstdBytes(body), ""}}));
  file.reader->progressPortal = new CancellingPortal(20);
  EXPECT_EQ(file.read(), -2);
  // finishDocumentInfo did not run.
  EXPECT_EQ(file.reader->dataRec->imageInfo.valid, 0);
}

// The payload that `zstd -d` makes of the blocks qpdf extracts, after the
// marker of the first.
std::string ExtractedPayload(const std::filesystem::path &file, const std::vector<int> &objects,
                             const std::filesystem::path &folder) {
  const std::filesystem::path joined = folder / "payload.zst";
  std::string data;
  for (int object : objects) {
    data += toolOutput("qpdf --show-object=" + std::to_string(object) + " --raw-stream-data '" +
                       file.string() + "'");
  }
  std::ofstream(joined, std::ios::binary) << data.substr(20);
  return toolOutput("zstd -d -c '" + joined.string() + "'");
}

TEST(IllustratorPrivateData, SampleFilesDecodeLikeZstd) {
  const auto ai = ardix::testing::corpusFile("ai/file-type-fixture-normal.ai");
  const auto pdf = ardix::testing::corpusFile("pdf/file-type-fixture-adobe-illustrator.pdf");
  if (!std::filesystem::exists(ai) || !std::filesystem::exists(pdf))
    GTEST_SKIP() << "no shared corpus";
  if (std::system("qpdf --version >/dev/null 2>&1 && zstd --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "qpdf or zstd is not installed";
  ardix::testing::TemporaryDirectory folder;
  {
    // Blocks 1 to 14 are objects 18, 24-31 and 19-23.
    const std::string expected = ExtractedPayload(
        ai, {18, 24, 25, 26, 27, 28, 29, 30, 31, 19, 20, 21, 22, 23}, folder.path());
    ReadFile file(FileBytes(ai), ai.string());
    EXPECT_EQ(file.read(), 0);
    EXPECT_TRUE(file.nativeContentRead());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(file.body(), expected);
    const VKDocumentDataRec *record = file.reader->dataRec;
    EXPECT_EQ(file.reader->fileVersion, 6144);
    EXPECT_EQ(file.reader->fileMinorVersion, 16);
    EXPECT_EQ(record->viewPreference.HorizontalMeasurementUnits, 4);
    EXPECT_EQ(record->documentPreference.DocumentBleedTopOffset, 0);
    EXPECT_NE(record->documentPreference.flags & VKDocumentPreference::kDocumentBleedUniformSize,
              0u);
    EXPECT_EQ(record->imageInfo.horizontalResolution, 800);
    EXPECT_EQ(record->imageInfo.colorMode, 4);
    const auto *writer =
        dynamic_cast<const VKString *>(record->imageInfo.members[kVKImageInfoWriterName].get());
    ASSERT_NE(writer, nullptr);
    EXPECT_STREQ(writer->cString(), "Adobe Illustrator(R) 24.0");
    EXPECT_NEAR(record->documentPreference.PageWidth, 595.276, 0.001);
    EXPECT_NEAR(record->documentPreference.PageHeight, 841.89, 0.001);
    EXPECT_EQ(record->spreadCount, 1);
  }
  {
    const std::string expected = ExtractedPayload(pdf, {22, 23, 24, 25, 26}, folder.path());
    ReadFile file(FileBytes(pdf), pdf.string());
    EXPECT_EQ(file.read(), 0);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(file.body(), expected);
  }
}

}  // namespace

// A file saved without PDF content whose text gives no art keeps what its
// page shows (Illustrator writes a notice there): one spread, with the
// page's story, and no second spread for the native pages.
TEST(IllustratorPrivateData, FileWithoutArtShowsItsPage) {
  ReadFile file(IllustratorPDF({{"/AIPrivateData1", BodyText(), ""}}));
  EXPECT_EQ(file.read(), 0);
  EXPECT_FALSE(file.nativeContentRead());
  EXPECT_EQ(file.reader->dataRec->spreadCount, 1);
  EXPECT_EQ(file.reader->dataRec->pageCount, 1);
  const VKBinaryDict *stories = file.reader->dataRec->stories;
  ASSERT_NE(stories, nullptr);
  EXPECT_GE(stories->count(), 1);
}
