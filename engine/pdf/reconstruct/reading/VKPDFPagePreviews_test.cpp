// Page previews of a read PDF: one frame per spread whose picture is the
// page drawn as a one-page PDF of the page's size.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/file/security/VKPDFRememberedPasswords.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::PDFBuilder;
using ardix::testing::TemporaryDirectory;

// Three pages: US Letter, 300 x 400 with a trim box 20 points shorter, and
// A5 landscape.
std::string ThreePages() {
  // The three pages share content stream 6 and so differ only in their boxes. The trim box of page
  // 4 0 R cuts 10 points off both the top and the bottom, which leaves 380 of 400 points.
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  builder.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>");
  builder.addObject(4,
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400]"
                    " /TrimBox [0 10 300 390] /Contents 6 0 R >>");
  builder.addObject(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 420] /Contents 6 0 R >>");
  const std::string content = "0 0 1 rg 10 10 100 100 re f";
  // The length is computed from the content, so editing the drawing operators cannot leave a wrong
  // /Length behind.
  builder.addObject(6, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                           "\nendstream");
  builder.endRevision();
  return builder.text();
}

// A document read from a file, with one spread per page made in code.
struct PreviewDocument {
  // Nothing is read here. The path, the stream and the document are made in this order because
  // each is handed to the next, and the tests call addSpreads when they want the file read.
  PreviewDocument(const std::filesystem::path &pdf, VKPDFPasswordProvider provider = nullptr) {
    path = new VKFilePath(pdf.c_str(), 0, 0);
    stream = path->openInputStream();
    document = new vkReader::VKPDFDocument(path, stream, nullptr, std::move(provider));
  }
  ~PreviewDocument() {
    document->release();
    // The stream comes from a call and not from new, so it is tested before the release.
    if (stream != nullptr) stream->release();
    path->release();
  }
  // Reads the document, which makes one spread per page read, then adds
  // spreads with one page each up to count.
  void addSpreads(int32_t count) {
    status = document->read();
    const VKBinaryDict *spreads = document->dataRec->spreads;
    // Counting starts after the spreads that the read made, or at 0 when there is no list. With
    // three pages read and a count of 4, only index 3 runs and gets page number 4.
    for (int64_t index = spreads != nullptr ? spreads->count() : 0; index < count; ++index) {
      VKSpread *spread = VKAddSpread(document);
      // The cast relies on the page being the first item of the new spread's page layer.
      auto *page =
          static_cast<VKPageItem *>(spread->record.pageLayer->record.items->objectAtIndex(0));
      // Page numbers start at 1 while spread indexes start at 0. The number says which page of the
      // file the spread stands for.
      page->record.pageNumber = static_cast<int32_t>(index) + 1;
    }
  }
  // Call this only after collectImages has filled the list, with an index below its count.
  VKPageItem *frame(int64_t index) {
    return static_cast<VKPageItem *>(document->dataRec->images->objectAtIndex(index));
  }

  VKFilePath *path;
  VKInputStream *stream;
  int32_t status = 0;
  vkReader::VKPDFDocument *document;
};

// The text is built from pointer and length because PDF data may hold zero bytes. The frame must
// have graphic content with image data, so callers check the content first.
std::string PictureText(VKPageItem *frame) {
  const VKData *data = frame->record.graphicContent->record.imageData.get();
  return std::string(reinterpret_cast<const char *>(data->bytes()),
                     static_cast<size_t>(data->length()));
}

// The bytes go through a temporary file because qpdf reads a path. Every failure gives 0, which
// can never match the one page expected.
int QPDFPageCount(const std::string &bytes) {
  TemporaryDirectory folder;
  const std::filesystem::path file = folder.path() / "preview.pdf";
  std::ofstream(file, std::ios::binary) << bytes;
  const std::string command = "qpdf --show-npages '" + file.string() + "' 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  int count = 0;
  if (pipe == nullptr || fscanf(pipe, "%d", &count) != 1) count = 0;
  if (pipe != nullptr) pclose(pipe);
  return count;
}

// The order is top, left, bottom, right, as in the fields of VKRect, and not x before y.
void ExpectRect(const VKRect &rect, double top, double left, double bottom, double right) {
  EXPECT_DOUBLE_EQ(rect.top, top);
  EXPECT_DOUBLE_EQ(rect.left, left);
  EXPECT_DOUBLE_EQ(rect.bottom, bottom);
  EXPECT_DOUBLE_EQ(rect.right, right);
}

