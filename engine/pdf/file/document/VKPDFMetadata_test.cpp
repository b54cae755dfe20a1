// The XMP format check of the metadata stream, in clear and encrypted, and
// the page-piece dictionaries of the catalog.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFMetadata.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;

std::string Packet(const std::string &format) {
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description rdf:about=\"\"\n"
         "  xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
         "  <DC:Format>  " +
         format +
         "  </DC:Format>\n"
         "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

std::string FileWithMetadata(const std::string &packet) {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  builder.addObject(4, "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(packet.size()) +
                           " >>\nstream\n" + packet + "\nendstream");
  builder.endRevision(
      " /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]");
  return builder.text();
}

bool FormatIsPDF(const VKPDFContext *context) {
  return (context->documentFlags & kVKPDFDocumentFormatIsPDF) != 0;
}

TEST(VKPDFMetadata, FormatValueIsComparedExactly) {
  struct Case {
    const char *format;
    bool isPDF;
  };
  for (const Case &test :
       {Case{"application/pdf", true}, Case{"application/vnd.adobe.illustrator", false},
        Case{"APPLICATION/PDF", false}}) {
    OpenedDocument opened(FileWithMetadata(Packet(test.format)));
    EXPECT_EQ(FormatIsPDF(opened.document->context()), test.isPDF) << test.format;
  }
  // A value longer than 1,024 bytes is cut and does not match.
  VKPDFContext context;
  const std::string packet = "<dc:format>application/pdf" + std::string(2000, 'x') + "<";
  VKPDFCheckXMPFormat(&context, reinterpret_cast<const uint8_t *>(packet.data()),
                      static_cast<int64_t>(packet.size()));
  EXPECT_FALSE(FormatIsPDF(&context));
  const std::string cut = "<dc:format>application/p";
  VKPDFCheckXMPFormat(&context, reinterpret_cast<const uint8_t *>(cut.data()),
                      static_cast<int64_t>(cut.size()));
  EXPECT_FALSE(FormatIsPDF(&context));
}

std::string ContentsOf(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Metadata encrypted with the document, and metadata qpdf leaves in clear.
TEST(VKPDFMetadata, EncryptedAndClearMetadataOfEncryptedFiles) {
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  ardix::testing::TemporaryDirectory folder;
  const std::filesystem::path plain = folder.path() / "plain.pdf";
  std::ofstream(plain, std::ios::binary) << FileWithMetadata(Packet("application/pdf"));
  for (const char *options : {"128 --use-aes=y --", "128 --use-aes=y --cleartext-metadata --",
                              "256 --cleartext-metadata --"}) {
    const std::filesystem::path encrypted = folder.path() / "encrypted.pdf";
    const std::string command = "qpdf --encrypt '' owner " + std::string(options) + " '" +
                                plain.string() + "' '" + encrypted.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    OpenedDocument opened(ContentsOf(encrypted));
    EXPECT_TRUE(FormatIsPDF(opened.document->context())) << options;
  }
}

TEST(VKPDFPieceInfo, CatalogPieceDictionaryNamesTheApplication) {
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R /PieceInfo << /Illustrator 8 0 R >> >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  builder.addObject(8, "<< /LastModified (D:20200101) /Private 15 0 R >>");
  builder.addObject(15, "<< /AIMetaData 16 0 R >>");
  builder.endRevision();
  OpenedDocument opened(builder.text());
  const VKPDFContext *context = opened.document->context();
  EXPECT_EQ(context->producerCode, 7);
  ASSERT_TRUE(context->pieceInformation.applicationName);
  EXPECT_STREQ(context->pieceInformation.applicationName->cString(), "Illustrator");
  EXPECT_EQ(context->pageCount, 1);

  // A known creator keeps its code; direct data dictionaries give the
  // document identifiers.
  PDFBuilder direct;
  direct.addObject(1,
                   "<< /Type /Catalog /Pages 2 0 R /PieceInfo << /AdobePhotoshop << "
                   "/DocumentID (uuid:1) /Private << /A 1 >> /LastModified (D:2020) >> >> >>");
  direct.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  direct.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  direct.addObject(4, "<< /Creator (Adobe InDesign 18.0) >>");
  direct.endRevision(" /Info 4 0 R");
  OpenedDocument second(direct.text());
  const VKPDFContext *secondContext = second.document->context();
  EXPECT_EQ(secondContext->producerCode, 1);
  ASSERT_TRUE(secondContext->pieceInformation.documentID);
  EXPECT_STREQ(secondContext->pieceInformation.documentID->cString(), "uuid:1");
  EXPECT_EQ(secondContext->pageCount, 1);
}

TEST(VKPDFPieceInfo, PageTreeRootPieceDictionaryIsRead) {
  // The piece dictionary of the page-tree root is read as the catalog's, and
  // the root's other keys after it still count.
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2,
                    "<< /Type /Pages /PieceInfo << /Illustrator 8 0 R >> /Kids [3 0 R] "
                    "/Count 1 /Rotate 90 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  builder.addObject(8, "<< /LastModified (D:20200101) /Private 15 0 R >>");
  builder.addObject(15, "<< /AIMetaData 16 0 R >>");
  builder.endRevision();
  OpenedDocument opened(builder.text());
  const VKPDFContext *context = opened.document->context();
  ASSERT_TRUE(context->pieceInformation.applicationName);
  EXPECT_STREQ(context->pieceInformation.applicationName->cString(), "Illustrator");
  EXPECT_EQ(context->pageCount, 1);
  EXPECT_EQ(context->rootRecord.rotation, 90);
}

}  // namespace
