// Drawing pages of sample PDFs into one-page PDFs with the platform renderer.

#include "platform/pdf/PDFRenderDocument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::platform::PDFRenderDocument;

// qpdf's page count of the bytes; -1 without qpdf.
int PageCountOf(const std::vector<uint8_t> &bytes) {
  // Without qpdf the result is -1, which the caller takes as a reason to skip the check.
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) return -1;
  ardix::testing::TemporaryDirectory folder;
  const std::filesystem::path file = folder.path() / "page.pdf";
  // The stream is a temporary, destroyed at the end of the statement; that closes the file, so
  // qpdf finds all the bytes in it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const std::string command = "qpdf --show-npages '" + file.string() + "' 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  int count = 0;
  // When qpdf prints no number the count is 0, not -1, so unreadable output fails the test instead
  // of skipping the check.
  if (pipe == nullptr || fscanf(pipe, "%d", &count) != 1) count = 0;
  if (pipe != nullptr) pclose(pipe);
  return count;
}

TEST(PDFRenderDocument, DrawsOnePageIntoAOnePagePDF) {
  const auto path = ardix::testing::corpusFile("pdf/pdfjs-issue11555.pdf");
  ARDIX_REQUIRE_SHARED(path);
  auto document = PDFRenderDocument::Open(path.string());
  ASSERT_NE(document, nullptr);
  EXPECT_FALSE(document->isEncrypted());
  EXPECT_TRUE(document->isUnlocked());
  EXPECT_EQ(document->pageCount(), 1);
  const std::vector<uint8_t> bytes = document->drawPageAsPDF(1, 300, 200);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.rfind("%PDF-", 0), 0u);
  EXPECT_NE(text.find("/MediaBox [ 0 0 300 200 ]"), std::string::npos);
  const int pages = PageCountOf(bytes);
  if (pages >= 0) {
    EXPECT_EQ(pages, 1);
  }
  // The pages just past either end of a one-page file, 2 and 0, give empty output.
  EXPECT_TRUE(document->drawPageAsPDF(2, 300, 200).empty());
  EXPECT_TRUE(document->drawPageAsPDF(0, 300, 200).empty());
}

TEST(PDFRenderDocument, EncryptedFilesUnlockWithTheirPassword) {
  const auto path = ardix::testing::corpusFile("pdf/qpdf-enc-R3_V2_U-view_O-master.pdf");
  ARDIX_REQUIRE_SHARED(path);
  auto document = PDFRenderDocument::Open(path.string());
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->isEncrypted());
  EXPECT_FALSE(document->isUnlocked());
  // While locked the document has no handle, so drawing returns empty before Poppler is asked.
  EXPECT_TRUE(document->drawPageAsPDF(1, 100, 100).empty());
  // A wrong password leaves the document locked but usable, so the right one can still be tried on
  // the same object.
  EXPECT_FALSE(document->unlockWithPassword("wrong"));
  EXPECT_TRUE(document->unlockWithPassword("view"));
  EXPECT_EQ(document->pageCount(), 30);
  EXPECT_FALSE(document->drawPageAsPDF(30, 612, 792).empty());
}

// The folder is turned away by the directory test in Open. The other two get as far as Poppler,
// whose error is not the encrypted one, so the result is null and not a locked document.
TEST(PDFRenderDocument, MissingFilesAndFoldersDoNotOpen) {
  ardix::testing::TemporaryDirectory folder;
  EXPECT_EQ(PDFRenderDocument::Open(folder.path().string()), nullptr);
  EXPECT_EQ(PDFRenderDocument::Open((folder.path() / "none.pdf").string()), nullptr);
  std::ofstream(folder.path() / "text.pdf") << "not a PDF";
  EXPECT_EQ(PDFRenderDocument::Open((folder.path() / "text.pdf").string()), nullptr);
}

}  // namespace
