#include "engine/pdf/file/syntax/VKPDFReadPosition.h"

#include <cstring>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFStreamAccess.h"

void VKPDFGetFilePosition(VKPDFContext *context, int64_t *position) {
  *position = context->inputPosition;
}

int64_t VKPDFTell(VKPDFContext *context) {
  const int64_t unread = context->windowCount - context->windowPosition;
  const int64_t position = context->inputPosition - (unread > 0 ? unread : 0);
  return position > 0 ? position : 0;
}

void VKPDFSeek(VKPDFContext *context, int64_t position) {
  if (VKPDFStreamHasFilters(context->currentStream)) return;
  const int32_t savedError = context->errorCode;
  VKPDFFileSeek(context, position);
  VKPDFFillWindow(context);
  context->errorCode = savedError;
}

int32_t VKPDFFileSeek(VKPDFContext *context, int64_t offset) {
  int32_t status = 0;
  if (offset < 0) offset = 0;
  if (offset > context->fileLength) {
    offset = context->fileLength;
    status = kVKPDFStatusEndOfInput;
  }
  context->inputPosition = offset;
  if (context->memoryBytes == nullptr && context->file != nullptr) {
    if (fseeko(context->file, static_cast<off_t>(offset), SEEK_SET) != 0) {
      status = kVKPDFStatusEndOfInput;
    }
  }
  return status;
}

int32_t VKPDFReadBytes(VKPDFContext *context, int64_t *length, uint8_t *buffer) {
  int64_t wanted = *length > 0 ? *length : 0;
  const int64_t left = context->fileLength - context->inputPosition;
  int32_t status = 0;
  if (wanted > left) {
    wanted = left > 0 ? left : 0;
    status = context->memoryBytes ? kVKPDFStatusShortMemoryRead : 0;
  }
  int64_t count = 0;
  if (context->memoryBytes) {
    if (wanted > 0) memcpy(buffer, context->memoryBytes + context->inputPosition, wanted);
    count = wanted;
  } else if (context->file && wanted > 0) {
    count = static_cast<int64_t>(fread(buffer, 1, static_cast<size_t>(wanted), context->file));
  }
  context->inputPosition += count;
  *length = count;
  return count > 0 ? status : kVKPDFStatusEndOfInput;
}

int32_t VKPDFFillWindow(VKPDFContext *context) {
  VKPDFStream *stream = context->currentStream;
  if (VKPDFStreamHasByteSource(stream)) {
    if (VKPDFReadStreamBlock(context, stream) != 0) {
      // The page's next content stream continues its content.
      if (context->continueContentStreams != nullptr &&
          context->continueContentStreams(context) != 0)
        return 1;
      context->window[kVKPDFWindowSize - 1] = '\r';
      context->windowPosition = kVKPDFWindowSize - 1;
      context->windowCount = kVKPDFWindowSize;
    }
    return 0;
  }
  int64_t length = kVKPDFWindowSize;
  VKPDFReadBytes(context, &length, context->window);
  // Only the bytes read are served: after a short last read the rest of the
  // window still holds the previous block, which would be read as input
  // (and looped over at the end of the file) if the full window were served.
  context->windowCount = length;
  context->windowPosition = 0;
  if (length == 0) context->errorCode = kVKPDFStatusEndOfInput;
  return 0;
}
