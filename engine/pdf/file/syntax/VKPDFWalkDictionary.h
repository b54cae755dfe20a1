#pragma once

// The walk every dictionary reader makes over a referenced object (or, for a
// null reference, an inline dictionary whose "<<" is the current token):
// comments, "endobj" and the dictionary's nesting are handled here, every
// other token goes to onKey, which reads its value and answers false to end
// the walk early.

#include <cstdint>

#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

template <typename OnKey>
void VKPDFWalkDictionary(VKPDFContext *context, VKPDFObjectRef *ref, OnKey &&onKey) {
  if (!VKPDFPushReference(context, ref)) {
    VKPDFPopReference(context, ref);
    return;
  }
  bool reading = true;
  if (ref != nullptr) {
    reading = VKPDFAtEnd(context) == 0;
    if (reading) VKPDFNextToken(context);
  }
  int32_t depth = 0;
  while (reading) {
    if (VKPDFTokenIsEmpty(context)) {
    } else if (VKPDFTokenIsComment(context)) {
      VKPDFSkipComment(context);
    } else if (VKPDFTokenIs(context, "endobj")) {
      break;
    } else if (VKPDFTokenIs(context, "<<")) {
      ++depth;
    } else if (VKPDFTokenIs(context, ">>")) {
      if (VKPDFLeaveLevel(context, &depth, ref)) break;
    } else if (!onKey(context)) {
      break;
    }
    if (VKPDFAtEnd(context) != 0) break;
    VKPDFNextToken(context);
  }
  VKPDFPopReference(context, ref);
}
