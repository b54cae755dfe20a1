// The font category of the resource caches: every font resource is read
// once per document into a VKPDFFont record.

#include "engine/fonts_colours/fonts/VKStyleFonts.h"
#include "engine/model/VKDocument.h"
#include "engine/model/postprocess/VKPostProcess.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontLoader.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

void prepareFont(VKPDFContext *, void *record) { VKPDFFontInit(static_cast<VKPDFFont *>(record)); }

void readFont(VKPDFContext *context, void *record) {
  VKPDFReadFontRecord(context, static_cast<VKPDFFont *>(record));
}

void finishFont(VKPDFContext *context, void *record) {
  VKPDFFinishFontRecord(context, static_cast<VKPDFFont *>(record));
}

// A font whose resolution failed before is tried again when named again.
// The cache holds one record per object number, so there is no second,
// already resolved record of the same object to copy the identity from (no
// VKPDFFindLoadedFont step): the record itself is resolved again.
bool revisitFont(VKPDFContext *context, void *record) {
  auto *font = static_cast<VKPDFFont *>(record);
  if (font->fontID != 0) return false;
  VKPDFResolveFontID(context, font);
  return true;
}

void resolveStyleFonts(VKPDFContext *context) {
  if (context->owner == nullptr) return;
  vkReader::VKDocument *owner = context->owner;
  VKPDFChangeModel(context, [owner] { VKResolveStyleFonts(owner->dataRec); });
}

void releaseFont(void *record) { VKPDFFontRelease(static_cast<VKPDFFont *>(record)); }

}  // namespace

const VKPDFResourceRecordKind *VKPDFFontRecordKind() {
  static const VKPDFResourceRecordKind kind = {sizeof(VKPDFFont), true,       prepareFont,
                                               readFont,          finishFont, revisitFont,
                                               resolveStyleFonts, releaseFont};
  return &kind;
}
