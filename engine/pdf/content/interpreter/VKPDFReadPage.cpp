#include "engine/pdf/content/interpreter/VKPDFReadPage.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreter.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamAccess.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// Page flag bits the loop clears, and the bit handed to the interpreter for
// the streams of a /Contents array.
constexpr uint8_t kPageFlagsClearedPerPage = 0x01 | 0x02 | 0x04 | 0x20;
constexpr uint8_t kPageFlagBit6 = 0x40;
constexpr uint8_t kContentsArrayFlag = 0x02;

void emitMarker(VKPDFContext *context, VKPDFPage *page, int32_t kind) {
  VKPDFResetCurrentObject(&page->reading->currentObject);
  page->reading->currentObject.kind = kind;
  VKPDFEmitPageObject(context, page);
}

// Closes the page's content stream when it is still being read and frees
// what was opened for the reference.
void closeContentStream(VKPDFContext *context, VKPDFObjectRef *ref) {
  if (context->currentStream == &context->contentStream)
    VKPDFCloseStream(context, &context->contentStream);
  if (ref != nullptr) VKPDFObjectRefClose(context, ref);
}

// Opens and interprets the streams of a /Contents array met where a stream
// was expected.
void readContentsArray(VKPDFContext *context) {
  VKData *refs = nullptr;
  VKPDFReadObjectRefList(context, &refs, 1);
  if (refs == nullptr || refs->count() == 0) {
    VKReleaseAndNull(&refs);
    return;
  }
  VKPDFObjectRef *savedCursor = context->contentCursor;
  const int32_t savedRemaining = context->contentRemaining;
  auto *list = reinterpret_cast<VKPDFObjectRef *>(refs->bytes());
  context->contentCursor = list;
  context->contentRemaining = static_cast<int32_t>(refs->count());
  VKPDFPage *page = context->currentPage;
  if (VKPDFOpenContentStream(context) != 0 && page != nullptr) {
    VKPDFInterpretContent(context, page, page->loopFlags & kContentsArrayFlag);
  }
  closeContentStream(context, context->contentCursor);
  for (int64_t index = 0; index < refs->count(); ++index)
    VKPDFObjectRefClose(context, &list[index]);
  VKReleaseAndNull(&refs);
  context->contentCursor = savedCursor;
  context->contentRemaining = savedRemaining;
}

void readPageContent(VKPDFContext *context, VKPDFPage *page) {
  VKData *contents = page->contents;
  if (contents == nullptr || contents->count() == 0) {
    context->contentCursor = nullptr;
    context->contentRemaining = 0;
    return;
  }
  auto *list = reinterpret_cast<VKPDFObjectRef *>(contents->bytes());
  context->contentCursor = list;
  context->contentRemaining = static_cast<int32_t>(contents->count());
  if (VKPDFOpenContentStream(context) != 0) {
    ++context->interpretedPageCount;
    if (context->content != nullptr && context->content->glyphAnalysis.analysisPass != 0) {
      VKPDFScanContentForText(context, page, 0);
    } else {
      VKPDFInterpretContent(context, page, 0);
    }
    context->contentActive = 0;
    VKPDFClearCurrentObject(&page->reading->currentObject);
    closeContentStream(context, context->contentCursor);
  }
  for (int64_t index = 0; index < contents->count(); ++index)
    VKPDFObjectRefClose(context, &list[index]);
  context->contentCursor = nullptr;
  context->contentRemaining = 0;
}

void readPageAnnotations(VKPDFContext *context, VKPDFPage *page) {
  // The list holds the annotations of one page: a page read again (the
  // glyph analysis reads before the conversion) starts it anew.
  VKPDFFreeAnnotationList(context);
  VKData *annotations = page->annotations;
  if (annotations == nullptr || annotations->count() == 0 || !VKPDFAnyAnnotationOption(context))
    return;
  for (int64_t index = 0; index < annotations->count() && VKPDFAtEnd(context) == 0; ++index) {
    VKPDFObjectRef ref = reinterpret_cast<VKPDFObjectRef *>(annotations->bytes())[index];
    ref.stream = nullptr;
    VKPDFReadPageAnnotations(context, &ref);
  }
  context->errorCode = 0;
}

}  // namespace

