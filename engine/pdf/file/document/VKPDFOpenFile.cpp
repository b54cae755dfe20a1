#include "engine/pdf/file/document/VKPDFOpenFile.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/document/VKPDFProgress.h"
#include "engine/pdf/file/document/VKPDFTrailer.h"
#include "engine/pdf/file/document/VKPDFXRefStream.h"
#include "engine/pdf/file/security/VKPDFEncryptDictionary.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

constexpr int64_t kHeaderSearchLength = 1000;
constexpr int64_t kTailSearchLength = 4096;
constexpr int32_t kDocumentErrorFailure = 4;

int32_t failCorrupt(VKPDFContext *context) {
  VKPDFAddReadError(context, kDocumentErrorFailure, kVKPDFErrorCorruptData);
  return kVKPDFStatusDamaged;
}

void moveTo(VKPDFContext *context, int64_t position) {
  VKPDFFileSeek(context, position);
  VKPDFFillWindow(context);
}

// The position of "%PDF" within the first 1,000 bytes; -1 without one.
int64_t findHeader(VKPDFContext *context) {
  moveTo(context, 0);
  const int64_t limit = std::min(kHeaderSearchLength, context->windowCount);
  for (int64_t index = 0; index < limit; ++index) {
    if (context->window[index] == '%' && index + 3 < context->windowCount &&
        memcmp(&context->window[index + 1], "PDF", 3) == 0) {
      return index;
    }
  }
  return -1;
}

// The offset after the last "startxref" of the file's tail; -1 without one,
// -2 when cancelled.
int64_t findStartXRef(VKPDFContext *context) {
  int64_t start = context->fileLength - kTailSearchLength;
  if (start < kTailSearchLength) start = 0;
  moveTo(context, start);
  int64_t offset = -1;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (!VKPDFTokenIs(context, "startxref")) continue;
    VKPDFNextToken(context);
    if (VKPDFTokenIsNumber(context)) offset = VKPDFTokenToInt64(context);
  }
  if (context->cancelFlag) return -2;
  context->errorCode = 0;
  return offset;
}

// Forward scan of a file without "startxref" in its tail: the offset after
// the first "startxref", unless "%%EOF" comes first.
int32_t scanForStartXRef(VKPDFContext *context, int64_t *offset) {
  context->damagedFileMark = kVKPDFStatusDamaged;
  context->errorCode = 0;
  moveTo(context, 0);
  static const char kEnd[] = "%%EOF";
  static const char kStart[] = "startxref";
  size_t endMatched = 0;
  size_t startMatched = 0;
  while (VKPDFAtEnd(context) == 0) {
    const uint8_t byte = VKPDFNextChar(context);
    endMatched = byte == kEnd[endMatched] ? endMatched + 1 : (byte == kEnd[0] ? 1 : 0);
    startMatched = byte == kStart[startMatched] ? startMatched + 1 : (byte == kStart[0] ? 1 : 0);
    if (endMatched == sizeof kEnd - 1) return failCorrupt(context);
    if (startMatched == sizeof kStart - 1) {
      context->damagedFileMark = 0;
      VKPDFNextChar(context);
      VKPDFNextToken(context);
      *offset = VKPDFTokenIsNumber(context) ? VKPDFTokenToInt64(context) : 0;
      return 0;
    }
  }
  if (context->cancelFlag) return kVKPDFStatusCancelled;
  failCorrupt(context);
  return context->errorCode != 0 ? context->errorCode : kVKPDFStatusFailed;
}

