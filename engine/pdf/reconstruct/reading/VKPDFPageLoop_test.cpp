#include "engine/pdf/reconstruct/reading/VKPDFPageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/model/VKDocumentError.h"
#include "engine/model/VKReadingObserver.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/VKPDFReadPage.h"
#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocumentPages.h"
#include "engine/pdf/reconstruct/reading/VKPDFReadingSteps.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::PDFBuilder;

// Records the progress texts and cancels once a given text was sent.
class RecordingDelegate : public VKReadingObserver {
 public:
  void readingProgress(uint16_t) override {}
  void readingProgressText(const char *text) override {
    texts.emplace_back(text);
    if (texts.back() == cancelAt) cancelling = true;
  }
  bool readingShouldStop() override { return cancelling; }

  std::vector<std::string> texts;
  std::string cancelAt;
  bool cancelling = false;
};

// A file of count pages whose objects 1 ... n lie in one cross-reference
// subsection.
std::string pagesFile(int count) {
  std::string text = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  const auto add = [&](const std::string &body) {
    offsets.push_back(text.size());
    text += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int page = 0; page < count; ++page) kids += std::to_string(3 + 2 * page) + " 0 R ";
  add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) +
      " /MediaBox [0 0 100 100] >>");
  for (int page = 0; page < count; ++page) {
    add("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * page) + " 0 R >>");
    add("<< /Length 8 >>\nstream\n0 0 m 1 l\nendstream");
  }
  const size_t xref = text.size();
  text += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    text += line;
  }
  text += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
          " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return text;
}

std::vector<std::string> readingTexts(const RecordingDelegate &delegate) {
  std::vector<std::string> result;
  for (const std::string &text : delegate.texts) {
    if (text.rfind("Reading Page", 0) == 0) result.push_back(text);
  }
  return result;
}

TEST(VKPDFPageLoop, ReadsOnlyTheRangeAndReportsEveryPageUpToIt) {
  OpenedDocument document(pagesFile(3));
  RecordingDelegate delegate;
  document.document->previewObserver = &delegate;
  VKPDFContext *context = document.document->context();
  context->firstPage = 2;
  context->lastPage = 2;
  EXPECT_EQ(VKPDFReadDocumentPages(context), 0);
  EXPECT_EQ(readingTexts(delegate),
            (std::vector<std::string>{"Reading Page (1 of 3)...", "Reading Page (2 of 3)..."}));
  EXPECT_EQ(context->interpretedPageCount, 1);
  EXPECT_EQ(context->convertedPageCount, 1);
  document.document->previewObserver = nullptr;
}

TEST(VKPDFPageLoop, KeepsNoInterpreterStateOnceAPageIsDone) {
  OpenedDocument document(pagesFile(4));
  VKPDFContext *context = document.document->context();
  EXPECT_EQ(VKPDFReadDocumentPages(context), 0);
  EXPECT_EQ(context->interpretedPageCount, 4);
  ASSERT_EQ(context->pages.size(), 4u);
  for (const VKPDFPage &page : context->pages) {
    EXPECT_EQ(page.reading, nullptr) << page.number;
    EXPECT_EQ(page.objects, nullptr) << page.number;
  }
}

TEST(VKPDFPageLoop, CancellingDuringPageFiveOfTenAnswersCancelled) {
  OpenedDocument document(pagesFile(10));
  RecordingDelegate delegate;
  delegate.cancelAt = "Reading Page (5 of 10)...";
  document.document->previewObserver = &delegate;
  document.document->prepareToRead();
  EXPECT_EQ(document.document->read(), kVKPDFStatusCancelled);
  // Page 5 is read; the loop stops at its next check.
  EXPECT_EQ(document.document->context()->interpretedPageCount, 5);
  EXPECT_EQ(document.document->context()->convertedPageCount, 4);
  document.document->previewObserver = nullptr;
}

// The tokens the lexer delivers from the page's content streams.
std::vector<std::string> contentTokens(const std::string &contents,
                                       const std::vector<std::string> &streams) {
  PDFBuilder pdf;
  pdf.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.addObject(3, "<< /Type /Page /Contents " + contents + " >>");
  for (size_t index = 0; index < streams.size(); ++index) {
    const std::string &data = streams[index];
    pdf.addObject(10 + static_cast<int>(index), "<< /Length " + std::to_string(data.size()) +
                                                    " /PDFpenMarker 3 >>\nstream\n" + data +
                                                    "\nendstream");
  }
  pdf.endRevision();
  OpenedDocument document(pdf.text());
  VKPDFContext *context = document.document->context();
  VKPDFBuildPageRecords(context);
  VKPDFPage &page = context->pages[0];
  std::vector<std::string> tokens;
  if (page.contents == nullptr) return tokens;
  context->contentCursor = reinterpret_cast<VKPDFObjectRef *>(page.contents->bytes());
  context->contentRemaining = static_cast<int32_t>(page.contents->count());
  context->currentPage = &page;
  if (VKPDFOpenContentStream(context) == 0) return tokens;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (context->token.count == 0) continue;
    std::string token;
    for (uint32_t index = 0; index < context->token.count; ++index)
      token += static_cast<char>(context->token.units[index]);
    tokens.push_back(token);
  }
  if (context->currentStream == &context->contentStream)
    VKPDFCloseStream(context, &context->contentStream);
  context->currentPage = nullptr;
  return tokens;
}

