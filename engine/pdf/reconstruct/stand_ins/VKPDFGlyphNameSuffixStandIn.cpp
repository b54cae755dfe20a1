/*
 * Leaves the page object as it is, whatever the other arguments.
 */
#include "engine/pdf/reconstruct/text/VKPDFRunFontServices.h"

void VKPDFApplyGlyphNameSuffix(VKPDFPageObject *, const VKPDFFont *, uint16_t) {}
