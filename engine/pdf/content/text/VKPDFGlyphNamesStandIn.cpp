/*
 * Returns 0 for every name and leaves value unwritten.
 */
#include "engine/pdf/content/text/VKPDFGlyphNamesStandIn.h"

int32_t VKPDFGlyphNameToUnicode(VKPDFContext *, const char *, int32_t, int32_t, const char *,
                                VKPDFUnicodeValue *) {
  return 0;
}