TEST(VKPDFPageLoop, JoinsTheStreamsOfAContentsArray) {
  const std::vector<std::string> expected = {"10", "20", "m", "30", "40", "l", "S"};
  EXPECT_EQ(contentTokens("[10 0 R 11 0 R 12 0 R]", {"10 20 m 30", "40 l", "S"}), expected);
  // Operands split from their operator between the streams.
  EXPECT_EQ(contentTokens("[10 0 R 11 0 R]", {"10 20 m 30 40", "l S"}), expected);
  // A token cut at the join ends there.
  EXPECT_EQ(contentTokens("[10 0 R 11 0 R]", {"10 20 m 30 4", "0 l S"}),
            (std::vector<std::string>{"10", "20", "m", "30", "4", "0", "l", "S"}));
  // Empty streams between are passed over.
  EXPECT_EQ(contentTokens("[10 0 R 11 0 R 12 0 R]", {"10 20 m 30 40", "", "l S"}), expected);
}

TEST(VKPDFPageLoop, CombinesTwoByteCodes) {
  VKUniStr1024 text = {};
  VKUniStrSetChars(&text, u"\x00\x41\x01\x02", 4);
  VKPDFFontCombineTwoByteCodes(2, &text);
  ASSERT_EQ(text.count, 2u);
  EXPECT_EQ(text.units[0], 0x0041);
  EXPECT_EQ(text.units[1], 0x0102);
  VKUniStrSetChars(&text, u"\x00\x41\x01", 3);
  VKPDFFontCombineTwoByteCodes(2, &text);
  EXPECT_EQ(text.count, 3u);
  VKUniStrSetChars(&text, u"\x00\x41", 2);
  VKPDFFontCombineTwoByteCodes(1, &text);
  EXPECT_EQ(text.count, 2u);
}

TEST(VKPDFPageLoop, ConvertsAtMostTheLimitAndWarnsAboutTheRest) {
  const int pages = kVKPDFMaxConvertedPages + 3;
  OpenedDocument document(pagesFile(pages));
  VKPDFContext *context = document.document->context();
  EXPECT_EQ(VKPDFReadDocumentPages(context), 0);
  EXPECT_EQ(context->convertedPageCount, kVKPDFMaxConvertedPages);
  EXPECT_EQ(context->interpretedPageCount, pages);
  EXPECT_EQ(context->unconvertedPageCount, 3);
  const auto errors = document.errors();
  EXPECT_NE(std::find(errors.begin(), errors.end(),
                      std::pair<int32_t, int32_t>(1, kVKPDFWarningPagesNotConverted)),
            errors.end());
}

// The ids of a read document's spreads and their items, and of its
// swatches with their names, in order.
std::vector<std::string> modelIds(const VKDocumentDataRec *document) {
  std::vector<std::string> ids;
  for (VKSpread *spread : ardix::testing::documentSpreads(document))
    ids.push_back("spread " + std::to_string(spread->record.Self));
  for (VKPageItem *item : ardix::testing::spreadItems(document))
    ids.push_back("item " + std::to_string(item->record.Self));
  const VKBinaryDict *swatches = document->swatches;
  for (int64_t index = 0; swatches != nullptr && index < swatches->count(); ++index) {
    const auto *color = static_cast<const VKColorData *>(swatches->objectAtIndex(index));
    ids.push_back("swatch " + std::to_string(color->record.colorID) + " " +
                  (color->record.Name ? color->record.Name->cString() : ""));
  }
  ids.push_back("next " + std::to_string(document->nextObjectID));
  return ids;
}

