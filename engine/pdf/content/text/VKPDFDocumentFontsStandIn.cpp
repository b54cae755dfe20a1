/*
 * Returns 0 at once and leaves font and context untouched.
 */
#include "engine/pdf/content/text/VKPDFDocumentFontsStandIn.h"

int32_t VKPDFAddDocumentFont(VKPDFContext *, VKPDFFont *) { return 0; }
