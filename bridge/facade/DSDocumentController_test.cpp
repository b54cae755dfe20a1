// The document controller's read road and the PDF information facade over
// sample PDFs.

#include "bridge/facade/DSDocumentController.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bridge/facade/DSDocumentReading.h"
#include "bridge/facade/DSPDFInfoObject.h"
#include "engine/model/VKDocument.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;

// Keeps the calls it receives as one list of texts in the order they came, so a test can compare
// wording and sequence together. The path passed with an error is not recorded.
class RecordingDelegate : public DSDocumentDelegate {
 public:
  void readerProgressUpdate(int32_t percent, const std::string &text) override {
    events.push_back("progress " + std::to_string(percent) + " " + text);
  }
  void readerProgressUpdateText(const std::string &text) override {
    events.push_back("text " + text);
  }
  void readerFinished() override { events.push_back("finished"); }
  void readerFinishedWithError(int64_t status, const std::string &) override {
    events.push_back("error " + std::to_string(status));
  }
  std::vector<std::string> events;
};

TEST(DSDocumentController, TheReadRoadReportsItsOutcome) {
  // The process id keeps test runs that go on at the same time from sharing a file.
  const fs::path junk =
      fs::temp_directory_path() / ("ds-controller-" + std::to_string(::getpid()) + ".bin");
  // The temporary stream is destroyed at the end of this statement, so the file is written and
  // closed before prepare() looks at it.
  std::ofstream(junk) << "neither a document nor an image";
  RecordingDelegate delegate;
  VKRef<DSDocumentController> unknown =
      DSDocumentController::createWithFilePath(junk.string(), &delegate);
  unknown->prepare();
  fs::remove(junk);
  // No "Reading Document..." stands in between: nothing is recognised, so the read that would
  // report it does not begin.
  EXPECT_EQ(delegate.events,
            (std::vector<std::string>{"progress 0 Preparing Document...", "error -8"}));
  EXPECT_EQ(unknown->document(), nullptr);

  RecordingDelegate missing;
  // A path was given, so the status is -24 for no stream rather than -23 for no path.
  DSDocumentController::createWithFilePath("/nonexistent/ds-controller.pdf", &missing)->prepare();
  EXPECT_EQ(missing.events.back(), "error -24");

  // A FIFO is never opened (it would block the road); a file above the size
  // limit is never loaded.
  const fs::path fifo =
      fs::temp_directory_path() / ("ds-controller-" + std::to_string(::getpid()) + ".pdf");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RecordingDelegate piped;
  DSDocumentController::createWithFilePath(fifo.string(), &piped)->prepare();
  fs::remove(fifo);
  EXPECT_EQ(piped.events.back(), "error -24");

  const fs::path pdf = ardix::testing::corpusFile("pdf/sample-files-libre-office-link.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  DSSetReadFileSizeLimit(8);
  RecordingDelegate large;
  DSDocumentController::createWithFilePath(pdf.string(), &large)->prepare();
  // The limit outlasts the call and would refuse the same PDF below, so it is put back before
  // anything is checked.
  DSSetReadFileSizeLimit(kDSReadDefaultFileSizeLimit);
  EXPECT_EQ(large.events.back(), "error -24");

  RecordingDelegate reading;
  VKRef<DSDocumentController> controller =
      DSDocumentController::createWithFilePath(pdf.string(), &reading);
  controller->prepare();
  // Stops the test on a failed read, so the checks below can count on three events: the starting
  // progress, the reading text and the finish.
  ASSERT_EQ(reading.events.back(), "finished");
  EXPECT_EQ(reading.events[1], "text Reading Document...");
  EXPECT_EQ(controller->documentType(), kVKDocumentTypePDF);
  DSDocumentObject *document = controller->document();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->properties().documentTitle(), "sample-files-libre-office-link");
  EXPECT_EQ(document->pageCount(), 1);
  EXPECT_EQ(document->images().missingImageCount(), 0);
  EXPECT_EQ(document->fonts().missingFontCount(), 0);
  DSPDFInfoObject *info = document->pdfInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(document->pdfInfo(), info);
  EXPECT_DOUBLE_EQ(document->properties().documentVersion(), 1.5);
  EXPECT_EQ(info->pdfxVersionKey(), "N/A");
  EXPECT_FALSE(info->compliance());
  EXPECT_EQ(info->securityMethod(), "No Security");
  // The information object can still be asked, since the controller goes on holding the document
  // facade, but the data is gone and version() answers -1.
  controller->dispose();
  EXPECT_EQ(info->version(), -1);
}

