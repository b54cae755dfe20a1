#include "engine/pdf/file/syntax/VKPDFStreamAccess.h"

#include <new>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFFilterChain.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"

bool VKPDFStreamEnded(const VKPDFStream *stream) {
  return stream != nullptr && (stream->flags & kVKPDFStreamEndOfData) != 0;
}

// Every open stream that refills the window reads its own raw bytes,
// filtered or not, so the file cannot be positioned under it.
bool VKPDFStreamHasFilters(const VKPDFStream *stream) { return VKPDFStreamHasByteSource(stream); }

// A file view reads the file itself, and inline image data comes through the
// window from the file: neither refills the window from its chain.
bool VKPDFStreamHasByteSource(const VKPDFStream *stream) {
  return stream != nullptr && stream->top != nullptr &&
         (stream->flags & (kVKPDFStreamFileView | kVKPDFStreamInlineImage)) == 0;
}

void VKPDFOpenFileView(VKPDFContext *context, VKPDFObjectRef *ref) {
  if (ref == nullptr || ref->stream != nullptr ||
      !VKPDFStreamHasByteSource(context->currentStream)) {
    return;
  }
  auto *view = new (std::nothrow) VKPDFStream();
  if (view == nullptr) return;
  VKPDFStreamInit(view);
  view->flags |= kVKPDFStreamFileView;
  if (VKPDFOpenStream(context, view, context->fileLength, 0, 1) != 0) {
    delete view;
    return;
  }
  ref->stream = view;
}

void VKPDFCloseAndFreeStream(VKPDFContext *context, VKPDFStream *stream) {
  if (stream == nullptr) return;
  VKPDFCloseStream(context, stream);
  delete stream;
}

int32_t VKPDFReadStreamBlock(VKPDFContext *context, VKPDFStream *stream) {
  const int32_t result = VKPDFReadFilteredBlock(stream);
  if (result == 0) {
    context->windowCount = kVKPDFWindowSize;
    return 0;
  }
  if (stream != nullptr && (stream->flags & kVKPDFStreamLimitReached) != 0 &&
      (stream->flags & kVKPDFStreamLimitReported) == 0) {
    stream->flags |= kVKPDFStreamLimitReported;
    VKPDFReportLimitReached(context, "decoded bytes per stream");
  }
  return 1;
}
