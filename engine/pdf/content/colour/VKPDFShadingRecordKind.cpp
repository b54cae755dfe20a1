// The record kinds of /Shading and /Pattern resources: each is read once
// into a VKPDFShading or VKPDFPattern record (the shading with its
// gradient); sh and scn copy them into the graphics state.

#include "engine/pdf/content/colour/VKPDFShading.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"

namespace {

void prepareShading(VKPDFContext *, void *record) {
  VKPDFShadingReset(static_cast<VKPDFShading *>(record));
}

// An inline resource is read from its "<<", the current token.
void readShading(VKPDFContext *context, void *record) {
  auto *shading = static_cast<VKPDFShading *>(record);
  VKPDFObjectRef ref = shading->header.objectRef;
  if (ref.number > 0) {
    VKPDFReadShading(context, &ref, shading);
  } else if (VKPDFTokenIs(context, "<<")) {
    VKPDFReadShading(context, nullptr, shading);
  }
}

void releaseShading(void *record) { VKPDFShadingFree(static_cast<VKPDFShading *>(record)); }

void preparePattern(VKPDFContext *, void *record) {
  VKPDFPatternReset(static_cast<VKPDFPattern *>(record));
}

void readPattern(VKPDFContext *context, void *record) {
  auto *pattern = static_cast<VKPDFPattern *>(record);
  VKPDFObjectRef ref = pattern->header.objectRef;
  if (ref.number > 0) {
    VKPDFReadPattern(context, &ref, pattern);
  } else if (VKPDFTokenIs(context, "<<")) {
    VKPDFReadPattern(context, nullptr, pattern);
  }
}

void releasePattern(void *record) { VKPDFPatternFree(static_cast<VKPDFPattern *>(record)); }

}  // namespace

const VKPDFResourceRecordKind *VKPDFShadingRecordKind() {
  static const VKPDFResourceRecordKind kind = {
      sizeof(VKPDFShading), false, prepareShading, readShading, nullptr, nullptr, nullptr,
      releaseShading};
  return &kind;
}

const VKPDFResourceRecordKind *VKPDFPatternRecordKind() {
  static const VKPDFResourceRecordKind kind = {
      sizeof(VKPDFPattern), false, preparePattern, readPattern, nullptr, nullptr, nullptr,
      releasePattern};
  return &kind;
}