TEST(VKPDFPagePreviews, OneFramePerSpreadWithTheDrawnPage) {
  TemporaryDirectory folder;
  const std::filesystem::path pdf = folder.path() / "three.pdf";
  std::ofstream(pdf, std::ios::binary) << ThreePages();
  PreviewDocument preview(pdf);
  preview.addSpreads(3);
  ASSERT_EQ(preview.document->collectImages(), 1);
  ASSERT_EQ(preview.document->dataRec->images->count(), 3);

  // qpdf is optional here: without it only the page count is left out, and the other checks still
  // run.
  const bool qpdf = std::system("qpdf --version >/dev/null 2>&1") == 0;
  const char *mediaBoxes[] = {"/MediaBox [ 0 0 612 792 ]", "/MediaBox [ 0 0 300 400 ]",
                              "/MediaBox [ 0 0 595 420 ]"};
  for (int64_t index = 0; index < 3; ++index) {
    VKPageItem *frame = preview.frame(index);
    // This has to stop the test on failure, since PictureText follows the pointer.
    ASSERT_TRUE(frame->record.graphicContent) << index;
    const std::string text = PictureText(frame);
    // The box is searched as plain text, so the check depends on the spacing the renderer writes,
    // with blanks inside the brackets.
    EXPECT_NE(text.find(mediaBoxes[index]), std::string::npos) << index;
    if (qpdf) {
      EXPECT_EQ(QPDFPageCount(text), 1) << index;
    }
    EXPECT_EQ(frame->record.graphicContent->record.values[3], index + 1);
    EXPECT_NE(frame->record.itemFlags & kVKPageItemPictureContainer, 0u);
  }
  // US Letter: the spread and frame bounds.
  VKPageItem *letter = preview.frame(0);
  // Vertical zero lies in the middle of the page: 792 / 2 = 396 gives the frame's -396 to 396. The
  // pasteboard goes 72 points further each way, to 468.
  ExpectRect(letter->record.parentSpread->record.pasteboardBounds, -468, -918, 468, 918);
  ExpectRect(letter->record.geometricBounds, -396, 0, 396, 612);
  // The trim box 20 points shorter moves the picture up by 10.
  ExpectRect(preview.frame(1)->record.graphicContent->record.rectangle, -10, 0, 390, 300);
}

TEST(VKPDFPagePreviews, MorePagesThanSpreadsAndNoSpreads) {
  TemporaryDirectory folder;
  const std::filesystem::path pdf = folder.path() / "three.pdf";
  std::ofstream(pdf, std::ios::binary) << ThreePages();
  {
    // Without addSpreads the document is never read and has no spreads, so the result is 0
    // although the file is sound.
    PreviewDocument preview(pdf);
    EXPECT_EQ(preview.document->collectImages(), 0);
  }
  PreviewDocument preview(pdf);
  preview.addSpreads(4);  // the fourth names page 4, which the file lacks
  // The result is still 1, because it only tells that the list is not empty; the spread without a
  // page in the file adds no frame.
  EXPECT_EQ(preview.document->collectImages(), 1);
  EXPECT_EQ(preview.document->dataRec->images->count(), 3);
}

TEST(VKPDFPagePreviews, EncryptedFilesUnlockWithTheRememberedPassword) {
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  // Remembered passwords outlive a single document, so they are cleared to keep an earlier test
  // from unlocking this file.
  VKPDFForgetPasswords();
  TemporaryDirectory folder;
  const std::filesystem::path plain = folder.path() / "three.pdf";
  const std::filesystem::path encrypted = folder.path() / "encrypted.pdf";
  std::ofstream(plain, std::ios::binary) << ThreePages();
  // The user password is "secret", the owner password is "owner" and the key has 256 bits.
  const std::string command =
      "qpdf --encrypt secret owner 256 -- '" + plain.string() + "' '" + encrypted.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  {
    // The provider serves the read; collectImages gets no password from the test and relies on the
    // one remembered then.
    PreviewDocument preview(encrypted, [](int32_t, char *password, size_t capacity) {
      snprintf(password, capacity, "secret");
      return true;
    });
    preview.addSpreads(3);
    EXPECT_EQ(preview.document->collectImages(), 1);
    EXPECT_EQ(preview.document->dataRec->images->count(), 3);
  }
  // Without the password the renderer stays locked: no previews, and the
  // preview error.
  VKPDFForgetPasswords();
  PreviewDocument locked(encrypted);
  // The spreads are added by hand if the read makes none, so that the 0 below comes from the
  // locked renderer and not from a lack of spreads.
  locked.addSpreads(3);
  EXPECT_EQ(locked.document->collectImages(), 0);
  VKArray *errors = locked.document->dataRec->errors;
  ASSERT_NE(errors, nullptr);
  // Only the last error is examined, so errors recorded before collectImages do not disturb the
  // test.
  auto *last = static_cast<vkReader::VKDocumentError *>(errors->objectAtIndex(errors->count() - 1));
  EXPECT_EQ(last->type, vkReader::kVKDocumentErrorPreview);
  EXPECT_EQ(last->level, 1);
  EXPECT_EQ(last->errorID, 2);
}

}  // namespace