TEST(VKPDFPageLoop, TextPreparedWhileASpreadIsWrittenGivesTheSameIds) {
  // Each page's text is in a colour of its own, whose swatch preparing the
  // text makes, and a rectangle in another colour follows it: the swatches
  // and the page's spread must get their ids in the order converting each
  // page at once gives them.
  std::vector<ardix::testing::TestPage> pages;
  for (int page = 1; page <= 9; ++page) {
    const std::string shade = "0." + std::to_string(page);
    pages.push_back({"[0 0 300 300]",
                     "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
                     "/BaseFont /Helvetica >> >> >>",
                     "BT /F1 12 Tf " + shade + " 0 0 rg 20 250 Td (Page " + std::to_string(page) +
                         ") Tj ET 0 0 " + shade + " rg 20 20 80 80 re f"});
  }
  const std::string file = ardix::testing::testPagesPDF(pages);
  OpenedDocument plain(file);
  plain.document->prepareToRead();
  ASSERT_EQ(plain.document->read(), 0);
  const std::vector<std::string> expected = modelIds(plain.document->dataRec);
  ASSERT_GT(expected.size(), 30u);

  // Spreads handed to a writer beside the reading: every page read while
  // one is given has its text prepared before the model is free.
  OpenedDocument beside(file);
  std::atomic<int> written = 0;
  beside.document->spreadFinished = [&written](VKSpread *) {
    ++written;
    return true;
  };
  beside.document->writeSpreadsBeside = true;
  beside.document->prepareToRead();
  ASSERT_EQ(beside.document->read(), 0);
  EXPECT_GE(written.load(), 4);
  EXPECT_EQ(modelIds(beside.document->dataRec), expected);
  EXPECT_EQ(beside.document->dataRec->documentPreference.PageWidth,
            plain.document->dataRec->documentPreference.PageWidth);
}

TEST(VKPDFPageLoop, SpreadsHandedBesideAreWrittenOffTheReadingThread) {
  // Pages of one path each are read in far less time than the writing
  // thread takes to wake: the reader comes for nearly every spread before
  // the thread has begun it, and must wait for the thread rather than write
  // the spread itself.
  const int pages = 40;
  OpenedDocument document(pagesFile(pages));
  std::mutex lock;
  std::vector<std::thread::id> writers;
  document.document->spreadFinished = [&](VKSpread *) {
    std::lock_guard<std::mutex> guard(lock);
    writers.push_back(std::this_thread::get_id());
    return true;
  };
  document.document->writeSpreadsBeside = true;
  document.document->prepareToRead();
  ASSERT_EQ(document.document->read(), 0);
  // Every spread but the last few, which wait for the package.
  ASSERT_EQ(writers.size(), static_cast<size_t>(pages - 4));
  const std::thread::id reader = std::this_thread::get_id();
  for (size_t index = 0; index < writers.size(); ++index)
    EXPECT_NE(writers[index], reader) << "spread " << index << " written by the reader";
}

// Every error of the document's list: its type, level, id and text.
std::vector<std::string> errorTexts(const VKDocumentDataRec *document) {
  std::vector<std::string> texts;
  const VKArray *list = document->errors;
  for (int64_t index = 0; list != nullptr && index < list->count(); ++index) {
    const auto *error = static_cast<const vkReader::VKDocumentError *>(list->objectAtIndex(index));
    texts.push_back(std::to_string(error->type) + " " + std::to_string(error->level) + " " +
                    std::to_string(error->errorID) + " " + error->parameters);
  }
  return texts;
}

TEST(VKPDFPageLoop, WarningsMetWhileASpreadIsWrittenWaitInTurn) {
  // Every page runs past a lowered operator limit, which warns while the
  // page is read: with a spread being written, the warning waits with the
  // changes owed instead of making the reader wait for the writing, and the
  // document ends with the same warnings, in the same order, and the same
  // ids.
  const VKPDFResourceLimits saved = VKPDFDefaultResourceLimits();
  VKPDFResourceLimits lowered = saved;
  lowered.operatorsPerPage = 4;
  VKPDFSetDefaultResourceLimits(lowered);
  std::vector<ardix::testing::TestPage> pages;
  for (int page = 1; page <= 9; ++page) {
    const std::string across = std::to_string(10 * page);
    pages.push_back({"[0 0 300 300]", "",
                     "0 0 m " + across + " 10 l S 0 0 m 10 " + across + " l S 0 0 m 5 5 l S"});
  }
  const std::string file = ardix::testing::testPagesPDF(pages);
  OpenedDocument plain(file);
  OpenedDocument beside(file);
  VKPDFSetDefaultResourceLimits(saved);

  plain.document->prepareToRead();
  ASSERT_EQ(plain.document->read(), 0);
  const std::vector<std::string> expected = errorTexts(plain.document->dataRec);
  ASSERT_GE(expected.size(), 1u);

  // Waits for a spread while a page's content is interpreted.
  VKPDFContext *context = beside.document->context();
  int waitsWhileInterpreting = 0;
  const std::function<void()> await = context->awaitModel;
  context->awaitModel = [&] {
    if (context->modelInUse && context->contentActive != 0) ++waitsWhileInterpreting;
    await();
  };
  beside.document->spreadFinished = [](VKSpread *) { return true; };
  beside.document->writeSpreadsBeside = true;
  beside.document->prepareToRead();
  ASSERT_EQ(beside.document->read(), 0);
  EXPECT_EQ(waitsWhileInterpreting, 0);
  EXPECT_EQ(errorTexts(beside.document->dataRec), expected);
  EXPECT_EQ(modelIds(beside.document->dataRec), modelIds(plain.document->dataRec));
}

}  // namespace