// With "xref" read: the subsections up to "trailer", then the trailer.
int32_t readClassicTable(VKPDFContext *context, VKPDFTrailerState *state) {
  while (true) {
    if (VKPDFAtEnd(context) != 0) return kVKPDFStatusCancelled;
    VKPDFNextToken(context);
    if (VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFTokenIsComment(context)) {
      VKPDFSkipComment(context);
      continue;
    }
    if (VKPDFTokenIs(context, "trailer")) {
      VKPDFReadTrailer(context, state);
      return 0;
    }
    if (!VKPDFTokenIsNumber(context)) return failCorrupt(context);
    const int64_t first = VKPDFTokenToInt64(context);
    VKPDFNextToken(context);
    int64_t count = VKPDFTokenIsNumber(context) ? VKPDFTokenToInt64(context) : 0;
    if (first < 0 || first > kVKPDFMaxObjectNumber || count < 0) return failCorrupt(context);
    // An entry takes several bytes of the file: a larger count cannot be
    // real and would only allocate.
    count = std::min({count, context->fileLength / 4 + 1, kVKPDFMaxObjectNumber + 1 - first});
    if (context->xrefSections.size() >= kVKPDFMaxCrossReferenceSections)
      return failCorrupt(context);
    const int32_t savedError = context->errorCode;
    context->xrefSections.emplace_back();
    VKPDFXRefSection &section = context->xrefSections.back();
    section.revision = context->currentRevision;
    section.firstObject = static_cast<int32_t>(first);
    section.count = static_cast<int32_t>(count);
    section.entries.resize(static_cast<size_t>(count));
    for (VKPDFXRefEntry &entry : section.entries) {
      if (VKPDFProgressTick(context) != 0) return kVKPDFStatusCancelled;
      VKPDFNextToken(context);
      if (!VKPDFTokenIsNumber(context)) {
        if (VKPDFTokenIs(context, "trailer")) {
          VKPDFReadTrailer(context, state);
          return 0;
        }
        VKPDFNextToken(context);
        continue;
      }
      const int64_t offset = VKPDFTokenToInt64(context);
      VKPDFNextToken(context);
      if (!VKPDFTokenIsNumber(context)) {
        if (VKPDFTokenIs(context, "trailer")) {
          VKPDFReadTrailer(context, state);
          return 0;
        }
        continue;
      }
      entry.offset = offset;
      entry.generation =
          static_cast<int32_t>(std::clamp<int64_t>(VKPDFTokenToInt64(context), 0, INT32_MAX));
      uint8_t flag = VKPDFNextChar(context);
      while (flag == ' ' && !VKPDFInputExhausted(context)) flag = VKPDFNextChar(context);
      entry.inUse = flag == 'f' ? 0 : 1;
    }
    context->errorCode = savedError;
  }
}

// Scans the file from its start for "xref" and reads the table found there.
int32_t recoverClassicTable(VKPDFContext *context, VKPDFTrailerState *state, bool throughPrev) {
  moveTo(context, 0);
  context->errorCode = 0;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "%%EOF")) return failCorrupt(context);
    if (!VKPDFTokenIs(context, "xref")) continue;
    if (context->xrefRecoveryFlag) return failCorrupt(context);
    context->xrefRecoveryFlag = 1;
    return readClassicTable(context, state);
  }
  if (throughPrev && !context->cancelFlag) {
    context->errorCode = 0;
    return 1;
  }
  return kVKPDFStatusCancelled;
}

// Reads the encryption dictionary once the chain has been read.
int32_t readEncryption(VKPDFContext *context, bool *answered) {
  *answered = false;
  VKData *refs = context->encryption.encryptRefs;
  if (refs == nullptr || refs->count() == 0 || context->encryption.dictionaryRead) return 0;
  *answered = true;
  const int64_t position = VKPDFTell(context);
  VKPDFObjectRef ref;
  memcpy(&ref, refs->bytes(), sizeof ref);
  VKPDFReadEncryptDictionary(context, &ref);
  VKPDFSeek(context, position);
  if (context->errorCode != 0) return context->errorCode;
  const uint32_t flags = context->documentFlags;
  if ((flags & kVKPDFDocumentEncrypted) && !(flags & kVKPDFDocumentUnlocked)) {
    return kVKPDFStatusCancelled;
  }
  return 0;
}

// At an object header "number generation obj": true when it was one.
bool atObjectHeader(VKPDFContext *context) {
  if (!VKPDFTokenIsNumber(context)) return false;
  VKPDFNextToken(context);
  VKPDFNextToken(context);
  return VKPDFTokenIs(context, "obj");
}

// The end of the chain: the encryption dictionary and a hybrid file's
// cross-reference stream.
int32_t finishChain(VKPDFContext *context, VKPDFTrailerState *state) {
  bool answered = false;
  int32_t status = readEncryption(context, &answered);
  if (status != 0) return status;
  // A hybrid file: each revision's cross-reference stream completes its
  // classic table.
  const auto streams = std::move(state->xrefStreams);
  state->xrefStreams.clear();
  for (const auto &[offset, revision] : streams) {
    moveTo(context, offset + context->headerOffset);
    VKPDFNextToken(context);
    if (!VKPDFTokenIsNumber(context)) return failCorrupt(context);
    context->currentRevision = revision;
    if (atObjectHeader(context)) VKPDFReadXRefStream(context);
  }
  if (!streams.empty()) {
    status = readEncryption(context, &answered);
    if (status != 0) return status;
  }
  return context->errorCode;
}

// The /H array of the linearization dictionary: one or two offset and
// length pairs.
void readHintOffsets(VKPDFContext *context, VKPDFDocumentInfo *info) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  info->hintOffsets[0][0] = VKPDFReadInteger(context);
  info->hintOffsets[0][1] = VKPDFReadInteger(context);
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "]")) return;
  info->hintOffsets[1][0] =
      static_cast<int32_t>(std::clamp<int64_t>(VKPDFTokenToInt64(context), INT32_MIN, INT32_MAX));
  info->hintOffsets[1][1] = VKPDFReadInteger(context);
  VKPDFNextToken(context);
}

}  // namespace

