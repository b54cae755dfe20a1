/*
 * Previews a sample PDF, prints it through PDFFilePrinter and checks the resulting file's name,
 * page count and page sizes. It is skipped without the sample; without pdfinfo it is reported as
 * skipped only after the print result and name have been checked.
 */
#include "app/ui/Printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "bridge/facade/DSDocumentViewController.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;

// Accepts every candidate and records nothing.
class QuietDelegate : public DSDocumentViewControllerDelegate {
 public:
  void didClickObject(uint32_t) override {}
  void promptToUpdateSelectedLayoutWithClosure(std::function<void()>) override {}
  bool canPreview(uint32_t, double) override { return true; }
  void previewProgressUpdate(uint16_t, const char *) override {}
  void previewProgressUpdateText(const char *) override {}
  // Set only by this callback, so a preview that ends in an error or is canceled fails the
  // assertion in the test.
  void previewFinished() override { finished = true; }
  void previewFinishedWithError(int64_t) override {}
  void previewCanceled() override {}
  bool shouldCancel() override { return false; }
  void previewAborted(uint32_t, FileVersion) override {}
  bool finished = false;
};

TEST(HeadlessPrinting, APreviewedDocumentPrintsOneSheetPerPage) {
  const fs::path source = "samples/sample.pdf";
  if (!fs::exists(source)) GTEST_SKIP() << "samples/sample.pdf is absent";
  auto delegate = std::make_shared<QuietDelegate>();
  auto controller = DSDocumentViewController::initWithFilePath(source.string(), delegate);
  controller->preparePreview(false, false, true);
  // Checked without waiting: the preview has to finish before preparePreview returns.
  ASSERT_TRUE(delegate->finished);
  const auto operation = controller->printOperation();
  ASSERT_TRUE(operation);

  // In a new folder no name is taken, so no "_1" suffix is expected.
  ardix::testing::TemporaryDirectory folder;
  ui::PDFFilePrinter printer(folder.path().string());
  ASSERT_EQ(printer.print(ui::printJobFor(*operation), "window-1"), ui::PrintResult::printed);
  // Holds only if the job's title is "sample"; a title of "sample.pdf" would give
  // "sample.pdf.pdf".
  EXPECT_EQ(fs::path(printer.lastPath()).filename(), "sample.pdf");
  if (ardix::testing::toolOutput("command -v pdfinfo").empty())
    GTEST_SKIP() << "pdfinfo is missing";
  // The page range makes pdfinfo print a size for each page. The strings compared below depend on
  // its column spacing.
  const std::string info =
      ardix::testing::toolOutput("pdfinfo -f 1 -l 3 '" + printer.lastPath() + "'");
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  for (const char *page : {"Page    1 size:  595 x 842 pts", "Page    2 size:  595 x 842 pts",
                           "Page    3 size:  595 x 842 pts"})
    EXPECT_NE(info.find(page), std::string::npos) << page << "\n" << info;
}

}  // namespace
