#include "engine/pdf/file/document/VKPDFDocumentLanguage.h"

#include <algorithm>

#include "engine/pdf/file/document/VKPDFContext.h"

void VKPDFSetDocumentLanguage(VKPDFContext *context, const VKUniStr1024 *tag) {
  // The record holds a short language tag; a longer value is cut.
  const uint32_t count = std::min<uint32_t>(tag->count, 33);
  std::copy(tag->units, tag->units + count, context->languageText.units);
  context->languageText.units[count] = 0;
  context->languageText.count = count;
}