int32_t VKPDFOpenFile(VKPDFContext *context) {
  context->errorCode = 0;
  strcpy(context->info.versionText, "1.3");
  const int64_t header = findHeader(context);
  if (header < 0) return kVKPDFStatusDamaged;
  context->headerOffset = header;
  moveTo(context, header);
  if (context->windowCount < 4 || memcmp(context->window, "%PDF", 4) != 0)
    return kVKPDFStatusDamaged;
  for (int skipped = 0; skipped < 5; ++skipped) VKPDFNextChar(context);
  VKPDFNextToken(context);
  context->info.version = VKPDFTokenIsNumber(context) ? VKUniStrToDouble(&context->token) : 0;
  VKPDFReadLinearization(context);

  int64_t offset = findStartXRef(context);
  if (offset == -2) return kVKPDFStatusCancelled;
  if (offset < 0) {
    const int32_t status = scanForStartXRef(context, &offset);
    if (status != 0) return status;
  }

  VKPDFTrailerState state;
  std::unordered_set<int64_t> visited;
  bool throughPrev = false;
  context->currentRevision = -1;
  while (true) {
    ++context->currentRevision;
    // A /Prev chain that comes back to a section already read ends there.
    if (!visited.insert(offset + context->headerOffset).second) break;
    if (visited.size() > kVKPDFMaxCrossReferenceSections) return failCorrupt(context);
    context->errorCode = 0;
    moveTo(context, offset + context->headerOffset);
    VKPDFNextToken(context);
    int32_t status = 0;
    if (VKPDFTokenIs(context, "xref") || VKPDFTokenIs(context, "ref") ||
        VKPDFTokenIs(context, "ef") || VKPDFTokenIs(context, "f")) {
      // A startxref a few bytes into "xref" is a fault of that number only:
      // the offsets of the table stay as they are.
      status = readClassicTable(context, &state);
    } else if (atObjectHeader(context)) {
      VKPDFReadXRefStream(context);
      bool answered = false;
      status = readEncryption(context, &answered);
      if (answered) return status;
      return context->errorCode;
    } else {
      status = recoverClassicTable(context, &state, throughPrev);
      if (status == 1) return 0;
    }
    if (status != 0) return status;
    if (state.prev < 0) break;
    offset = state.prev;
    state.prev = -1;
    throughPrev = true;
  }
  return finishChain(context, &state);
}

void VKPDFReadLinearization(VKPDFContext *context) {
  const int32_t savedError = context->errorCode;
  moveTo(context, context->headerOffset + 8);
  // The first "number 0 obj": the last two tokens tell.
  bool numberTwoBack = false;
  bool numberOneBack = false;
  bool zeroOneBack = false;
  bool found = false;
  while (!found && VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFTokenIsComment(context)) VKPDFSkipComment(context);
    found = numberTwoBack && zeroOneBack && VKPDFTokenIs(context, "obj");
    numberTwoBack = numberOneBack;
    numberOneBack = VKPDFTokenIsNumber(context);
    zeroOneBack = VKPDFTokenIs(context, "0");
  }
  VKPDFDocumentInfo &info = context->info;
  auto readKey = [&info](VKPDFContext *reading, int32_t *) {
    if (VKPDFTokenIs(reading, "/Linearized")) {
      info.linearized = VKPDFReadReal(reading);
    } else if (VKPDFTokenIs(reading, "/L")) {
      info.lengthMatches = VKPDFReadInteger(reading) == reading->fileLength ? 1 : 0;
    } else if (VKPDFTokenIs(reading, "/O")) {
      info.firstPageObject = VKPDFReadInteger(reading);
    } else if (VKPDFTokenIs(reading, "/E")) {
      info.endOfFirstPage = VKPDFReadInteger(reading);
    } else if (VKPDFTokenIs(reading, "/N")) {
      info.pageCount = VKPDFReadInteger(reading);
    } else if (VKPDFTokenIs(reading, "/T")) {
      info.mainXRefOffset = VKPDFReadInteger(reading);
    } else if (VKPDFTokenIs(reading, "/P")) {
      info.firstPageNumber = VKPDFReadInteger(reading);
    } else if (VKPDFTokenIs(reading, "/H")) {
      readHintOffsets(reading, &info);
    } else {
      return false;
    }
    return true;
  };
  if (found) VKPDFWalkTokens(context, VKPDFWalkShape{}, VKPDFLeaveFirstLevel, readKey);
  context->errorCode = savedError;
}
