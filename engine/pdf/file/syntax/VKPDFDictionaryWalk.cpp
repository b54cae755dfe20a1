/*
 * Lets a callback read objects elsewhere in the document without losing the caller's place. All
 * reading shares the context's one position, so it is saved before a reference is handed out and
 * restored afterwards. Inline dictionaries are the exception: there the callback's reading moves
 * the walk on.
 */
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"

int32_t VKPDFFollowReference(VKPDFContext *context, VKPDFObjectRef *ref,
                             void (*read)(VKPDFContext *context, void *data), void *data) {
  const int64_t position = VKPDFTell(context);
  const int32_t found = VKPDFPushReference(context, ref);
  if (found) read(context, data);
  // The pop runs even when the object was not found, so each push is paired with one pop.
  VKPDFPopReference(context, ref);
  if (VKPDFTell(context) != position) VKPDFSeek(context, position);
  return found;
}

bool VKPDFLeaveLevel(VKPDFContext *context, int32_t *depth, const VKPDFObjectRef *ref) {
  --*depth;
  if (*depth < 0) return true;
  // Without cross-reference streams every object ends at "endobj", so a
  // stray ">>" cannot end the walk early.
  if (ref != nullptr && ref->number > 0 && context->xrefStreams.empty()) return false;
  return *depth == 0;
}

namespace {

void callAt(VKPDFContext *context, VKPDFReferenceCallback callback, void *data) {
  VKPDFObjectRef ref;
  VKPDFReadObjectRef(context, &ref);
  // Taken after the reference is read, so the walk resumes behind it wherever the callback went.
  const int64_t position = VKPDFTell(context);
  callback(context, &ref, data);
  VKPDFSeek(context, position);
}

}  // namespace

void VKPDFForEachReference(VKPDFContext *context, VKPDFReferenceCallback callback, void *data,
                           int32_t readNext) {
  if (readNext) VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "]") || VKPDFTokenIs(context, ">>") ||
      VKPDFTokenIs(context, "endobj") || VKPDFTokenIs(context, "null")) {
    return;
  }
  if (VKPDFTokenIsNumber(context)) {
    callAt(context, callback, data);
    return;
  }
  if (!VKPDFTokenIs(context, "[")) {
    callback(context, nullptr, data);
    return;
  }
  int32_t depth = 1;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]")) {
      if (--depth <= 0) return;
    } else if (VKPDFTokenIs(context, "[")) {
      ++depth;
    } else if (VKPDFTokenIs(context, "<<")) {
      // The position is not restored here: the callback must read past the dictionary, or the
      // numbers inside it would be taken for references. For "[5 0 R << >> 7 0 R]" the calls are
      // 5, null, 7.
      callback(context, nullptr, data);
    } else if (VKPDFTokenIsNumber(context)) {
      callAt(context, callback, data);
    }
  }
}
