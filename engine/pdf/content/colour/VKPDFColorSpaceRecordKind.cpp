// How the resource cache holds colour spaces: one VKPDFColorSpace per
// /ColorSpace resource, read with its colourants resolved; and the walk over
// the cached spaces that colourant resolution uses.

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"
#include "engine/pdf/content/colour/VKPDFColorSpaceCache.h"
#include "engine/pdf/content/colour/VKPDFColorSpaceReaders.h"
#include "engine/pdf/content/colour/VKPDFMultiInkColor.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"

namespace {

// Clears the record to the reset state before anything is read into it; read and finish then fill
// in that same record.
void prepare(VKPDFContext *, void *record) {
  VKPDFColorSpaceReset(static_cast<VKPDFColorSpace *>(record));
}

void read(VKPDFContext *context, void *record) {
  auto *space = static_cast<VKPDFColorSpace *>(record);
  // A copy of the header's reference, so the reader is handed the address of a local and not of
  // the record it is filling.
  VKPDFObjectRef ref = space->header.objectRef;
  // An inline space is read from its "[", the current token.
  if (ref.number < 0 && !VKPDFTokenIs(context, "[")) return;
  VKPDFReadColorSpaceObject(context, &ref, space);
}

// Runs as a step of its own after read, on a space whose own values are already in place.
void finish(VKPDFContext *context, void *record) {
  VKPDFResolveColorants(context, static_cast<VKPDFColorSpace *>(record));
}

void release(void *record) { VKPDFColorSpaceFree(static_cast<VKPDFColorSpace *>(record)); }

VKBinaryDict *cache(VKPDFContext *context) {
  // Resource kinds are numbered from 1 and the array from 0, hence the subtraction.
  return context->content->resourceCaches[kVKPDFResourceColorSpace - 1];
}

}  // namespace

const VKPDFResourceRecordKind *VKPDFColorSpaceRecordKind() {
  // One shared constant serves every caller. The initialisers are positional, so their order must
  // match the fields of VKPDFResourceRecordKind.
  static const VKPDFResourceRecordKind kind = {
      sizeof(VKPDFColorSpace), false, prepare, read, finish, nullptr, nullptr, release};
  return &kind;
}

int64_t VKPDFCachedColorSpaceCount(VKPDFContext *context) {
  return cache(context) == nullptr ? 0 : cache(context)->count();
}

const VKPDFColorSpace *VKPDFCachedColorSpace(VKPDFContext *context, int64_t index) {
  // The bounds check also covers an absent cache: the count is then 0, every index is refused, and
  // the cache is not dereferenced below.
  if (index < 0 || index >= VKPDFCachedColorSpaceCount(context)) return nullptr;
  auto *holder = static_cast<VKData *>(cache(context)->objectAtIndex(index));
  if (holder == nullptr || holder->count() == 0) return nullptr;
  // The result points into the holder's bytes and is not a copy, so the caller must not free it.
  return reinterpret_cast<const VKPDFColorSpace *>(holder->bytes());
}