// The permissions of an edit-secured document follow /P (bits counted from
// 1); a document that is not edit-secured permits everything.
TEST(DSPDFInfoObject, PermissionsFollowTheSecurityState) {
  const fs::path pdf = ardix::testing::corpusFile("pdf/sample-files-libre-office-link.pdf");
  ARDIX_REQUIRE_SHARED(pdf);
  RecordingDelegate delegate;
  VKRef<DSDocumentController> controller =
      DSDocumentController::createWithFilePath(pdf.string(), &delegate);
  controller->prepare();
  ASSERT_NE(controller->document(), nullptr);
  DSPDFInfoObject *info = controller->document()->pdfInfo();
  ASSERT_NE(info, nullptr);
  // A reference into the loaded document: each change below shows in the next answer, with no new
  // reading of the file.
  VKPDFEncryption &encryption = info->vkPDFDocument()->context()->encryption;

  const auto bits = [](std::initializer_list<int> numbers) {
    // Bits 13 to 32 start set. Number n becomes 1 << (n - 1), so 3 gives 4, and the list 3, 4, 6,
    // 9, 10, 11, 12 gives 0xFFFFFF2C.
    uint32_t value = 0xFFFFF000u;
    for (int number : numbers) value |= 1u << (number - 1);
    return value;
  };
  // Printing allowed, copying not.
  encryption.dictionaryRead = 1;
  // Bit 5 is the one left out, which forbids copying and also makes the document edit-secured.
  encryption.permissions = bits({3, 4, 6, 9, 10, 11, 12});
  EXPECT_TRUE(info->editSecured());
  EXPECT_TRUE(info->secured());
  EXPECT_EQ(info->securityMethod(), "Password Security");
  EXPECT_TRUE(info->allowPrinting());
  EXPECT_FALSE(info->allowContentCopying());
  // Bit 11 set with bit 4 clear: assembly yes, changes no.
  encryption.permissions = bits({3, 5, 6, 9, 10, 11, 12}) & ~(1u << 3);
  EXPECT_TRUE(info->allowDocAssembly());
  EXPECT_FALSE(info->allowChangingDoc());
  EXPECT_EQ(info->allowSigning(), info->allowCreateTemplate());
  // Every editing bit granted: not edit-secured, so all permitted.
  encryption.permissions = bits({3, 4, 5, 6, 9, 10, 11, 12});
  EXPECT_FALSE(info->editSecured());
  EXPECT_TRUE(info->allowContentCopying());
  // A required password is enough for secured(), even with the editing bits still granted.
  encryption.passwordRequired = 1;
  EXPECT_TRUE(info->secured());
  encryption.passwordRequired = 0;
  encryption.dictionaryRead = 0;
}

// A signed document says so in its form's /SigFlags (bit 0), with or
// without a signature store.
TEST(DSPDFInfoObject, TheFormsSignatureFlagsSayWhetherTheDocumentIsSigned) {
  ardix::testing::TemporaryDirectory folder;
  // 3 is binary 11 and has bit 0 set; 2 is binary 10 and has not; null builds a PDF with no form
  // at all. The cast on null is needed for the list to have one element type.
  for (const char *flags :
       {static_cast<const char *>("3"), "2", static_cast<const char *>(nullptr)}) {
    ardix::testing::PDFBuilder builder;
    std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
    if (flags != nullptr)
      catalog += std::string(" /AcroForm << /Fields [] /SigFlags ") + flags + " >>";
    builder.addObject(1, catalog + " >>");
    builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
    builder.endRevision();
    const fs::path pdf =
        folder.path() / (std::string("signed-") + (flags ? flags : "none") + ".pdf");
    // Binary mode writes the built bytes unchanged, and the temporary stream closes the file
    // before it is read.
    std::ofstream(pdf, std::ios::binary) << builder.text();
    RecordingDelegate delegate;
    VKRef<DSDocumentController> controller =
        DSDocumentController::createWithFilePath(pdf.string(), &delegate);
    controller->prepare();
    ASSERT_NE(controller->document(), nullptr) << pdf;
    DSPDFInfoObject *info = controller->document()->pdfInfo();
    ASSERT_NE(info, nullptr);
    // The null test comes first because a std::string must not be made from a null pointer.
    EXPECT_EQ(info->hasSignatures(), flags != nullptr && std::string(flags) == "3") << pdf;
  }
}

}  // namespace
