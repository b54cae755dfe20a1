/*
 * Recovers object positions by reading the file itself when the cross-reference data fails. The
 * first lookup runs one pass over the tokens and stores where each header began in
 * context->scannedObjects; later lookups only search that table. The pass borrows the context's
 * lexer, so its state is saved before and put back after. A hit is then read again from the file,
 * which both confirms the header and leaves the lexer behind it.
 */
#include "engine/pdf/file/syntax/VKPDFObjectScan.h"

#include <cstring>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"

namespace {

// The number fills the upper 32 bits and the generation the lower: 5 and 2 give 21474836482. The
// cast to uint32_t keeps a negative generation from spreading into the number's half.
uint64_t headerKey(int64_t number, int64_t generation) {
  return static_cast<uint64_t>(number) << 32 | static_cast<uint32_t>(generation);
}

// An integer token that fits an object number or generation; -1 otherwise.
int64_t smallInteger(const VKPDFContext *context) {
  const VKUniStr1024 &token = context->token;
  // Ten digits are enough for INT32_MAX and keep the sum below far from overflowing 64 bits.
  if (token.count == 0 || token.count > 10) return -1;
  int64_t value = 0;
  for (uint32_t index = 0; index < token.count; ++index) {
    const char16_t unit = token.units[index];
    if (unit < '0' || unit > '9') return -1;
    value = value * 10 + (unit - '0');
  }
  return value <= INT32_MAX ? value : -1;
}

// The lexer's reading state, kept across a scan.
struct SavedLexerState {
  explicit SavedLexerState(VKPDFContext *context)
      : context(context),
        inputPosition(context->inputPosition),
        windowPosition(context->windowPosition),
        windowCount(context->windowCount),
        currentStream(context->currentStream),
        errorCode(context->errorCode),
        secondaryErrorCode(context->secondaryErrorCode),
        token(context->token) {
    memcpy(window, context->window, sizeof window);
  }
  ~SavedLexerState() {
    // The seek comes first, so the saved window and positions written after it stand whatever it
    // does to them.
    VKPDFFileSeek(context, inputPosition);
    memcpy(context->window, window, sizeof window);
    context->windowPosition = windowPosition;
    context->windowCount = windowCount;
    context->currentStream = currentStream;
    context->errorCode = errorCode;
    context->secondaryErrorCode = secondaryErrorCode;
    context->token = token;
  }
  VKPDFContext *context;
  int64_t inputPosition;
  int64_t windowPosition;
  int64_t windowCount;
  VKPDFStream *currentStream;
  int32_t errorCode;
  int32_t secondaryErrorCode;
  VKUniStr1024 token;
  uint8_t window[sizeof VKPDFContext::window];
};

}  // namespace

bool VKPDFMatchObjectHeader(VKPDFContext *context, int32_t number, int32_t generation) {
  VKPDFNextToken(context);
  // A mismatch returns with the lexer wherever it stopped; callers that go on must seek first.
  if (!VKPDFTokenIsNumber(context) || VKPDFTokenToInt64(context) != number) return false;
  VKPDFNextToken(context);
  if (!VKPDFTokenIsNumber(context) || VKPDFTokenToInt64(context) != generation) return false;
  VKPDFNextToken(context);
  return VKPDFTokenIs(context, "obj");
}

void VKPDFScanObjectHeaders(VKPDFContext *context) {
  VKPDFScannedObjects &table = context->scannedObjects;
  if (table.done) return;
  // Set before the pass, so the file is scanned at most once, even if the loop ends early on an
  // error or a cancel.
  table.done = true;
  SavedLexerState saved(context);
  context->currentStream = nullptr;
  context->errorCode = 0;
  VKPDFFileSeek(context, 0);
  VKPDFFillWindow(context);
  // The last two tokens with where they began.
  int64_t previousValue = -1;
  int64_t previousStart = 0;
  int64_t lastValue = -1;
  int64_t lastStart = 0;
  while (context->errorCode == 0 && context->cancelFlag == 0) {
    VKPDFSkipWhiteSpace(context, 1);
    const int64_t start = VKPDFTell(context);
    VKPDFNextToken(context);
    if (VKPDFTokenIsEmpty(context)) {
      if (VKPDFInputExhausted(context)) break;
      continue;
    }
    // For "12 0 obj" with 12 at position 100, the two remembered tokens are 12 and 0, and the
    // table gets 100. Assigning, not inserting, lets a later definition replace an earlier one.
    if (VKPDFTokenIs(context, "obj") && previousValue > 0 && lastValue >= 0) {
      table.offsets[headerKey(previousValue, lastValue)] = previousStart;
    }
    previousValue = lastValue;
    previousStart = lastStart;
    lastValue = smallInteger(context);
    lastStart = start;
  }
}

bool VKPDFFindScannedObject(VKPDFContext *context, int32_t number, int32_t generation) {
  VKPDFScanObjectHeaders(context);
  const auto found = context->scannedObjects.offsets.find(headerKey(number, generation));
  if (found == context->scannedObjects.offsets.end()) return false;
  // The position came from VKPDFTell during the scan, so no headerOffset is added, unlike for
  // cross-reference offsets.
  VKPDFFileSeek(context, found->second);
  VKPDFFillWindow(context);
  return VKPDFMatchObjectHeader(context, number, generation);
}
