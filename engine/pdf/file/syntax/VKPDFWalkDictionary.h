#pragma once

// The walk every dictionary reader makes. VKPDFWalkDictionary walks a
// referenced object (or, for a null reference, an inline dictionary whose
// "<<" is the current token): comments, "endobj" and the dictionary's
// nesting are handled here, every other token goes to onKey, which reads its
// value and answers false to end the walk early. VKPDFWalkTokens is the loop
// under it, for the readers whose walk begins, nests or ends differently
// (the trailer, stream dictionaries, inline images, nested values).

#include <cstddef>
#include <cstdint>

#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

// How a token walk begins and which tokens it takes itself.
struct VKPDFWalkShape {
  // False: the current token is the walk's first (an inline dictionary's "<<").
  bool readFirst = true;
  // The nesting at the start: 1 when the opening "<<" has been read already.
  int32_t depth = 0;
  // False: comments go to onKey (a walk that must see "%%EOF").
  bool skipsComments = true;
  // False: "endobj" goes to onKey.
  bool endsAtEndobj = true;
  // True: the end of input is tested before the first token, and each
  // following token is read before the end is tested (so a walk that runs
  // out of input still reads once more).
  bool readsBeforeEndTest = false;
  // When set, a key that leaves *keepsToken true had read the token after
  // its value: the walk clears it and handles that token next instead of
  // reading a new one.
  bool *keepsToken = nullptr;
};

// The token loop under every dictionary walk: empty tokens are passed over,
// comments skipped, "endobj" ends the walk, "<<" nests one level, and at
// ">>" leave(&depth) lowers the depth and answers whether the walk ends.
// Every other token goes to onKey(context, &depth), which answers false to
// end the walk. One end-of-input test per token read.
template <typename Leave, typename OnKey>
void VKPDFWalkTokens(VKPDFContext *context, const VKPDFWalkShape &shape, Leave &&leave,
                     OnKey &&onKey) {
  bool reading = true;
  if (shape.readFirst) {
    reading = VKPDFAtEnd(context) == 0;
    if (reading) VKPDFNextToken(context);
  } else if (shape.readsBeforeEndTest) {
    reading = VKPDFAtEnd(context) == 0;
  }
  int32_t depth = shape.depth;
  while (reading) {
    if (VKPDFTokenIsEmpty(context)) {
    } else if (shape.skipsComments && VKPDFTokenIsComment(context)) {
      VKPDFSkipComment(context);
    } else if (shape.endsAtEndobj && VKPDFTokenIs(context, "endobj")) {
      break;
    } else if (VKPDFTokenIs(context, "<<")) {
      ++depth;
    } else if (VKPDFTokenIs(context, ">>")) {
      if (leave(&depth)) break;
    } else if (!onKey(context, &depth)) {
      break;
    }
    if (shape.readsBeforeEndTest) {
      VKPDFNextToken(context);
      if (VKPDFAtEnd(context) != 0) break;
    } else {
      if (VKPDFAtEnd(context) != 0) break;
      if (shape.keepsToken != nullptr && *shape.keepsToken) {
        *shape.keepsToken = false;
      } else {
        VKPDFNextToken(context);
      }
    }
  }
}

// The two ways a ">>" ends a walk that is not bound to an object's end:
// once the first level closes, or only below the level the walk began at.
inline bool VKPDFLeaveFirstLevel(int32_t *depth) { return --*depth <= 0; }
inline bool VKPDFLeaveBelowStart(int32_t *depth) { return --*depth < 0; }

template <typename OnKey>
void VKPDFWalkDictionary(VKPDFContext *context, VKPDFObjectRef *ref, OnKey &&onKey) {
  if (!VKPDFPushReference(context, ref)) {
    VKPDFPopReference(context, ref);
    return;
  }
  VKPDFWalkShape shape;
  shape.readFirst = ref != nullptr;
  VKPDFWalkTokens(
      context, shape,
      [context, ref](int32_t *depth) { return VKPDFLeaveLevel(context, depth, ref); },
      [&onKey](VKPDFContext *reading, int32_t *) { return onKey(reading); });
  VKPDFPopReference(context, ref);
}

// A table of dictionary keys, one handler each, that reads the key's value
// into data.
template <typename Data>
struct VKPDFKeyHandler {
  const char *key;
  void (*read)(VKPDFContext *context, Data *data);
};

// Calls the handler of the key at the token: false when the table has none.
template <typename Data, size_t Count>
bool VKPDFReadTableKey(const VKPDFKeyHandler<Data> (&handlers)[Count], VKPDFContext *context,
                       Data *data) {
  for (const VKPDFKeyHandler<Data> &handler : handlers) {
    if (VKPDFTokenIs(context, handler.key)) {
      handler.read(context, data);
      return true;
    }
  }
  return false;
}