void VKPDFReadPage(VKPDFContext *context, VKPDFPage *page) {
  context->pageWidth = page->width;
  context->pageHeight = page->height;
  VKPDFInitPageState(context, page);
  VKPDFInitGraphicsState(context, page);
  // What a reading finds on the page is counted anew: a page may be read
  // more than once (the glyph analysis reads before the conversion).
  page->imageCount = 0;
  page->pageFlags = 0;
  page->reading->currentObject.link = nullptr;
  VKPDFClearCurrentObject(&page->reading->currentObject);
  if (page->resources == nullptr && context->rootRecord.resources != nullptr) {
    page->resources = context->rootRecord.resources;
    page->resources->retain();
  }
  if (page->contents == nullptr && page->resources != nullptr &&
      page->resources->contents != nullptr) {
    page->contents = std::exchange(page->resources->contents, nullptr);
  }
  VKPDFLoadResources(context, page->resources);
  context->contentActive = 1;
  page->loopFlags &= static_cast<uint8_t>(~kPageFlagsClearedPerPage);
  VKUniStrClear(&context->token);
  emitMarker(context, page, kVKPDFPageStartKind);
  context->currentPage = page;
  VKData *&resourceStack = page->reading->resourceStack;
  VKReleaseAndNull(&resourceStack);
  resourceStack = new VKData(sizeof(VKPDFResources *), 0, 4, 4, true);
  auto *innermost = static_cast<VKPDFResources **>(resourceStack->appendElements(1, true));
  if (innermost != nullptr) *innermost = page->resources;
  readPageContent(context, page);
  VKPDFResetCurrentObject(&page->reading->currentObject);
  readPageAnnotations(context, page);
  VKPDFDrawShownAnnotations(context, page);
  emitMarker(context, page, kVKPDFPageEndKind);
  context->contentActive = 0;
}

int32_t VKPDFOpenContentStream(VKPDFContext *context) {
  VKPDFObjectRef *ref = context->contentCursor;
  if (ref == nullptr || context->contentRemaining <= 0) return 0;
  if (VKPDFReadIndirectObject(context, ref) == 0) return 0;
  VKPDFStream *stream = &context->contentStream;
  VKPDFStreamInit(stream);
  int64_t length = 0;
  int32_t opened = 0;
  auto openData = [&] {
    stream->decryptionNumber = ref->number;
    stream->decryptionGeneration = ref->generation;
    // The glyph analysis reads every page before the page loop reads it
    // again: its decoded content is kept for that one later reading.
    const bool analysing =
        context->content != nullptr && context->content->glyphAnalysis.analysisPass != 0;
    stream->reuseKept = true;
    stream->keepDecoded = analysing;
    stream->dropKeptAfterUse = !analysing;
    if (length < 0) length = 0;
    opened = VKPDFOpenStream(context, stream, length, VKPDFTell(context), 1) != 0 ? 0 : 1;
  };
  // Without cross-reference streams the dictionary's ">>" ends nothing:
  // the object ends at "stream" or "endobj".
  auto leave = [&](int32_t *depth) {
    if (--*depth > 0 || context->xrefStreams.empty()) return false;
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "stream")) openData();
    return true;
  };
  VKPDFWalkTokens(context, VKPDFWalkShape{}, leave, [&](VKPDFContext *, int32_t *depth) {
    if (VKPDFTokenIs(context, "/Length")) {
      length = VKPDFReadIntegerValue(context);
    } else if (VKPDFTokenIs(context, "/Filter")) {
      VKPDFReadFilterNames(context, stream);
    } else if (VKPDFTokenIs(context, "/DecodeParms")) {
      VKPDFReadDecodeParms(context, stream);
    } else if (VKPDFTokenIs(context, "/PDFpenMarker")) {
      VKPDFReadInteger(context);
    } else if (VKPDFTokenIs(context, "[")) {
      // A bare array of contents (no dictionary) is the whole object.
      const int32_t hadDictionary = *depth;
      readContentsArray(context);
      return hadDictionary != 0;
    } else if (VKPDFTokenIs(context, "stream")) {
      openData();
      return false;
    } else if (VKPDFReadDecodeParm(context, stream) == 0) {
      VKPDFSkipValue(context);
    }
    return true;
  });
  return opened;
}

int32_t VKPDFContinueContentStreams(VKPDFContext *context) {
  if (context->joiningContent != 0 || context->currentStream != &context->contentStream ||
      context->contentCursor == nullptr || context->contentRemaining - 1 <= 0) {
    return 0;
  }
  // Streams that end at once (or cannot be opened) are passed over here, in
  // a loop rather than through the window refill, so that many empty
  // streams cannot nest calls.
  context->joiningContent = 1;
  const VKUniStr1024 savedToken = context->token;
  while (context->contentRemaining - 1 > 0) {
    --context->contentRemaining;
    VKPDFCloseStream(context, &context->contentStream);
    VKPDFObjectRefClose(context, context->contentCursor);
    ++context->contentCursor;
    if (VKPDFOpenContentStream(context) == 0) {
      // An ended empty stream keeps the lexer off the file.
      VKPDFStreamInit(&context->contentStream);
      VKPDFOpenStream(context, &context->contentStream, 0, VKPDFTell(context), 1);
    }
    if (!VKPDFStreamEnded(&context->contentStream)) break;
  }
  context->token = savedToken;
  context->joiningContent = 0;
  return 1;
}
