#include "engine/pdf/reconstruct/reading/VKPDFPageLoop.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreter.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamAccess.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"

#include "engine/pdf/content/interpreter/VKPDFReadPage.h"
#include "engine/pdf/file/document/VKPDFProgress.h"

namespace {

// The page flag bit the loop clears before each page.
constexpr uint8_t kPageFlagBit6 = 0x40;

bool lockedDocument(const VKPDFContext *context) {
  return (context->documentFlags & kVKPDFDocumentEncrypted) != 0 &&
         (context->documentFlags & kVKPDFDocumentUnlocked) == 0;
}

bool convertsPages(const VKPDFContext *context) {
  return context->owner != nullptr && context->owner->dataRec != nullptr;
}

}  // namespace

int32_t VKPDFPageLoop(VKPDFContext *context) {
  if (lockedDocument(context)) return kVKPDFStatusCancelled;
  context->currentPageNumber = context->firstPage;
  VKPDFResetProgress(context);
  const size_t pageCount = context->pages.size();
  const int32_t total = static_cast<int32_t>(pageCount);
  int32_t inRange = 0;
  for (size_t index = 0; index < pageCount; ++index) {
    const int32_t number = static_cast<int32_t>(index + 1);
    if (context->owner != nullptr) {
      char text[64];
      snprintf(text, sizeof(text), "Reading Page (%d of %d)...", number, total);
      context->owner->reportProgressText(text);
    }
    if (VKPDFAtEnd(context) != 0 || context->errorCode == kVKStatusMemoryFull) break;
    VKPDFPage *page = &context->pages[index];
    context->pageErrorCode = 0;
    context->currentPageNumber = number;
    page->number = number;
    page->loopValue = 0;
    page->loopFlags &= static_cast<uint8_t>(~kPageFlagBit6);
    // Pages that a native reader built (an Illustrator file without PDF
    // compatibility) are not converted again.
    const bool nativePages = (context->readingOptions & kVKPDFReadingNativePages) != 0;
    if (!nativePages && number >= context->firstPage && number <= context->lastPage) {
      // The spread handed over after the last page may be written while
      // this page is read; converting the page waits for it.
      VKPDFReadPage(context, page);
      // The text steps that look only at the page's objects may run while
      // that spread is still written.
      const bool ahead = convertsPages(context) && context->cancelFlag == 0 &&
                         context->errorCode == 0 && inRange < kVKPDFMaxConvertedPages &&
                         VKPDFReaderOf(context)->prepareTextAhead(page);
      VKPDFAwaitModel(context);
      if (context->owner != nullptr && context->owner->stepProgress()) context->cancelFlag = 1;
      // An error those steps met does not keep the page from its conversion,
      // as it would not have, had they run in it.
      const int32_t errorAhead = ahead ? std::exchange(context->errorCode, 0) : 0;
      const bool converting = VKPDFAtEnd(context) == 0 && inRange < kVKPDFMaxConvertedPages;
      if (errorAhead != 0) context->errorCode = errorAhead;
      if (converting) {
        if (convertsPages(context)) VKPDFReaderOf(context)->convertReadPage(page);
        ++context->convertedPageCount;
      } else if (ahead) {
        VKPDFReaderOf(context)->dropTextAhead();
      }
      ++inRange;
    }
    VKPDFAwaitModel(context);
    context->currentPage = nullptr;
    VKPDFPageReleaseObjects(page);
    VKPDFReleaseImagesAfterPage(context, number);
    VKPDFFreeAnnotationList(context);
    if (context->owner != nullptr && VKPDFAtEnd(context) == 0)
      VKPDFReaderOf(context)->handOverFinishedSpreads();
    if (context->currentPageNumber >= context->lastPage) break;
  }
  VKPDFAwaitModel(context);
  if (inRange > kVKPDFMaxConvertedPages)
    context->unconvertedPageCount = inRange - kVKPDFMaxConvertedPages;
  return 0;
}
